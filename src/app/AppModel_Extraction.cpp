// The local extraction queue's part of the coordinator's surface (ExtractionQueue owns it).

#include "app/AppModel.h"

#include "app/ExtractionQueue.h"
#include "app/ViewValues.h"

namespace orvu::app {

void AppModel::scanReport(const QString &reportID, Section navigateTo)
{
    if (const auto id = view::parseID(reportID))
        m_extraction->scan(*id, fromView(navigateTo));
}

QVariant AppModel::scanningReportID() const { return view::idValue(m_extraction->scanningReport()); }
const ExtractionQueue &AppModel::extractionQueue() const { return *m_extraction; }
QString AppModel::scanProgress() const { return m_extraction->progress(); }

} // namespace orvu::app
