#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rows of an XLSX workbook's worksheets, as the data-sheet importer reads them. Internal to
// the importer.
namespace orvu::HealthDataSheetImporter::workbook {

// A worksheet row: each cell's text as the workbook shows it (a number as its format shows it,
// a date format's day number as a date, a boolean as TRUE or FALSE); for each number cell that is
// not a date, the number it holds (NaN elsewhere) and its text as stored, every digit of it
// (empty elsewhere). `numbers` and `stored` are empty when the row has no such cell.
struct Row
{
    QStringList texts;
    QList<double> numbers;
    QStringList stored;
    // The 0-based columns whose cells are dates (a day number in a date format): their texts are
    // what the workbook read, not what was typed.
    QList<qsizetype> dateCells;
};

// Receives a workbook's sheets row by row, as they are read.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual void beginSheet(QString name) = 0;
    // Whether the next row's texts are needed; when not, the row is only counted (skippedRow).
    virtual bool wantsTexts() const = 0;
    virtual void row(Row &&row) = 0;
    virtual void skippedRow() = 0;
    virtual void endSheet() = 0;
};

// Reads every worksheet of a workbook, in order, into `sink`, once the archive passed
// validateWorkbookArchive. Throws unreadable for a damaged workbook, workbookLimit beyond its
// sheet and row limits and unpackedTooLarge past the unpacking bounds (HealthDataSheetImporter.h).
void read(const QByteArray &data, Sink &sink);

} // namespace orvu::HealthDataSheetImporter::workbook
