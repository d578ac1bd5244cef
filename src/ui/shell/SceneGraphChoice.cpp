#include "SceneGraphChoice.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <unistd.h>

namespace orvu::ui {

bool softwareSceneGraphWanted(const QString &platform, const QProcessEnvironment &environment,
                              const QStringList &renderNodes)
{
    for (const char *chosen : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        if (!environment.value(QLatin1String(chosen)).isEmpty())
            return false;
    }
    const bool desktop = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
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

bool chooseSceneGraph()
{
    if (!softwareSceneGraphWanted(QGuiApplication::platformName(), QProcessEnvironment::systemEnvironment(),
                                  usableRenderNodes()))
        return false;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The software renderer draws on the GUI thread unless asked for a thread of its own.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "threaded");
    return true;
}

} // namespace orvu::ui
