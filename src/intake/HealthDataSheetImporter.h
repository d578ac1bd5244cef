#pragma once

#include "model/DataSheet.h"
#include "model/OrvuError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace orvu {

// Why a data sheet could not be imported; message() is the sentence the user sees.
class HealthDataSheetImportError : public OrvuError
{
public:
    enum class Kind {
        unsupportedFormat,
        unreadable,
        empty,
        tooLarge,
        noBiomarkerRows, // no sheet has a header row of either layout
        workbookLimit,
        manyPeople,
        noValues,    // a header row was found, but no column under it holds a number
        unreadDates, // a dated sheet whose rows hold values, none of whose dates could be read
        notTable,    // a JSON file that holds no table of rows
        // A workbook whose parts unpack to more than the archive bounds allow (one part over
        // 64 MiB, all of them over 160 MiB), as its directory says or as it inflates.
        unpackedTooLarge,
        noDateColumn, // a sheet with numbers under a header row, but no date column
    };

    explicit HealthDataSheetImportError(Kind kind, QString extension = {})
        : m_kind(kind), m_extension(kind == Kind::unsupportedFormat ? std::move(extension) : QString()) {}

    static HealthDataSheetImportError unsupportedFormat(const QString &lowercasedExtension)
    {
        return HealthDataSheetImportError(Kind::unsupportedFormat, lowercasedExtension);
    }

    // A sheet whose person column (named by its header as written) holds `people` distinct values.
    static HealthDataSheetImportError manyPeople(const QString &column, qint64 people)
    {
        HealthDataSheetImportError error(Kind::manyPeople);
        error.m_column = column;
        error.m_people = people;
        return error;
    }

    // A dated sheet's date column (its header as written), none of whose dates could be read,
    // and one of them (empty when the column holds none).
    static HealthDataSheetImportError unreadDates(const QString &column, const QString &example)
    {
        HealthDataSheetImportError error(Kind::unreadDates);
        error.m_column = column;
        error.m_example = example;
        return error;
    }

    // A JSON file without a table of rows; `resourceType` is the type a FHIR resource names
    // ("Bundle"), empty for any other JSON.
    static HealthDataSheetImportError notTable(const QString &resourceType = {})
    {
        HealthDataSheetImportError error(Kind::notTable);
        error.m_column = resourceType;
        return error;
    }

    // The same refusal, said of worksheets of a workbook (by their names): several only for
    // manyPeople, whose person column may span sheets.
    HealthDataSheetImportError inSheets(const QStringList &sheets) const
    {
        HealthDataSheetImportError error = *this;
        error.m_sheets = sheets;
        return error;
    }
    HealthDataSheetImportError inSheet(const QString &sheet) const { return inSheets({sheet}); }

    // The same refusal of a delimited text, said with the delimiter its fields were read with, for
    // the refusals about the sheet's table (noBiomarkerRows, noValues, noDateColumn).
    HealthDataSheetImportError readWith(QChar delimiter) const
    {
        HealthDataSheetImportError error = *this;
        if (m_kind == Kind::noBiomarkerRows || m_kind == Kind::noValues || m_kind == Kind::noDateColumn)
            error.m_delimiter = delimiter;
        return error;
    }

    Kind kind() const { return m_kind; }
    // The worksheets a workbook's refusal is about; empty for a file of one sheet.
    const QStringList &sheets() const { return m_sheets; }
    // The lower-cased file extension of an unsupportedFormat error; empty otherwise.
    const QString &extension() const { return m_extension; }
    // The person column's header and its number of distinct values, for manyPeople; the date
    // column for unreadDates; the FHIR resource type for notTable.
    const QString &column() const { return m_column; }
    qint64 people() const { return m_people; }
    // An unreadable date, for unreadDates.
    const QString &example() const { return m_example; }
    // The delimiter a delimited text's fields were read with (readWith); null otherwise.
    QChar delimiter() const { return m_delimiter; }

    QString message() const override;
    QString errorDescription() const { return message(); }

