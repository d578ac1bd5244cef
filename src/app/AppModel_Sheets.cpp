// Data sheets and hand-entered measurements.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::reviewDataSheet(const QString &)
{
}

void AppModel::markDataSheetReviewed(const QString &)
{
}

bool AppModel::updateDataSheetMarker(const QString &, const QString &, const QString &, const QString &,
                                     const QString &, const QVariant &)
{
    return false;
}

void AppModel::deleteDataSheet(const QString &)
{
}

bool AppModel::addMeasurement(Measurement, const QString &, const QString &, const QString &, const QString &,
                              const QDateTime &, const QString &)
{
    return false;
}

void AppModel::deleteMeasurement(const QString &)
{
}

} // namespace orvu::app
