// The local extraction queue: one report at a time, first in first out.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::scanReport(const QString &reportID, Section navigateTo)
{
    if (const auto id = view::parseID(reportID))
        scanReport(*id, fromView(navigateTo));
}

void AppModel::scanReport(const QUuid &, OrvuSection)
{
}

void AppModel::finishScan(const QUuid &)
{
}

void AppModel::runNextQueuedScan()
{
}

} // namespace orvu::app
