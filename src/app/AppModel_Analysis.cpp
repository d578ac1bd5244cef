// The analysis flow: consent, the provider run, storing the result, cancellation.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::confirmAnalysis(const QVariantMap &request)
{
    // The sheet hands back the request it shows; only the current one is confirmed.
    if (m_consentRequest && request.value(QStringLiteral("id")).toString() == m_consentRequest->id())
        confirmAnalysis(*m_consentRequest);
}

void AppModel::confirmAnalysis(const AnalysisRequest &)
{
}

void AppModel::cancelAnalysis(const QString &)
{
}

} // namespace orvu::app
