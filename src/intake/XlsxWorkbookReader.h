#pragma once

#include "MemoryZipArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// A small reader of XLSX workbooks held in memory: package relationships, the workbook's sheet
// list, the shared-string table and worksheet rows and cells. Values are returned as the file
// stores them (numbers and dates as their stored text); styles, formulas and everything else
// are ignored. Nothing is written to disk.
//
// Every part is inflated under two bounds: no entry beyond its declared size or the entry
// limit, and no more than the inflate budget across the reader's whole life (parts read twice
// count twice).
namespace orvu::xlsx {

class ReadError : public std::exception
{
public:
    enum class Kind {
        malformed,   // not a ZIP, a missing or damaged part, malformed XML
        tooLarge,    // an entry or the workbook inflates beyond its bounds
        tooManyRows, // a worksheet has more rows than the caller allows
    };

    explicit ReadError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    const char *what() const noexcept override;

private:
    Kind m_kind;
};

struct Cell
{
    QString reference;                   // "B7"; empty when the file leaves it out
    QString type;                        // the t attribute: "s", "inlineStr", "str", "b", "n", ...
    std::optional<QString> inlineString; // text of an <is> element
    std::optional<QString> value;        // text of the <v> element
};

struct Row
{
    QList<Cell> cells;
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

    // The shared-string table, or none when the workbook has none. Rich-text entries give the
    // text of their runs joined; phonetic hints are left out.
    std::optional<QStringList> sharedStrings();

    // The worksheets in workbook order. Chart and dialog sheets are not listed.
    QList<WorksheetEntry> worksheets();

    // Calls `visit` for each row element of the worksheet at `path`, in file order. Throws
    // ReadError(tooManyRows) on reaching row maxRows + 1.
    void readWorksheet(const QString &path, qsizetype maxRows, const std::function<void(const Row &)> &visit);

    // The text the reader gives for a cell: the shared string at the cell's index for a
    // shared-string cell, else the stored value text. None when there is neither (also for an
    // index outside the table).
    static std::optional<QString> cellText(const Cell &cell, const QStringList &sharedStrings);

    quint64 inflatedBytes() const { return m_inflated; }

private:
    QByteArray readPart(const QString &path, bool required);
    QString workbookPath();

    MemoryZipArchive m_archive;
    quint64 m_entryLimit;
    quint64 m_inflateBudget;
    quint64 m_inflated = 0;
    std::optional<QString> m_workbookPath;
};

// The part path a relationship target points at, seen from the part at `sourcePath`: relative
// to the source's folder, or from the package root when it starts with "/". None when it
// climbs above the root.
std::optional<QString> resolveTarget(const QString &sourcePath, const QString &target);

} // namespace orvu::xlsx
