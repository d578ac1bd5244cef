// Deleting everything: the vault session's steps on disk, then every area back to an empty
// workspace.

#include "app/AppModel.h"

#include "app/AnalysisArea.h"
#include "app/ChatArea.h"
#include "app/LockArea.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/SettingsArea.h"
#include "app/VaultSession.h"

#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::deleteAllData()
{
    // A later version's vault is kept exactly as it is (the view asks before its question).
    if (refuseWhileReadOnly())
        return;
    m_generation.bump();
    Q_EMIT workspaceGenerationChanged();
    // An import sealing its original now ends first (the removal below takes its file and key);
    // one that has not reached its seal yet writes nothing.
    m_vault->erasure()->erase();
    cancelInFlightOperations();
    const bool moved = m_vault->beginErasing([this] {
        QList<HealthReport> reports = m_reports;
        if (AnalysisArea::settleInterruptedAnalyses(reports))
            setReportList(std::move(reports));
    });
    if (!moved)
        return;
    const VaultSession::Erased erased = m_vault->finishErasing();

    setReportList({});
    setDataSheetList({});
    setMeasurementList({});
    setCompletedActionIDSet({});
    setCompletedActionDateMap({});
    m_vault->setSavedState(OrvuState::empty());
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
    m_vault->setStatusText(std::nullopt);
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
    m_vault->setLoaded(true);

    m_vault->setReadOnly(false);
    m_vault->setOriginals({});
    setShowingProfileSetup(true);
    m_vault->announceErased(erased.keyringCleared, erased.leftovers);
}

} // namespace orvu::app
