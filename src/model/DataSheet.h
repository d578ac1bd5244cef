#pragma once

#include "Enumerations.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvu {

// The format an imported data sheet was read as.
enum class DataSheetKind { csv, tsv, json, xlsx };

ORVU_RAW_VALUES(DataSheetKind, 4,
                {DataSheetKind::csv, "csv"}, {DataSheetKind::tsv, "tsv"},
                {DataSheetKind::json, "json"}, {DataSheetKind::xlsx, "xlsx"})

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
    bool isReviewed = false;
    std::optional<QDateTime> reviewedAt;

    // "20,000 of 21,700 rows read" (numbers in the user's locale); empty when every row was read.
    QString rowsReadText() const;

    QJsonObject toJson() const;
    static HealthDataSheet fromJson(const QJsonObject &object);

    bool operator==(const HealthDataSheet &) const = default;
};

} // namespace orvu
