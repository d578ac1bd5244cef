#include "HistoryBuilders.h"

#include "RecordText.h"

#include "model/Fmt.h"
#include "model/HealthDateParser.h"
#include "model/LabNames.h"
#include "model/LabUnits.h"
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
    // The record writes names in lower case: a name in capitals there is an acronym ("DALY").
    bool capitalsAreAcronyms = false;
};

// Whether any of `names` holds a lower-case letter.
template<typename Records, typename NameOf>
bool writesLowerCase(const Records &records, NameOf nameOf)
{
    for (const auto &record : records) {
        for (const QChar c : nameOf(record)) {
            if (c.isLower())
                return true;
        }
    }
    return false;
}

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
        source.capitalsAreAcronyms = writesLowerCase(analysis->markers, [](const LabMarker &m) -> const QString & { return m.name; });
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
        source.capitalsAreAcronyms = writesLowerCase(report.localScan->markers,
                                                     [](const OCRMarkerCandidate &c) -> const QString & { return c.name; });
        sources.push_back(std::move(source));
    }
}

void collectSheetRows(std::vector<Source> &sources, const QList<HealthDataSheet> &sheets, bool reviewedOnly)
{
    for (const HealthDataSheet &sheet : sheets) {
        if (reviewedOnly && !sheet.isReviewed)
            continue;
        const bool capitalsAreAcronyms =
            writesLowerCase(sheet.biomarkers, [](const SheetBiomarker &row) -> const QString & { return row.name; });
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

// A name of one word of two to five capital letters, digits allowed ("DALY", "QALY", "HOMA2").
bool isCapitalWord(QStringView name)
{
    qsizetype letters = 0;
    for (const QChar c : name) {
        if (c.isLetter()) {
            if (!c.isUpper())
                return false;
            ++letters;
        } else if (!c.isDigit()) {
            return false;
        }
    }
    return letters >= 2 && letters <= 5;
}

// Normalised names of one build: the same few dozen marker names come back in every analysis
// and sheet, and the points then share one copy of each (names written differently that
// normalise alike included). Each distinct name also has a number, under which a build notes
// the first value of the name in the report it is reading (see RepeatCheck).
class NameCache
{
public:
    struct Name
    {
        QString text;
        qsizetype id = 0;
        bool byUnit = false;     // a differential's name: its unit may tell its count from its share
        bool byCapitals = false; // one word in capitals: the record's writing may keep them
    };

    // The normalised name of `raw` for a value in `unit`, from a record that writes other names
    // in lower case when `capitalsAreAcronyms`. Only a differential's name depends on its unit,
    // and only a name of one word in capitals on the record's writing.
    const Name &name(const QString &raw, const QString &unit = {}, bool capitalsAreAcronyms = false)
    {
        auto found = names.constFind(raw);
        if (found == names.constEnd()) {
            Name entry = named(HealthHistoryBuilder::normalizedName(raw));
            entry.byUnit = LabNames::isDifferential(entry.text);
            entry.byCapitals = isCapitalWord(raw.simplified());
            found = names.insert(raw, entry);
        }
        const bool byUnit = found->byUnit && !unit.isEmpty();
        const bool byCapitals = found->byCapitals && capitalsAreAcronyms;
        if (!byUnit && !byCapitals)
            return found.value();
        auto &variants = byCapitals ? capitalVariants : unitVariants;
        const std::pair<QString, QString> key{raw, byUnit ? unit : QString()};
        auto variant = variants.constFind(key);
        if (variant == variants.constEnd())
            variant = variants.insert(key, named(HealthHistoryBuilder::normalizedName(raw, key.second, byCapitals)));
        return variant.value();
    }

    const QString &operator()(const QString &raw) { return name(raw).text; }

    // One shared copy of each distinct unit (and source) text of the build.
    const QString &intern(const QString &text)
    {
        auto found = interned.constFind(text);
        if (found == interned.constEnd())
            found = interned.insert(text, text);
        return found.value();
    }

    // The first value of a name in one report (the report's number `report`).
    struct FirstValue
    {
        quint64 report = 0;
        const QChar *unit = nullptr;
        qsizetype unitSize = 0;
        double value = 0;
    };
    FirstValue &firstValue(qsizetype id) { return firstValues[std::size_t(id)]; }
    // A number for the next report read, never 0.
    quint64 nextReport() { return ++reports; }

private:
    // The shared name `text` with the number of its kind.
    Name named(const QString &normalised)
    {
        const QString &text = intern(normalised);
        auto id = ids.constFind(text);
        if (id == ids.constEnd()) {
            id = ids.insert(text, qsizetype(firstValues.size()));
            firstValues.emplace_back();
        }
        return Name{text, id.value()};
    }

    QHash<QString, Name> names;
    // By name and unit, as written by a record that writes other names in lower case or not.
    QHash<std::pair<QString, QString>, Name> capitalVariants;
    QHash<std::pair<QString, QString>, Name> unitVariants;
    QHash<QString, qsizetype> ids;
    QHash<QString, QString> interned;
    std::vector<FirstValue> firstValues;
    quint64 reports = 0;
};

// Which values of one report source (an analysis or a local scan) were given already, so that a
// value printed on two pages of the report (a summary page repeating a result) gives one point:
// the same marker, unit and value on the report's one date. Units are the shared copies of one
// build, told apart by their storage. A name's first value is noted in the build's name cache;
// only a name that comes back needs more, so a report without repeats costs no allocation.
class RepeatCheck
{
public:
    explicit RepeatCheck(NameCache &cache) : m_cache(cache), m_report(cache.nextReport()) {}

    // Whether the value is new (and from now on known).
    bool isNew(const NameCache::Name &name, const QString &unit, double value)
    {
        // Negative zero is zero.
        const NameCache::FirstValue noted{m_report, unit.constData(), unit.size(), value == 0 ? 0.0 : value};
        NameCache::FirstValue &first = m_cache.firstValue(name.id);
        if (first.report != m_report) {
            first = noted;
            return true;
        }
        const auto same = [&noted](const NameCache::FirstValue &other) {
            return other.unit == noted.unit && other.unitSize == noted.unitSize && other.value == noted.value;
        };
        if (same(first))
            return false;
        for (const auto &[id, other] : m_more) {
            if (id == name.id && same(other))
                return false;
        }
        m_more.emplace_back(name.id, noted);
        return true;
    }

private:
    NameCache &m_cache;
    quint64 m_report;
    std::vector<std::pair<qsizetype, NameCache::FirstValue>> m_more;
};

// Calls visit(name, unit, index) for every value of a report source (an analysis or a local
// scan) that becomes a point: finite, with a unit where the source needs one, and not a repeat of
// an earlier value of the same source. `index` is the marker's or candidate's position.
template<typename Visit>
void visitReportValues(const Source &source, NameCache &normalized, Visit visit)
{
    RepeatCheck seen(normalized);
    if (source.kind == Source::analysis) {
        const QList<LabMarker> &markers = source.medical->markers;
        for (qsizetype i = 0; i < markers.size(); ++i) {
            const LabMarker &marker = markers.at(i);
            if (!marker.hasNumericValue || !std::isfinite(marker.numericValue))
                continue;
            const QString trimmedUnit = text::trimmed(marker.unit);
            if (trimmedUnit.isEmpty())
                continue;
            const NameCache::Name &name = normalized.name(marker.name, trimmedUnit, source.capitalsAreAcronyms);
            const QString &unit = normalized.intern(trimmedUnit);
            if (seen.isNew(name, unit, marker.numericValue))
                visit(name.text, unit, i);
        }
        return;
    }
    const QList<OCRMarkerCandidate> &candidates = source.report->localScan->markers;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const OCRMarkerCandidate &candidate = candidates.at(i);
        if (!std::isfinite(candidate.numericValue))
            continue;
        const NameCache::Name &name = normalized.name(candidate.name, candidate.unit, source.capitalsAreAcronyms);
        const QString &unit = normalized.intern(candidate.unit);
        if (seen.isNew(name, unit, candidate.numericValue))
            visit(name.text, unit, i);
    }
}

// How many points a source gives.
qsizetype pointCount(const Source &source, NameCache &normalized)
{
    switch (source.kind) {
    case Source::analysis:
    case Source::scan: {
        qsizetype count = 0;
        visitReportValues(source, normalized, [&count](const QString &, const QString &, qsizetype) { ++count; });
        return count;
    }
    case Source::sheetRow:
        return 1;
    case Source::measurement: {
        const ManualMeasurement &measurement = *source.entry;
        return measurement.kind == MeasurementKind::bloodPressure && measurement.secondaryValue
                && std::isfinite(*measurement.secondaryValue)
            ? 2
            : 1;
    }
    }
    return 0;
}

void makePoints(QList<HistoryPoint> &result, const Source &source, NameCache &normalized)
{
    switch (source.kind) {
    case Source::analysis: {
        const QString name = recordtext::fileStem(source.report->fileName);
        const QString &sourceID = normalized.intern(rawValue(source.provider));
        const QList<LabMarker> &markers = source.medical->markers;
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
            point.date = *scan.reportDate;
            point.markerName = markerName;
            point.value = candidate.numericValue;
            point.resultText = candidate.resultText;
            point.unit = unit;
            point.sourceID = QStringLiteral("ocr");
            point.sourcePage = candidate.sourcePage;
            point.needsReview = candidate.needsReview;
            point.sourceText = candidate.rawLine;
            if (candidate.needsReview)
                point.valueKey = candidate.id();
        });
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


// The comparable series of one marker's points (in the order given): the points in the unit most
// of them share, the spellings of one unit counted as one (LabUnits::seriesKey); among units shared by
// equally many points, the unit of the latest of them in the order given (callers give points
// oldest first, so the newest). A lone older value in another unit never hides the newer ones.
// Values marked for review take no part in choosing the unit while any value is not marked: a
// unit damaged in reading never decides the series.
QList<HistoryPoint> seriesOf(QList<HistoryPoint> marker)
{
    if (marker.isEmpty())
        return marker;
    // Units of one build share their storage: each is folded once.
    QHash<std::pair<const QChar *, qsizetype>, QString> folded;
    const auto unitKey = [&folded](const QString &unit) -> const QString & {
        const std::pair<const QChar *, qsizetype> storage(unit.constData(), unit.size());
        auto found = folded.constFind(storage);
        if (found == folded.constEnd())
            found = folded.insert(storage, LabUnits::seriesKey(unit));
        return found.value();
    };
    const bool anyUnmarked =
        std::any_of(marker.cbegin(), marker.cend(), [](const HistoryPoint &point) { return !point.needsReview; });
    QHash<QString, qsizetype> counts;
    QString chosen;
    qsizetype most = 0;
    for (const HistoryPoint &point : std::as_const(marker)) {
        if (anyUnmarked && point.needsReview)
            continue;
        const QString &key = unitKey(point.unit);
        const qsizetype count = ++counts[key];
        // At least as many: a later unit reaching the same count takes over.
        if (count >= most) {
            most = count;
            chosen = key;
        }
    }
    if (most == marker.size())
        return marker;
    marker.removeIf([&](const HistoryPoint &point) { return unitKey(point.unit) != chosen; });
    return marker;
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

qsizetype sourceLinkedValueCount(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                 const QList<ManualMeasurement> &measurements)
{
    qsizetype count = 0;
    for (const qsizetype points : sourcePointCounts(reports, sheets, measurements))
        count += points;
    return count;
}

QHash<QString, qsizetype> sourcePointCounts(const QList<HealthReport> &reports, const QList<HealthDataSheet> &sheets,
                                            const QList<ManualMeasurement> &measurements)
{
    std::vector<Source> sources;
    collectScans(sources, reports);
    for (AIProvider provider : allCases<AIProvider>())
        collectAnalyses(sources, reports, provider);
    collectSheetRows(sources, sheets, true);
    collectMeasurements(sources, measurements);
    NameCache normalized;
    QHash<QString, qsizetype> counts;
    for (const Source &source : sources) {
        const qsizetype points = pointCount(source, normalized);
        if (points == 0)
            continue;
        switch (source.kind) {
        case Source::scan: counts[QStringLiteral("ocr")] += points; break;
        case Source::analysis: counts[rawValue(source.provider)] += points; break;
        case Source::sheetRow: counts[QStringLiteral("sheet")] += points; break;
        case Source::measurement: counts[QStringLiteral("manual")] += points; break;
        }
    }
    return counts;
}

} // namespace history

namespace OCRHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthReport> &reports)
{
    std::vector<Source> sources;
    collectScans(sources, reports);
    return pointsOfSources(sources);
}

qsizetype candidateCount(const QList<HealthReport> &reports)
{
    NameCache normalized;
    qsizetype count = 0;
    for (const HealthReport &report : reports) {
        if (!report.localScan)
            continue;
        Source source;
        source.kind = Source::scan;
        source.report = &report;
        count += pointCount(source, normalized);
    }
    return count;
}

QList<qsizetype> valuePositions(const HealthReport &report)
{
    QList<qsizetype> positions;
    if (!report.localScan)
        return positions;
    NameCache normalized;
    Source source;
    source.kind = Source::scan;
    source.report = &report;
    visitReportValues(source, normalized,
                      [&positions](const QString &, const QString &, qsizetype i) { positions.append(i); });
    return positions;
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
    QList<HistoryPoint> marker;
    for (const HistoryPoint &point : points) {
        if (isMarker(point.markerName))
            marker.append(point);
    }
    return seriesOf(std::move(marker));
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

qsizetype otherUnitCount(const QList<HistoryPoint> &points)
{
    // Texts of one build share their storage: each distinct name and unit is put in canonical
    // form once. A marker's series holds the points of its most shared unit, so it leaves out
    // all but that unit's count.
    using Storage = std::pair<const QChar *, qsizetype>;
    const auto storageOf = [](const QString &text) { return Storage(text.constData(), text.size()); };
    QHash<Storage, QString> names;
    QHash<Storage, QString> units;
    QHash<QString, QHash<QString, qsizetype>> counts; // marker -> unit -> points
    for (const HistoryPoint &point : points) {
        auto name = names.constFind(storageOf(point.markerName));
        if (name == names.constEnd())
            name = names.insert(storageOf(point.markerName), text::nfc(point.markerName));
        auto unit = units.constFind(storageOf(point.unit));
        if (unit == units.constEnd())
            unit = units.insert(storageOf(point.unit), LabUnits::seriesKey(point.unit));
        ++counts[name.value()][unit.value()];
    }
    qsizetype inSeries = 0;
    for (const QHash<QString, qsizetype> &byUnit : std::as_const(counts)) {
        qsizetype most = 0;
        for (qsizetype count : byUnit)
            most = std::max(most, count);
        inSeries += most;
    }
    return points.size() - inSeries;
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
    std::vector<QList<HistoryPoint>> byMarker;
    QHash<std::pair<const QChar *, qsizetype>, qsizetype> byStorage;
    QHash<QString, qsizetype> byName;
    for (const HistoryPoint &point : points) {
        const std::pair<const QChar *, qsizetype> storage(point.markerName.constData(), point.markerName.size());
        auto found = byStorage.constFind(storage);
        if (found == byStorage.constEnd()) {
            const QString key = text::nfc(point.markerName);
            auto named = byName.constFind(key);
            if (named == byName.constEnd()) {
                named = byName.insert(key, qsizetype(byMarker.size()));
                byMarker.emplace_back();
            }
            found = byStorage.insert(storage, named.value());
        }
        byMarker[std::size_t(found.value())].append(point);
    }
    QList<QList<HistoryPoint>> result;
    result.reserve(qsizetype(byMarker.size()));
    for (QList<HistoryPoint> &marker : byMarker)
        result.append(seriesOf(std::move(marker)));
    return result;
}

namespace {

// Trimmed, inner white space runs made one space, then capitalised word by word.
QString titleCased(const QString &name)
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

// Each word that an acronym of the laboratory names spells, in its capitals ("Cholesterol/Hdl
// Ratio" -> "Cholesterol/HDL Ratio").
QString withAcronymCapitals(QString text)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        if (inWord || start < 0)
            continue;
        if (const auto capitals = LabNames::acronym(QStringView(text).sliced(start, i - start)))
            text.replace(start, i - start, *capitals);
        start = -1;
    }
    return text;
}

// The runs of letters and digits of `text`: (start, length).
QList<std::pair<qsizetype, qsizetype>> wordSpans(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool inWord = i < text.size() && text.at(i).isLetterOrNumber();
        if (inWord && start < 0)
            start = i;
        if (!inWord && start >= 0) {
            spans.append({start, i - start});
            start = -1;
        }
    }
    return spans;
}

