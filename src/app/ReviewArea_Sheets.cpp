// Reviewing a data sheet and correcting its rows, and the measurements entered by hand.

#include "app/ReviewArea.h"

#include "app/PresentationArea.h"
#include "app/ViewValues.h"
#include "intake/DecimalText.h"
#include "model/TextRules.h"

#include <QRegularExpression>

#include <cmath>

namespace orvu::app {

namespace {

// A date later than now plus this is in the future.
constexpr qint64 futureToleranceSeconds = 300;

// Text beyond these limits is shortened by cut and not refused.
constexpr qsizetype rowNameLimit = 120;
constexpr qsizetype rowResultLimit = 120;
constexpr qsizetype rowUnitLimit = 64;
constexpr qsizetype measurementUnitLimit = 40;
constexpr qsizetype measurementNameLimit = 100;
constexpr qsizetype measurementNoteLimit = 500;

const QString sourceValueMissing = QStringLiteral("The source value could not be found.");
const QString unreadableRow = QStringLiteral("Enter a marker name and a readable numeric result.");
// A row correction and a new measurement refuse a date ahead of now with the same sentence.
const QString futureObservation = QStringLiteral("Choose an observation time that is not in the future.");

QString cut(const QString &text, qsizetype limit)
{
    // Trimming first keeps leading white space from using up the limit.
    return text::prefix(text::trimmed(text), limit);
}

// The number a corrected row's result stands for: after a leading comparator ("< 5", "≥ 0.5"),
// the first number in the text. Commas follow the one number rule ("1,250" groups thousands,
// "< 5,2" has a decimal comma); any other comma makes the result unreadable.
std::optional<double> rowNumber(const QString &resultText)
{
    static const QRegularExpression comparator(QStringLiteral("^[<>≤≥~≈]\\s*"));
    // The digits before the point are optional, so ".5" matches, and the search takes the first
    // number inside longer text: "5.2 mmol/L" gives 5.2.
    static const QRegularExpression number(QStringLiteral("[-+]?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?"));
    QString cleaned = resultText;
    cleaned.remove(comparator);
    // Must come before the match: the pattern knows no comma, so "5,2" left as it is would read as
    // 5.
    const auto plain = decimal::withDecimalPoints(cleaned);
    if (!plain)
        return std::nullopt;
    const QRegularExpressionMatch match = number.match(*plain);
    if (!match.hasMatch())
        return std::nullopt;
    const auto value = decimal::read(match.capturedView());
    // The pattern allows an exponent, so "1e999" matches although no double can hold it; such a
    // value must not be stored.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// A typed measurement value: the whole text (trimmed) must be a number; commas follow the one
// number rule ("72,5" is 72.5, "1,250" is 1250).
std::optional<double> measurementNumber(const QString &text)
{
    return decimal::readTyped(text::trimmed(text));
}

// The date a view passed, or none for null, undefined and anything that is not a date.
std::optional<QDateTime> optionalDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

void ReviewArea::reviewDataSheet(const QString &sheetID)
{
    const auto id = view::parseID(sheetID);
    const auto index = id ? m_host.dataSheetIndex(*id) : std::nullopt;
    // The presentation gets a copy of the sheet, so a later change has to be passed to it again.
    // An unreadable or unknown identifier passes none, which leaves no sheet under review.
    m_presentation.setReviewingDataSheet(index ? std::optional(m_host.dataSheetList().at(*index)) : std::nullopt);
}

void ReviewArea::markDataSheetReviewed(const QString &sheetID)
{
    const auto id = view::parseID(sheetID);
    const auto index = id ? m_host.dataSheetIndex(*id) : std::nullopt;
    if (!index)
        return;
    if (!m_host.requireLoadedWorkspace())
        return;

    QList<HealthDataSheet> sheets = m_host.dataSheetList();
    sheets[*index].isReviewed = true;
    // Taken from the host's clock port, the same source the future-date checks use.
    sheets[*index].reviewedAt = m_host.ports().clock->now();
    m_host.setDataSheetList(std::move(sheets));
    // The sheet under review is closed only after a successful save; otherwise it stays open.
    if (!m_host.persistThenSay(QStringLiteral("Data rows marked as reviewed against the original sheet."), {}))
        return;
    m_presentation.setReviewingDataSheet(std::nullopt);
}

// Finds the row, checks name, result and date, and only then edits a copy of the list, so a
// refused input changes nothing. A stored correction takes the sheet back to unreviewed and
// refreshes the copy on display.
bool ReviewArea::updateDataSheetMarker(const QString &sheetID, const QString &markerID, const QString &name,
                                       const QString &resultText, const QString &unit, const QVariant &observedAt)
{
    const auto id = view::parseID(sheetID);
    const auto sheetIndex = id ? m_host.dataSheetIndex(*id) : std::nullopt;
    if (!sheetIndex) {
        m_host.showToast(sourceValueMissing);
        return false;
    }
    const QList<SheetBiomarker> &rows = m_host.dataSheetList().at(*sheetIndex).biomarkers;
    qsizetype rowIndex = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).id() == markerID) {
            rowIndex = i;
            break;
        }
    }
    if (rowIndex < 0) {
        m_host.showToast(sourceValueMissing);
        return false;
    }

