// Choosing a local model and listing a runtime's models.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::chooseLocalModel(const QString &, Provider)
{
}

void AppModel::startModelDiscovery(Provider provider, const QString &endpoint, const QString &token)
{
    discoverModels(fromView(provider), endpoint, token);
}

QCoro::Task<void> AppModel::discoverModels(AIProvider, QString, QString)
{
    co_return;
}

} // namespace orvu::app
