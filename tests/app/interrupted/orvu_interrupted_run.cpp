// The coordinator over the real vault and keyring of $XDG_DATA_HOME, ended at one step of a
// deletion or an import: killed outright, or quitting as a closed window does. Or a plain start
// of the coordinator, which opens the vault as the program does and quits once it is open.
//
//   orvu_interrupted_run ACTION STEP ENDING [FILE]
//     ACTION  deleteReport | deleteSheet (the library's first one), importRecord | importSheet FILE,
//             saveProfile NAME (saves the profile name), deleteAll (deletes everything)
//     STEP    confirmed       the deletion has been asked for (its save not yet run)
//             sealed          the import's original has been stored
//             namingWrite     a save that names the import is about to write the library
//             libraryWritten  a removal's library is written, its previous copy not yet replaced
//             saved           the library save has returned
//             removed         the removal of the original has returned
//             movingAside     deleting everything is about to move the vault folder aside
//             movedAside      the vault folder has been moved aside
//             keyDeleted      the vault key has been deleted from the keyring
//     ENDING  kill (SIGKILL at the step) | quit (the event loop is asked to quit at the step; a step
//             on a worker thread then waits until the loop has ended, so that nothing the step
//             would hand back to the GUI thread arrives before the coordinator is destroyed; the
//             toast shown then, if any, is printed as "toast: TEXT")
//     A library preloaded to make file-system calls fail or end the run at one (the tests'
//     syscall shim) acts whatever the step and ending.
//
//   orvu_interrupted_run open
//     Starts as the program does and quits once the workspace has loaded (or was blocked).
//     Prints "ready N records" (reports and data sheets) with the vault's status text after it,
//     or "blocked: TEXT"; then the toast shown, if any.
//
// Exit status 0 after a quit or an open; killed by SIGKILL after a kill; 2 for bad arguments; 3
// when the library did not open; 4 when the step never came.

#include "app/AppModel.h"
#include "app/RealPorts.h"
#include "model/Json.h"
#include "vault/LocalEncryptedStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace orvu;
using namespace orvu::app;

namespace {

enum class Step { confirmed, sealed, namingWrite, libraryWritten, saved, removed, movingAside, movedAside, keyDeleted };

// Set once the event loop has ended, before the coordinator is destroyed.
std::atomic<bool> loopEnded = false;

class InterruptingVault final : public VaultPort
{
public:
    InterruptingVault(Step step, bool kill) : m_step(step), m_kill(kill), m_guiThread(QThread::currentThread())
    {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString root = data + QLatin1Char('/') + LocalEncryptedStore::folderName;
        m_library = root + QLatin1Char('/') + LocalEncryptedStore::libraryFileName;
        m_previous = root + QLatin1Char('/') + LocalEncryptedStore::previousLibraryFileName;
        // Called before each write: the copy's second write in a removal comes after the library's.
        m_store.setWriteFaultForTesting([this](const QString &path) -> std::optional<qint64> {
            if (path == m_library && m_namingImport)
                reached(Step::namingWrite);
            if (m_removing && path == m_library)
                m_libraryWritten = true;
            else if (m_removing && m_libraryWritten && path == m_previous)
                reached(Step::libraryWritten);
            return std::nullopt;
        });
    }

