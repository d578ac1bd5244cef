#pragma once

#include "Fakes.h"
#include "HandClock.h"
#include "app/AppModel.h"
#include "app/ExtractionQueue.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"

#include <QTemporaryDir>

#include <memory>

namespace orvu::test {

// One coordinator's worth of ports for a test: the real vault in a throw-away data folder, the
// real keyring (the test session's Secret Service) behind a decorator, real intake and a real
// settings file in the same folder, and fakes for time, the clipboard, the owner check, the
// providers, the browser, the save panel and the executor.
struct TestPorts
{
    TestPorts();

    QTemporaryDir folder;
    std::shared_ptr<FailingVault> vault;
    std::shared_ptr<FailingKeyring> keyring;
    std::shared_ptr<FakeOwnerCheck> ownerCheck = std::make_shared<FakeOwnerCheck>();
    std::shared_ptr<FakeProviders> providers = std::make_shared<FakeProviders>();
    std::shared_ptr<app::SettingsPort> settings;
    std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeSaveLocation> saveLocation = std::make_shared<FakeSaveLocation>();
    std::shared_ptr<TestExecutor> executor = std::make_shared<TestExecutor>();
    std::shared_ptr<app::IntakePort> intake;

    // The data folder the vault lives in ("<folder>/Orvu" is the vault folder).
    QString dataFolder() const { return folder.path(); }
    QString libraryPath() const;
    QString settingsPath() const { return folder.filePath(QStringLiteral("Orvu.conf")); }

    app::Ports ports() const;
};

} // namespace orvu::test

namespace orvu::app {

// Reaches the coordinator's private state and operations from tests.
struct AppModelTestAccess
{
    static OrvuState currentState(const AppModel &model) { return model.currentState(); }
    static const OrvuState &persistedState(const AppModel &model) { return model.m_vault->savedState(); }
    static void applyState(AppModel &model, const OrvuState &state) { model.applyState(state); }
    static bool persist(AppModel &model) { return model.persist(); }
    static bool isWorkspaceLoaded(const AppModel &model) { return model.m_vault->isLoaded(); }
    // Publishes `state` as a load that succeeded would (the saved copy included).
    static void load(AppModel &model, const OrvuState &state)
    {
        model.applyState(state);
        model.m_vault->setSavedState(state);
        model.m_vault->setLoaded(true);
    }
    static void setWorkspaceLoaded(AppModel &model, bool loaded) { model.m_vault->setLoaded(loaded); }
    static bool requireLoadedWorkspace(AppModel &model) { return model.m_vault->requireLoaded(); }
    static void setReports(AppModel &model, QList<HealthReport> reports) { model.setReportList(std::move(reports)); }
    static void setMeasurements(AppModel &model, QList<ManualMeasurement> measurements)
    {
        model.setMeasurementList(std::move(measurements));
    }
    static void setClientName(AppModel &model, const QString &name) { model.setClientName(name); }
    static void copySensitiveText(AppModel &model, const QString &text) { model.copySensitiveTextToClipboard(text); }
    static std::optional<qint64> sensitiveClipboardChangeCount(const AppModel &model)
    {
        return model.m_sensitiveClipboardChangeCount;
    }
    static bool clipboardClearPending(const AppModel &model) { return model.m_clipboardClearOperation.isRunning(); }
    static void cancelInFlightOperations(AppModel &model) { model.cancelInFlightOperations(); }
    static void bumpGeneration(AppModel &model) { model.m_generation.bump(); }
    // Decrypted data held for presentation: a preview, a data sheet under review, a consent
    // request and the provider picker.
    static void presentSensitiveData(AppModel &model, const QByteArray &preview, const HealthDataSheet &sheet,
                                     const AnalysisRequest &request, const HealthReport &pickerReport)
    {
        model.m_presentation->setPreviewBytes(preview);
        model.setShowingPreview(true);
        model.m_presentation->setReviewingDataSheet(sheet);
        model.m_presentation->setConsentRequest(request);
        model.m_presentation->setProviderPickerReport(pickerReport);
    }
    static bool holdsPresentedData(const AppModel &model)
    {
        const PresentationArea &shown = *model.m_presentation;
        return shown.previewBytes() || shown.showingPreview() || shown.reviewingDataSheet() || shown.consentRequest()
               || shown.providerPickerReport() || model.m_providers->pendingAnalysisRequest();
    }
    // What deleting a report does to the extraction queue: stop it, then start the next.
    static void stopScanningForDeletion(AppModel &model, const QUuid &reportID)
    {
        model.m_extraction->stop(reportID);
        model.m_extraction->runNext();
    }
    static void setConsentRequest(AppModel &model, AnalysisRequest request)
    {
        model.m_presentation->setConsentRequest(std::move(request));
    }
};

} // namespace orvu::app
