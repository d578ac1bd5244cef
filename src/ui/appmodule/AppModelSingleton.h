#pragma once

// The QML module "Orvu.App": the coordinator as the singleton AppModel, registered declaratively
// so that tools (qmllint, qmlls) see its properties, enumerations and list models. The instance
// is the one handed to registerAppModelSingleton() before the engine loads QML.

#include "app/AppModel.h"
#include "app/InsightModels.h"
#include "app/WorkspaceModels.h"

#include <QtQml/qqml.h>

namespace orvu::ui {

struct AppModelSingleton
{
    Q_GADGET
    QML_FOREIGN(orvu::app::AppModel)
    QML_SINGLETON
    QML_NAMED_ELEMENT(AppModel)

public:
    // The registered coordinator, owned by C++; null (a QML error) when none was registered.
    static app::AppModel *create(QQmlEngine *engine, QJSEngine *);
};

// The list models AppModel and the screen objects expose: known to the tools, not creatable.
struct RecordListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::RecordListModel)
    QML_ANONYMOUS
};
struct ReportListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::ReportListModel)
    QML_ANONYMOUS
};
struct DataSheetListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::DataSheetListModel)
    QML_ANONYMOUS
};
struct MeasurementListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::MeasurementListModel)
    QML_ANONYMOUS
};
struct ReviewInboxModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::ReviewInboxModel)
    QML_ANONYMOUS
};
struct ChatTranscriptModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::ChatTranscriptModel)
    QML_ANONYMOUS
};
struct MarkerListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::MarkerListModel)
    QML_ANONYMOUS
};
struct SystemListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::SystemListModel)
    QML_ANONYMOUS
};
struct ProviderListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::ProviderListModel)
    QML_ANONYMOUS
};
struct SearchResultListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::SearchResultListModel)
    QML_ANONYMOUS
};
struct HistoryPointListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::HistoryPointListModel)
    QML_ANONYMOUS
};
struct TimelineEventListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::TimelineEventListModel)
    QML_ANONYMOUS
};
struct ActionListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::ActionListModel)
    QML_ANONYMOUS
};
struct EvidenceListModelForeign
{
    Q_GADGET
    QML_FOREIGN(orvu::app::EvidenceListModel)
    QML_ANONYMOUS
};

} // namespace orvu::ui
