// The vault's safeguards as the coordinator meets them: deleting everything in its recorded
// steps, a later version's library kept as it is, and the originals no record names.

#include "app/AppModel.h"

#include "app/AnalysisArea.h"
#include "app/ChatArea.h"
#include "app/LockArea.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/SettingsArea.h"

#include "model/OrvuError.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"
#include "vault/FileSystemError.h"

namespace orvu::app {

namespace {

const QString libraryNotRemovedToast =
    QStringLiteral("The encrypted local library could not be removed. No encryption key was deleted.");

} // namespace

// --- a later version's library -----------------------------------------------------------------------

bool AppModel::refuseWhileReadOnly()
{
    if (!m_libraryReadOnly)
        return false;
    showToast(FileSystemError::laterVersionSentence);
    return true;
}

void AppModel::setLibraryReadOnly(bool readOnly)
{
    if (m_libraryReadOnly == readOnly)
        return;
    m_libraryReadOnly = readOnly;
    Q_EMIT isLibraryReadOnlyChanged();
}

// --- originals no record names -----------------------------------------------------------------------

void AppModel::setOriginalsInVault(LocalEncryptedStore::OriginalsInVault originals)
{
    const QSet<QUuid> missing(originals.missing.cbegin(), originals.missing.cend());
    if (m_unnamedOriginals != originals.unnamed || m_unnamedOriginalsFolder != originals.folder) {
        m_unnamedOriginals = std::move(originals.unnamed);
        m_unnamedOriginalsFolder = std::move(originals.folder);
        Q_EMIT unnamedOriginalsChanged();
    }
    if (m_missingOriginals != missing) {
        m_missingOriginals = missing;
        Q_EMIT missingOriginalsChanged();
    }
}

int AppModel::missingOriginalCount() const
{
    if (m_missingOriginals.isEmpty())
        return 0;
    // Of the records still listed: one deleted since no longer counts, one restored by a failed
    // save's rollback counts again.
    int count = 0;
    for (const HealthReport &report : m_reports)
        count += m_missingOriginals.contains(report.id) ? 1 : 0;
    for (const HealthDataSheet &sheet : m_dataSheets)
        count += m_missingOriginals.contains(sheet.id) ? 1 : 0;
    return count;
}

// --- deleting everything -----------------------------------------------------------------------------

bool AppModel::deleteKeyringItems(KeyringPort &keyring)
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

void AppModel::removeDeletedDataSettings()
{
    for (AIProvider provider : allCases<AIProvider>()) {
        m_ports.settings->remove(SettingsArea::connectionStateKey(provider));
        const QString prefix = QStringLiteral("orvu.") + rawValue(provider);
        m_ports.settings->remove(prefix + QStringLiteral(".endpoint"));
        m_ports.settings->remove(prefix + QStringLiteral(".model"));
        m_ports.settings->remove(prefix + QStringLiteral(".modelIsRemote"));
    }
    m_ports.settings->remove(QStringLiteral("orvu.clientName"));
    m_ports.settings->remove(QStringLiteral("orvu.skin"));
    m_ports.settings->remove(QStringLiteral("orvu.privacyLockEnabled"));
    m_ports.settings->remove(QStringLiteral("orvu.chatContextScope"));
}

QString AppModel::everythingDeletedText(bool keyringCleared, const QStringList &leftovers)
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

void AppModel::announceEverythingDeleted(bool keyringCleared, const QStringList &leftovers)
{
    const QString text = everythingDeletedText(keyringCleared, leftovers);
    // What is left on disk stays named until another toast replaces it: the user has to act.
    if (leftovers.isEmpty())
        showToast(text);
    else
        setToastText(text);
}

void AppModel::deleteAllData()
{
    // A later version's vault is kept exactly as it is (the view asks before its question).
    if (refuseWhileReadOnly())
        return;
    m_generation.bump();
    Q_EMIT workspaceGenerationChanged();
    // An import sealing its original now ends first (the removal below takes its file and key);
    // one that has not reached its seal yet writes nothing.
    m_vaultErasure->erase();
    cancelInFlightOperations();
    // A save still waiting must not bring the library back once the files are gone.
    const bool droppedSave = m_writer->hasWaiting();
    dropWaitingSaves();

    // All or nothing: the vault folder is moved aside in one step. A run that ends after it has
    // its deletion finished by the next start (keyring items first, then the folder); one that
    // ends before it keeps the whole vault.
    try {
        m_ports.vault->beginDeletingAll();
    } catch (const std::exception &error) {
        // Every run was cancelled above: reports they left analysing must not stay so.
        QList<HealthReport> reports = m_reports;
        if (AnalysisArea::settleInterruptedAnalyses(reports))
            setReportList(std::move(reports));
        // The library stays: a save dropped above is handed over again.
        if (droppedSave)
            (void)persist();
        // The cause is named: on a file system that cannot move a folder, say, the user can act.
        const auto *own = dynamic_cast<const OrvuError *>(&error);
        showToast(libraryNotRemovedToast + (own ? QLatin1Char(' ') + own->message() : QString()));
        return;
    }

    removeDeletedDataSettings();
    // The keyring step runs once, between the two states on disk that record it: whatever the
    // keyring said, its step is over, and no later start goes back to it for this vault.
    const bool keyringCleared = deleteKeyringItems(*m_ports.keyring);
    m_ports.vault->keyringStepDone();
    // What cannot be removed now is named to the user, and removed by a later start if it can
    // be (never with the keyring).
    const QStringList leftovers = m_ports.vault->finishDeletingAll();

    setReportList({});
    setDataSheetList({});
    setMeasurementList({});
    setCompletedActionIDSet({});
    setCompletedActionDateMap({});
    m_persistedState = OrvuState::empty();
    setSelectedReportUuid(std::nullopt);
    setClientName(QString());
    m_providers->setConnectedProviderSet({});
    m_providers->setSavedCredentialProviderSet({});
    m_settings->setProfilePhotoBytes(std::nullopt);
    m_settings->setSkinValue(allCases<AppSkin>().front());
    m_lock->reset();
    m_chat->setMessages({});
    m_chat->setDraft(QString());
    m_chat->setContextScope(ChatContextScope::currentReport);
    setVaultStatusText(std::nullopt);
    setIsLocalVaultReady(true);
    // Decrypted data held for presentation goes with the library, as on a lock.
    m_presentation->setPreviewBytes(std::nullopt);
    setShowingPreview(false);
    m_presentation->setReviewingDataSheet(std::nullopt);
    setMarkerCorrection(QVariant());
    m_presentation->setConsentRequest(std::nullopt);
    m_presentation->setProviderPickerReport(std::nullopt);
    m_providers->setPendingAnalysisRequest(std::nullopt);
    // An empty library, ready for the next save to make a new vault and key.
    setWorkspaceLoaded(true);

    setLibraryReadOnly(false);
    setOriginalsInVault({});
    setShowingProfileSetup(true);
    announceEverythingDeleted(keyringCleared, leftovers);
}

} // namespace orvu::app