    const QString cutName = cut(name, rowNameLimit);
    const QString cutResult = cut(resultText, rowResultLimit);
    if (cutName.isEmpty() || cutResult.isEmpty()) {
        m_host.showToast(unreadableRow);
        return false;
    }
    // Read from the shortened text, so the number comes from the same text that is stored.
    const auto value = rowNumber(cutResult);
    if (!value) {
        m_host.showToast(unreadableRow);
        return false;
    }
    // Null or anything that is not a date gives none, and the row's own time is then cleared
    // below, not kept.
    const auto date = optionalDate(observedAt);
    // With the clock at 10:00:00, a time of 10:05:00 is accepted and 10:05:01 is refused. The
    // margin allows for small differences between clocks.
    if (date && *date > m_host.ports().clock->now().addSecs(futureToleranceSeconds)) {
        m_host.showToast(futureObservation);
        return false;
    }
    if (!m_host.requireLoadedWorkspace())
        return false;

    QList<HealthDataSheet> sheets = m_host.dataSheetList();
    // Both positions were found in the host's list and are reused on its copy, so nothing may
    // reorder the sheets or rows in between.
    HealthDataSheet &sheet = sheets[*sheetIndex];
    SheetBiomarker &row = sheet.biomarkers[rowIndex];
    row.name = cutName;
    // A result left as it was keeps its number: a workbook's stored number may hold more digits
    // than its text shows.
    if (cutResult != row.resultText || !row.hasNumericValue)
        row.numericValue = *value;
    // Has to follow the comparison above, which needs the old text. With 5.1234 stored behind
    // "5.12", correcting only the name keeps 5.1234.
    row.resultText = cutResult;
    row.hasNumericValue = true;
    // Unlike the name and the result, the unit may be empty.
    row.unit = cut(unit, rowUnitLimit);
    // The date and time typed, kept as a sheet's are: as written (a midnight is the day alone).
    row.observedAt = date ? std::optional(view::writtenFromWallClock(*date)) : std::nullopt;
    // Flag and time are withdrawn together, as markDataSheetReviewed sets them together.
    sheet.isReviewed = false;
    sheet.reviewedAt.reset();
    m_host.setDataSheetList(std::move(sheets));
    if (!m_host.persistThenSay(
            QStringLiteral("Source row updated. Review the sheet again before it enters trends."), {}))
        return false;

    // Looked up again because the list was replaced since the first search; the fresh copy shows
    // the corrected row, and none is passed if the sheet is no longer there.
    const auto updated = m_host.dataSheetIndex(*id);
    m_presentation.setReviewingDataSheet(updated ? std::optional(m_host.dataSheetList().at(*updated)) : std::nullopt);
    return true;
}