    bool hasStoredData() override { return m_store.hasStoredData(); }
    LocalEncryptedStore::StateLoadResult loadStateWithRecovery() override { return m_store.loadStateWithRecovery(); }
    void rememberNoLibrary() override { m_store.rememberNoLibrary(); }
    void saveState(const OrvuState &state) override
    {
        m_namingImport = m_importID && names(state, *m_importID);
        m_store.saveState(state);
        m_namingImport = false;
        reached(Step::saved);
    }
    void saveStateAfterRemoval(const OrvuState &state, const QStringList &removedOriginals) override
    {
        m_removing = true;
        m_libraryWritten = false;
        m_store.saveState(state, LocalEncryptedStore::PreviousCopy::sameAsNew, removedOriginals);
        m_removing = false;
        reached(Step::saved);
    }
    QString storeReport(const QByteArray &document, const QUuid &id) override
    {
        QString path = m_store.storeReport(document, id);
        m_importID = id;
        reached(Step::sealed);
        return path;
    }
    void deleteReport(const QString &path) override
    {
        m_store.deleteReport(path);
        reached(Step::removed);
    }
    QString validatedVaultFilePath(const QString &path) override { return m_store.validatedVaultFilePath(path); }
    QByteArray decrypt(const QByteArray &box) override { return m_store.decrypt(box); }
    QByteArray loadReport(const QString &path) override { return m_store.loadReport(path); }
    void storeProfilePhoto(const QByteArray &photo) override { m_store.storeProfilePhoto(photo); }
    std::optional<QByteArray> loadProfilePhoto() override { return m_store.loadProfilePhoto(); }
    void deleteProfilePhoto() override { m_store.deleteProfilePhoto(); }
    void beginDeletingAll() override
    {
        reached(Step::movingAside);
        m_store.beginDeletingAll();
        reached(Step::movedAside);
    }
    void keyringStepDone() override { m_store.keyringStepDone(); }
    QStringList finishDeletingAll() override { return m_store.finishDeletingAll(); }
    LocalEncryptedStore::UnfinishedDeletion unfinishedDeletion() override { return m_store.unfinishedDeletion(); }
    QString rootDirectory() override { return m_store.rootDirectory(); }
    LocalEncryptedStore::Finishing finishRecordedIntents() override { return m_store.finishRecordedIntents(); }
    LocalEncryptedStore::OriginalsInVault originalsInVault(const OrvuState &library) override
    {
        return m_store.originalsInVault(library);
    }

    // Armed once the library has opened: the load's own calls do not count.
    void arm() { m_armed = true; }

    void reached(Step step)
    {
        if (!m_armed || step != m_step || m_done.exchange(true))
            return;
        if (m_kill)
            ::kill(::getpid(), SIGKILL);
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        // The application may be gone by the time this thread goes on: it is not looked at again.
        if (QThread::currentThread() == m_guiThread)
            return;
        QElapsedTimer waited;
        waited.start();
        while (!loopEnded && waited.elapsed() < 20000)
            QThread::msleep(5);
    }

    static bool names(const OrvuState &state, const QUuid &id)
    {
        const auto same = [&id](const auto &record) { return record.id == id; };
        return std::any_of(state.reports.cbegin(), state.reports.cend(), same)
               || std::any_of(state.dataSheets.cbegin(), state.dataSheets.cend(), same);
    }

