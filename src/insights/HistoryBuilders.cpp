#include "HistoryBuilders.h"

#include "RecordText.h"

#include "model/Fmt.h"
#include "model/HealthDateParser.h"
#include "model/TextForms.h"
#include "model/TextRules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvu {

namespace {

// The white space a run of which becomes one blank inside a marker name: tab, line feed, form
// feed, carriage return and every space separator (Unicode category Z).
bool isInnerWhitespace(char32_t ch)
{
    if (ch == u'\t' || ch == u'\n' || ch == u'\f' || ch == u'\r')
        return true;
    switch (QChar::category(ch)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString collapseWhitespace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Category Z holds no characters outside the Basic Multilingual Plane.
        if (!c.isSurrogate() && isInnerWhitespace(c.unicode())) {
            if (!inRun)
                out.append(QLatin1Char(' '));
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

// Where one or more points come from: a reviewed analysis or a local scan of a report (all its
// points carry one date), a sheet row, or a measurement (one point, or two for a blood
// pressure). Builders collect sources in their own order, stable-sort them by date and only
// then make the points, straight into one list: points of one date keep the order of their
// sources, then of markers in stored order, and no point is ever moved or copied.
struct Source
{
    enum Kind { analysis, scan, sheetRow, measurement };
    Kind kind = analysis;
    qint64 msecs = 0;
    const HealthReport *report = nullptr;
    const MedicalAnalysis *medical = nullptr;
    const HealthDataSheet *sheet = nullptr;
    const SheetBiomarker *row = nullptr;
    const ManualMeasurement *entry = nullptr;
    AIProvider provider = AIProvider::openAI;
    QDateTime date;   // the analysis's parsed report date
    QString unit;     // a sheet row's trimmed unit
    qsizetype count = 0; // the most points the source can give
};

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
        source.count = analysis->markers.size();
        sources.push_back(std::move(source));
    }
}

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
        sources.push_back(std::move(source));
    }
}

void collectSheetRows(std::vector<Source> &sources, const QList<HealthDataSheet> &sheets, bool reviewedOnly)
{
    for (const HealthDataSheet &sheet : sheets) {
        if (reviewedOnly && !sheet.isReviewed)
            continue;
        for (const SheetBiomarker &row : sheet.biomarkers) {
            if (!row.hasNumericValue || !std::isfinite(row.numericValue) || !row.observedAt)
                continue;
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
        source.count = 2;
        sources.push_back(std::move(source));
    }
}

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

// Normalised names of one build: the same few dozen marker names come back in every analysis
// and sheet, and the points then share one copy of each.
class NameCache
{
public:
    const QString &operator()(const QString &raw)
    {
        auto found = names.constFind(raw);
        if (found == names.constEnd())
            found = names.insert(raw, HealthHistoryBuilder::normalizedName(raw));
        return found.value();
    }

    // One shared copy of each distinct unit (and source) text of the build.
    const QString &intern(const QString &text)
    {
        auto found = interned.constFind(text);
        if (found == interned.constEnd())
            found = interned.insert(text, text);
        return found.value();
    }

private:
    QHash<QString, QString> names;
    QHash<QString, QString> interned;
};

void makePoints(QList<HistoryPoint> &result, const Source &source, NameCache &normalized)
{
    switch (source.kind) {
    case Source::analysis: {
        const QString name = recordtext::fileStem(source.report->fileName);
        const QString &sourceID = normalized.intern(rawValue(source.provider));
        for (const LabMarker &marker : source.medical->markers) {
            if (!marker.hasNumericValue || !std::isfinite(marker.numericValue))
                continue;
            const QString unit = text::trimmed(marker.unit);
            if (unit.isEmpty())
                continue;
            HistoryPoint &point = result.emplace_back();
            point.reportID = source.report->id;
            point.reportName = name;
            point.date = source.date;
            point.markerName = normalized(marker.name);
            point.value = marker.numericValue;
            point.resultText = marker.resultText;
            point.unit = normalized.intern(unit);
            point.sourceID = sourceID;
            point.sourcePage = marker.sourcePage;
        }
        break;
    }
    case Source::scan: {
        const QString name = recordtext::fileStem(source.report->fileName);
        const LocalOCRScan &scan = *source.report->localScan;
        for (const OCRMarkerCandidate &candidate : scan.markers) {
            if (!std::isfinite(candidate.numericValue))
                continue;
            HistoryPoint &point = result.emplace_back();
            point.reportID = source.report->id;
            point.reportName = name;
            point.date = *scan.reportDate;
            point.markerName = normalized(candidate.name);
            point.value = candidate.numericValue;
            point.resultText = candidate.resultText;
            point.unit = normalized.intern(candidate.unit);
            point.sourceID = QStringLiteral("ocr");
            point.sourcePage = candidate.sourcePage;
        }
        break;
    }
    case Source::sheetRow: {
        const SheetBiomarker &row = *source.row;
        HistoryPoint &point = result.emplace_back();
        point.reportID = source.sheet->id;
        // Rows of one sheet mostly follow each other: reuse the stem of the previous point.
        if (result.size() > 1 && result.at(result.size() - 2).reportID == source.sheet->id
            && result.at(result.size() - 2).sourceID == QLatin1String("sheet"))
            point.reportName = result.at(result.size() - 2).reportName;
        else
            point.reportName = recordtext::fileStem(source.sheet->fileName);
        point.date = *row.observedAt;
        point.markerName = normalized(row.name);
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
            makeManualPoint(result, measurement, QStringLiteral("Blood Pressure \u00B7 Systolic"), measurement.value);
            makeManualPoint(result, measurement, QStringLiteral("Blood Pressure \u00B7 Diastolic"),
                            *measurement.secondaryValue);
        } else {
            makeManualPoint(result, measurement, measurement.displayName(), measurement.value);
        }
        break;
    }
    }
}

