// Provider connection: the connection sheet, tests, saved credentials and disconnection.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::showConnection(Provider)
{
}

void AppModel::connectProvider(Provider, const QString &, const QVariant &, const QVariant &)
{
}

void AppModel::retrySavedConnection(Provider)
{
}

void AppModel::disconnectProvider(Provider)
{
}

} // namespace orvu::app
