// Data sheets and hand-entered measurements.

#include "app/AppModel.h"

#include "app/PresentationArea.h"

#include "app/ViewValues.h"
#include "intake/DecimalText.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"

#include <QRegularExpression>

#include <cmath>

namespace orvu::app {

namespace {

// A date later than now plus this is in the future.
constexpr qint64 futureToleranceSeconds = 300;

// The limits shorten text and do not refuse it: a name longer than 120 is saved as its first 120.
// They apply after trimming, so spaces around the text do not count.
constexpr qsizetype rowNameLimit = 120;
constexpr qsizetype rowResultLimit = 120;
constexpr qsizetype rowUnitLimit = 64;
constexpr qsizetype measurementUnitLimit = 40;
constexpr qsizetype measurementNameLimit = 100;
constexpr qsizetype measurementNoteLimit = 500;

const QString sourceValueMissing = QStringLiteral("The source value could not be found.");
// Shown for an empty name, an empty result and a result without a readable number alike.
const QString unreadableRow = QStringLiteral("Enter a marker name and a readable numeric result.");
// A row correction and a new measurement refuse a date ahead of now with the same sentence.
const QString futureObservation = QStringLiteral("Choose an observation time that is not in the future.");

// Trims before shortening, so leading spaces do not use up the limit. Text made of spaces comes
// back empty, which is what the callers' isEmpty checks rely on.
QString cut(const QString &text, qsizetype limit)
{
    return text::prefix(text::trimmed(text), limit);
}

// The number a corrected row's result stands for: after a leading comparator ("< 5", "≥ 0.5"),
// the first number in the text. Commas follow the one number rule ("1,250" groups thousands,
// "< 5,2" has a decimal comma); any other comma makes the result unreadable.
std::optional<double> rowNumber(const QString &resultText)
{
    static const QRegularExpression comparator(QStringLiteral("^[<>≤≥~≈]\\s*"));
    // The match may start anywhere and the first one wins: "12 mg" gives 12 and ".5" gives 0.5. A
    // digit has to follow the point, so "5." matches as 5.
    static const QRegularExpression number(QStringLiteral("[-+]?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?"));
    QString cleaned = resultText;
    cleaned.remove(comparator);
    const auto plain = decimal::withDecimalPoints(cleaned);
    if (!plain)
        return std::nullopt;
    const QRegularExpressionMatch match = number.match(*plain);
    if (!match.hasMatch())
        return std::nullopt;
    const auto value = decimal::read(match.capturedView());
    // A number too large for a double must not be stored as infinity, so it is treated as
    // unreadable.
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

void AppModel::reviewDataSheet(const QString &sheetID)
{
    const auto id = view::parseID(sheetID);
    const auto index = id ? dataSheetIndex(*id) : std::nullopt;
    // The panel gets a copy of the sheet, so later edits to the list do not reach it by
    // themselves. An ID that cannot be parsed or found sets none, which closes a panel left open.
    m_presentation->setReviewingDataSheet(index ? std::optional(m_dataSheets.at(*index)) : std::nullopt);
}

// An unknown sheet is ignored without a message. The change is made on a copy of the list,
// installed, then saved, and the panel closes last.
void AppModel::markDataSheetReviewed(const QString &sheetID)
{
    const auto id = view::parseID(sheetID);
    const auto index = id ? dataSheetIndex(*id) : std::nullopt;
    if (!index)
        return;
    if (!requireLoadedWorkspace())
        return;

    QList<HealthDataSheet> sheets = m_dataSheets;
    sheets[*index].isReviewed = true;
    sheets[*index].reviewedAt = m_ports.clock->now();
    setDataSheetList(std::move(sheets));
    // When saving fails the panel stays open, so the user still has the sheet in front of them.
    if (!persistThenSay(QStringLiteral("Data rows marked as reviewed against the original sheet.")))
        return;
    m_presentation->setReviewingDataSheet(std::nullopt);
}

// Finds the row, checks the typed values, and changes nothing until the checks have passed. True
// means the correction was also saved. Refusals for a missing row, unreadable text or a future
// date come with a toast.
bool AppModel::updateDataSheetMarker(const QString &sheetID, const QString &markerID, const QString &name,
                                     const QString &resultText, const QString &unit, const QVariant &observedAt)
{
    const auto id = view::parseID(sheetID);
    const auto sheetIndex = id ? dataSheetIndex(*id) : std::nullopt;
    if (!sheetIndex) {
        showToast(sourceValueMissing);
        return false;
    }
    const QList<SheetBiomarker> &rows = m_dataSheets.at(*sheetIndex).biomarkers;
    // An index is kept, not a reference, because the edit happens later on a copy of the list
    // where the same position names the same row.
    qsizetype rowIndex = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).id() == markerID) {
            rowIndex = i;
            break;
        }
    }
    if (rowIndex < 0) {
        showToast(sourceValueMissing);
        return false;
    }

