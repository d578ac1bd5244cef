// The coordinator over the real vault and keyring of $XDG_DATA_HOME, ended at one step of a
// deletion or an import: killed outright, or quitting as a closed window does.
//
//   orvu_interrupted_run ACTION STEP ENDING [FILE]
//     ACTION  deleteReport | deleteSheet (the library's first one), importRecord | importSheet FILE
//     STEP    confirmed       the deletion has been asked for (its save not yet run)
//             sealed          the import's original has been stored
//             libraryWritten  a removal's library is written, its previous copy not yet replaced
//             saved           the library save has returned
//             removed         the removal of the original has returned
//     ENDING  kill (SIGKILL at the step) | quit (the event loop is asked to quit at the step; a step
//             on a worker thread then waits until the loop has ended, so that nothing the step
//             would hand back to the GUI thread arrives before the coordinator is destroyed)
//
// Exit status 0 after a quit; killed by SIGKILL after a kill; 2 for bad arguments; 3 when the
// library did not open; 4 when the step never came.

#include "app/AppModel.h"
#include "app/RealPorts.h"
#include "model/Json.h"
#include "vault/LocalEncryptedStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <unistd.h>

using namespace orvu;
using namespace orvu::app;

namespace {

enum class Step { confirmed, sealed, libraryWritten, saved, removed };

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
            if (m_removing && path == m_library)
                m_libraryWritten = true;
            else if (m_removing && m_libraryWritten && path == m_previous)
                reached(Step::libraryWritten);
            return std::nullopt;
        });
    }

    bool hasStoredData() override { return m_store.hasStoredData(); }
    LocalEncryptedStore::StateLoadResult loadStateWithRecovery() override { return m_store.loadStateWithRecovery(); }
    void saveState(const OrvuState &state) override
    {
        m_store.saveState(state);
        reached(Step::saved);
    }
    void saveStateAfterRemoval(const OrvuState &state) override
    {
        m_removing = true;
        m_libraryWritten = false;
        m_store.saveState(state, LocalEncryptedStore::PreviousCopy::sameAsNew);
        m_removing = false;
        reached(Step::saved);
    }
    QString storeReport(const QByteArray &document, const QUuid &id) override
    {
        QString path = m_store.storeReport(document, id);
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
    void deleteAllLocalData() override { m_store.deleteAllLocalData(); }
    QString rootDirectory() override { return m_store.rootDirectory(); }
    LocalEncryptedStore::Tidying removeUnnamedFiles(const OrvuState &library, qint64 sealedBefore) override
    {
        return m_store.removeUnnamedFiles(library, sealedBefore);
    }

    // Armed once the library has opened: the load's own calls do not count.
    void arm() { m_armed = true; }

private:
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

    LocalEncryptedStore m_store;
    const Step m_step;
    const bool m_kill;
    QThread *const m_guiThread;
    QString m_library;
    QString m_previous;
    // Set and read on the thread that runs the save (one save at a time).
    bool m_removing = false;
    bool m_libraryWritten = false;
    std::atomic<bool> m_armed = false;
    std::atomic<bool> m_done = false;
};

std::optional<Step> stepNamed(const QString &name)
{
    if (name == QLatin1String("confirmed"))
        return Step::confirmed;
    if (name == QLatin1String("sealed"))
        return Step::sealed;
    if (name == QLatin1String("libraryWritten"))
        return Step::libraryWritten;
    if (name == QLatin1String("saved"))
        return Step::saved;
    if (name == QLatin1String("removed"))
        return Step::removed;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString action = arguments.value(0);
    const std::optional<Step> step = stepNamed(arguments.value(1));
    const QString ending = arguments.value(2);
    const bool importing = action == QLatin1String("importRecord") || action == QLatin1String("importSheet");
    const bool deleting = action == QLatin1String("deleteReport") || action == QLatin1String("deleteSheet");
    if (!step || (!importing && !deleting) || (ending != QLatin1String("kill") && ending != QLatin1String("quit"))
        || (importing && arguments.size() != 4)) {
        std::fputs("usage: orvu_interrupted_run ACTION STEP kill|quit [FILE]\n", stderr);
        return 2;
    }

    Ports ports = makeRealPorts();
    auto vault = std::make_shared<InterruptingVault>(*step, ending == QLatin1String("kill"));
    ports.vault = vault;
    AppModel model(std::move(ports));

    QElapsedTimer waited;
    waited.start();
    while ((model.isLoadingWorkspace() || model.reportList().isEmpty()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (model.isLoadingWorkspace() || !model.isLocalVaultReady() || model.reportList().isEmpty()) {
        std::fputs("the library did not open\n", stderr);
        return 3;
    }
    vault->arm();

    if (action == QLatin1String("deleteReport")) {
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
    return 0;
}