QList<HistoryPoint> pointsOfSources(std::vector<Source> &sources)
{
    const auto earlier = [](const Source &a, const Source &b) { return a.msecs < b.msecs; };
    if (!std::is_sorted(sources.begin(), sources.end(), earlier))
        std::stable_sort(sources.begin(), sources.end(), earlier);
    qsizetype total = 0;
    for (const Source &source : sources)
        total += source.count;
    QList<HistoryPoint> result;
    result.reserve(total);
    NameCache normalized;
    for (const Source &source : sources)
        makePoints(result, source, normalized);
    return result;
}

} // namespace

namespace history {

QList<HistoryPoint> reviewedPoints(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                   const QList<ManualMeasurement> &measurements)
{
    std::vector<Source> sources;
    for (AIProvider provider : allCases<AIProvider>())
        collectAnalyses(sources, reports, provider);
    collectSheetRows(sources, sheets, true);
    collectMeasurements(sources, measurements);
    return pointsOfSources(sources);
}

} // namespace history

namespace OCRHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthReport> &reports)
{
    std::vector<Source> sources;
    collectScans(sources, reports);
    return pointsOfSources(sources);
}

} // namespace OCRHistoryBuilder

namespace HealthHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthReport> &reports, AIProvider provider)
{
    std::vector<Source> sources;
    collectAnalyses(sources, reports, provider);
    return pointsOfSources(sources);
}

QList<HistoryPoint> comparableSeries(const QList<HistoryPoint> &points, const QString &markerName)
{
    // Points made by one build share the storage of each name, so the answer for a name is
    // looked up by its storage after the first comparison.
    QHash<std::pair<const QChar *, qsizetype>, bool> known;
    const auto isMarker = [&](const QString &name) {
        const std::pair<const QChar *, qsizetype> storage(name.constData(), name.size());
        auto found = known.constFind(storage);
        if (found == known.constEnd())
            found = known.insert(storage, text::canonicallyEqual(name, markerName));
        return found.value();
    };
    QList<HistoryPoint> result;
    std::optional<QString> seriesUnit;
    for (const HistoryPoint &point : points) {
        if (!isMarker(point.markerName))
            continue;
        if (!seriesUnit)
            seriesUnit = text::nfc(point.unit);
        if (point.unit.compare(*seriesUnit, Qt::CaseInsensitive) == 0
            || text::nfc(point.unit).compare(*seriesUnit, Qt::CaseInsensitive) == 0) {
            result.append(point);
        }
    }
    return result;
}

