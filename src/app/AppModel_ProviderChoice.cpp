// Choosing the analysis provider and handing over to the consent or connection sheet.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::requestAnalysis(const QString &)
{
}

void AppModel::chooseAnalysisProvider(Provider, const QString &)
{
}

void AppModel::selectAnalysisProvider(Provider, const QString &)
{
}

} // namespace orvu::app