// `titled` with the capitals of the words `written` prints as acronyms: in a name of mixed case,
// a word of two to five letters all in capitals ("Glucose PP"); in a name all in capitals, a word
// of two or three such letters that is no joining word ("GLUCOSE PP", not "AND").
QString withWrittenCapitals(QString titled, const QString &written)
{
    static const QStringList joining{QStringLiteral("and"), QStringLiteral("of"), QStringLiteral("in"),
                                     QStringLiteral("on"),  QStringLiteral("to"), QStringLiteral("for"),
                                     QStringLiteral("the"), QStringLiteral("per"), QStringLiteral("by"),
                                     QStringLiteral("at"),  QStringLiteral("de"), QStringLiteral("du"),
                                     QStringLiteral("des"), QStringLiteral("la"), QStringLiteral("le"),
                                     QStringLiteral("di"),  QStringLiteral("del"), QStringLiteral("da"),
                                     QStringLiteral("do"),  QStringLiteral("und"), QStringLiteral("im"),
                                     QStringLiteral("en"),  QStringLiteral("et"), QStringLiteral("von")};
    const auto spans = wordSpans(written);
    const auto titledSpans = wordSpans(titled);
    if (spans.size() != titledSpans.size())
        return titled;
    bool anyLower = false;
    for (QChar c : written)
        anyLower = anyLower || c.isLower();
    for (qsizetype w = 0; w < spans.size(); ++w) {
        const QStringView word = QStringView(written).sliced(spans.at(w).first, spans.at(w).second);
        qsizetype letters = 0;
        bool capitals = true;
        for (QChar c : word) {
            if (c.isLetter()) {
                ++letters;
                capitals = capitals && c.isUpper();
            }
        }
        const bool keep = capitals && letters >= 2
                          && (anyLower ? letters <= 5 : letters <= 3 && !joining.contains(word.toString().toLower()));
        if (keep && titledSpans.at(w).second == word.size())
            titled.replace(titledSpans.at(w).first, word.size(), word.toString());
    }
    return titled;
}

} // namespace

QString normalizedName(const QString &name)
{
    return normalizedName(name, QString());
}

QString normalizedName(const QString &name, const QString &unit, bool capitalsAreAcronyms)
{
    // A name the laboratory table knows meets the other names of its analyte under its display
    // name, acronym capitals kept ("Tsh" and "Thyroid Stimulating Hormone" -> "TSH"); code
    // annotations are no part of a name ("Haemoglobin (LOINC: 718-7)"). Another name keeps the
    // capitals of the acronyms it prints ("Glucose PP").
    const QString plain = LabNames::withoutCodeAnnotations(titleCased(name));
    if (const auto canonical = LabNames::canonicalName(plain, unit))
        return *canonical;
    const QString written = LabNames::withoutCodeAnnotations(name.simplified());
    if (capitalsAreAcronyms && isCapitalWord(written))
        return written;
    return withAcronymCapitals(withWrittenCapitals(plain, written));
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