qsizetype otherUnitCount(const QList<HistoryPoint> &points, const QString &markerName)
{
    qsizetype marker = 0;
    for (const HistoryPoint &point : points) {
        if (text::canonicallyEqual(point.markerName, markerName))
            ++marker;
    }
    return marker - comparableSeries(points, markerName).size();
}

QStringList markerNames(const QList<HistoryPoint> &points)
{
    QStringList names;
    QSet<QString> seen;
    for (const HistoryPoint &point : points) {
        const QString name = text::nfc(point.markerName);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(point.markerName);
        }
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return text::codePointLess(a, b); });
    return names;
}

QList<QList<HistoryPoint>> allComparableSeries(const QList<HistoryPoint> &points)
{
    struct Series
    {
        QString unit; // NFC form of the first point's unit
        QList<HistoryPoint> points;
    };
    std::vector<Series> series;
    QHash<std::pair<const QChar *, qsizetype>, qsizetype> byStorage;
    QHash<QString, qsizetype> byName;
    for (const HistoryPoint &point : points) {
        const std::pair<const QChar *, qsizetype> storage(point.markerName.constData(), point.markerName.size());
        auto found = byStorage.constFind(storage);
        if (found == byStorage.constEnd()) {
            const QString key = text::nfc(point.markerName);
            auto named = byName.constFind(key);
            if (named == byName.constEnd()) {
                named = byName.insert(key, qsizetype(series.size()));
                series.push_back({text::nfc(point.unit), {}});
            }
            found = byStorage.insert(storage, named.value());
        }
        Series &into = series[std::size_t(found.value())];
        if (point.unit.compare(into.unit, Qt::CaseInsensitive) == 0
            || text::nfc(point.unit).compare(into.unit, Qt::CaseInsensitive) == 0) {
            into.points.append(point);
        }
    }
    QList<QList<HistoryPoint>> result;
    result.reserve(qsizetype(series.size()));
    for (Series &one : series)
        result.append(std::move(one.points));
    return result;
}

QString normalizedName(const QString &name)
{
    if (!QtPrivate::isAscii(QStringView(name)))
        return text::capitalized(collapseWhitespace(text::trimmed(name)));
    // The same three steps in one pass for plain ASCII names, the common case.
    const auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isSpace(name.at(begin).unicode()))
        ++begin;
    while (end > begin && isSpace(name.at(end - 1).unicode()))
        --end;
    QString out(end - begin, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    qsizetype length = 0;
    bool afterLetter = false;
    bool inSpace = false;
    for (qsizetype i = begin; i < end; ++i) {
        char16_t c = name.at(i).unicode();
        // U+000B is not inner white space (it is trimmed at the ends only).
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r') {
            if (!inSpace)
                to[length++] = u' ';
            inSpace = true;
            afterLetter = false;
            continue;
        }
        inSpace = false;
        const bool upper = c >= u'A' && c <= u'Z';
        const bool lower = c >= u'a' && c <= u'z';
        if (upper || lower) {
            if (afterLetter && upper)
                c = char16_t(c + 32);
            else if (!afterLetter && lower)
                c = char16_t(c - 32);
            afterLetter = true;
        } else {
            afterLetter = false;
        }
        to[length++] = c;
    }
    out.truncate(length);
    return out;
}

} // namespace HealthHistoryBuilder

namespace DataSheetHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthDataSheet> &sheets, bool reviewedOnly)
{
    std::vector<Source> sources;
    collectSheetRows(sources, sheets, reviewedOnly);
    return pointsOfSources(sources);
}

QString normalize(const QString &name)
{
    return HealthHistoryBuilder::normalizedName(name);
}

} // namespace DataSheetHistoryBuilder

namespace ManualMeasurementHistoryBuilder {

QList<HistoryPoint> points(const QList<ManualMeasurement> &measurements)
{
    std::vector<Source> sources;
    collectMeasurements(sources, measurements);
    return pointsOfSources(sources);
}

} // namespace ManualMeasurementHistoryBuilder

} // namespace orvu
