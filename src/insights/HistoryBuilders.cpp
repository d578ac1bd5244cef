#include "HistoryBuilders.h"

#include "RecordText.h"

#include "model/Fmt.h"
#include "model/HealthDateParser.h"
#include "model/TextForms.h"
#include "model/TextRules.h"

#include <cmath>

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

} // namespace

namespace OCRHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthReport> &reports)
{
    QList<HistoryPoint> result;
    for (const HealthReport &report : reports) {
        if (!report.localScan || !report.localScan->reportDate)
            continue;
        const LocalOCRScan &scan = *report.localScan;
        const QString name = recordtext::fileStem(report.fileName);
        for (const OCRMarkerCandidate &candidate : scan.markers) {
            if (!std::isfinite(candidate.numericValue))
                continue;
            HistoryPoint point;
            point.reportID = report.id;
            point.reportName = name;
            point.date = *scan.reportDate;
            point.markerName = HealthHistoryBuilder::normalizedName(candidate.name);
            point.value = candidate.numericValue;
            point.resultText = candidate.resultText;
            point.unit = candidate.unit;
            point.sourceID = QStringLiteral("ocr");
            point.sourcePage = candidate.sourcePage;
            result.append(std::move(point));
        }
    }
    history::sortByDate(result);
    return result;
}

} // namespace OCRHistoryBuilder

namespace HealthHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthReport> &reports, AIProvider provider)
{
    const QString source = rawValue(provider);
    QList<HistoryPoint> result;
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
        const std::optional<QDateTime> date = HealthDateParser::parse(analysis->reportDate);
        if (!date)
            continue;
        const QString name = recordtext::fileStem(report.fileName);
        for (const LabMarker &marker : analysis->markers) {
            if (!marker.hasNumericValue || !std::isfinite(marker.numericValue))
                continue;
            QString unit = text::trimmed(marker.unit);
            if (unit.isEmpty())
                continue;
            HistoryPoint point;
            point.reportID = report.id;
            point.reportName = name;
            point.date = *date;
            point.markerName = normalizedName(marker.name);
            point.value = marker.numericValue;
            point.resultText = marker.resultText;
            point.unit = std::move(unit);
            point.sourceID = source;
            point.sourcePage = marker.sourcePage;
            result.append(std::move(point));
        }
    }
    history::sortByDate(result);
    return result;
}

QList<HistoryPoint> comparableSeries(const QList<HistoryPoint> &points, const QString &markerName)
{
    QList<HistoryPoint> result;
    std::optional<QString> seriesUnit;
    for (const HistoryPoint &point : points) {
        if (!text::canonicallyEqual(point.markerName, markerName))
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

QString normalizedName(const QString &name)
{
    return text::capitalized(collapseWhitespace(text::trimmed(name)));
}

} // namespace HealthHistoryBuilder

namespace DataSheetHistoryBuilder {

QList<HistoryPoint> points(const QList<HealthDataSheet> &sheets, bool reviewedOnly)
{
    QList<HistoryPoint> result;
    for (const HealthDataSheet &sheet : sheets) {
        if (reviewedOnly && !sheet.isReviewed)
            continue;
        const QString name = recordtext::fileStem(sheet.fileName);
        for (const SheetBiomarker &row : sheet.biomarkers) {
            if (!row.hasNumericValue || !std::isfinite(row.numericValue) || !row.observedAt)
                continue;
            QString unit = text::trimmed(row.unit);
            if (unit.isEmpty())
                continue;
            HistoryPoint point;
            point.reportID = sheet.id;
            point.reportName = name;
            point.date = *row.observedAt;
            point.markerName = normalize(row.name);
            point.value = row.numericValue;
            point.resultText = row.resultText;
            point.unit = std::move(unit);
            point.sourceID = QStringLiteral("sheet");
            point.sourcePage = row.sourceRow;
            point.sourceColumn = row.sourceColumn;
            result.append(std::move(point));
        }
    }
    history::sortByDate(result);
    return result;
}

QString normalize(const QString &name)
{
    return HealthHistoryBuilder::normalizedName(name);
}

} // namespace DataSheetHistoryBuilder

namespace ManualMeasurementHistoryBuilder {

QList<HistoryPoint> points(const QList<ManualMeasurement> &measurements)
{
    QList<HistoryPoint> result;
    const auto make = [&](const ManualMeasurement &measurement, const QString &name, double value) {
        HistoryPoint point;
        point.reportID = measurement.id;
        point.reportName = QStringLiteral("Manual entry");
        point.date = measurement.observedAt;
        point.markerName = name;
        point.value = value;
        point.resultText = Fmt::number(value, 2);
        point.unit = measurement.unit;
        point.sourceID = QStringLiteral("manual");
        point.sourcePage = 0;
        result.append(std::move(point));
    };
    for (const ManualMeasurement &measurement : measurements) {
        if (!std::isfinite(measurement.value) || text::isBlank(measurement.unit))
            continue;
        if (measurement.kind == MeasurementKind::bloodPressure && measurement.secondaryValue
            && std::isfinite(*measurement.secondaryValue)) {
            make(measurement, QStringLiteral("Blood Pressure \u00B7 Systolic"), measurement.value);
            make(measurement, QStringLiteral("Blood Pressure \u00B7 Diastolic"), *measurement.secondaryValue);
        } else {
            make(measurement, measurement.displayName(), measurement.value);
        }
    }
    history::sortByDate(result);
    return result;
}

} // namespace ManualMeasurementHistoryBuilder

} // namespace orvu
