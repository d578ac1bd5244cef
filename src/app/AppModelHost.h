/*
 * Forwards the areas' calls to one AppModel and holds no state beyond the reference to it. Reads
 * mostly hand out the model's own members, while changes go through its setters and functions
 * instead of assigning those members here. Calls that need the vault session, the opening flow or
 * the presentation values go on to m_vault, m_opening and m_presentation, so those objects must
 * exist before an area makes such a call.
 */
#pragma once

// CoordinatorHost: the coordinator's side of AreaHost, the one way the area objects reach the
// workspace state that AppModel owns. Only AppModel's own sources include this header.

#include "app/AppModel.h"
#include "app/AreaHost.h"
#include "app/PresentationArea.h"
#include "app/VaultSession.h"
#include "app/WorkspaceOpening.h"

namespace orvu::app {

class CoordinatorHost final : public AreaHost
{
public:
    explicit CoordinatorHost(AppModel &model) : m_model(model) {}

    const Ports &ports() const override { return m_model.m_ports; }
    const WorkspaceGeneration &generation() const override { return m_model.m_generation; }
    // Holding this does not keep the model alive. Code that resumes after a wait tests it for
    // expiry before touching the model, as AppModel::saveExport does with the same m_alive.
    std::weak_ptr<const bool> lifetime() const override { return m_model.m_alive; }

    // This is a reference to the model's live list, not a snapshot. To change it, copy it, edit
    // the copy and pass that to setReportList, as AppModel::deleteReport does on its own list.
    const QList<HealthReport> &reportList() const override { return m_model.m_reports; }
    OrvuState currentState() const override { return m_model.currentState(); }
    void applyState(const OrvuState &state) override { m_model.applyState(state); }
    // The index holds only until the list next changes, so look it up again after a wait or an
    // edit.
    std::optional<qsizetype> reportIndex(const QUuid &id) const override { return m_model.reportIndex(id); }
    OrvuSection selectionValue() const override { return m_model.m_presentation->selection(); }
    std::optional<HealthReport> selectedReportRecord() const override { return m_model.selectedReportRecord(); }
    void setReportList(QList<HealthReport> reports) override { m_model.setReportList(std::move(reports)); }
    void setSelectedReportUuid(std::optional<QUuid> id) override { m_model.setSelectedReportUuid(id); }
    void setClientName(const QString &name) override { m_model.setClientName(name); }
    // AppModel::setSelection takes the view's form of the section, hence the conversion;
    // selectionValue needs none.
    void setSelection(OrvuSection section) override { m_model.setSelection(AppModel::toView(section)); }
    void refreshDerived() override { m_model.refreshDerived(); }
    const QString &clientNameText() const override { return m_model.m_clientName; }
    const QSet<QString> &completedActionIDSet() const override { return m_model.m_completedActionIDs; }
    const QMap<QString, QDateTime> &completedActionDateMap() const override { return m_model.m_completedActionDates; }
    bool isLocalVaultReady() const override { return m_model.m_isLocalVaultReady; }

    const QList<HealthDataSheet> &dataSheetList() const override { return m_model.m_dataSheets; }
    std::optional<qsizetype> dataSheetIndex(const QUuid &id) const override { return m_model.dataSheetIndex(id); }
    void setDataSheetList(QList<HealthDataSheet> sheets) override { m_model.setDataSheetList(std::move(sheets)); }
    const QList<ManualMeasurement> &measurementList() const override { return m_model.m_measurements; }
    void setMeasurementList(QList<ManualMeasurement> measurements) override
    {
        m_model.setMeasurementList(std::move(measurements));
    }

    bool persistThenSay(QString savedToast, std::function<void()> afterSave) override
    {
        return m_model.m_vault->persistThenSay(std::move(savedToast), std::move(afterSave));
    }
    bool persistRemovalThenSay(QString savedToast) override
    {
        // The empty function means no follow-up after the save; the flag is what sets this apart
        // from persistThenSay above.
        return m_model.m_vault->persistThenSay(std::move(savedToast), {}, /*removesRecords=*/true);
    }
    bool persist() override { return m_model.persist(); }
    QCoro::Task<bool> persistAndWait() override { return m_model.m_vault->persistAndWait(); }
    bool requireLoadedWorkspace() override { return m_model.m_vault->requireLoaded(); }
    bool refuseWhileReadOnly() override { return m_model.refuseWhileReadOnly(); }

    // Both conditions are needed: with the ready flag set but the session not yet loaded, this is
    // still false.
    bool isWorkspaceOpen() const override { return m_model.m_isLocalVaultReady && m_model.m_vault->isLoaded(); }
    std::optional<QString> vaultStatusText() const override { return m_model.m_vault->statusText(); }
    void setVaultReady(bool ready) override { m_model.setIsLocalVaultReady(ready); }
    QCoro::Task<void> openWorkspace(Operation operation) override
    {
        return m_model.m_opening->open(std::move(operation));
    }
    void lockWorkspace() override { m_model.lockWorkspace(); }

    void setConnectionProviderValue(std::optional<AIProvider> provider) override
    {
        m_model.m_presentation->setConnectionProvider(provider);
    }
    void setConsentRequestValue(std::optional<AnalysisRequest> request) override
    {
        m_model.m_presentation->setConsentRequest(std::move(request));
    }

    void setProviderPickerReportValue(std::optional<HealthReport> report) override
    {
        m_model.m_presentation->setProviderPickerReport(std::move(report));
    }

    void showToast(const QString &message) override { m_model.showToast(message); }
    // Sets the toast text directly instead of going through showToast.
    void showBanner(const QString &message) override { m_model.setToastText(message); }

private:
    // Not owned: the model must outlive this host.
    AppModel &m_model;
};

} // namespace orvu::app
