#pragma once

// AnalysisArea: a report's analysis by an AI provider. Owns the provider choice (the picker, then
// after its closing animation the consent sheet for a connected provider or the connection sheet,
// the request then waiting in ProviderArea), the runs (one per report: the original opened and
// prepared off the GUI thread, sent only after consent, the sanitized result stored and saved),
// their cancellation and the progress line. A run that is cancelled, replaced or belongs to a
// workspace that is gone changes nothing.

#include "app/AreaHost.h"
#include "app/Operations.h"

#include <QObject>
#include <QUuid>

#include <exception>
#include <optional>

namespace orvu::app {

class ProviderArea;

class AnalysisArea : public QObject
{
    Q_OBJECT

public:
    AnalysisArea(AreaHost &host, ProviderArea &providers);

    const QString &progress() const { return m_analysisProgress; }
    void setProgress(const QString &progress);

    // --- the provider choice ----------------------------------------------------------------------
    // Opens the provider picker on the report (not for a later version's library).
    void requestAnalysis(const QUuid &reportID);
    // The picker's choice: the consent sheet (a connected provider) or the connection sheet 0.26 s
    // later, for the report as it is then.
    void chooseProvider(AIProvider provider, const QUuid &reportID);
    // Shows the report's stored analysis of `provider` (when there is one) and saves the choice.
    void selectProvider(AIProvider provider, const QUuid &reportID);

    // --- runs -------------------------------------------------------------------------------------
    // Consent given: closes the sheet and starts the run (cancelling the report's earlier one).
    void confirm(const AnalysisRequest &request);
    // Cancels the report's run; a report left analysing goes back to what it was, and saved.
    void cancel(std::optional<QUuid> reportID);
    // Drops the report's run without a word (the report is being deleted).
    void dropRun(const QUuid &reportID);
    // Cancels every run and the hand-over after a choice (a lock, deleting everything).
    void cancelOperations();
    // Reports left analysing by runs that no longer exist: analysed when they hold an analysis,
    // else ready, with their error cleared. True when one changed. (Load, lock, deleting all.)
    static bool settleInterruptedAnalyses(QList<HealthReport> &reports);

Q_SIGNALS:
    void progressChanged();

private:
    QCoro::Task<void> runPresentation(Operation operation, QUuid reportID, AIProvider provider, bool consent);
    // One run of `provider` on the report, registered as `operation`; every outcome is written
    // into the workspace (nothing once the run is no longer current).
    QCoro::Task<void> analyze(Operation operation, QUuid reportID, AIProvider provider);
    // The failure path of a run that is still current and not cancelled.
    void failAnalysis(const QUuid &reportID, AIProvider provider, std::exception_ptr error);

    AreaHost &m_host;
    ProviderArea &m_providers;
    QString m_analysisProgress;
    KeyedOperations<QUuid> m_analysisOperations; // per report
    OperationSlot m_presentationOperation;        // hand-over after the provider picker
};

} // namespace orvu::app
