#pragma once

#include "Enumerations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace orvu {

// The format an imported data sheet was read as.
enum class DataSheetKind { csv, tsv, json, xlsx };

ORVU_RAW_VALUES(DataSheetKind, 4,
                {DataSheetKind::csv, "csv"}, {DataSheetKind::tsv, "tsv"},
                {DataSheetKind::json, "json"}, {DataSheetKind::xlsx, "xlsx"})

// Why data rows of a sheet gave no value.
enum class LeftOutReason {
    textResult,   // the result is text without a number (an answer, a category)
    question,     // the marker is a question: a survey answer, not a measurement
    noResult,     // the result cell is empty
    noName,       // the marker cell is empty
    flag,         // a column or a marker of yes/no values, not a measurement
    unreadDate,   // the row's date could not be read
    overlongCell, // a cell was longer than a cell is read
    pastRowCap,   // past the rows a sheet is read to
    repeated,     // the values repeat another sheet's (same dates, names and values)
};

ORVU_RAW_VALUES(LeftOutReason, 9,
                {LeftOutReason::textResult, "text"}, {LeftOutReason::question, "question"},
                {LeftOutReason::noResult, "no_result"}, {LeftOutReason::noName, "no_name"},
                {LeftOutReason::flag, "flag"}, {LeftOutReason::unreadDate, "unread_date"},
                {LeftOutReason::overlongCell, "overlong_cell"}, {LeftOutReason::pastRowCap, "past_row_cap"},
                {LeftOutReason::repeated, "repeated"})

// Data rows of a sheet that gave no value, for one reason.
struct LeftOutRows
{
    LeftOutReason reason = LeftOutReason::textResult;
    qint64 rows = 0;
    // The sheet whose values they repeat (repeated); empty otherwise.
    QString otherSheet;

    // "205 text rows left out: answers without a number" (the count in the user's locale).
    QString text() const;

    QJsonObject toJson() const;
    static LeftOutRows fromJson(const QJsonObject &object);

    bool operator==(const LeftOutRows &) const = default;
};

// Why a worksheet of a workbook gave nothing.
enum class SkippedSheetReason {
    repeats,      // its values repeat another sheet's
    noValues,     // a table, but no column of numbers
    noDateColumn, // columns of numbers, but no date column
    unreadDates,  // none of its dates could be read
    noTable,      // no table of results (labels, notes)
};

ORVU_RAW_VALUES(SkippedSheetReason, 5,
                {SkippedSheetReason::repeats, "repeats"}, {SkippedSheetReason::noValues, "no_values"},
                {SkippedSheetReason::noDateColumn, "no_date_column"},
                {SkippedSheetReason::unreadDates, "unread_dates"}, {SkippedSheetReason::noTable, "no_table"})

// A worksheet of an imported workbook that gave no value, and why.
struct SkippedSheet
{
    QString name;
    SkippedSheetReason reason = SkippedSheetReason::noTable;
    // The sheet it repeats (repeats), or its date column (unreadDates); empty otherwise.
    QString detail;
    // A copy's rows that repeat the other sheet's names and values on other dates (repeats);
    // stored only when not 0.
    qint64 otherDates = 0;

    // "Sheet “Soln” skipped: it repeats sheet “Data” (the same dates, names and values)"; a copy
    // with other dates: "Sheet “Copy” skipped: it repeats sheet “Weights” row for row (the same
    // names and values), and 12 rows repeat sheet “Weights” on other dates: the first sheet's dates
    // are kept".
    QString text() const;

    QJsonObject toJson() const;
    static SkippedSheet fromJson(const QJsonObject &object);

    bool operator==(const SkippedSheet &) const = default;
};

// One value detected in a data sheet, with the sheet, row and column it came from.
struct SheetBiomarker
{
    QString name;
    QString resultText;
    double numericValue = 0;
    bool hasNumericValue = false;
    QString unit;
    std::optional<QDateTime> observedAt;
    QString sourceSheet;
    qint64 sourceRow = 0;
    std::optional<qint64> sourceColumn;
    // The number was read with a doubt (its text reads two plausible ways: "1,025" is 1.025 or
    // 1025): the row waits for the user's check. Stored only when set.
    bool needsReview = false;

    // sourceSheet|sourceRow|sourceColumn (0 when absent)|name|resultText
    QString id() const;
    // "Labs · row 4 · col C"; the column part only for a known, positive column.
    QString sourceLocation() const;
    // Spreadsheet column letters of a 1-based column number (1 A, 27 AA); empty below 1.
    static QString columnName(qint64 column);

    QJsonObject toJson() const;
    static SheetBiomarker fromJson(const QJsonObject &object);

    bool operator==(const SheetBiomarker &) const = default;
};

// One imported data sheet: its sealed copy in the vault, its format and its detected rows.
struct HealthDataSheet
{
    // The rows a sheet is read to (the importer's limit).
    static constexpr qint64 rowsReadPerSheet = 20'000;

    QUuid id;
    QString fileName;
    QDateTime importedAt;
    qint64 byteCount = 0;
    QString encryptedPath;
    std::optional<QString> contentFingerprint; // SHA-256 of the imported bytes, lower-case hex
    DataSheetKind kind = DataSheetKind::csv;
    QList<SheetBiomarker> biomarkers;
    // How many values the sheet held when the import kept only the first ones (more than
    // biomarkers.size()); absent when every value found was kept.
    std::optional<qint64> foundValueCount;
    // How many table rows the sheet held and how many of them were read, when some were not: rows
    // past the 20000 a text sheet is read to, and dated rows whose date could not be read. Both
    // absent when every row was read.
    std::optional<qint64> tableRowCount;
    std::optional<qint64> readRowCount;
    // Data rows that gave no value, by reason, in the order of LeftOutReason; empty when every
    // data row gave a value. Stored only when not empty.
    QList<LeftOutRows> leftOutRows;
    // Worksheets of a workbook that gave nothing, in workbook order (an empty one is not listed).
    // Stored only when not empty.
    QList<SkippedSheet> skippedSheets;
    bool isReviewed = false;
    std::optional<QDateTime> reviewedAt;

    // "20,000 of 21,700 rows read" (numbers in the user's locale); empty when every row was read.
    QString rowsReadText() const;

    // A column of the sheet whose values were read without a unit (such values stay out of
    // charts): its worksheet, its 1-based number, the markers read from it (in the order first
    // met) and how many values.
    struct UnitlessColumn
    {
        QString sheet;
        qint64 column = 0;
        QStringList markers;
        qint64 values = 0;

        // "TotalSteps (col C)", "Glucose, HbA1c (Labs · col B)": the markers (at most three,
        // then "and 2 more"), then the sheet when the workbook has several and the column letters.
        QString label(bool withSheet) const;
    };
    // The columns whose values have no unit, in the order of the rows.
    QList<UnitlessColumn> unitlessColumns() const;

    QJsonObject toJson() const;
    static HealthDataSheet fromJson(const QJsonObject &object);

    bool operator==(const HealthDataSheet &) const = default;
};

} // namespace orvu
