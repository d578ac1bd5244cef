// Reviewing an analysis and correcting its markers.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::verifyAnalysis(const QString &, const QVariant &)
{
}

void AppModel::updateMarker(const QString &, Provider, const QString &, const QString &, const QString &,
                            const QString &, const QString &, const QString &, const QString &, const QString &,
                            const QString &)
{
}

} // namespace orvu::app
