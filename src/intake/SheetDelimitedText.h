#pragma once

#include "model/TextRules.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

// Delimited text (comma, semicolon, tab or vertical bar between the fields) read row by row.
// Internal to the data-sheet importer.
namespace orvu::HealthDataSheetImporter::delimited {

// What splits a text's fields, and where its rows start.
struct Dialect
{
    QChar delimiter;
    qsizetype start = 0; // past a "sep=" line
};

// The dialect of a text, from its content. A first line "sep=X" (as spreadsheet programs write
// it, quoted or not) names the delimiter and is no row. Otherwise each of comma, semicolon, tab
// and vertical bar splits the first lines with text (quotes respected, at most 20 of them) into
// fields. Only the lines it splits into more than one field count for a delimiter, so that a
// title or a note above the table is no obstacle: it is consistent when all of them have the same
// number of fields. Of the consistent ones, the one that splits the most lines is taken, then the
// one that leaves the fewest lines with text whole between lines it splits (a table has none),
// then the one giving the most fields, `preferred` first among equals (the extension's delimiter,
// then the order above). Without a consistent one, `preferred`.
Dialect findDialect(const QString &text, QChar preferred);

// Reads delimited text row by row: double quotes group a field (two in a row inside quotes give
// one; a quote may open and close anywhere in a field), LF, CR and CR LF end a row outside
// quotes, every field is cut to its first 4000 user-perceived characters and then trimmed, and
// rows whose cells are all empty are dropped. A quote, the delimiter or a line break separates
// only where it is a user-perceived character of its own. Cells are views into the text, or into
// the row's buffer for a field that quotes split into pieces or that had to be cut.
class Reader
{
public:
    enum class Step { row, rowPastCap, end, tooWide };

    // `maxCells` < 0 sets no limit on a row's cells.
    Reader(const QString &text, Dialect dialect, qsizetype maxCells);

    // Reads on to the next row with text. Past the first 20000 such rows, the rest come as
    // rowPastCap (not checked against the cell limit) and are counted. A kept row of more cells
    // than `maxCells` gives tooWide.
    Step next();

    // The cells of the row just read (at most maxCells + 1 of them when there is a limit).
    const QList<QStringView> &cells() const { return m_cells; }
    // The rows with text read after the first 20000, once the reader has ended.
    qint64 rowsPastCap() const { return m_rowsPastCap; }

private:
    struct CellRef
    {
        bool inBuffer;
        qsizetype start;
        qsizetype size;
    };

    bool isQuoteOrDelimiter(char16_t unit) const { return unit == u'"' || unit == m_delimiter; }
    bool standsAlone(qsizetype pos);
    void readRow();
    void beginField();
    void addPiece(qsizetype start, qsizetype end);
    void finishField();

    const char16_t *m_units;
    qsizetype m_size;
    char16_t m_delimiter;
    qsizetype m_maxCells;
    text::GraphemeCursor m_cursor;
    qsizetype m_pos = 0;
    qsizetype m_keptRows = 0;
    qint64 m_rowsPastCap = 0;
    // The row being read.
    QList<CellRef> m_refs;
    QString m_buffer;
    QList<QStringView> m_cells;
    qsizetype m_rowCells = 0;
    bool m_rowHasText = false;
    // The field being read.
    qsizetype m_pieces = 0;
    qsizetype m_fieldUnits = 0;
    qsizetype m_firstStart = 0;
    qsizetype m_firstEnd = 0;
    qsizetype m_bufferStart = 0;
};

} // namespace orvu::HealthDataSheetImporter::delimited
