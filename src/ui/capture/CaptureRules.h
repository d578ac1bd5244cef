#pragma once

#include "model/DataSheet.h"
#include "model/Measurement.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the capture sheets show: the data-sheet review's row filter, search, metrics and cells,
// the quick measurement sheet's kinds, default units and kind change, and the date-time field
// both use. QML places these; the functions decide.
namespace orvu::ui::rules {

// --- the data-sheet review -----------------------------------------------------------------------

// Which rows the review table keeps, in the order of its picker.
enum class RowFilter { all, missingDate, missingUnit };
// "All rows", "Missing date", "Missing unit".
QString rowFilterTitle(RowFilter filter);
// A unit that is empty once white space and line breaks are trimmed.
bool isUnitMissing(const SheetBiomarker &row);
bool passesFilter(const SheetBiomarker &row, RowFilter filter);
// The search text as rows are matched against it: trimmed and lower-cased.
QString normalisedQuery(const QString &query);
// What a search looks in: name, result, unit and source location joined by single spaces,
// lower-cased.
QString searchText(const SheetBiomarker &row);
// Whether the row's search text holds `normalisedQuery` (an empty query matches every row).
bool matchesQuery(const QString &searchText, const QString &normalisedQuery);

// The four tiles, always over every row of the sheet.
struct SheetMetrics
{
    qint64 detectedRows = 0;
    qint64 missingDate = 0;
    qint64 missingUnit = 0;
    bool reviewed = false;
};
SheetMetrics sheetMetrics(const HealthDataSheet &sheet);
// "Yes" / "No".
QString reviewedText(bool reviewed);
// The RESULT cell: the result as stated, then a space and the unit when the stored unit is not
// empty (a unit of spaces is shown as it is); the number used beside the stated result where the
// result reads otherwise in the user's locale (rules::resultAsUsed). A result with more than three
// digits after its point (and a value of 1 or more) shows its value rounded to three, then the
// result as stored: "137.789 bpm (source: 137.78891386562501)".
QString resultCell(const SheetBiomarker &row);
// The DATE cell: "Missing" without a date, else the abbreviated date of the user's locale, with
// the time of day where the sheet wrote one ("Mar 18, 2017, 7:55 AM").
QString dateCell(const SheetBiomarker &row);
// "<count> shown", the count grouped as countText() writes it.
QString shownCountText(qint64 count);
// A count of rows as the tiles and the count line show it: grouped in the user's locale
// ("19,999" in US English, "19.999" in German).
QString countText(qint64 count);
// "Confirm review again" for a reviewed sheet, else "Mark rows reviewed".
QString reviewButtonTitle(bool reviewed);

// --- the quick measurement sheet -------------------------------------------------------------------

// The unit a kind starts with: "mmHg", "kg", "cm", "bpm", "mmol/L", "hours", "steps", and empty for
// a custom measurement.
QString defaultUnit(MeasurementKind kind);
// The sheet's text after the kind changed to `kind`: the unit becomes the kind's default
// (replacing what was typed); the name is emptied unless the new kind is custom.
struct KindChange
{
    Q_GADGET
    QML_VALUE_TYPE(kindChange)
    Q_PROPERTY(QString unit MEMBER unit)
    Q_PROPERTY(QString name MEMBER name)

public:
    QString unit;
    QString name;
};
KindChange afterKindChange(MeasurementKind kind, const QString &name);

// --- the date-time field -------------------------------------------------------------------------------

// The field's text for a moment: "2026-03-02 14:05" in local time.
QString entryDateTimeText(const QDateTime &when);
// The moment a field's text names (local time, white space around it ignored, the seconds
// zero); none for text in another form or a date that does not exist.
std::optional<QDateTime> parseEntryDateTime(const QString &text);

} // namespace orvu::ui::rules

namespace orvu::ui {

// The rules above for QML (the singleton "CaptureRules"). Kinds are the coordinator's view
// enumeration Measurement (its case order is the model's).
class CaptureRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // [{"filter", "title"}, …] in picker order.
    Q_INVOKABLE static QVariantList rowFilters();
    Q_INVOKABLE static QString shownCountText(int count) { return rules::shownCountText(count); }
    Q_INVOKABLE static QString reviewButtonTitle(bool reviewed) { return rules::reviewButtonTitle(reviewed); }
    // [{"kind", "title", "symbol", "primaryLabel", "secondaryLabel" ("" for none), "defaultUnit"}, …]
    Q_INVOKABLE static QVariantList measurementKinds();
    Q_INVOKABLE static QString defaultUnit(int kind);
    // The unit and name after a change to `kind`.
    Q_INVOKABLE static orvu::ui::rules::KindChange afterKindChange(int kind, const QString &name)
    {
        return rules::afterKindChange(MeasurementKind(kind), name);
    }
    Q_INVOKABLE static QString entryDateTimeText(const QDateTime &when) { return rules::entryDateTimeText(when); }
    // The moment, or null.
    Q_INVOKABLE static QVariant parseEntryDateTime(const QString &text);
};

} // namespace orvu::ui
