/*
 * Composes the texts and flags that the history screen shows around the series it inherits, and
 * decides which source and marker the screen opens on. updateTexts rebuilds the whole set from the
 * source, the series and the model's counts, and announces it only if it differs from the last.
 * Choosing a source or marker goes through the inherited methods, whose signals lead back to
 * updateTexts.
 */
#include "HistoryPage.h"

#include "app/AppModel.h"
#include "insights/HistoryBuilders.h"
#include "insights/HistoryNotes.h"
#include "insights/LocalValues.h"

#include <QUuid>

namespace orvu::ui {

using app::AppModel;

HistoryPage::HistoryPage(QObject *parent)
    : HistorySeries(Unattached{}, parent)
{
    // Connected before attach(), which comes last so that the page already hears changes made
    // while attaching and virtual calls reach this class's overrides.
    connect(this, &HistorySeries::sourceIDChanged, this, &HistoryPage::updateTexts);
    connect(this, &HistorySeries::seriesChanged, this, &HistoryPage::updateTexts);
    attach();
}

void HistoryPage::follow(AppModel &source)
{
    HistorySeries::follow(source);
    // The source cards count every kind of record, whatever the chosen source.
    for (auto signal : {&AppModel::reportsChanged, &AppModel::dataSheetsChanged, &AppModel::measurementsChanged,
                        &AppModel::selectedReportChanged})
        m_connections << connect(&source, signal, this, &HistoryPage::updateTexts);
}

void HistoryPage::rebuild()
{
    HistorySeries::rebuild();
    // seriesChanged alone is not enough: a new value of another marker leaves the series equal but
    // raises the point count used in the texts.
    updateTexts();
}

// One change of source may lead here several times, through both signals and rebuild(); the
// finished set is compared at the end, so repeated runs with the same outcome stay silent.
void HistoryPage::updateTexts()
{
    namespace rules = longitudinal;
    const QString id = sourceID();
    const QList<HistoryPoint> &seriesPoints = series()->records();
    const QString firstUnit = history::seriesUnit(seriesPoints);
    const AppModel *model = source();

    Texts texts;
    texts.pageKicker = rules::pageKicker(id);
    texts.pageDescription = rules::pageDescription(id);
    // The chart's line leaves out the values marked for review.
    const qsizetype marked = history::markedCount(seriesPoints);
    // Of 4 series values with 1 marked, 3 are passed on as points and 1 as marked.
    texts.chartDetail = rules::chartDetail(id, seriesPoints.size() - marked, firstUnit, marked);
    texts.chartCaption = rules::chartCaption(id, seriesPoints.size() - marked);
    texts.fourthColumnHeader = rules::fourthColumnHeader(id);
    const qint64 pointCount = points()->rowCount();
    texts.leftOutText = otherUnitsDetail();
    rules::OcrCounts ocrCounts;
    if (model && id == QLatin1StringView("ocr")) {
        const localvalues::Totals totals = localvalues::totals(model->reportList());
        ocrCounts.scannedReports = totals.scannedReports;
        ocrCounts.candidates = totals.values;
        ocrCounts.dated = pointCount;
        ocrCounts.marked = totals.marked;
        ocrCounts.undatedReports = totals.undatedReports;
    }
    if (model && id == QLatin1StringView("data-sheets"))
        texts.unitlessText = rules::unitlessRowsLine(history::unitlessReviewedRows(model->dataSheetList()));
    texts.empty = rules::emptyText(id, ocrCounts, texts.unitlessText);

    // Without a workspace the card is none, so the cases below that read the model run only when
    // there is one.
    const rules::SourceCard card = model ? rules::sourceCard(id, model->scannedCount(), model->dataSheetList().size(),
                                                             model->measurementList().size())
                                         : rules::SourceCard::none;
    texts.sourceCardKicker = rules::sourceCardKicker(card);
    texts.sourceCardNote = rules::sourceCardNote(card);
    switch (card) {
    case rules::SourceCard::ocr:
        texts.sourceCard = QStringLiteral("ocr");
        texts.sourceCardSummary = rules::ocrSummary(ocrCounts);
        break;
    case rules::SourceCard::dataSheets:
        texts.sourceCard = QStringLiteral("dataSheets");
        texts.sourceCardSummary = rules::dataSheetSummary(model->reviewedSheetCount(), pointCount);
        break;
    case rules::SourceCard::manual:
        texts.sourceCard = QStringLiteral("manual");
        texts.sourceCardSummary = rules::manualSummary(model->measurementList().size(), pointCount);
        break;
    case rules::SourceCard::none:
        texts.sourceCard = QStringLiteral("none");
        break;
    }
    if (model) {
        const std::optional<HealthReport> selected = model->selectedReportValue();
        texts.canViewOriginal = selected && selected->localScan.has_value();
    }

    if (texts == m_texts)
        return;
    m_texts = std::move(texts);
    Q_EMIT changed();
}

void HistoryPage::appear()
{
    AppModel *model = source();
    if (!model)
        return;
    // A report's own local trend: its first marker not marked for review.
    if (const std::optional<QUuid> focus = model->takeHistoryFocus()) {
        // The source has to be shown first, since defaultMarkerOf searches the points currently
        // held.
        showSourceFromFirstMarker(QStringLiteral("ocr"));
        const QString marker = defaultMarkerOf(focus->toString(QUuid::WithoutBraces));
        if (!marker.isEmpty())
            setMarkerName(marker);
        return;
    }
    // The test gathers a candidate's points straight from the model, so trying sources does not
    // disturb the page's own.
    const QString chosen = longitudinal::chosenSource(
        sourceID(), [model](const QString &id) { return !pointsOf(*model, id).isEmpty(); });
    showSourceFromFirstMarker(chosen);
}

void HistoryPage::chooseSource(const QString &id)
{
    // Picking the current source again keeps the marker; showSourceFromFirstMarker would put it
    // back to the default.
    if (id == sourceID())
        return;
    showSourceFromFirstMarker(id);
}

void HistoryPage::viewOriginal()
{
    AppModel *model = source();
    if (!model)
        return;
    // Needs only a selected report; whether it has a local scan is not checked here, unlike in
    // canViewOriginal.
    if (const std::optional<HealthReport> selected = model->selectedReportValue())
        model->previewReport(selected->id.toString(QUuid::WithoutBraces));
}

} // namespace orvu::ui
