#pragma once

#include "MemoryZipArchive.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// A small reader of XLSX workbooks held in memory: package relationships, the workbook's sheet
// list, the shared-string table, the number formats of the cell styles and worksheet rows and
// cells. Values are returned as the file stores them (numbers and dates as their stored text);
// shownText() gives a number as its format shows it. Fonts, formulas and everything else are
// ignored. Nothing is written to disk.
//
// Every part is inflated under two bounds: no entry beyond the entry limit, and no more than the
// inflate budget across the reader's whole life (parts read twice count twice). An entry that
// inflates past the size its archive declares is damaged, not large.
//
// Parts must be plain XML: a part that declares a document type (and with it entities) is
// refused, and so is markup inside a cell value or a text run.
namespace orvu::xlsx {

class ReadError : public std::exception
{
public:
    enum class Kind {
        malformed,     // not a ZIP, a missing or damaged part, malformed XML, a document type
        tooLarge,      // an entry or the workbook inflates beyond its bounds
        tooManyRows,   // a worksheet has more rows than the caller allows
        tooManySheets, // the workbook lists more worksheets than the caller allows
    };

    explicit ReadError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    const char *what() const noexcept override;

private:
    Kind m_kind;
};

struct Cell
{
    // 1-based column: from the reference's letters ("B7" gives 2), or the column after the
    // previous cell's when the file leaves the reference out.
    qint64 column = 0;
    QString type;                        // the t attribute: "s", "inlineStr", "str", "b", "n", ...
    std::optional<QString> inlineString; // text of an <is> element
    std::optional<QString> value;        // text of the <v> element
    qint64 style = 0;                    // the s attribute: the cell's style (0 when absent)
};

// How a number format shows a number, as far as the importer needs to know.
struct NumberFormat
{
    enum class Kind {
        general,  // up to 6 significant digits, whole numbers in full
        fixed,    // a fixed number of fraction digits
        date,     // a day number shown as a date
        dateTime, // a day number shown as a date and time of day
        time,     // a time of day or a duration
    };
    Kind kind = Kind::general;
    // For fixed: the fraction digits of the stored value that the format shows (a percent
    // format's digits plus two, since it shows the value times 100).
    int fractionDigits = 0;

    bool operator==(const NumberFormat &) const = default;

    // The format of a format code ("0.00", "#,##0", "0.0%", "yyyy-mm-dd h:mm", "[h]:mm").
    // Scientific, fraction and text formats show numbers as the general format does.
    static NumberFormat ofCode(QStringView code);
    // The format of a built-in format number (those below 164 that a workbook need not list).
    static NumberFormat builtIn(qint64 id);
};

// `value` as `format` shows it: a number with the format's fraction digits (points, no grouping),
// or for the general format at most 6 significant digits with whole numbers in full; a day
// number in a date format as 2016-04-12, with a time of day as 2016-04-12 23:59:59, a time or
// duration as 7:05:00. A day number outside the calendar's years 1 to 9999 is shown as a number.
QString shownText(double value, const NumberFormat &format, bool date1904);

struct Row
{
    QList<Cell> cells; // those in the columns the caller asked for
    // Highest column of any cell in the row, dropped ones included, capped at the caller's
    // maximum column; 0 for a row without cells.
    qint64 width = 0;
};

struct WorksheetEntry
{
    std::optional<QString> name;
    QString path; // entry path inside the archive
};

class WorkbookReader
{
public:
    static constexpr quint64 defaultEntryLimit = 64ull * 1024 * 1024;
    static constexpr quint64 defaultInflateBudget = 160ull * 1024 * 1024;

    // Opens the package; throws ReadError(malformed) when it is not a ZIP archive.
    explicit WorkbookReader(const QByteArray &data, quint64 entryLimit = defaultEntryLimit,
                            quint64 inflateBudget = defaultInflateBudget);
    // A package given as its parts, by path, without the ZIP layer: for checking the XML
    // reading on its own. Parts are matched by exact path and count against the budget as read.
    explicit WorkbookReader(QHash<QString, QByteArray> parts, quint64 entryLimit = defaultEntryLimit,
                            quint64 inflateBudget = defaultInflateBudget);

    // The shared-string table, or none when the workbook has none. Rich-text entries give the
    // text of their runs joined; phonetic hints are left out.
    std::optional<QStringList> sharedStrings();

    // The worksheets in workbook order. Chart and dialog sheets are not listed. Throws
    // ReadError(tooManySheets) on reaching worksheet maxSheets + 1, before reading further.
    QList<WorksheetEntry> worksheets(qsizetype maxSheets);

    // Whether the workbook counts day numbers from 1904 rather than 1900; known once
    // worksheets() has read the workbook part.
    bool usesDate1904() const { return m_date1904; }

    // The number format of each cell style, by the style number a cell gives (its s attribute).
    // Empty for a workbook without a styles part; a style beyond the list is general.
    QList<NumberFormat> cellNumberFormats();

    // Calls `visit` for each row element of the worksheet at `path`, in file order, with the
    // row's cells in columns 1 to maxColumns (others are read and dropped). Before each row,
    // `wantsCells` says whether its cells are needed; when not, they are checked as XML only and
    // the row comes without cells. Throws ReadError(tooManyRows) on reaching row maxRows + 1.
    void readWorksheet(const QString &path, qsizetype maxRows, qint64 maxColumns,
                       const std::function<bool()> &wantsCells, const std::function<void(const Row &)> &visit);

    // The text the reader gives for a cell: the shared string at the cell's index for a
    // shared-string cell, else the stored value text. None when there is neither (also for an
    // index outside the table).
    static std::optional<QString> cellText(const Cell &cell, const QStringList &sharedStrings);

    quint64 inflatedBytes() const { return m_inflated; }

private:
    QByteArray readPart(const QString &path, bool required);
    QString workbookPath();

    std::optional<MemoryZipArchive> m_archive;
    QHash<QString, QByteArray> m_parts; // when there is no archive
    quint64 m_entryLimit;
    quint64 m_inflateBudget;
    quint64 m_inflated = 0;
    std::optional<QString> m_workbookPath;
    bool m_date1904 = false;
};

// 1-based column number of spreadsheet column letters, read as a bijective base-26 number ("A" 1,
// "Z" 26, "AA" 27, "GR" 200; letter case does not matter). None when a character lies below '@'
// or the number overflows 64 bits.
std::optional<qint64> columnNumber(QStringView letters);

// The part path a relationship target points at, seen from the part at `sourcePath`: relative
// to the source's folder, or from the package root when it starts with "/". None when it
// climbs above the root.
std::optional<QString> resolveTarget(const QString &sourcePath, const QString &target);

} // namespace orvu::xlsx