    // Shortened before the number is read, so the stored number comes from the same text that is
    // stored.
    const QString cutName = cut(name, rowNameLimit);
    const QString cutResult = cut(resultText, rowResultLimit);
    if (cutName.isEmpty() || cutResult.isEmpty()) {
        showToast(unreadableRow);
        return false;
    }
    const auto value = rowNumber(cutResult);
    if (!value) {
        showToast(unreadableRow);
        return false;
    }
    const auto date = optionalDate(observedAt);
    // With now at 12:00:00, 12:05:00 is accepted and 12:05:01 refused. A missing date passes and
    // clears the row's date below.
    if (date && *date > m_ports.clock->now().addSecs(futureToleranceSeconds)) {
        showToast(futureObservation);
        return false;
    }
    if (!requireLoadedWorkspace())
        return false;

    QList<HealthDataSheet> sheets = m_dataSheets;
    // These references point into the local copy and must not be used once the list is moved into
    // setDataSheetList.
    HealthDataSheet &sheet = sheets[*sheetIndex];
    SheetBiomarker &row = sheet.biomarkers[rowIndex];
    row.name = cutName;
    // A result left as it was keeps its number: a workbook's stored number may hold more digits
    // than its text shows.
    if (cutResult != row.resultText || !row.hasNumericValue)
        row.numericValue = *value;
    // Has to come after the comparison above, which needs the old text. With "5.1" stored as
    // 5.1234, an unchanged "5.1" keeps 5.1234, while "5.2" makes it 5.2.
    row.resultText = cutResult;
    row.hasNumericValue = true;
    row.unit = cut(unit, rowUnitLimit);
    // The date and time typed, kept as a sheet's are: as written (a midnight is the day alone).
    row.observedAt = date ? std::optional(view::writtenFromWallClock(*date)) : std::nullopt;
    // A correction undoes an earlier review, and the review time goes with the flag so that the
    // two agree.
    sheet.isReviewed = false;
    sheet.reviewedAt.reset();
    setDataSheetList(std::move(sheets));
    if (!persistThenSay(QStringLiteral("Source row updated. Review the sheet again before it enters trends.")))
        return false;

    // Looked up again by ID, since the list was replaced; the panel then shows the corrected
    // sheet, or closes if the sheet is no longer there.
    const auto updated = dataSheetIndex(*id);
    m_presentation->setReviewingDataSheet(updated ? std::optional(m_dataSheets.at(*updated)) : std::nullopt);
    return true;
}

// Takes the sheet out of the list in memory first, then gives finishRecordDeletion the stored
// path, a step that puts the sheet back, and the texts for success and failure.
void AppModel::deleteDataSheet(const QString &sheetID)
{
    const auto id = view::parseID(sheetID);
    const auto index = id ? dataSheetIndex(*id) : std::nullopt;
    if (!index)
        return;
    if (!requireLoadedWorkspace())
        return;
    // A full copy, because the list is about to be replaced and the restoring step needs the sheet
    // later.
    const HealthDataSheet sheet = m_dataSheets.at(*index);

    QList<HealthDataSheet> sheets = m_dataSheets;
    sheets.removeAt(*index);
    setDataSheetList(std::move(sheets));
    // The library is written on the executor; the original goes once it is no longer named.
    finishRecordDeletion({sheet.encryptedPath,
                          [this, sheet, index = *index] {
                              // Starts from the list as it is when the step runs, so changes made
                              // since are kept. The position is capped at the current size: a
                              // sheet removed from index 3 goes to index 2 if two sheets remain.
                              QList<HealthDataSheet> restored = m_dataSheets;
                              restored.insert(std::min(index, restored.size()), sheet);
                              setDataSheetList(std::move(restored));
                          },
                          QStringLiteral("Data sheet removed from %1.").arg(wording::thisComputer()),
                          QStringLiteral("The data sheet could not be deleted.")});
}

