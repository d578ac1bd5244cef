// The vault session's deletions: one record (its save, then its original) and the vault's steps
// of deleting everything.

#include "app/VaultSession.h"

#include "app/SettingsArea.h"
#include "model/OrvuError.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"

namespace orvu::app {

namespace {

const QString libraryNotRemovedToast =
    QStringLiteral("The encrypted local library could not be removed. No encryption key was deleted.");

} // namespace

// --- one record --------------------------------------------------------------------------------

QCoro::Task<void> VaultSession::finishRecordDeletion(RecordDeletion deletion)
{
    const qint64 generation = m_host.generation().value();
    const std::weak_ptr<const bool> alive = m_host.lifetime();
    // The save records the original as to be removed before it writes the library; a failed save
    // has rolled the record back and said so.
    if (!co_await persistAndWait(/*removesRecords=*/true, deletion.encryptedPath))
        co_return;
    // Removed off the GUI thread (the vault then clears its record of it); a run that ends
    // meanwhile removes it on its way out.
    m_removingOriginals.append(deletion.encryptedPath);
    std::exception_ptr failure;
    try {
        std::shared_ptr<VaultPort> vault = m_host.ports().vault;
        const QString path = deletion.encryptedPath;
        auto work = [vault, path] { vault->deleteReport(path); };
        co_await runDetached(*m_host.ports().executor, work);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    m_removingOriginals.removeOne(deletion.encryptedPath);
    const bool current = generation == m_host.generation().value();
    if (!failure) {
        if (current)
            m_host.showToast(deletion.deletedToast);
        co_return;
    }
    // Deleting everything meanwhile has taken the vault; a lock keeps the library as saved.
    if (!current)
        co_return;
    // The library names the record again, so its original is not orphaned (and the save clears
    // what was recorded for its removal).
    deletion.restore();
    (void)persist();
    m_host.showToast(deletion.notDeletedToast);
}

// --- deleting everything -----------------------------------------------------------------------

bool VaultSession::beginErasing(const std::function<void()> &settleRuns)
{
    // A save still waiting must not bring the library back once the files are gone.
    const bool droppedSave = m_writer->hasWaiting();
    dropWaiting();

    // All or nothing: the vault folder is moved aside in one step. A run that ends after it has
    // its deletion finished by the next start (keyring items first, then the folder); one that
    // ends before it keeps the whole vault.
    try {
        m_host.ports().vault->beginDeletingAll();
    } catch (const std::exception &error) {
        // Every run was cancelled: reports they left analysing must not stay so.
        settleRuns();
        // The library stays: a save dropped above is handed over again.
        if (droppedSave)
            (void)persist();
        // The cause is named: on a file system that cannot move a folder, say, the user can act.
        const auto *own = dynamic_cast<const OrvuError *>(&error);
        m_host.showToast(libraryNotRemovedToast + (own ? QLatin1Char(' ') + own->message() : QString()));
        return false;
    }
    return true;
}

VaultSession::Erased VaultSession::finishErasing()
{
    removeDeletedDataSettings();
    // The keyring step runs once, between the two states on disk that record it: whatever the
    // keyring said, its step is over, and no later start goes back to it for this vault.
    Erased erased;
    erased.keyringCleared = deleteKeyringItems(*m_host.ports().keyring);
    m_host.ports().vault->keyringStepDone();
    // What cannot be removed now is named to the user, and removed by a later start if it can
    // be (never with the keyring).
    erased.leftovers = m_host.ports().vault->finishDeletingAll();
    return erased;
}

bool VaultSession::deleteKeyringItems(KeyringPort &keyring)
{
    bool cleared = true;
    for (AIProvider provider : allCases<AIProvider>()) {
        try {
            keyring.deleteCredential(provider);
        } catch (const std::exception &) {
            cleared = false;
        }
    }
    try {
        keyring.deleteVaultKey();
    } catch (const std::exception &) {
        cleared = false;
    }
    return cleared;
}

void VaultSession::removeDeletedDataSettings()
{
    SettingsPort &settings = *m_host.ports().settings;
    for (AIProvider provider : allCases<AIProvider>()) {
        settings.remove(SettingsArea::connectionStateKey(provider));
        const QString prefix = QStringLiteral("orvu.") + rawValue(provider);
        settings.remove(prefix + QStringLiteral(".endpoint"));
        settings.remove(prefix + QStringLiteral(".model"));
        settings.remove(prefix + QStringLiteral(".modelIsRemote"));
    }
    settings.remove(QStringLiteral("orvu.clientName"));
    settings.remove(QStringLiteral("orvu.skin"));
    settings.remove(QStringLiteral("orvu.privacyLockEnabled"));
    settings.remove(QStringLiteral("orvu.chatContextScope"));
}

QString VaultSession::everythingDeletedText(bool keyringCleared, const QStringList &leftovers)
{
    if (leftovers.isEmpty()) {
        if (keyringCleared)
            return QStringLiteral("All Orvu data was removed from %1.").arg(wording::thisComputer());
        return QStringLiteral("Local data was cleared. Remove any remaining Orvu items in %1.")
            .arg(wording::keyringManager());
    }
    QString paths = leftovers.constFirst();
    if (leftovers.size() > 1)
        paths = QStringList(leftovers.cbegin(), leftovers.cend() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
                + leftovers.constLast();
    const QString it = leftovers.size() == 1 ? QStringLiteral("it") : QStringLiteral("them");
    if (keyringCleared)
        return QStringLiteral("Orvu could not remove %1. Remove %2 by hand; your keys are already gone.").arg(paths, it);
    return QStringLiteral("Orvu could not remove %1. Remove %2 by hand, and any remaining Orvu items in %3.")
        .arg(paths, it, wording::keyringManager());
}

void VaultSession::announceErased(bool keyringCleared, const QStringList &leftovers)
{
    const QString text = everythingDeletedText(keyringCleared, leftovers);
    // What is left on disk stays named until another toast replaces it: the user has to act.
    if (leftovers.isEmpty())
        m_host.showToast(text);
    else
        m_host.showBanner(text);
}

} // namespace orvu::app
