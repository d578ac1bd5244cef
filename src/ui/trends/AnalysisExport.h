#pragma once

#include "ReportDetail.h"
#include "insights/HistoryPoint.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace orvu::ui {

// The export points of the analysis a ReportDetail shows (QML: AnalysisExport), and the two
// exports of them through the coordinator's save panel. `detail` is the page's ReportDetail;
// `count` (announced by countChanged) is how many points there are, 0 without an analysis.
// The points are the report's shown provider's (trends::exportPoints).
class AnalysisExport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvu::ui::ReportDetail *detail READ detail WRITE setDetail NOTIFY detailChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit AnalysisExport(QObject *parent = nullptr);

    ReportDetail *detail() const { return m_detail; }
    void setDetail(ReportDetail *detail);
    int count() const { return int(m_points.size()); }
    const QList<HistoryPoint> &points() const { return m_points; }

    // The points as a workbook (offered as "Orvu Biomarkers.xlsx"), or as one PNG chart titled
    // with the report name (offered as "<report name> Trend.png").
    Q_INVOKABLE void exportExcel();
    Q_INVOKABLE void exportPNG();

Q_SIGNALS:
    void detailChanged();
    void countChanged();

private:
    void refresh();

    QPointer<ReportDetail> m_detail;
    QMetaObject::Connection m_connection;
    QList<HistoryPoint> m_points;
};

} // namespace orvu::ui