// The checks run in order and the first that fails decides the message. The list changes after the
// last check, and true means the measurement was saved.
bool AppModel::addMeasurement(Measurement kindValue, const QString &name, const QString &valueText,
                              const QString &secondaryValueText, const QString &unit, const QDateTime &observedAt,
                              const QString &note)
{
    const MeasurementKind kind = fromView(kindValue);
    const auto refuse = [this](const QString &message) {
        showToast(message);
        return false;
    };

    const auto value = measurementNumber(valueText);
    if (!value)
        return refuse(QStringLiteral("Enter a valid numeric value."));
    // Stays empty for other kinds, whatever text was passed, so a stray second value is not
    // stored.
    std::optional<double> secondary;
    if (kind == MeasurementKind::bloodPressure) {
        secondary = measurementNumber(secondaryValueText);
        if (!secondary)
            return refuse(QStringLiteral("Enter both systolic and diastolic values."));
    }
    // Read once, so the future check and createdAt use the same moment.
    const QDateTime now = m_ports.clock->now();
    // Unlike a sheet row, a measurement must have a date: an invalid one is refused with the same
    // sentence as a future one.
    if (!observedAt.isValid() || observedAt > now.addSecs(futureToleranceSeconds))
        return refuse(futureObservation);
    // Zero passes here; blood pressure has its own stricter check next.
    if (*value < 0 && kind != MeasurementKind::custom)
        return refuse(QStringLiteral("This measurement cannot be negative."));
    // 120 over 80 passes; 80 over 80, 80 over 120 and 120 over 0 are refused.
    if (kind == MeasurementKind::bloodPressure && (*value <= *secondary || *value <= 0 || *secondary <= 0))
        return refuse(QStringLiteral("Check the blood-pressure entry. Systolic should be greater than diastolic."));
    // 8000 passes and 8000.5 is refused, because rounding down changes it.
    if (kind == MeasurementKind::steps && std::floor(*value) != *value)
        return refuse(QStringLiteral("Enter steps as a whole number."));
    const QString cutUnit = cut(unit, measurementUnitLimit);
    if (cutUnit.isEmpty())
        return refuse(QStringLiteral("Add the unit exactly as measured."));
    // Other kinds may leave the name empty; a custom one has nothing else to tell it apart.
    const QString cutName = cut(name, measurementNameLimit);
    if (kind == MeasurementKind::custom && cutName.isEmpty())
        return refuse(QStringLiteral("Name this custom measurement."));
    if (!requireLoadedWorkspace())
        return false;

    ManualMeasurement measurement;
    measurement.id = QUuid::createUuid();
    measurement.kind = kind;
    measurement.name = cutName;
    measurement.value = *value;
    measurement.secondaryValue = secondary;
    measurement.unit = cutUnit;
    // Stored as passed, whereas a corrected sheet row's date goes through writtenFromWallClock.
    measurement.observedAt = observedAt;
    measurement.note = cut(note, measurementNoteLimit);
    measurement.createdAt = now;

    QList<ManualMeasurement> measurements = m_measurements;
    // Put at the front by time of entry, not by observation date, so code that needs date order
    // cannot rely on this position.
    measurements.prepend(measurement);
    setMeasurementList(std::move(measurements));
    return persistThenSay(QStringLiteral("Measurement added to your timeline."));
}

// Works on a copy of the list and saves through persistThenSay with removesRecords set. Unlike
// deleteDataSheet, it hands over no stored path and no restoring step.
void AppModel::deleteMeasurement(const QString &measurementID)
{
    if (!requireLoadedWorkspace())
        return;
    const auto id = view::parseID(measurementID);
    QList<ManualMeasurement> measurements = m_measurements;
    if (id)
        measurements.removeIf([&](const ManualMeasurement &measurement) { return measurement.id == *id; });
    setMeasurementList(std::move(measurements));
    (void)persistThenSay(QStringLiteral("Measurement removed."), {}, /*removesRecords=*/true);
}

} // namespace orvu::app
