#pragma once

#include "HistoryNameCache.h"
#include "HistoryPoint.h"

#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"
#include "model/TextRules.h"

#include <QList>
#include <QString>

#include <cmath>
#include <vector>

// The records the history builders read, as sources of points: which qualify (collect*), how
// many points each gives and which (pointCount, visitReportValues) and the points of a set of
// sources, made in date order into one list (pointsOfSources). Internal to the history builders.
namespace orvu::history::detail {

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

void collectAnalyses(std::vector<Source> &sources, const QList<HealthReport> &reports, AIProvider provider);
void collectScans(std::vector<Source> &sources, const QList<HealthReport> &reports);
void collectSheetRows(std::vector<Source> &sources, const QList<HealthDataSheet> &sheets, bool reviewedOnly);
void collectMeasurements(std::vector<Source> &sources, const QList<ManualMeasurement> &measurements);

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
qsizetype pointCount(const Source &source, NameCache &normalized);

// The points of `sources`, stable-sorted by date first (the sources are reordered in place).
QList<HistoryPoint> pointsOfSources(std::vector<Source> &sources);

} // namespace orvu::history::detail
