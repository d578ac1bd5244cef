/*
 * Holds the export points of the analysis a ReportDetail shows and passes them to that detail's
 * coordinator for saving. A new detail, or a change in the current one, leads to refresh, which
 * rebuilds the list; both exports send the list as it stands when they are called.
 */
#include "AnalysisExport.h"

#include "ReportDetail.h"
#include "TrendsRules.h"
#include "model/RawEnum.h"
#include "ui/ai/AiRecordText.h"

namespace orvu::ui {

AnalysisExport::AnalysisExport(QObject *parent)
    : QObject(parent)
{
}

void AnalysisExport::setDetail(ReportDetail *detail)
{
    if (m_detail == detail)
        return;
    disconnect(m_connection);
    m_detail = detail;
    if (detail)
        m_connection = connect(detail, &ReportDetail::changed, this, &AnalysisExport::refresh);
    // Sent before refresh, so a handler of this signal still finds the previous detail's points
    // and count.
    Q_EMIT detailChanged();
    refresh();
}

void AnalysisExport::refresh()
{
    QList<HistoryPoint> points;
    if (m_detail && m_detail->report() && m_detail->analysis()) {
        // The analysis's own provider: the report's shown one unless the detail names another.
        if (const auto provider = fromRawValue<AIProvider>(m_detail->analysisProvider().toString()))
            points = trends::exportPoints(*m_detail->report(), *m_detail->analysis(), *provider);
    }
    // Compared before the move empties the local list. New points of the same number are stored
    // without a signal.
    const bool counted = points.size() != m_points.size();
    m_points = std::move(points);
    if (counted)
        Q_EMIT countChanged();
}

void AnalysisExport::exportExcel()
{
    if (!m_detail || !m_detail->source() || m_points.isEmpty())
        return;
    m_detail->source()->exportBiomarkersExcel(m_points,
                                              rules::reportName(m_detail->fileName()) + QStringLiteral(" Biomarkers"));
}

void AnalysisExport::exportPNG()
{
    if (!m_detail || !m_detail->source() || m_points.isEmpty())
        return;
    m_detail->source()->exportTrendPNG(m_points, rules::reportName(m_detail->fileName()));
}

} // namespace orvu::ui