// Runs a chain of checks in which the first failure decides the message, and builds the
// measurement only when all have passed. Their order matters, since later checks rely on values
// read by earlier ones.
bool ReviewArea::addMeasurement(MeasurementKind kind, const QString &name, const QString &valueText,
                                const QString &secondaryValueText, const QString &unit, const QDateTime &observedAt,
                                const QString &note)
{
    // Returns false so that a check can show its reason and leave in one statement.
    const auto refuse = [this](const QString &message) {
        m_host.showToast(message);
        return false;
    };

    const auto value = measurementNumber(valueText);
    if (!value)
        return refuse(QStringLiteral("Enter a valid numeric value."));
    // Stays empty for every other kind, even if the view passed a second text.
    std::optional<double> secondary;
    if (kind == MeasurementKind::bloodPressure) {
        secondary = measurementNumber(secondaryValueText);
        if (!secondary)
            return refuse(QStringLiteral("Enter both systolic and diastolic values."));
    }
    const QDateTime now = m_host.ports().clock->now();
    // The time is required here, whereas a sheet row may go without one; the tolerance is the
    // same.
    if (!observedAt.isValid() || observedAt > now.addSecs(futureToleranceSeconds))
        return refuse(futureObservation);
    if (*value < 0 && kind != MeasurementKind::custom)
        return refuse(QStringLiteral("This measurement cannot be negative."));
    // The kind must be tested first, because secondary has a value only for blood pressure. 120
    // over 80 passes; 80 over 80 and 80 over 120 are refused.
    if (kind == MeasurementKind::bloodPressure && (*value <= *secondary || *value <= 0 || *secondary <= 0))
        return refuse(QStringLiteral("Check the blood-pressure entry. Systolic should be greater than diastolic."));
    // 1000 and 1000.0 are the same double and pass, while 1000.5 differs from its floor of 1000
    // and is refused.
    if (kind == MeasurementKind::steps && std::floor(*value) != *value)
        return refuse(QStringLiteral("Enter steps as a whole number."));
    const QString cutUnit = cut(unit, measurementUnitLimit);
    // Tested after trimming, so a unit of spaces alone counts as missing.
    if (cutUnit.isEmpty())
        return refuse(QStringLiteral("Add the unit exactly as measured."));
    const QString cutName = cut(name, measurementNameLimit);
    // Other kinds may be stored with an empty name.
    if (kind == MeasurementKind::custom && cutName.isEmpty())
        return refuse(QStringLiteral("Name this custom measurement."));
    if (!m_host.requireLoadedWorkspace())
        return false;

    ManualMeasurement measurement;
    // deleteMeasurement finds the entry by this identifier.
    measurement.id = QUuid::createUuid();
    measurement.kind = kind;
    measurement.name = cutName;
    measurement.value = *value;
    measurement.secondaryValue = secondary;
    measurement.unit = cutUnit;
    measurement.observedAt = observedAt;
    measurement.note = cut(note, measurementNoteLimit);
    // The same reading of the clock as in the future check, so observedAt is at most the tolerance
    // ahead of createdAt.
    measurement.createdAt = now;

    QList<ManualMeasurement> measurements = m_host.measurementList();
    // The latest entry goes first, whatever its observation time.
    measurements.prepend(measurement);
    m_host.setMeasurementList(std::move(measurements));
    return m_host.persistThenSay(QStringLiteral("Measurement added to your timeline."), {});
}

void ReviewArea::deleteMeasurement(const QString &measurementID)
{
    if (!m_host.requireLoadedWorkspace())
        return;
    const auto id = view::parseID(measurementID);
    QList<ManualMeasurement> measurements = m_host.measurementList();
    // Matches by identifier, so entries with equal values are told apart.
    if (id)
        measurements.removeIf([&](const ManualMeasurement &measurement) { return measurement.id == *id; });
    // The list is replaced before the save, as in the other changes, but a removal is saved
    // through persistRemovalThenSay.
    m_host.setMeasurementList(std::move(measurements));
    (void)m_host.persistRemovalThenSay(QStringLiteral("Measurement removed."));
}

} // namespace orvu::app
