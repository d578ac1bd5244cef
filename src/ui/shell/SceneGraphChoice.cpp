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
    // The software renderer draws on the GUI thread unless asked for a thread of its own: there
    // the first frame is drawn while the GUI thread goes on building the first screen, and later
    // frames do not stall it. What that thread draws must not reach back into the items of the
    // GUI thread; Qt Quick Shapes' software renderer does (the views paint their shapes instead).
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "threaded");
    return true;
}

void applySceneGraphChoice(bool software)
{
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace orvu::ui
