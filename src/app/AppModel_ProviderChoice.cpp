// Choosing the analysis provider and handing over to the consent or connection sheet.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

#include <chrono>

namespace orvu::app {

namespace {

// The picker's closing animation finishes before the next sheet opens.
constexpr std::chrono::milliseconds presentationDelay{260};

} // namespace

void AppModel::requestAnalysis(const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    if (!id)
        return;
    const std::optional<qsizetype> index = reportIndex(*id);
    if (!index || refuseWhileReadOnly())
        return;
    setSelectedReportUuid(*id);
    setProviderPickerReportValue(m_reports.at(*index));
}

void AppModel::chooseAnalysisProvider(Provider viewProvider, const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    if (!id)
        return;
    const std::optional<qsizetype> index = reportIndex(*id);
    if (!index)
        return; // the picker stays open
    const AIProvider provider = fromView(viewProvider);
    AnalysisRequest request{m_reports.at(*index), provider};

    setProviderPickerReportValue(std::nullopt);
    // Starting cancels the hand-over of an earlier choice.
    Operation operation = m_analysisPresentationOperation.start(m_generation);
    const bool consent = m_connectedProviders.contains(provider);
    if (!consent)
        m_pendingAnalysisRequest = std::move(request);
    runAnalysisPresentation(operation, *id, provider, consent);
}

QCoro::Task<void> AppModel::runAnalysisPresentation(Operation operation, QUuid reportID, AIProvider provider,
                                                    bool consent)
{
    // An interrupted wait is no error: the checks below decide.
    co_await m_ports.clock->sleep(presentationDelay, operation.cancellation());
    if (!operation.isStillCurrent()) {
        operation.finish();
        co_return;
    }
    // The report as it is now, not the copy taken at the choice.
    if (const std::optional<qsizetype> index = reportIndex(reportID)) {
        if (consent)
            setConsentRequestValue(AnalysisRequest{m_reports.at(*index), provider});
        else
            setConnectionProviderValue(provider);
    }
    operation.finish();
}

void AppModel::selectAnalysisProvider(Provider viewProvider, const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    if (!id)
        return;
    const std::optional<qsizetype> index = reportIndex(*id);
    if (!index || refuseWhileReadOnly())
        return;
    const AIProvider provider = fromView(viewProvider);
    if (m_reports.at(*index).analysis(provider)) {
        QList<HealthReport> reports = m_reports;
        reports[*index].selectedProvider = provider;
        setReportList(std::move(reports));
    }
    setSelectedReportUuid(*id);
    persist();
}

} // namespace orvu::app

namespace orvu::app {

void AppModel::showConnectionAfterDelay(Provider viewProvider)
{
    runDelayedConnection(m_delayedConnectionOperation.start(m_generation), fromView(viewProvider));
}

QCoro::Task<void> AppModel::runDelayedConnection(Operation operation, AIProvider provider)
{
    co_await m_ports.clock->sleep(std::chrono::milliseconds(280), operation.cancellation());
    if (operation.isStillCurrent())
        showConnection(toView(provider));
    operation.finish();
}

} // namespace orvu::app
