// The application entry: builds the real services and the coordinator, then opens the window.
// With --vault-status it opens no window: it opens the vault, reports its state in one line on
// standard output and quits (for scripts and support).

#include "app/AppModel.h"
#include "app/ProcessGuards.h"
#include "app/RealPorts.h"
#include "intake/DocumentLibraries.h"
#include "intake/ExternalOCRProcessor.h"
#include "model/Fmt.h"
#include "model/LabNames.h"
#include "ui/kit/Kit.h"
#include "ui/shell/PrivacyRules.h"
#include "ui/shell/SceneGraphChoice.h"
#include "ui/shell/Shell.h"
#include "ui/shell/SlicedIncubation.h"
#include "vault/LocalEncryptedStore.h"

#ifdef ORVU_DEV_HARNESS
#include "harness/DevHarness.h"
#endif

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace orvu;
using namespace orvu::app;

namespace {

QString vaultStateLine(const AppModel &model)
{
    if (model.isPrivacyLocked())
        return QStringLiteral("Vault locked: the privacy lock is on.");
    const QString status = model.vaultStatusText().value_or(QString());
    if (!model.isLocalVaultReady())
        return QStringLiteral("Vault blocked: ") + status;
    // Originals the library names that the vault lacks: not ready, whatever else holds.
    const std::optional<QString> missing =
        ui::rules::missingOriginalsNote(model.missingOriginalCount(), model.unnamedOriginalsFolder());
    QString line = (missing ? QStringLiteral("Vault needs attention: ") : QStringLiteral("Vault ready: "))
                   + QStringLiteral("%1 records, %2 data sheets, %3 measurements.")
                         .arg(model.reportList().size())
                         .arg(model.dataSheetList().size())
                         .arg(model.measurementList().size());
    if (missing)
        line += QLatin1Char(' ') + *missing;
    if (!status.isEmpty())
        line += QLatin1Char(' ') + status;
    return line;
}

// Reports the vault's state once the workspace load is done, then quits.
void reportVaultStatus(QApplication &application, AppModel &model)
{
    auto report = [&model] {
        if (model.isLoadingWorkspace())
            return;
        std::fputs((vaultStateLine(model) + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    QObject::connect(&model, &AppModel::isLoadingWorkspaceChanged, &application, report, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&application, report, Qt::QueuedConnection);
}

// A second start of the window: the user hears of it where they look, not only on a terminal.
void sayAlreadyOpen()
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), QString::fromUtf8(alreadyOpenTitle),
                    QMessageBox::Ok);
    box.setInformativeText(QString::fromUtf8(alreadyOpenDetail));
    box.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    bool statusOnly = false;
    bool allowCoreDumps = false;
    for (int i = 1; i < argc; ++i) {
        statusOnly = statusOnly || std::strcmp(argv[i], "--vault-status") == 0;
#ifdef ORVU_DEV_HARNESS
        allowCoreDumps = allowCoreDumps || std::strcmp(argv[i], harness::DevHarness::allowCoreDumpsOption) == 0;
#endif
    }
    // Before anything secret is in memory. The development program can keep dumps possible for
    // debugging a crash.
    if (!allowCoreDumps)
        forbidCoreDumps();
#if defined(NDEBUG) && !defined(ORVU_DEV_HARNESS)
    installQuietMessageHandler();
#endif
    // Without a window there is no need for a display.
    if (statusOnly && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the application object.
    const bool softwareSceneGraph = !statusOnly && ui::chooseSceneGraph(argc, argv);
    if (!statusOnly)
        ui::leaveOutWebFontFiles();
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

    // One process per vault, whatever path or session reaches it.
    VaultProcessLock processLock(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (statusOnly) {
        // A status run only looks: it creates no lock file, and holds the lock (shared) only
        // while it reads, never while it waits for the keyring; a window started meanwhile
        // waits for one read at most.
        const VaultProcessLock::Outcome looked = processLock.lockToRead();
        processLock.unlock();
        if (looked == VaultProcessLock::Outcome::heldElsewhere) {
            std::fputs("Orvu is already open for this vault.\n", stderr);
            return 1;
        }
        // Reads the vault as a start would and changes nothing: no file, folder, key or setting.
        RealPortsOptions options;
        options.readOnly = true;
        AppModel model(makeRealPorts(options));
        reportVaultStatus(application, model);
        return QApplication::exec();
    }
    RealPortsOptions options;
    switch (processLock.lock()) {
    case VaultProcessLock::Outcome::locked:
        break;
    case VaultProcessLock::Outcome::heldElsewhere:
        std::fputs("Orvu is already open for this vault.\n", stderr);
        sayAlreadyOpen();
        return 1;
    case VaultProcessLock::Outcome::unavailable:
        // Fails closed: another copy might have the vault open unseen. The window says why and
        // offers nothing that writes.
        options.refusal = lockRefusalText(processLock.problem());
        std::fputs((options.refusal + QLatin1Char('\n')).toUtf8().constData(), stderr);
        break;
    }

    // Page images that a crash of an earlier run left with an OCR engine (not when another copy
    // might be running one).
    if (options.refusal.isEmpty())
        ExternalOCRProcessor::removeLeftoverFolders();

    Ports ports = makeRealPorts(options);
#ifdef ORVU_DEV_HARNESS
    harness.adjustPorts(ports);
#endif
    // The window's first screen formats dates: ICU's locale data is read meanwhile, off this thread.
    QThreadPool::globalInstance()->start(&Fmt::loadLocaleData);
    // So are the laboratory names that history's marker names are matched against.
    QThreadPool::globalInstance()->start(&LabNames::preload);
    AppModel model(std::move(ports));
    ui::applySceneGraphChoice(softwareSceneGraph);
    QQmlApplicationEngine engine;
    ui::SlicedIncubation incubation(engine);
    ui::prepareEngine(engine);
    ui::prepareShell(engine, model);
    // The window's QML files and the modules they import are read on the engine's loader thread
    // while this thread loads the fonts; the load below waits only for what is left of that.
    const QUrl mainWindow(QString::fromLatin1(ui::mainWindowUrl));
    new QQmlComponent(&engine, mainWindow, QQmlComponent::Asynchronous, &engine);
    // The workspace load's first look into the vault folder runs meanwhile too; its answer sends
    // the keyring question off. The library itself is read once the window is up: read while the
    // window's QML is made, it competes with it and holds the first frame back.
    ui::prepareApplication();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    engine.load(mainWindow);
    if (engine.rootObjects().isEmpty())
        return 1;
    // The windows' icon once the first frame is up, or after a second for a window that starts
    // minimised (its taskbar entry shows the icon without a frame of its own).
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()))
        QObject::connect(window, &QQuickWindow::frameSwapped, &application, &ui::giveWindowsTheIcon,
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(std::chrono::seconds(1), &application, &ui::giveWindowsTheIcon);
    // The PDF, OCR and photo libraries are opened off this thread once the window is up, before
    // the first report is read or previewed.
    QTimer::singleShot(std::chrono::seconds(2), &application, &openDocumentLibrariesInBackground);
#ifdef ORVU_DEV_HARNESS
    harness.start(engine, model);
#endif
    return QApplication::exec();
}
