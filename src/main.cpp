// The application entry: builds the real services and the coordinator, then opens the window.

#include "app/AppModel.h"
#include "app/ProcessGuards.h"
#include "app/RealPorts.h"
#include "ui/Kit.h"
#include "ui/Shell.h"
#include "vault/LocalEncryptedStore.h"

#ifdef ORVU_DEV_HARNESS
#include "harness/DevHarness.h"
#endif

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QUrl>

#include <cstdio>

using namespace orvu;
using namespace orvu::app;

int main(int argc, char *argv[])
{
#if defined(NDEBUG) && !defined(ORVU_DEV_HARNESS)
    installQuietMessageHandler();
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvu"));
    QApplication::setApplicationVersion(QStringLiteral(ORVU_VERSION));
    QStringList arguments = ui::applyAccessibilityArguments(application.arguments().mid(1));
#ifdef ORVU_DEV_HARNESS
    harness::DevHarness harness(arguments);
    if (!harness.error().isEmpty()) {
        std::fprintf(stderr, "orvu: %s\n", qPrintable(harness.error()));
        return 2;
    }
    harness.installServices();
#endif

    const QString vaultFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                + QLatin1Char('/') + LocalEncryptedStore::folderName;
    VaultProcessLock processLock(vaultFolder);
    if (!processLock.tryLock()) {
        std::fputs("Orvu is already open for this vault.\n", stderr);
        return 1;
    }

    ui::prepareApplication();
    AppModel model(makeRealPorts());
    QQmlApplicationEngine engine;
    ui::prepareEngine(engine);
    ui::prepareShell(engine, model);
    engine.load(QUrl(QString::fromLatin1(ui::mainWindowUrl)));
    if (engine.rootObjects().isEmpty())
        return 1;
#ifdef ORVU_DEV_HARNESS
    harness.start(engine, model);
#endif
    return QApplication::exec();
}
