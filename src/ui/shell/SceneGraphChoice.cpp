#include "SceneGraphChoice.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstring>

#include <unistd.h>

namespace orvu::ui {

bool softwareSceneGraphWanted(const QString &platform, const QProcessEnvironment &environment,
                              const QStringList &renderNodes)
{
    for (const char *chosen : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        if (!environment.value(QLatin1String(chosen)).isEmpty())
            return false;
    }
    const bool desktop = platform.isEmpty() || platform == QLatin1String("xcb")
                         || platform.startsWith(QLatin1String("wayland"));
    return desktop && renderNodes.isEmpty();
}

QStringList usableRenderNodes()
{
    const QDir folder(QStringLiteral("/dev/dri"));
    QStringList usable;
    for (const QString &name : folder.entryList({QStringLiteral("renderD*")}, QDir::System)) {
        const QString path = folder.filePath(name);
        if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0)
            usable.append(path);
    }
    return usable;
}

QString requestedPlatform(int argc, char **argv, const QProcessEnvironment &environment)
{
    QString platform;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platform = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (platform.isEmpty())
        platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // "wayland;xcb": the first that loads; the plugin's arguments follow a colon.
    return platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
}

bool chooseSceneGraph(int argc, char **argv)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!softwareSceneGraphWanted(requestedPlatform(argc, argv, environment), environment, usableRenderNodes()))
        return false;
    // The software renderer draws on the GUI thread, its own render loop, unless QSG_RENDER_LOOP
    // asks for a thread of its own; nothing here asks. On that thread (Qt 6.4) the window can
    // hang when it is destroyed (the render thread goes back to sleep after it was told to stop,
    // and the GUI thread waits for it for ever: the program never quits), and what it draws may
    // reach back into items the GUI thread is removing (Qt Quick Shapes crashed there).
    return true;
}

void applySceneGraphChoice(bool software)
{
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace orvu::ui