    bool operator==(const HealthDataSheetImportError &other) const
    {
        return m_kind == other.m_kind && m_extension == other.m_extension && m_column == other.m_column
            && m_people == other.m_people && m_example == other.m_example && m_sheets == other.m_sheets
            && m_delimiter == other.m_delimiter;
    }

private:
    Kind m_kind;
    QStringList m_sheets;
    QString m_extension;
    QString m_column;
    qint64 m_people = 0;
    QString m_example;
    QChar m_delimiter;
};

// What a data sheet gave: its format, the values kept from it and how many rows were read.
// Data rows are the rows below the header row of each sheet where one was found.
struct ParsedHealthDataSheet
{
    DataSheetKind kind = DataSheetKind::csv;
    QList<SheetBiomarker> biomarkers; // sheet order, then row order, then column order
    // The table rows of the scanned sheets, header rows and the rows above them included.
    qint64 rowCount = 0;
    // The data rows scanned.
    qint64 dataRowCount = 0;
    // The data rows the sheets hold: more than dataRowCount when a text reader kept only the first
    // 20000 rows of its file.
    qint64 tableRowCount = 0;
    // Data rows of a dated sheet left out because their date could not be read.
    qint64 undatedRowCount = 0;
    // Data rows that gave nothing because a cell of theirs was longer than a cell is read.
    qint64 overlongRowCount = 0;
    // Every value found in the scanned sheets: more than biomarkers.size() when the value cap cut
    // the sheet.
    qint64 foundValueCount = 0;

    // The data rows that gave no value, by reason (in the order of LeftOutReason, only reasons
    // that left rows out), over every sheet read; rows past the row cap included.
    QList<LeftOutRows> leftOut;
    // The worksheets of a workbook that gave nothing, and why (an empty one is not listed).
    QList<SkippedSheet> skippedSheets;

    // The data rows whose values were read: all but those past the row cap, the undated ones and
    // those with a cell too long.
    qint64 readRowCount() const { return dataRowCount - undatedRowCount - overlongRowCount; }
};

