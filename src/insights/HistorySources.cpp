// Which records give history points, and the points they give: an analysis's markers, a local
// scan's candidates, a sheet's rows and a measurement's values, named through the build's name
// cache and made straight into one list in date order.

#include "HistorySources.h"

#include "RecordText.h"

#include "model/Fmt.h"
#include "model/HealthDateParser.h"

#include <algorithm>

namespace orvu::history::detail {

namespace {

// Whether any of `names` holds a lower-case letter.
template<typename Records, typename NameOf>
bool writesLowerCase(const Records &records, NameOf nameOf)
{
    // One lower-case letter in one name settles it for the whole record. A record with names in
    // capitals only, or with no names, gives false, since capitals tell nothing there.
    for (const auto &record : records) {
        for (const QChar c : nameOf(record)) {
            if (c.isLower())
                return true;
        }
    }
    return false;
}

} // namespace

// Adds at most one source per report: the provider must be among the verified ones, have an
// analysis there, and that analysis must state a date that parses. The sources point into
// `reports`, so the list has to stay alive and unchanged until the points are made.
void collectAnalyses(std::vector<Source> &sources, const QList<HealthReport> &reports, AIProvider provider)
{
    for (const HealthReport &report : reports) {
        if (!report.verifiedProviders.contains(provider))
            continue;
        // The first analysis entry of the provider, read in place rather than copied out.
        const MedicalAnalysis *analysis = nullptr;
        for (const ProviderAnalysis &entry : report.analyses) {
            if (entry.provider == provider) {
                analysis = &entry.analysis;
                break;
            }
        }
        if (!analysis)
            continue;
        // The date is text here. One that does not parse drops the whole analysis, as its points
        // would have no place in time.
        std::optional<QDateTime> date = HealthDateParser::parse(analysis->reportDate);
        if (!date)
            continue;
        Source source;
        source.kind = Source::analysis;
        source.msecs = date->toMSecsSinceEpoch();
        source.report = &report;
        source.medical = analysis;
        source.provider = provider;
        source.date = std::move(*date);
        // An upper bound, used to reserve room: markers without a number or unit and repeated
        // values are dropped only when the points are made.
        source.count = analysis->markers.size();
        source.capitalsAreAcronyms = writesLowerCase(analysis->markers, [](const LabMarker &m) -> const QString & { return m.name; });
        sources.push_back(std::move(source));
    }
}

// Needs no provider, only a scan with a date. Source::date stays unset, because makePoints() reads
// the date from the scan itself.
void collectScans(std::vector<Source> &sources, const QList<HealthReport> &reports)
{
    for (const HealthReport &report : reports) {
        if (!report.localScan || !report.localScan->reportDate)
            continue;
        Source source;
        source.kind = Source::scan;
        source.msecs = report.localScan->reportDate->toMSecsSinceEpoch();
        source.report = &report;
        source.count = report.localScan->markers.size();
        source.capitalsAreAcronyms = writesLowerCase(report.localScan->markers,
                                                     [](const OCRMarkerCandidate &c) -> const QString & { return c.name; });
        sources.push_back(std::move(source));
    }
}

// Makes one source per row rather than per sheet, since each row has its own date and must be able
// to sort between other records. The sources keep pointers to the sheet and the row, so `sheets`
// must outlive them.
void collectSheetRows(std::vector<Source> &sources, const QList<HealthDataSheet> &sheets, bool reviewedOnly)
{
    for (const HealthDataSheet &sheet : sheets) {
        if (reviewedOnly && !sheet.isReviewed)
            continue;
        // Worked out once per sheet over all its rows, including those skipped below, so every
        // row's name is read by the same rule.
        const bool capitalsAreAcronyms =
            writesLowerCase(sheet.biomarkers, [](const SheetBiomarker &row) -> const QString & { return row.name; });
        for (const SheetBiomarker &row : sheet.biomarkers) {
            if (!row.hasNumericValue || !std::isfinite(row.numericValue) || !row.observedAt)
                continue;
            // Trimmed before the test, so a unit of spaces counts as none and the row gives no
            // point.
            QString unit = text::trimmed(row.unit);
            if (unit.isEmpty())
                continue;
            Source source;
            source.kind = Source::sheetRow;
            source.msecs = row.observedAt->toMSecsSinceEpoch();
            source.sheet = &sheet;
            source.row = &row;
            source.unit = std::move(unit);
            source.count = 1;
            source.capitalsAreAcronyms = capitalsAreAcronyms;
            sources.push_back(std::move(source));
        }
    }
}

void collectMeasurements(std::vector<Source> &sources, const QList<ManualMeasurement> &measurements)
{
    for (const ManualMeasurement &measurement : measurements) {
        if (!std::isfinite(measurement.value) || text::isBlank(measurement.unit))
            continue;
        Source source;
        source.kind = Source::measurement;
        source.msecs = measurement.observedAt.toMSecsSinceEpoch();
        source.entry = &measurement;
        // Room for a systolic and a diastolic value; whether there really are two is decided in
        // makePoints().
        source.count = 2;
        sources.push_back(std::move(source));
    }
}

namespace {

// Both points of a blood pressure carry the same measurement id, date and unit, so the marker name
// is what keeps their id() apart even when the two values are equal.
void makeManualPoint(QList<HistoryPoint> &result, const ManualMeasurement &measurement, const QString &name,
                     double value)
{
    HistoryPoint &point = result.emplace_back();
    point.reportID = measurement.id;
    point.reportName = QStringLiteral("Manual entry");
    point.date = measurement.observedAt;
    point.markerName = name;
    point.value = value;
    point.resultText = Fmt::number(value, 2);
    point.unit = measurement.unit;
    point.sourceID = QStringLiteral("manual");
    point.sourcePage = 0;
}

} // namespace

// How many points a source gives.
qsizetype pointCount(const Source &source, NameCache &normalized)
{
    switch (source.kind) {
    case Source::analysis:
    case Source::scan: {
        qsizetype count = 0;
        // Runs the same visit as makePoints(), so the filters and the repeat check agree and the
        // count matches the points made.
        visitReportValues(source, normalized, [&count](const QString &, const QString &, qsizetype) { ++count; });
        return count;
    }
    case Source::sheetRow:
        return 1;
    case Source::measurement: {
        const ManualMeasurement &measurement = *source.entry;
        // The same condition as in makePoints(); the two must change together or the count no
        // longer fits the points.
        return measurement.kind == MeasurementKind::bloodPressure && measurement.secondaryValue
                && std::isfinite(*measurement.secondaryValue)
            ? 2
            : 1;
    }
    }
    return 0;
}

namespace {

void makePoints(QList<HistoryPoint> &result, const Source &source, NameCache &normalized)
{
    switch (source.kind) {
    case Source::analysis: {
        // The stem is the same for all points of the report, so it is taken once, outside the
        // visit.
        const QString name = recordtext::fileStem(source.report->fileName);
        const QString &sourceID = normalized.intern(rawValue(source.provider));
        const QList<LabMarker> &markers = source.medical->markers;
        // The visit supplies the name and unit in their normalised form; the index leads back to
        // the marker for the number, the result text and the page.
        visitReportValues(source, normalized, [&](const QString &markerName, const QString &unit, qsizetype i) {
            const LabMarker &marker = markers.at(i);
            HistoryPoint &point = result.emplace_back();
            point.reportID = source.report->id;
            point.reportName = name;
            point.date = source.date;
            point.markerName = markerName;
            point.value = marker.numericValue;
            point.resultText = marker.resultText;
            point.unit = unit;
            point.sourceID = sourceID;
            point.sourcePage = marker.sourcePage;
        });
        break;
    }
    case Source::scan: {
        const QString name = recordtext::fileStem(source.report->fileName);
        const LocalOCRScan &scan = *source.report->localScan;
        visitReportValues(source, normalized, [&](const QString &markerName, const QString &unit, qsizetype i) {
            const OCRMarkerCandidate &candidate = scan.markers.at(i);
            HistoryPoint &point = result.emplace_back();
            point.reportID = source.report->id;
            point.reportName = name;
            // Dereferenced without a test: collectScans() admits only scans that have a date.
            point.date = *scan.reportDate;
            point.markerName = markerName;
            point.value = candidate.numericValue;
            point.resultText = candidate.resultText;
            point.unit = unit;
            point.sourceID = QStringLiteral("ocr");
            point.sourcePage = candidate.sourcePage;
            point.needsReview = candidate.needsReview;
            point.sourceText = candidate.rawLine;
            // The key is built only for a marked value; for the others valueKey stays empty.
            if (candidate.needsReview)
                point.valueKey = candidate.id();
        });
        break;
    }
    case Source::sheetRow: {
        const SheetBiomarker &row = *source.row;
        // The new point is already in the list, so the one before it is at size() - 2, and the
        // first point of all has no predecessor to borrow from.
        HistoryPoint &point = result.emplace_back();
        point.reportID = source.sheet->id;
        // Rows of one sheet mostly follow each other: reuse the stem of the previous point.
        if (result.size() > 1 && result.at(result.size() - 2).reportID == source.sheet->id
            && result.at(result.size() - 2).sourceID == QLatin1String("sheet"))
            point.reportName = result.at(result.size() - 2).reportName;
        else
            point.reportName = recordtext::fileStem(source.sheet->fileName);
        point.date = *row.observedAt;
        // The unit goes into the lookup along with the name, as for report values, so the same
        // name may be resolved differently under another unit.
        point.markerName = normalized.name(row.name, source.unit, source.capitalsAreAcronyms).text;
        point.value = row.numericValue;
        point.resultText = row.resultText;
        point.unit = normalized.intern(source.unit);
        point.sourceID = QStringLiteral("sheet");
        point.sourcePage = row.sourceRow;
        point.sourceColumn = row.sourceColumn;
        break;
    }
    case Source::measurement: {
        const ManualMeasurement &measurement = *source.entry;
        if (measurement.kind == MeasurementKind::bloodPressure && measurement.secondaryValue
            && std::isfinite(*measurement.secondaryValue)) {
            // A reading of 120 over 80 becomes two points, 120 as systolic and then 80 as
            // diastolic, which form separate series.
            makeManualPoint(result, measurement, QStringLiteral("Blood Pressure \u00B7 Systolic"), measurement.value);
            makeManualPoint(result, measurement, QStringLiteral("Blood Pressure \u00B7 Diastolic"),
                            *measurement.secondaryValue);
        } else {
            // Also taken by a blood pressure whose second value is absent or not finite: its first
            // value stays, under the measurement's display name.
            makeManualPoint(result, measurement, measurement.displayName(), measurement.value);
        }
        break;
    }
    }
}

} // namespace

// Sorting the sources instead of the points is enough, because all points of one source share its
// date. The sort moves the Source entries only; the records they point to stay where they are.
QList<HistoryPoint> pointsOfSources(std::vector<Source> &sources)
{
    // Compares the date alone, so sources of one instant keep the order in which they were
    // collected.
    const auto earlier = [](const Source &a, const Source &b) { return a.msecs < b.msecs; };
    if (!std::is_sorted(sources.begin(), sources.end(), earlier))
        std::stable_sort(sources.begin(), sources.end(), earlier);
    // Adds up the upper bounds, so the list does not have to grow while it is filled: an analysis
    // of 10 markers, a sheet row and a measurement reserve 10 + 1 + 2 = 13 places, even if fewer
    // points result.
    qsizetype total = 0;
    for (const Source &source : sources)
        total += source.count;
    QList<HistoryPoint> result;
    result.reserve(total);
    // One cache serves all sources, so a name or unit met in several records is looked up in the
    // same place.
    NameCache normalized;
    for (const Source &source : sources)
        makePoints(result, source, normalized);
    return result;
}

} // namespace orvu::history::detail