    LocalEncryptedStore m_store;
    const Step m_step;
    const bool m_kill;
    QThread *const m_guiThread;
    QString m_library;
    QString m_previous;
    // Set and read on the thread that runs the save (one save at a time).
    bool m_removing = false;
    bool m_libraryWritten = false;
    bool m_namingImport = false;
    std::optional<QUuid> m_importID; // set on the thread that seals, read by the next save
    std::atomic<bool> m_armed = false;
    std::atomic<bool> m_done = false;
};

// The real keyring, with the step after the vault key's deletion.
class InterruptingKeyring final : public KeyringPort
{
public:
    InterruptingKeyring(std::shared_ptr<KeyringPort> inner, InterruptingVault &vault)
        : m_inner(std::move(inner)), m_vault(vault) {}
    bool hasExistingVaultKey() override { return m_inner->hasExistingVaultKey(); }
    void ensureVaultKey() override { m_inner->ensureVaultKey(); }
    void deleteVaultKey() override
    {
        m_inner->deleteVaultKey();
        m_vault.reached(Step::keyDeleted);
    }
    std::optional<QString> credential(AIProvider provider) override { return m_inner->credential(provider); }
    void saveCredential(const QString &credential, AIProvider provider) override
    {
        m_inner->saveCredential(credential, provider);
    }
    void deleteCredential(AIProvider provider) override { m_inner->deleteCredential(provider); }
    std::optional<QByteArray> read(const QString &service, const QString &account) override
    {
        return m_inner->read(service, account);
    }

private:
    std::shared_ptr<KeyringPort> m_inner;
    InterruptingVault &m_vault;
};

std::optional<Step> stepNamed(const QString &name)
{
    static const QHash<QString, Step> steps = {
        {QStringLiteral("confirmed"), Step::confirmed},     {QStringLiteral("sealed"), Step::sealed},
        {QStringLiteral("namingWrite"), Step::namingWrite}, {QStringLiteral("libraryWritten"), Step::libraryWritten},
        {QStringLiteral("saved"), Step::saved},             {QStringLiteral("removed"), Step::removed},
        {QStringLiteral("movingAside"), Step::movingAside}, {QStringLiteral("movedAside"), Step::movedAside},
        {QStringLiteral("keyDeleted"), Step::keyDeleted},
    };
    const auto found = steps.constFind(name);
    return found == steps.cend() ? std::nullopt : std::optional<Step>(*found);
}

// Runs the event loop until the workspace load has ended.
bool waitForLoad(const AppModel &model, bool needRecords)
{
    QElapsedTimer waited;
    waited.start();
    while ((model.isLoadingWorkspace() || (needRecords && model.reportList().isEmpty())) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !model.isLoadingWorkspace();
}

// A plain start: opens the vault, settles what it does on opening, says how it stands.
int openOnly(AppModel &model)
{
    if (!waitForLoad(model, false))
        return 3;
    // What the load hands on (a save of a settled report, the saved-credential probe) ends too.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QString status = model.vaultStatusText().value_or(QString());
    QString line = model.isLocalVaultReady()
                       ? QStringLiteral("ready %1 records").arg(model.reportList().size() + model.dataSheetList().size())
                       : QStringLiteral("blocked: ") + status;
    if (model.isLocalVaultReady() && !status.isEmpty())
        line += QLatin1Char(' ') + status;
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    if (const std::optional<QString> toast = model.toastText())
        std::fputs((*toast + QLatin1Char('\n')).toUtf8().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString action = arguments.value(0);
    if (action == QLatin1String("open") && arguments.size() == 1) {
        AppModel model(makeRealPorts());
        return openOnly(model);
    }
    const std::optional<Step> step = stepNamed(arguments.value(1));
    const QString ending = arguments.value(2);
    const bool importing = action == QLatin1String("importRecord") || action == QLatin1String("importSheet");
    const bool deleting = action == QLatin1String("deleteReport") || action == QLatin1String("deleteSheet");
    const bool deletingAll = action == QLatin1String("deleteAll");
    const bool savingProfile = action == QLatin1String("saveProfile");
    if (!step || (!importing && !deleting && !deletingAll && !savingProfile)
        || (ending != QLatin1String("kill") && ending != QLatin1String("quit"))
        || ((importing || savingProfile) && arguments.size() != 4)) {
        std::fputs("usage: orvu_interrupted_run ACTION STEP kill|quit [FILE|NAME]\n", stderr);
        return 2;
    }

    Ports ports = makeRealPorts();
    auto vault = std::make_shared<InterruptingVault>(*step, ending == QLatin1String("kill"));
    ports.keyring = std::make_shared<InterruptingKeyring>(ports.keyring, *vault);
    ports.vault = vault;
    AppModel model(std::move(ports));

    // A profile name can be saved into an empty library; everything else needs a record.
    const bool needRecords = !savingProfile;
    if (!waitForLoad(model, needRecords) || !model.isLocalVaultReady() || (needRecords && model.reportList().isEmpty())) {
        std::fputs("the library did not open\n", stderr);
        return 3;
    }
    vault->arm();

    if (savingProfile) {
        model.saveProfileName(arguments.value(3));
    } else if (deletingAll) {
        model.deleteAllData();
    } else if (action == QLatin1String("deleteReport")) {
        model.deleteReport(json::uuidText(model.reportList().constFirst().id));
    } else if (action == QLatin1String("deleteSheet")) {
        model.deleteDataSheet(json::uuidText(model.dataSheetList().constFirst().id));
    } else {
        const QUrl file = QUrl::fromLocalFile(arguments.value(3));
        if (action == QLatin1String("importRecord"))
            (void)model.importHealthRecord(file);
        else
            (void)model.importDataSheet(file);
    }

    if (*step == Step::confirmed) {
        if (ending == QLatin1String("kill"))
            ::kill(::getpid(), SIGKILL);
        return 0; // quit before the event loop runs again
    }

    bool stepCame = true;
    QTimer::singleShot(30000, &application, [&stepCame] {
        stepCame = false;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    loopEnded = true;
    if (!stepCame) {
        std::fputs("the step never came\n", stderr);
        return 4;
    }
    if (const std::optional<QString> toast = model.toastText())
        std::fputs(("toast: " + *toast + QLatin1Char('\n')).toUtf8().constData(), stdout);
    return 0;
}