// Reads lab-result sheets (delimited text, JSON exports, XLSX workbooks) into biomarker rows.
// Synchronous, stateless, in memory only: nothing is read from or written to disk. Every failure
// is a HealthDataSheetImportError. Its rooms: SheetDelimitedText (delimited text), JsonSheetReader,
// SheetWorkbook (worksheet rows), SheetHeaders (header row and layout), SheetScanner and
// SheetScanRows (the values of one sheet, and why a row gives none), HealthDataSheetImporterPeople
// (whose rows), SheetNumbers (the numbers of cells), SheetCollector (a file's sheets together).
namespace HealthDataSheetImporter {

// Rows of cell texts; rows may differ in length and are never padded.
using RowTable = QList<QStringList>;

struct Sheet
{
    QString name;
    RowTable rows;
};

inline constexpr qint64 maximumFileBytes = 26'214'400;        // 25 MiB
inline constexpr qsizetype maximumRows = 20'000;              // per sheet
inline constexpr qsizetype maximumCellsPerRow = 200;
inline constexpr qsizetype maximumCellCharacters = 4'000;     // user-perceived characters
inline constexpr qsizetype maximumSheets = 50;
inline constexpr qsizetype maximumValues = 20'000;
inline constexpr qsizetype headerSearchRows = 20;
inline constexpr qint64 maximumArchiveEntries = 2'000;
inline constexpr quint64 maximumEntryBytes = 67'108'864;      // 64 MiB uncompressed
inline constexpr quint64 maximumArchiveBytes = 167'772'160;   // 160 MiB uncompressed in all

// The entry point: picks the reader by the file name's extension (csv, tsv, tab, json, xlsx,
// in any letter case; a delimited text's delimiter is found from its content), enforces the size
// and shape limits and finds the biomarker values, sheet by sheet. A sheet whose values repeat an
// earlier sheet's is read once. A file whose rows belong to several people, over all its rows and
// sheets, is refused (manyPeople); so is one that gives no value, with the reason of the sheet
// that came closest (named for a workbook): no readable date in a dated sheet's date column
// (unreadDates), numbers without a date column (noDateColumn), no column of numbers under a header
// row (noValues), no header row of either layout (noBiomarkerRows).
ParsedHealthDataSheet parse(const QByteArray &data, const QString &fileName);

// --- readers ---------------------------------------------------------------------------------

// Text of a comma- or tab-separated sheet: UTF-8, else UTF-16 (byte order from a leading
// byte-order mark; without one, little-endian when more zero bytes stand at odd offsets than at
// even ones, else big-endian); every U+FEFF removed. Throws unreadable.
QString decodeText(const QByteArray &data);

// Splits delimited text into rows: double quotes group a field (two in a row inside quotes give
// one), LF, CR and CR LF end a row, fields are trimmed and cut to 4000 characters, rows with
// only empty cells are dropped, and at most 20000 rows are kept. Never fails.
RowTable parseDelimitedText(const QString &text, QChar delimiter);

// The delimiter of a delimited text, from its content: a first line "sep=X" names it; else the
// one of comma, semicolon, tab and vertical bar that splits the most of the first lines into the
// same number of fields, more than one (lines it leaves whole, such as a title, do not count; the
// most fields break a tie), `preferred` when none does better.
QChar findDelimiter(const QString &text, QChar preferred);

// The rows of a JSON export: a top-level array of objects, or the first of the keys
// "biomarkers", "results", "data", "rows" of a top-level object that holds an array of objects.
// The first row holds the column keys; at most 19999 record rows follow. Throws unreadable for
// invalid JSON or a scalar top level, notTable when no array of records is found. true and false
// give the texts true and false.
RowTable jsonRows(const QByteArray &data);

// Checks a workbook's ZIP directory before anything is inflated: at most 2000 entries
// (workbookLimit), 64 MiB per entry and 160 MiB in all (unpackedTooLarge); no absolute entry
// paths or ".." parts (unreadable).
void validateWorkbookArchive(const QByteArray &data);

// One row table per worksheet, in workbook order, after validateWorkbookArchive. Throws
// unreadable for a damaged workbook, workbookLimit beyond 50 worksheets or 20000 rows per
// worksheet, and unpackedTooLarge past the unpacking bounds (an entry inflating past 64 MiB, the
// workbook past 160 MiB).
QList<Sheet> workbookRows(const QByteArray &data);

// As workbookRows, handing each sheet to `visit` as soon as it is read, so that only one
// sheet's rows are held at a time. A later sheet can still fail the whole call.
void forEachWorkbookSheet(const QByteArray &data, const std::function<void(Sheet &&)> &visit);

// 1-based column number of spreadsheet column letters ("A" 1, "AA" 27, "GR" 200), or none when
// they hold a character below '@' or overflow.
std::optional<qint64> columnIndex(QStringView letters);

// Whether a unit cell, or the word after a result, says there is no unit: NULL, N/A, NA (in any
// letter case), "-" or a dash.
bool isNoUnit(QStringView text);

// --- extraction --------------------------------------------------------------------------------

// Long layout (marker and value columns under a header row; "name" names the marker when no
// other header does); falls back to the wide layout when no such header is among the first 20
// rows. The date column is the first of the date headers, else the first column named for a date
// or a time ("ActivityDate", "SleepDay", "time") whose cells among the first 20 rows read as
// dates. Values of flag columns (only true/false, yes/no, 0 and 1, with at least one word) are
// left out. Throws manyPeople for a sheet of several people's values.
QList<SheetBiomarker> extractBiomarkers(const RowTable &rows, const QString &sourceSheet);

// Wide layout: a date column, and a biomarker in every other column with numbers, other than
// columns naming a person or an identifier and flag columns.
QList<SheetBiomarker> extractWideBiomarkers(const RowTable &rows, const QString &sourceSheet);

// The number that opens a result cell, after an optional comparison mark, when the rest of the
// cell holds no digit: "95", "< 5", "≥60", "1,234.5", "2,5" (a decimal comma), "5.6 mmol/L".
// None for words, infinities and not-a-number texts, and for identifiers, codes and ranges
// ("593aaa05-…", "8302-2", "10*3/uL", "5 - 10"). Commas follow decimal::withDecimalPoints.
std::optional<double> numericValue(const QString &text);

// "Glucose (mg/dL)" gives Glucose and mg/dL; a header without a bracketed end gives itself and
// an empty unit.
std::pair<QString, QString> splitHeaderAndUnit(const QString &header);

} // namespace HealthDataSheetImporter

} // namespace orvu
