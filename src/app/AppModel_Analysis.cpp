// The analysis' members of the coordinator (AnalysisArea holds the provider choice and the runs).

#include "app/AppModel.h"

#include "app/AnalysisArea.h"
#include "app/PresentationArea.h"
#include "app/ViewValues.h"

namespace orvu::app {

void AppModel::confirmAnalysis(const QVariantMap &request)
{
    // The sheet hands back the request it shows; only the current one is confirmed.
    const std::optional<AnalysisRequest> &shown = m_presentation->consentRequest();
    if (shown && request.value(QStringLiteral("id")).toString() == shown->id())
        confirmAnalysis(*shown);
}

void AppModel::confirmAnalysis(const AnalysisRequest &request) { m_analysis->confirm(request); }
void AppModel::cancelAnalysis(const QString &reportID) { m_analysis->cancel(view::parseID(reportID)); }

void AppModel::requestAnalysis(const QString &reportID)
{
    if (const std::optional<QUuid> id = view::parseID(reportID))
        m_analysis->requestAnalysis(*id);
}

void AppModel::chooseAnalysisProvider(Provider provider, const QString &reportID)
{
    if (const std::optional<QUuid> id = view::parseID(reportID))
        m_analysis->chooseProvider(fromView(provider), *id);
}

void AppModel::selectAnalysisProvider(Provider provider, const QString &reportID)
{
    if (const std::optional<QUuid> id = view::parseID(reportID))
        m_analysis->selectProvider(fromView(provider), *id);
}

QString AppModel::analysisProgress() const { return m_analysis->progress(); }

} // namespace orvu::app
