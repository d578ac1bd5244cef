// Plan actions, exports, the preview and deletion.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

bool AppModel::isActionComplete(const QString &) const
{
    return false;
}

void AppModel::toggleAction(const QString &)
{
}

QString AppModel::scopedActionID(const QString &actionID) const
{
    return actionID;
}

void AppModel::exportTrendPNG(const QVariantList &, const QString &)
{
}

void AppModel::exportBiomarkersExcel(const QVariantList &, const QString &)
{
}

void AppModel::previewReport(const QString &)
{
}

void AppModel::deleteReport(const QString &)
{
}

void AppModel::deleteAllData()
{
}

} // namespace orvu::app
