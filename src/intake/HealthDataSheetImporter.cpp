#include "HealthDataSheetImporter.h"

#include "HealthDataSheetImporterPeople.h"
#include "JsonSheetReader.h"

#include "DecimalText.h"
#include "MemoryZipArchive.h"
#include "ReportVocabulary.h"
#include "XlsxWorkbookReader.h"

#include "model/Fmt.h"
#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace orvu {

QString HealthDataSheetImportError::message() const
{
    switch (m_kind) {
    case Kind::unsupportedFormat:
        if (m_extension == QLatin1StringView("xls"))
            return QStringLiteral("Legacy .xls files are not supported safely. Export the sheet as .xlsx, CSV, TSV, "
                                  "or JSON and try again.");
        return QStringLiteral("This data-sheet format is not supported. Choose CSV, TSV, JSON, or XLSX.");
    case Kind::unreadable:
        return QStringLiteral("The data sheet could not be read. It may be damaged, encrypted, or use unsupported "
                              "workbook features.");
    case Kind::empty:
        return QStringLiteral("The data sheet is empty.");
    case Kind::tooLarge:
        return QStringLiteral("Choose a data sheet smaller than 25 MB.");
    case Kind::noBiomarkerRows:
        return QStringLiteral("No reliable biomarker rows were detected. Include marker/test, result/value, and "
                              "optional unit/date columns.");
    case Kind::workbookLimit:
        return QStringLiteral("The workbook is too large to review safely in Orvu. Limit it to 50 sheets, 20,000 "
                              "rows per sheet, and 200 columns.");
    case Kind::unpackedTooLarge:
        return QStringLiteral("The workbook unpacks to more than 160 MB (or one of its parts to more than 64 MB), "
                              "too much to review safely in Orvu. Export the sheet with the results as CSV, or "
                              "save it alone as a new workbook, and try again.");
    case Kind::manyPeople:
        return QStringLiteral("This sheet holds values of %1 people (column %2): Orvu keeps one person's record, "
                              "so import a sheet with only one person's rows.")
            .arg(Fmt::number(double(m_people), 0), m_column);
    case Kind::noValues:
        return QStringLiteral("No column of this sheet holds numbers: Orvu imports numeric results, such as a "
                              "result column beside a test column or measurement columns beside a date column.");
    case Kind::unreadDates:
        if (m_example.isEmpty())
            return QStringLiteral("Column %1 holds no dates: fill in each row's date and import the sheet again.")
                .arg(m_column);
        return QStringLiteral("None of the dates in column %1 could be read (for example \"%2\"): write them like "
                              "2024-01-31 or 31 Jan 2024 and import the sheet again.")
            .arg(m_column, m_example);
    case Kind::notTable:
        if (!m_column.isEmpty())
            return QStringLiteral("This JSON file is a FHIR %1, not a table of rows: export the results as CSV, or "
                                  "as JSON rows with test, value, unit and date fields.")
                .arg(m_column);
        return QStringLiteral("This JSON file is not a table of rows (a FHIR bundle, for example, is not a data "
                              "sheet): export the results as CSV, or as JSON rows with test, value, unit and date "
                              "fields.");
    }
    return QString();
}

namespace HealthDataSheetImporter {

namespace {

using Error = HealthDataSheetImportError;
using Kind = HealthDataSheetImportError::Kind;

constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

[[noreturn]] void fail(Kind kind)
{
    throw Error(kind);
}

// --- delimited text ----------------------------------------------------------------------------

struct DelimitedResult
{
    RowTable rows;
    bool tooWide = false; // a kept row has more than the cell limit
    qint64 rowsPastCap = 0; // rows with text after the first 20000
};

// `pastCap`, when given, receives each row with text after the first 20000 (which are counted).
DelimitedResult parseDelimited(const QString &text, QChar delimiter, qsizetype maxCells,
                               const std::function<void(const QStringList &)> &pastCap = {})
{
    DelimitedResult result;
    QStringList row;
    qsizetype rowCells = 0;
    bool rowHasText = false;
    QString field;
    qsizetype fieldCharacters = 0;
    bool inQuotes = false;
    text::GraphemeCursor cursor(text);

    auto finishField = [&] {
        const QString cell = text::trimmed(field);
        if (!cell.isEmpty())
            rowHasText = true;
        // Beyond the limit the row can only fail or be dropped: count its cells, keep none.
        if (maxCells < 0 || rowCells < maxCells + 1)
            row.append(cell);
        ++rowCells;
        field.clear();
        fieldCharacters = 0;
    };
    auto finishRow = [&] {
        finishField();
        if (rowHasText && result.rows.size() >= maximumRows) {
            ++result.rowsPastCap;
            if (pastCap)
                pastCap(row);
        } else if (rowHasText) {
            if (maxCells >= 0 && rowCells > maxCells)
                result.tooWide = true;
            result.rows.append(row);
        }
        row.clear();
        rowCells = 0;
        rowHasText = false;
    };

    const qsizetype n = text.size();
    qsizetype i = 0;
    // Past the row cap the rows are only counted.
    while (i < n && !result.tooWide) {
        const qsizetype end = cursor.endOf(i);
        const bool single = end == i + 1;
        const QChar c = text.at(i);
        if (single && c == QLatin1Char('"')) {
            if (inQuotes && end < n && text.at(end) == QLatin1Char('"') && cursor.endOf(end) == end + 1) {
                if (fieldCharacters < maximumCellCharacters) {
                    field.append(QLatin1Char('"'));
                    ++fieldCharacters;
                }
                i = end + 1;
                continue;
            }
            inQuotes = !inQuotes;
        } else if (!inQuotes && single && c == delimiter) {
            finishField();
        } else if (!inQuotes && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                   && (single || (end == i + 2 && c == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n')))) {
            finishRow();
        } else if (fieldCharacters < maximumCellCharacters) {
            field.append(QStringView(text).mid(i, end - i));
            ++fieldCharacters;
        }
        i = end;
    }
    // Stopping early changes nothing: a row too wide fails.
    if (i >= n && (!field.isEmpty() || !row.isEmpty()))
        finishRow();
    if (result.rows.size() > maximumRows)
        result.rows.resize(maximumRows);
    return result;
}

// Reads delimited text row by row, looking at code units rather than at characters: a double
// quote, the delimiter or a line break separates only where it is a user-perceived character on
// its own, and below U+0300 no code unit joins its neighbour except in CR LF, so the grapheme
// boundaries are asked for only beside other units. It gives the same rows as parseDelimited,
// each cell trimmed, as views into the text or into the row's buffer (for a field whose quotes
// split it into pieces). A field longer in code units than the cell limit would have to be cut
// by characters: the reader then stops with `overlong`, and the caller reads the text with
// parseDelimited instead.
const char16_t *unitsOf(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

class DelimitedReader
{
public:
    enum class Step { row, rowPastCap, end, tooWide, overlong };

    DelimitedReader(const QString &text, QChar delimiter, qsizetype maxCells)
        : m_units(unitsOf(text)), m_size(text.size()), m_delimiter(delimiter.unicode()),
          m_maxCells(maxCells), m_cursor(text)
    {
    }

    // Reads on to the next row with text. Past the first 20000 such rows, the rest come as
    // rowPastCap (not checked against the cell limit) and are counted.
    Step next()
    {
        for (;;) {
            if (m_pos >= m_size)
                return Step::end;
            const Step step = readRow();
            if (step != Step::row)
                return step;
            if (!m_rowHasText)
                continue;
            const bool pastCap = m_keptRows >= maximumRows;
            if (pastCap)
                ++m_rowsPastCap;
            else
                ++m_keptRows;
            if (!pastCap && m_maxCells >= 0 && m_rowCells > m_maxCells)
                return Step::tooWide;
            m_cells.clear();
            for (const CellRef &ref : std::as_const(m_refs)) {
                const QStringView source = ref.inBuffer ? QStringView(m_buffer) : QStringView(m_units, m_size);
                m_cells.append(source.sliced(ref.start, ref.size));
            }
            return pastCap ? Step::rowPastCap : Step::row;
        }
    }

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

    // Whether the unit at `pos` is a user-perceived character on its own.
    bool standsAlone(qsizetype pos)
    {
        const bool before = pos == 0 || m_units[pos - 1] < 0x300 || m_cursor.isBoundary(pos);
        return before && (pos + 1 >= m_size || m_units[pos + 1] < 0x300 || m_cursor.isBoundary(pos + 1));
    }

    // Reads one row, up to and including its line break or the end of the text.
    Step readRow()
    {
        m_refs.clear();
        m_buffer.clear();
        m_rowCells = 0;
        m_rowHasText = false;
        for (;;) {
            beginField();
            bool inQuotes = false;
            qsizetype runStart = m_pos;
            for (;;) {
                while (m_pos < m_size) {
                    const char16_t unit = m_units[m_pos];
                    if (isQuoteOrDelimiter(unit) || unit == u'\n' || unit == u'\r')
                        break;
                    ++m_pos;
                }
                if (m_pos >= m_size) {
                    addPiece(runStart, m_size);
                    return finishField() ? Step::row : Step::overlong;
                }
                const char16_t unit = m_units[m_pos];
                if (unit == u'\n' || unit == u'\r') {
                    if (inQuotes) {
                        ++m_pos;
                        continue;
                    }
                    addPiece(runStart, m_pos);
                    m_pos += (unit == u'\r' && m_pos + 1 < m_size && m_units[m_pos + 1] == u'\n') ? 2 : 1;
                    return finishField() ? Step::row : Step::overlong;
                }
                if (!standsAlone(m_pos)) {
                    ++m_pos; // part of a longer character: text
                    continue;
                }
                if (unit == u'"') {
                    if (inQuotes && m_pos + 1 < m_size && m_units[m_pos + 1] == u'"' && standsAlone(m_pos + 1)) {
                        addPiece(runStart, m_pos + 1); // one quote of the two
                        m_pos += 2;
                    } else {
                        addPiece(runStart, m_pos);
                        inQuotes = !inQuotes;
                        ++m_pos;
                    }
                    runStart = m_pos;
                    continue;
                }
                if (inQuotes) {
                    ++m_pos;
                    continue;
                }
                addPiece(runStart, m_pos); // the delimiter
                ++m_pos;
                if (!finishField())
                    return Step::overlong;
                break;
            }
        }
    }

    void beginField()
    {
        m_pieces = 0;
        m_fieldUnits = 0;
        m_bufferStart = m_buffer.size();
    }

    void addPiece(qsizetype start, qsizetype end)
    {
        if (start == end)
            return;
        m_fieldUnits += end - start;
        if (m_pieces == 1) // the field no longer lies in one piece of the text: copy it
            m_buffer.append(QStringView(m_units + m_firstStart, m_firstEnd - m_firstStart));
        if (m_pieces >= 1)
            m_buffer.append(QStringView(m_units + start, end - start));
        else {
            m_firstStart = start;
            m_firstEnd = end;
        }
        ++m_pieces;
    }

    // False when the field is too long to keep whole.
    bool finishField()
    {
        if (m_fieldUnits > maximumCellCharacters)
            return false;
        const bool inBuffer = m_pieces > 1;
        QStringView field;
        if (inBuffer)
            field = QStringView(m_buffer).sliced(m_bufferStart);
        else if (m_pieces == 1)
            field = QStringView(m_units + m_firstStart, m_firstEnd - m_firstStart);
        const QStringView cell = text::trimmedView(field);
        if (!cell.isEmpty())
            m_rowHasText = true;
        if (m_maxCells < 0 || m_rowCells < m_maxCells + 1) {
            const qsizetype start = cell.isEmpty() ? 0
                                    : cell.utf16() - (inBuffer ? unitsOf(m_buffer) : m_units);
            m_refs.append(CellRef{inBuffer, start, cell.size()});
        }
        ++m_rowCells;
        return true;
    }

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

// --- workbook ------------------------------------------------------------------------------------

// How a workbook shows its cells: each style's number format and the workbook's date system.
struct CellDisplay
{
    QList<xlsx::NumberFormat> formats;
    bool date1904 = false;
};

// A workbook row: each cell's text as the workbook shows it, and the number of each number cell
// that is not a date (NaN elsewhere; empty when the row has none), which its text may round.
struct WorkbookRow
{
    QStringList texts;
    QList<double> numbers;
};

// Whether the general format shows a stored number as its text stands: at most six digits, a
// point not last, no leading zero before another digit, no exponent.
bool showsAsStored(QStringView stored)
{
    qsizetype digits = 0;
    bool point = false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c >= u'0' && c <= u'9') {
            if (c == u'0' && digits == 0 && i + 1 < stored.size() && stored[i + 1] != u'.')
                return false;
            ++digits;
        } else if (c == u'.' && !point && digits > 0 && i + 1 < stored.size()) {
            point = true;
        } else if (!(c == u'-' && i == 0)) {
            return false;
        }
    }
    return digits > 0 && digits <= 6 && !(point && stored.endsWith(u'0'));
}

// The row of a worksheet row whose cells the reader has limited to columns 1 to 200. A boolean
// cell shows TRUE or FALSE; a number cell its number as its format shows it (a date format's day
// number as a date).
WorkbookRow rowTexts(const xlsx::Row &row, const std::optional<QStringList> &sharedStrings,
                     const CellDisplay &display)
{
    WorkbookRow result;
    result.texts = QStringList(row.width);
    for (const xlsx::Cell &cell : row.cells) {
        const qsizetype column = qsizetype(cell.column - 1);
        QString &slot = result.texts[column];
        if (sharedStrings && cell.type == QLatin1StringView("s")) {
            // The table's texts are cut already (see readWorkbook): keep the shared copy.
            if (const std::optional<QString> text = xlsx::WorkbookReader::cellText(cell, *sharedStrings)) {
                slot = *text;
                continue;
            }
        }
        if (cell.value && !cell.inlineString) {
            const QStringView stored = QStringView(*cell.value).trimmed();
            if (cell.type == QLatin1StringView("b") && (stored == u"1" || stored == u"0")) {
                slot = stored == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                continue;
            }
            if (cell.type.isEmpty() || cell.type == QLatin1StringView("n")) {
                const std::optional<double> read = decimal::read(stored);
                const double number = read.value_or(std::numeric_limits<double>::quiet_NaN());
                if (read && std::isfinite(number)) {
                    const xlsx::NumberFormat format =
                        cell.style < display.formats.size() ? display.formats.at(cell.style) : xlsx::NumberFormat();
                    // The usual stored number is one the general format shows as it stands.
                    if (format.kind == xlsx::NumberFormat::Kind::general && showsAsStored(stored))
                        slot = stored.size() == cell.value->size() ? *cell.value : stored.toString();
                    else
                        slot = xlsx::shownText(number, format, display.date1904);
                    if (format.kind == xlsx::NumberFormat::Kind::general
                        || format.kind == xlsx::NumberFormat::Kind::fixed) {
                        if (result.numbers.isEmpty())
                            result.numbers = QList<double>(row.width, std::numeric_limits<double>::quiet_NaN());
                        result.numbers[column] = number;
                    }
                    continue;
                }
            }
        }
        std::optional<QString> text;
        if (sharedStrings)
            text = xlsx::WorkbookReader::cellText(cell, *sharedStrings);
        if (!text)
            text = cell.inlineString;
        if (!text)
            text = cell.value;
        slot = text::prefix(text.value_or(QString()), maximumCellCharacters);
    }
    return result;
}

// Receives a workbook's sheets row by row, as they are read.
class WorkbookSink
{
public:
    virtual ~WorkbookSink() = default;
    virtual void beginSheet(QString name) = 0;
    // Whether the next row's texts are needed; when not, the row is only counted (skippedRow).
    virtual bool wantsTexts() const = 0;
    virtual void row(WorkbookRow &&row) = 0;
    virtual void skippedRow() = 0;
    virtual void endSheet() = 0;
};

void readWorkbook(const QByteArray &data, WorkbookSink &sink)
{
    validateWorkbookArchive(data);
    try {
        xlsx::WorkbookReader reader(data, maximumEntryBytes, maximumArchiveBytes);
        std::optional<QStringList> sharedStrings = reader.sharedStrings();
        // Any number of cells may refer to one shared text: cut each text once, here, so that a
        // long one is neither measured again nor copied for every cell that shows it.
        if (sharedStrings) {
            for (QString &shared : *sharedStrings)
                shared = text::prefix(shared, maximumCellCharacters);
        }
        const QList<xlsx::WorksheetEntry> worksheets = reader.worksheets(maximumSheets);
        const CellDisplay display{reader.cellNumberFormats(), reader.usesDate1904()};
        for (qsizetype n = 0; n < worksheets.size(); ++n) {
            sink.beginSheet(worksheets.at(n).name.value_or(QStringLiteral("Sheet ") + QString::number(n + 1)));
            bool wanted = false;
            reader.readWorksheet(
                worksheets.at(n).path, maximumRows, maximumCellsPerRow, [&] { return wanted = sink.wantsTexts(); },
                [&](const xlsx::Row &row) {
                    if (wanted)
                        sink.row(rowTexts(row, sharedStrings, display));
                    else
                        sink.skippedRow();
                });
            sink.endSheet();
        }
    } catch (const xlsx::ReadError &error) {
        switch (error.kind()) {
        case xlsx::ReadError::Kind::malformed:
            fail(Kind::unreadable);
        case xlsx::ReadError::Kind::tooLarge:
            fail(Kind::unpackedTooLarge);
        case xlsx::ReadError::Kind::tooManyRows:
        case xlsx::ReadError::Kind::tooManySheets:
            fail(Kind::workbookLimit);
        }
        fail(Kind::unreadable);
    }
}

// --- extraction --------------------------------------------------------------------------------

const QRegularExpression &whitespaceRun()
{
    static const QRegularExpression re(QStringLiteral("\\s+"), unicode);
    return re;
}

// Whether collapsing could change `text`: it holds white space other than lone ASCII spaces.
// Above ASCII only the few characters that are, or in some Unicode version were, white space
// count; any doubt leaves the work to the expression.
bool mayHoldWhitespaceRun(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char(' '))
                return true;
        } else if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0xA0 || c == 0x1680
                   || c == 0x180E || (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F
                   || c == 0x205F || c == 0x3000 || c == 0xFEFF) {
            return true;
        }
    }
    return false;
}

QString collapseWhitespace(QString text)
{
    if (mayHoldWhitespaceRun(text))
        text.replace(whitespaceRun(), QStringLiteral(" "));
    return text;
}

QString normalizedHeader(const QString &cell)
{
    QString text = text::trimmed(cell).toLower();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    return collapseWhitespace(text);
}

QSet<QString> headerSet(std::initializer_list<const char *> members)
{
    QSet<QString> set;
    for (const char *member : members)
        set.insert(QString::fromUtf8(member));
    return set;
}

const QSet<QString> &markerHeaders()
{
    static const QSet<QString> set = headerSet({"biomarker", "marker", "test", "test name", "analyte", "lab test",
                                                "component", "measurement", "description"});
    return set;
}

const QSet<QString> &valueHeaders()
{
    static const QSet<QString> set =
        headerSet({"value", "result", "result value", "measurement value", "test result", "reading"});
    return set;
}

const QSet<QString> &unitHeaders()
{
    static const QSet<QString> set = headerSet({"unit", "units", "uom", "measurement unit"});
    return set;
}

const QSet<QString> &dateHeaders()
{
    static const QSet<QString> set = headerSet({"date", "report date", "collection date", "collected", "observed at",
                                                "test date", "sample date"});
    return set;
}

// Index of the first cell of `row` whose normalised form is in `set`, or -1.
qsizetype firstHeader(const QStringList &normalised, const QSet<QString> &set)
{
    for (qsizetype i = 0; i < normalised.size(); ++i) {
        if (set.contains(normalised.at(i)))
            return i;
    }
    return -1;
}

QStringList normalisedRow(const QStringList &row)
{
    QStringList result;
    result.reserve(row.size());
    for (const QString &cell : row)
        result.append(normalizedHeader(cell));
    return result;
}

QString extensionOf(const QString &fileName)
{
    const QString last = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

// A cell's trimmed text as a string: a row of strings gives its own where nothing was cut.
QString cellString(const QStringList &row, qsizetype column, QStringView trimmed)
{
    const QString &cell = row.at(column);
    return trimmed.size() == cell.size() ? cell : trimmed.toString();
}

QString cellString(const QList<QStringView> &, qsizetype, QStringView trimmed)
{
    return trimmed.toString();
}

std::optional<QStringView> numberTextIn(QStringView text);
std::optional<double> numberIn(QStringView text);

// A workbook's number cell that gave a value: its sheet, 1-based row and column.
using TypedCell = std::pair<QString, std::pair<qint64, qint64>>;
using TypedCells = QSet<TypedCell>;

// A result cell without a no-unit word after its number: "5.1 NULL" gives "5.1".
QStringView withoutNoUnitWord(QStringView result)
{
    qsizetype space = result.size();
    while (space > 0 && !result[space - 1].isSpace())
        --space;
    if (space == 0 || !isNoUnit(result.sliced(space)))
        return result;
    return text::trimmedView(result.first(space));
}

// A cell that says yes or no: true, false, yes, no, in any letter case.
bool isYesOrNo(QStringView text)
{
    for (const char *word : {"true", "false", "yes", "no"}) {
        if (text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// What the cells of a value column (or of a long layout's marker) held: one whose cells are only
// yes/no words, 0 and 1, and at least one word, is a flag and no measurement.
struct FlagTally
{
    bool yesOrNo = false;
    bool other = false;
    qint64 countedOnly = 0; // its values found past the value cap

    bool isFlag() const { return yesOrNo && !other; }

    void note(QStringView cell, std::optional<double> number)
    {
        if (other)
            return;
        if (isYesOrNo(cell))
            yesOrNo = true;
        else if (!number || (*number != 0 && *number != 1))
            other = true;
    }
};

// Whether a cell may have been cut at the cell limit.
bool mayBeCut(QStringView cell)
{
    return cell.size() >= maximumCellCharacters
        && text::graphemeCount(cell.toString()) >= maximumCellCharacters;
}

// Whether a cell reads as a date, or as a numeric date whose day and month could be swapped.
bool readsAsDate(QStringView cell)
{
    return HealthDateParser::parse(cell) || HealthDateParser::isAmbiguousNumericDate(cell);
}

const QList<double> &noTypedNumbers()
{
    static const QList<double> none;
    return none;
}

// Finds the values of one sheet row by row, as its rows come: the layout is decided once the
// header search rows are known (or the sheet ends before), and later rows are scanned as they
// arrive and not kept. Takes at most `limit` values; past that, values are only counted. What the
// rows show of the people they belong to goes to `people`, which may gather it over many sheets.
class SheetScanner
{
public:
    enum class Layouts { longThenWide, wideOnly };

    SheetScanner(QString sheet, Layouts layouts, qsizetype limit, columns::PeopleEvidence &people)
        : m_sheet(std::move(sheet)), m_layouts(layouts), m_limit(limit), m_people(people) {}

    bool full() const { return m_values.size() >= m_limit; }
    qsizetype rowCount() const { return m_rows; }
    // The rows below the header row, once the sheet's layout is known.
    qint64 dataRowCount() const { return m_dataRows; }
    // The values found, taken or only counted (after finish()).
    qint64 foundCount() const { return m_foundAtFinish; }
    // Whether a header row of either layout was found.
    bool hasLayout() const { return m_layout == Layout::longLayout || m_layout == Layout::wideLayout; }
    // Rows of a dated (wide) sheet left out for a date that could not be read.
    qint64 undatedRowCount() const { return m_undatedRows; }
    // Rows that gave nothing because a cell of theirs was cut at the cell limit.
    qint64 overlongRowCount() const { return m_overlongRows; }
    // A wide sheet's date column and one of its dates, when rows held values but no date could be
    // read (after finish()).
    const std::optional<std::pair<QString, QString>> &unreadDates() const { return m_unreadDates; }
    // The workbook number cells among the values taken.
    const TypedCells &typedCells() const { return m_typedCells; }

    // A row; `typed` holds the numbers of a workbook's number cells, by column (NaN elsewhere),
    // whose texts are the numbers as the workbook shows them.
    void addRow(QStringList &&row, QList<double> &&typed = {})
    {
        const qsizetype index = m_rows++;
        if (m_layout == Layout::none)
            return;
        if (m_layout == Layout::undecided) {
            m_pending.append(std::move(row));
            m_pendingTyped.append(std::move(typed));
            if (m_pending.size() >= headerSearchRows)
                decide();
            return;
        }
        scan(row, index, typed);
    }

    // A row as views of its cells, valid during the call only: copied while the layout is still
    // being decided, else scanned where it lies.
    void addRow(const QList<QStringView> &cells)
    {
        if (m_layout == Layout::undecided) {
            QStringList row;
            row.reserve(cells.size());
            for (const QStringView cell : cells)
                row.append(cell.toString());
            addRow(std::move(row));
            return;
        }
        const qsizetype index = m_rows++;
        if (m_layout == Layout::none)
            return;
        scan(cells, index, noTypedNumbers());
    }

    // Counts a row whose texts were not read.
    void skipRow() { ++m_rows; }

    // Whether the rows past the reader's row cap are wanted: they are when a column may name
    // people.
    bool wantsUnreadRows() const { return !m_personColumns.isEmpty(); }

    // A row past the reader's row cap: its values are not read, but whose they are still counts.
    template<typename Row>
    void unreadRow(const Row &row)
    {
        for (const PersonColumn &person : std::as_const(m_personColumns)) {
            if (person.column >= row.size())
                continue;
            const QStringView cell = text::trimmedView(row.at(person.column));
            if (!cell.isEmpty() && !isNoUnit(cell))
                m_people.noteUnread(person.handle, cell);
        }
    }

    // The values of the sheet, once all its rows are in.
    QList<SheetBiomarker> finish()
    {
        if (m_layout == Layout::undecided)
            decide();
        resolveAmbiguousDates();
        dropFlagColumns();
        if (m_layout == Layout::wideLayout && m_values.isEmpty() && m_countedOnly == 0 && m_undatedRows > 0)
            m_unreadDates = std::make_pair(text::trimmed(m_header.at(m_dateColumn)), m_undatedExample);
        m_foundAtFinish = m_values.size() + m_countedOnly;
        return std::move(m_values);
    }

private:
    // peopleOnly: no layout, but a header row names people or their facts, whose rows are read
    // for that alone.
    enum class Layout { undecided, none, peopleOnly, longLayout, wideLayout };

    struct PersonColumn
    {
        qsizetype column;
        int handle; // in m_people
    };

    void decide()
    {
        m_layout = Layout::none;
        if (m_layouts == Layouts::longThenWide)
            findLongHeader();
        if (m_layout == Layout::none)
            findWideHeader();
        if (m_layout == Layout::none)
            findPeopleHeader();
        const RowTable pending = std::move(m_pending);
        const QList<QList<double>> typed = std::move(m_pendingTyped);
        m_pending.clear();
        m_pendingTyped.clear();
        if (m_layout == Layout::none)
            return;
        findPersonColumns(pending.at(m_headerRow));
        for (qsizetype r = m_headerRow + 1; r < pending.size(); ++r)
            scan(pending.at(r), r, typed.at(r));
    }

    // A sheet of neither layout still says whose rows it holds when a row of its header search
    // rows, a table's header of three columns or more (not a list of labels and their values),
    // names a person, an identifier or a person's facts.
    void findPeopleHeader()
    {
        for (qsizetype r = 0; r < m_pending.size(); ++r) {
            const QStringList &row = m_pending.at(r);
            if (std::count_if(row.cbegin(), row.cend(), [](const QString &cell) { return !text::isBlank(cell); }) < 3)
                continue;
            for (const QString &cell : row) {
                if (columns::personRole(columns::headerWords(cell)) != columns::PersonRole::none) {
                    m_layout = Layout::peopleOnly;
                    m_headerRow = r;
                    return;
                }
            }
        }
    }

    bool isRoleColumn(qsizetype c) const
    {
        return c == m_markerColumn || c == m_valueColumn || c == m_unitColumn || c == m_dateColumn;
    }

    // The columns whose header names a person, an identifier or a person's fixed facts.
    void findPersonColumns(const QStringList &header)
    {
        for (qsizetype c = 0; c < header.size(); ++c) {
            if (isRoleColumn(c))
                continue;
            const columns::PersonRole role = columns::personRole(columns::headerWords(header.at(c)));
            if (role == columns::PersonRole::none)
                continue;
            m_personColumns.append(PersonColumn{c, m_people.column(text::trimmed(header.at(c)), role)});
            // Whose values a row holds is shown by them only for these roles.
            if (role == columns::PersonRole::identifier || role == columns::PersonRole::namedUnlessGrouping)
                m_observesRows = true;
        }
    }

    // The first column of header row `headerRow` (other than the layout's role columns) whose
    // header names a date or a time and whose cells below, among the header search rows, read
    // as dates: all of them that are not empty, or more than half. -1 when there is none.
    qsizetype dateColumnByContent(qsizetype headerRow) const
    {
        const QStringList &header = m_pending.at(headerRow);
        for (qsizetype c = 0; c < header.size(); ++c) {
            if (isRoleColumn(c) || !columns::namesDateOrTime(columns::headerWords(header.at(c))))
                continue;
            qsizetype filled = 0;
            qsizetype dates = 0;
            for (qsizetype r = headerRow + 1; r < m_pending.size(); ++r) {
                const QStringList &row = m_pending.at(r);
                const QStringView cell = c < row.size() ? text::trimmedView(row.at(c)) : QStringView();
                if (cell.isEmpty())
                    continue;
                ++filled;
                if (readsAsDate(cell))
                    ++dates;
            }
            if (dates > 0 && dates * 2 > filled)
                return c;
        }
        return -1;
    }

    template<typename Row>
    void notePeople(const Row &row)
    {
        for (const PersonColumn &person : std::as_const(m_personColumns)) {
            if (person.column >= row.size())
                continue;
            const QStringView cell = text::trimmedView(row.at(person.column));
            if (!cell.isEmpty() && !isNoUnit(cell))
                m_people.note(person.handle, cell, m_observations);
        }
    }

    // What a date cell shows of the order its column writes day and month in.
    void noteDateOrder(QStringView date)
    {
        if (const auto order = HealthDateParser::numericDateOrder(date)) {
            if (*order == HealthDateParser::NumericDateOrder::dayFirst)
                ++m_dayFirstDates;
            else
                ++m_monthFirstDates;
        }
    }

    // Dates whose day and month could be swapped are read in the order the column's other dates
    // show, when they all show the same one. Otherwise they stay unread: a long-layout value keeps
    // no date, and a wide-layout row is left out and counted.
    void resolveAmbiguousDates()
    {
        if (m_ambiguousDates.isEmpty())
            return;
        std::optional<HealthDateParser::NumericDateOrder> order;
        if (m_dayFirstDates > 0 && m_monthFirstDates == 0)
            order = HealthDateParser::NumericDateOrder::dayFirst;
        else if (m_monthFirstDates > 0 && m_dayFirstDates == 0)
            order = HealthDateParser::NumericDateOrder::monthFirst;
        QList<bool> dropped;
        for (const AmbiguousDate &pending : std::as_const(m_ambiguousDates)) {
            const auto date = order ? HealthDateParser::parseNumericDate(pending.date, *order) : std::nullopt;
            if (date) {
                for (qsizetype i = pending.firstValue; i < pending.firstValue + pending.storedValues; ++i)
                    m_values[i].observedAt = date;
                continue;
            }
            if (m_layout != Layout::wideLayout)
                continue;
            if (dropped.isEmpty())
                dropped.resize(m_values.size(), false);
            for (qsizetype i = pending.firstValue; i < pending.firstValue + pending.storedValues; ++i)
                dropped[i] = true;
            m_countedOnly -= pending.countedOnly;
            ++m_undatedRows;
            if (m_undatedExample.isEmpty())
                m_undatedExample = text::prefix(text::trimmed(pending.date), exampleCharacters);
        }
        m_ambiguousDates.clear();
        if (dropped.isEmpty())
            return;
        keepValues([&](qsizetype i) { return !dropped.at(i); });
    }

    // Leaves out the values of flag columns (and of a long layout's flag markers).
    void dropFlagColumns()
    {
        QSet<qsizetype> flagColumns;
        for (qsizetype c = 0; c < m_flags.size(); ++c) {
            if (m_flags.at(c).isFlag()) {
                flagColumns.insert(c + 1);
                m_countedOnly -= m_flags.at(c).countedOnly;
            }
        }
        // A long layout's marker with yes/no words is a flag unless some value of it is a number
        // other than 0 and 1.
        QSet<size_t> flagMarkers;
        for (auto it = m_markerFlags.cbegin(); it != m_markerFlags.cend(); ++it) {
            if (it->isFlag())
                flagMarkers.insert(it.key());
        }
        if (!flagMarkers.isEmpty()) {
            for (const SheetBiomarker &value : std::as_const(m_values)) {
                if (value.numericValue != 0 && value.numericValue != 1)
                    flagMarkers.remove(qHash(value.name));
            }
            for (const size_t marker : std::as_const(flagMarkers))
                m_countedOnly -= m_markerFlags.value(marker).countedOnly;
        }
        m_countedOnly = std::max<qint64>(m_countedOnly, 0);
        if (flagColumns.isEmpty() && flagMarkers.isEmpty())
            return;
        keepValues([&](qsizetype i) {
            const SheetBiomarker &value = m_values.at(i);
            if (m_layout == Layout::wideLayout)
                return !flagColumns.contains(value.sourceColumn.value_or(0));
            return !flagMarkers.contains(qHash(value.name));
        });
    }

    template<typename Keep>
    void keepValues(Keep keep)
    {
        QList<SheetBiomarker> kept;
        kept.reserve(m_values.size());
        for (qsizetype i = 0; i < m_values.size(); ++i) {
            if (keep(i))
                kept.append(std::move(m_values[i]));
        }
        m_values = std::move(kept);
    }

    void findLongHeader()
    {
        for (qsizetype r = 0; r < m_pending.size(); ++r) {
            const QStringList normalised = normalisedRow(m_pending.at(r));
            qsizetype marker = firstHeader(normalised, markerHeaders());
            const qsizetype value = firstHeader(normalised, valueHeaders());
            // An export's "name" beside a value column names the marker, when nothing else does.
            if (marker < 0 && value >= 0)
                marker = normalised.indexOf(QStringLiteral("name"));
            if (marker >= 0 && value >= 0) {
                m_layout = Layout::longLayout;
                m_headerRow = r;
                m_markerColumn = marker;
                m_valueColumn = value;
                m_unitColumn = firstHeader(normalised, unitHeaders());
                m_dateColumn = firstHeader(normalised, dateHeaders());
                if (m_dateColumn < 0)
                    m_dateColumn = dateColumnByContent(r);
                return;
            }
        }
    }

    void findWideHeader()
    {
        for (qsizetype r = 0; r < m_pending.size() && m_layout != Layout::wideLayout; ++r) {
            if (m_pending.at(r).size() < 2)
                continue;
            const qsizetype date = firstHeader(normalisedRow(m_pending.at(r)), dateHeaders());
            if (date >= 0) {
                m_layout = Layout::wideLayout;
                m_headerRow = r;
                m_dateColumn = date;
            }
        }
        // No header of the list: a column named for a date or a time whose cells read as dates.
        for (qsizetype r = 0; r < m_pending.size() && m_layout != Layout::wideLayout; ++r) {
            if (m_pending.at(r).size() < 2)
                continue;
            const qsizetype date = dateColumnByContent(r);
            if (date >= 0) {
                m_layout = Layout::wideLayout;
                m_headerRow = r;
                m_dateColumn = date;
            }
        }
        if (m_layout != Layout::wideLayout)
            return;
        // Header names and units, split once.
        m_header = m_pending.at(m_headerRow);
        m_columns.reserve(m_header.size());
        m_columnKeys.reserve(m_header.size());
        m_flags.resize(m_header.size());
        for (const QString &cell : std::as_const(m_header)) {
            const QString trimmed = text::trimmed(cell);
            const QStringList words = columns::headerWords(trimmed);
            // A column of identifiers, or naming the person, holds no measurement.
            if (trimmed.isEmpty() || columns::personRole(words) != columns::PersonRole::none
                || columns::isIdentifierHeader(words)) {
                m_columns.append(std::nullopt);
                m_columnKeys.append(0);
                continue;
            }
            auto [name, unit] = splitHeaderAndUnit(trimmed);
            if (isNoUnit(unit))
                unit.clear();
            name = collapseWhitespace(name);
            m_columnKeys.append(qHash(name));
            m_columns.append(std::pair<QString, QString>{std::move(name), unit});
        }
    }

    static bool isTypedAt(const QList<double> &typed, qsizetype column)
    {
        return column < typed.size() && !std::isnan(typed.at(column));
    }

    template<typename Row>
    std::optional<double> numberAt(const Row &, const QList<double> &typed, qsizetype column, QStringView text) const
    {
        if (isTypedAt(typed, column))
            return typed.at(column);
        return numberIn(text);
    }

    template<typename Row>
    void scan(const Row &row, qsizetype index, const QList<double> &typed)
    {
        if (m_layout == Layout::peopleOnly) {
            m_observations.clear();
            notePeople(row);
            return;
        }
        ++m_dataRows;
        m_observations.clear();
        if (m_dateColumn >= 0 && m_dateColumn < row.size())
            noteDateOrder(row.at(m_dateColumn));
        const qsizetype before = m_values.size() + m_countedOnly;
        const qint64 leftOut = m_undatedRows + m_overlongRows;
        if (m_layout == Layout::longLayout)
            scanLong(row, index, typed);
        else
            scanWide(row, index, typed);
        if (m_values.size() + m_countedOnly == before && leftOut == m_undatedRows + m_overlongRows
            && holdsCutCell(row))
            ++m_overlongRows;
        if (!m_personColumns.isEmpty())
            notePeople(row);
    }

    template<typename Row>
    bool holdsCutCell(const Row &row) const
    {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (mayBeCut(row.at(c)))
                return true;
        }
        return false;
    }

    template<typename Row>
    size_t dateKey(const Row &row) const
    {
        if (m_dateColumn < 0 || m_dateColumn >= row.size())
            return 0;
        return qHash(text::trimmedView(row.at(m_dateColumn)));
    }

    template<typename Row>
    void scanLong(const Row &row, qsizetype index, const QList<double> &typed)
    {
        if (row.size() <= std::max(m_markerColumn, m_valueColumn))
            return;
        const QStringView name = text::trimmedView(row.at(m_markerColumn));
        const QStringView result = text::trimmedView(row.at(m_valueColumn));
        if (name.isEmpty() || result.isEmpty())
            return;
        const auto number = numberAt(row, typed, m_valueColumn, result);
        // A marker may be a flag only by its yes/no words, 0 and 1: only those are tallied here,
        // its other numbers are looked at once the sheet is read (dropFlagColumns).
        const bool yesOrNo = !number && isYesOrNo(result);
        if (!number && !yesOrNo)
            return;
        QString collapsedName = collapseWhitespace(cellString(row, m_markerColumn, name));
        const bool flagLike = yesOrNo || *number == 0 || *number == 1;
        const size_t key = flagLike || m_observesRows ? qHash(collapsedName) : 0;
        if (flagLike)
            m_markerFlags[key].note(result, number);
        if (!number)
            return;
        if (m_observesRows)
            m_observations.append(columns::PeopleEvidence::Observation{key, dateKey(row), *number});
        if (full()) {
            ++m_countedOnly;
            if (flagLike)
                ++m_markerFlags[key].countedOnly;
            return;
        }
        SheetBiomarker biomarker;
        biomarker.name = std::move(collapsedName);
        biomarker.resultText = cellString(row, m_valueColumn, withoutNoUnitWord(result));
        biomarker.numericValue = *number;
        biomarker.hasNumericValue = true;
        if (m_unitColumn >= 0 && m_unitColumn < row.size()) {
            const QStringView unit = text::trimmedView(row.at(m_unitColumn));
            if (!isNoUnit(unit))
                biomarker.unit = cellString(row, m_unitColumn, unit);
        }
        if (m_dateColumn >= 0 && m_dateColumn < row.size()) {
            const QStringView date(row.at(m_dateColumn));
            biomarker.observedAt = HealthDateParser::parse(date);
            if (!biomarker.observedAt && HealthDateParser::isAmbiguousNumericDate(date))
                m_ambiguousDates.append(AmbiguousDate{m_values.size(), 1, 0, date.toString()});
        }
        biomarker.sourceSheet = m_sheet;
        biomarker.sourceRow = index + 1;
        biomarker.sourceColumn = m_valueColumn + 1;
        if (isTypedAt(typed, m_valueColumn))
            m_typedCells.insert(TypedCell{m_sheet, {index + 1, m_valueColumn + 1}});
        m_values.append(std::move(biomarker));
    }

    // The most characters of an unreadable date a refusal repeats.
    static constexpr qsizetype exampleCharacters = 40;

    // At most this many values of a wide row tell whose row it is.
    static constexpr qsizetype observationsPerRow = 8;

    template<typename Row>
    void scanWide(const Row &row, qsizetype index, const QList<double> &typed)
    {
        if (row.size() <= m_dateColumn)
            return;
        const QStringView date(row.at(m_dateColumn));
        const auto observedAt = HealthDateParser::parse(date);
        // A date whose day and month could be swapped is read once the column's order is known.
        const bool ambiguous = !observedAt && HealthDateParser::isAmbiguousNumericDate(date);
        if (!observedAt && !ambiguous) {
            if (holdsWideValue(row, typed)) {
                if (mayBeCut(date)) {
                    ++m_overlongRows;
                } else {
                    ++m_undatedRows;
                    if (m_undatedExample.isEmpty())
                        m_undatedExample = text::prefix(text::trimmedView(date).toString(), exampleCharacters);
                }
            }
            return;
        }
        const size_t dateHash = m_observesRows ? qHash(text::trimmedView(date)) : 0;
        const qsizetype firstValue = m_values.size();
        const qint64 countedBefore = m_countedOnly;
        for (qsizetype c = 0; c < m_header.size() && c < row.size(); ++c) {
            if (c == m_dateColumn || !m_columns.at(c))
                continue;
            const QStringView result = text::trimmedView(row.at(c));
            if (result.isEmpty())
                continue;
            const auto number = numberAt(row, typed, c, result);
            FlagTally &flags = m_flags[c];
            flags.note(result, number);
            if (!number)
                continue;
            if (m_observesRows && m_observations.size() < observationsPerRow)
                m_observations.append(columns::PeopleEvidence::Observation{m_columnKeys.at(c), dateHash, *number});
            if (full()) {
                ++m_countedOnly;
                ++flags.countedOnly;
                continue;
            }
            SheetBiomarker biomarker;
            biomarker.name = m_columns.at(c)->first;
            biomarker.resultText = cellString(row, c, withoutNoUnitWord(result));
            biomarker.numericValue = *number;
            biomarker.hasNumericValue = true;
            biomarker.unit = m_columns.at(c)->second;
            biomarker.observedAt = observedAt;
            biomarker.sourceSheet = m_sheet;
            biomarker.sourceRow = index + 1;
            biomarker.sourceColumn = c + 1;
            if (isTypedAt(typed, c))
                m_typedCells.insert(TypedCell{m_sheet, {index + 1, c + 1}});
            m_values.append(std::move(biomarker));
        }
        if (ambiguous && (m_values.size() > firstValue || m_countedOnly > countedBefore))
            m_ambiguousDates.append(AmbiguousDate{firstValue, m_values.size() - firstValue,
                                                  m_countedOnly - countedBefore, date.toString()});
    }

    // Whether a wide-layout row holds a value in some column.
    template<typename Row>
    bool holdsWideValue(const Row &row, const QList<double> &typed) const
    {
        for (qsizetype c = 0; c < m_header.size() && c < row.size(); ++c) {
            if (c == m_dateColumn || !m_columns.at(c))
                continue;
            const QStringView result = text::trimmedView(row.at(c));
            if (!result.isEmpty() && numberAt(row, typed, c, result))
                return true;
        }
        return false;
    }

    // A value's, or a wide row's, date whose day and month could be swapped.
    struct AmbiguousDate
    {
        qsizetype firstValue;   // in m_values
        qsizetype storedValues; // kept from its row
        qint64 countedOnly;     // found in its row past the value cap
        QString date;
    };

    QString m_sheet;
    Layouts m_layouts;
    qsizetype m_limit;
    columns::PeopleEvidence &m_people;
    Layout m_layout = Layout::undecided;
    RowTable m_pending; // the header search rows, until the layout is decided
    QList<QList<double>> m_pendingTyped;
    qsizetype m_rows = 0;
    qint64 m_dataRows = 0;
    qint64 m_countedOnly = 0; // values found past the value cap
    qint64 m_foundAtFinish = 0;
    qsizetype m_headerRow = -1;
    qsizetype m_markerColumn = -1;
    qsizetype m_valueColumn = -1;
    qsizetype m_unitColumn = -1;
    qsizetype m_dateColumn = -1;
    QStringList m_header;                                       // wide layout
    QList<std::optional<std::pair<QString, QString>>> m_columns; // wide layout: name and unit
    // A marker is known across rows and sheets by the hash of its name, white space collapsed.
    QList<size_t> m_columnKeys;                                 // wide layout: each name's hash
    QList<FlagTally> m_flags;                                   // wide layout, by column
    QHash<size_t, FlagTally> m_markerFlags; // long layout: markers with yes/no words, 0 or 1, by name hash
    QList<SheetBiomarker> m_values;
    QList<PersonColumn> m_personColumns;
    bool m_observesRows = false; // a person column is told by the rows' values
    QList<columns::PeopleEvidence::Observation> m_observations; // the row being scanned
    // The date column's order.
    qint64 m_dayFirstDates = 0;
    qint64 m_monthFirstDates = 0;
    QList<AmbiguousDate> m_ambiguousDates;
    qint64 m_undatedRows = 0;
    TypedCells m_typedCells;
    QString m_undatedExample;
    qint64 m_overlongRows = 0;
    std::optional<std::pair<QString, QString>> m_unreadDates;
};

// The number a cell holds: a sign, digits with points and commas, an exponent, after at most one
// comparison mark; none when the cell holds anything else with a digit.
std::optional<QStringView> numberTextIn(QStringView input)
{
    static const QString marks = QStringLiteral("<>\u2264\u2265~\u2248");
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };

    QStringView text = text::trimmedView(input);
    // One comparison mark and the white space after it.
    if (!text.isEmpty() && marks.contains(text.front()))
        text = text::trimmedView(text.sliced(1));

    // The number that opens the cell: a sign, digits with points and commas, an exponent.
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
        ++end;
    bool anyDigit = false;
    while (end < text.size() && (isAsciiDigit(text[end]) || text[end] == u'.' || text[end] == u',')) {
        anyDigit = anyDigit || isAsciiDigit(text[end]);
        ++end;
    }
    if (!anyDigit)
        return std::nullopt;
    if (end < text.size() && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        if (exponent < text.size() && isAsciiDigit(text[exponent])) {
            while (exponent < text.size() && isAsciiDigit(text[exponent]))
                ++exponent;
            end = exponent;
        }
    }
    // The rest is a unit or a flag at most: a digit there makes the cell an identifier, a code or
    // a range ("593aaa05-…", "8302-2", "10*3/uL"), not a value.
    for (qsizetype i = end; i < text.size(); ++i) {
        if (text[i].isDigit())
            return std::nullopt;
    }
    return text.first(end);
}

// A cell's number as the sheet's own votes would not change it: the ordinary reading. The
// sheet's values are read again in its style once all are known (readInSheetStyle).
std::optional<double> numberIn(QStringView input)
{
    const auto number = numberTextIn(input);
    if (!number)
        return std::nullopt;
    const auto reading = decimal::DocumentNumbers().read(*number);
    if (!reading)
        return std::nullopt;
    return reading->value;
}

// Every text cell of every sheet format follows one rule: a sheet's values vote on how it writes
// decimals, and each is read again in that style (DecimalText.h). A workbook's number cell
// (`typed`) is no text: it neither votes nor is read again, and keeps the number it holds.
void readInSheetStyle(QList<SheetBiomarker> &values, const TypedCells &typed)
{
    const auto isTyped = [&typed](const SheetBiomarker &value) {
        return !typed.isEmpty() && typed.contains(TypedCell{value.sourceSheet, {value.sourceRow, value.sourceColumn.value_or(0)}});
    };
    decimal::DocumentNumbers numbers;
    for (const SheetBiomarker &value : std::as_const(values)) {
        if (!isTyped(value))
            numbers.add(value.resultText);
    }
    for (SheetBiomarker &value : values) {
        if (isTyped(value))
            continue;
        const auto number = numberTextIn(value.resultText);
        if (!number)
            continue;
        const bool wholeCount = ReportVocabulary::unitKind(value.unit) == ReportVocabulary::UnitKind::count;
        if (const auto reading = numbers.read(*number, wholeCount))
            value.numericValue = reading->value;
    }
}

QList<SheetBiomarker> scanTable(const RowTable &rows, const QString &sourceSheet, SheetScanner::Layouts layouts)
{
    columns::PeopleEvidence people;
    SheetScanner scanner(sourceSheet, layouts, std::numeric_limits<qsizetype>::max(), people);
    for (const QStringList &row : rows)
        scanner.addRow(QStringList(row));
    QList<SheetBiomarker> values = scanner.finish();
    if (const auto refusal = people.refusal())
        throw *refusal;
    return values;
}

// Collects the values of a file's sheets in order, up to the value cap: what it keeps is the
// first 20000 values in sheet, row and column order; the values past the cap are counted, so that
// the import can say how many it dropped. Only the first 50 sheets are scanned. A workbook's
// sheets come row by row as they are read, and only the header-search rows are kept; each is read
// to its end, so that a fault in a later sheet fails the import. Whose values the sheets hold is
// gathered over all of them, rows past the row cap included.
class ValueCollector : public WorkbookSink
{
public:
    explicit ValueCollector(ParsedHealthDataSheet &parsed) : m_parsed(parsed) {}

    bool anyRows() const { return m_anyRows; }
    // The workbook number cells among the values kept, over every sheet.
    const TypedCells &typedCells() const { return m_typedCells; }

    // A sheet read whole (delimited text, JSON), of which the reader dropped `rowsPastCap` rows;
    // `unreadRows`, when given, hands each of those rows to its callback.
    void scanSheet(const Sheet &sheet, qint64 rowsPastCap = 0,
                   const std::function<void(const std::function<void(const QStringList &)> &)> &unreadRows = {})
    {
        beginSheet(sheet.name);
        if (m_scanner) {
            if (sheet.rows.size() > maximumRows)
                fail(Kind::workbookLimit);
            for (const QStringList &row : sheet.rows) {
                if (row.size() > maximumCellsPerRow)
                    fail(Kind::workbookLimit);
            }
        }
        for (const QStringList &texts : sheet.rows) {
            if (wantsTexts())
                row(WorkbookRow{texts, {}});
            else
                skippedRow();
        }
        if (unreadRows && m_scanner && rowsPastCap > 0 && m_scanner->wantsUnreadRows())
            unreadRows([this](const QStringList &cells) { m_scanner->unreadRow(cells); });
        setRowsPastCap(rowsPastCap);
        endSheet();
    }

    // A delimited sheet, read row by row. False when a cell is too long for the fast reader: the
    // caller then starts again with another collector.
    bool scanDelimited(const QString &text, QChar delimiter, QString name)
    {
        DelimitedReader reader(text, delimiter, maximumCellsPerRow);
        beginSheet(std::move(name));
        for (;;) {
            switch (reader.next()) {
            case DelimitedReader::Step::overlong:
                return false;
            case DelimitedReader::Step::tooWide:
                fail(Kind::workbookLimit);
            case DelimitedReader::Step::end:
                setRowsPastCap(reader.rowsPastCap());
                endSheet();
                return true;
            case DelimitedReader::Step::row:
                if (wantsTexts()) {
                    m_anyRows = true;
                    m_scanner->addRow(reader.cells());
                } else {
                    skippedRow();
                }
                break;
            case DelimitedReader::Step::rowPastCap:
                if (m_scanner && m_scanner->wantsUnreadRows())
                    m_scanner->unreadRow(reader.cells());
                break;
            }
        }
    }

    void beginSheet(QString name) override
    {
        m_scanner.reset();
        if (m_scannedSheets < maximumSheets) {
            ++m_scannedSheets;
            m_scanner.emplace(std::move(name), SheetScanner::Layouts::longThenWide,
                              maximumValues - m_parsed.biomarkers.size(), m_people);
        }
    }

    bool wantsTexts() const override { return m_scanner.has_value(); }

    void row(WorkbookRow &&row) override
    {
        m_anyRows = true;
        m_scanner->addRow(std::move(row.texts), std::move(row.numbers));
    }

    void skippedRow() override
    {
        m_anyRows = true;
        if (m_scanner)
            m_scanner->skipRow();
    }

    // Rows with text that the reader of the sheet being scanned counted past its row cap.
    void setRowsPastCap(qint64 rows) { m_rowsPastCap = rows; }

    void endSheet() override
    {
        const qint64 pastCap = std::exchange(m_rowsPastCap, 0);
        if (!m_scanner)
            return;
        QList<SheetBiomarker> values = m_scanner->finish();
        m_parsed.rowCount += m_scanner->rowCount();
        if (m_scanner->hasLayout()) {
            m_layoutFound = true;
            m_parsed.dataRowCount += m_scanner->dataRowCount();
            m_parsed.tableRowCount += m_scanner->dataRowCount() + pastCap;
        }
        m_parsed.undatedRowCount += m_scanner->undatedRowCount();
        m_parsed.overlongRowCount += m_scanner->overlongRowCount();
        m_parsed.foundValueCount += m_scanner->foundCount();
        if (!m_unreadDates && m_scanner->unreadDates())
            m_unreadDates = m_scanner->unreadDates();
        m_typedCells.unite(m_scanner->typedCells());
        if (m_parsed.biomarkers.isEmpty())
            m_parsed.biomarkers = std::move(values);
        else
            m_parsed.biomarkers.append(std::move(values));
        m_scanner.reset();
    }

    // Once every sheet is read: refuses a file of several people's values, or one that gave no
    // value, with the reason.
    void finish() const
    {
        if (const auto refusal = m_people.refusal())
            throw *refusal;
        if (!m_parsed.biomarkers.isEmpty())
            return;
        if (m_unreadDates)
            throw HealthDataSheetImportError::unreadDates(m_unreadDates->first, m_unreadDates->second);
        fail(m_layoutFound ? Kind::noValues : Kind::noBiomarkerRows);
    }

private:
    ParsedHealthDataSheet &m_parsed;
    columns::PeopleEvidence m_people;
    std::optional<SheetScanner> m_scanner; // the sheet being scanned, if it is
    bool m_anyRows = false;
    bool m_layoutFound = false;
    std::optional<std::pair<QString, QString>> m_unreadDates;
    TypedCells m_typedCells;
    qsizetype m_scannedSheets = 0;
    qint64 m_rowsPastCap = 0;
};

} // namespace

// --- readers -------------------------------------------------------------------------------------

QString decodeText(const QByteArray &data)
{
    std::optional<QString> text = text::decodeUnicodeText(data);
    if (!text)
        fail(Kind::unreadable);
    return *text;
}

RowTable parseDelimitedText(const QString &text, QChar delimiter)
{
    RowTable rows;
    DelimitedReader reader(text, delimiter, -1);
    for (;;) {
        switch (reader.next()) {
        case DelimitedReader::Step::row: {
            QStringList row;
            row.reserve(reader.cells().size());
            for (const QStringView cell : reader.cells())
                row.append(cell.toString());
            rows.append(std::move(row));
            break;
        }
        case DelimitedReader::Step::rowPastCap:
            break;
        case DelimitedReader::Step::end:
            return rows;
        case DelimitedReader::Step::tooWide: // not without a cell limit
        case DelimitedReader::Step::overlong:
            return parseDelimited(text, delimiter, -1).rows;
        }
    }
}

RowTable jsonRows(const QByteArray &data)
{
    return readJsonRows(data, -1);
}

void validateWorkbookArchive(const QByteArray &data)
{
    const MemoryZipArchive archive(data);
    if (!archive.isOpen())
        fail(Kind::unreadable);
    const qint64 count = archive.entryCount();
    if (count <= 0)
        fail(Kind::unreadable);
    quint64 total = 0;
    for (qint64 index = 0; index < count; ++index) {
        if (index >= maximumArchiveEntries)
            fail(Kind::workbookLimit);
        const auto entry = archive.entry(index);
        if (!entry)
            fail(Kind::unreadable);
        if (entry->size > maximumEntryBytes)
            fail(Kind::unpackedTooLarge);
        QString path = entry->path;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.startsWith(QLatin1Char('/')))
            fail(Kind::unreadable);
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.contains(QStringLiteral("..")))
            fail(Kind::unreadable);
        if (entry->size > std::numeric_limits<quint64>::max() - total)
            fail(Kind::unpackedTooLarge);
        total += entry->size;
        if (total > maximumArchiveBytes)
            fail(Kind::unpackedTooLarge);
    }
}

void forEachWorkbookSheet(const QByteArray &data, const std::function<void(Sheet &&)> &visit)
{
    class Collector : public WorkbookSink
    {
    public:
        explicit Collector(const std::function<void(Sheet &&)> &visit) : m_visit(visit) {}
        void beginSheet(QString name) override { m_sheet = Sheet{std::move(name), {}}; }
        bool wantsTexts() const override { return true; }
        void row(WorkbookRow &&row) override { m_sheet.rows.append(std::move(row.texts)); }
        void skippedRow() override {}
        void endSheet() override { m_visit(std::move(m_sheet)); }

    private:
        const std::function<void(Sheet &&)> &m_visit;
        Sheet m_sheet;
    } collector(visit);
    readWorkbook(data, collector);
}

QList<Sheet> workbookRows(const QByteArray &data)
{
    QList<Sheet> sheets;
    forEachWorkbookSheet(data, [&](Sheet &&sheet) { sheets.append(std::move(sheet)); });
    return sheets;
}

std::optional<qint64> columnIndex(QStringView letters)
{
    return xlsx::columnNumber(letters);
}

// --- extraction ------------------------------------------------------------------------------------

QList<SheetBiomarker> extractBiomarkers(const RowTable &rows, const QString &sourceSheet)
{
    return scanTable(rows, sourceSheet, SheetScanner::Layouts::longThenWide);
}

QList<SheetBiomarker> extractWideBiomarkers(const RowTable &rows, const QString &sourceSheet)
{
    return scanTable(rows, sourceSheet, SheetScanner::Layouts::wideOnly);
}

std::optional<double> numericValue(const QString &input)
{
    return numberIn(input);
}

bool isNoUnit(QStringView input)
{
    const QStringView text = text::trimmedView(input);
    if (text.size() == 1)
        return text[0] == u'-' || text[0] == u'\u2013' || text[0] == u'\u2014';
    return text.compare(QLatin1StringView("null"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1StringView("n/a"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1StringView("na"), Qt::CaseInsensitive) == 0;
}

std::pair<QString, QString> splitHeaderAndUnit(const QString &header)
{
    static const QRegularExpression bracketedEnd(QStringLiteral("\\s*[\\(\\[]([^\\)\\]]+)[\\)\\]]\\s*$"), unicode);
    const auto match = bracketedEnd.match(header);
    if (!match.hasMatch())
        return {header, QString()};

    static const QString unitTrim = QStringLiteral(" ()[]\t\n");
    const QString matched = match.captured(0);
    qsizetype first = 0;
    qsizetype last = matched.size();
    while (first < last && unitTrim.contains(matched.at(first)))
        ++first;
    while (last > first && unitTrim.contains(matched.at(last - 1)))
        --last;
    const QString unit = matched.mid(first, last - first);

    const QString name = text::trimmed(header.left(match.capturedStart(0)));
    if (name.isEmpty())
        return {header, unit};
    return {name, unit};
}

// --- entry point ---------------------------------------------------------------------------------

ParsedHealthDataSheet parse(const QByteArray &data, const QString &fileName)
{
    if (data.isEmpty())
        fail(Kind::empty);
    if (data.size() > maximumFileBytes)
        fail(Kind::tooLarge);

    const auto checked = [](ParsedHealthDataSheet &parsed, const ValueCollector &collector) {
        if (!collector.anyRows())
            fail(Kind::empty);
        readInSheetStyle(parsed.biomarkers, collector.typedCells());
        collector.finish();
        return std::move(parsed);
    };

    ParsedHealthDataSheet parsed;
    ValueCollector collector(parsed);

    const QString extension = extensionOf(fileName);
    if (extension == QLatin1StringView("csv") || extension == QLatin1StringView("tsv")
        || extension == QLatin1StringView("tab")) {
        const bool comma = extension == QLatin1StringView("csv");
        const QString text = decodeText(data);
        const QChar delimiter = comma ? QLatin1Char(',') : QLatin1Char('\t');
        const QString name = comma ? QStringLiteral("CSV") : QStringLiteral("TSV");
        parsed.kind = comma ? DataSheetKind::csv : DataSheetKind::tsv;
        {
            ParsedHealthDataSheet fast;
            fast.kind = parsed.kind;
            ValueCollector fastCollector(fast);
            if (fastCollector.scanDelimited(text, delimiter, name))
                return checked(fast, fastCollector);
        }
        // A cell longer than the limit, which is cut by characters.
        DelimitedResult table = parseDelimited(text, delimiter, maximumCellsPerRow);
        if (table.tooWide)
            fail(Kind::workbookLimit);
        // The rows past the row cap are read again, after the kept ones.
        collector.scanSheet(Sheet{name, std::move(table.rows)}, table.rowsPastCap,
                            [&](const std::function<void(const QStringList &)> &visit) {
                                parseDelimited(text, delimiter, maximumCellsPerRow, visit);
                            });
    } else if (extension == QLatin1StringView("json")) {
        parsed.kind = DataSheetKind::json;
        JsonTable table = readJsonTable(data, maximumCellsPerRow);
        // The column row and the records it kept.
        const qint64 pastCap = table.rows.isEmpty() ? 0 : table.recordCount + 1 - table.rows.size();
        collector.scanSheet(Sheet{QStringLiteral("JSON"), table.rows}, pastCap,
                            [&](const std::function<void(const QStringList &)> &visit) {
                                forEachJsonRecordPastTable(data, table, visit);
                            });
    } else if (extension == QLatin1StringView("xlsx")) {
        parsed.kind = DataSheetKind::xlsx;
        readWorkbook(data, collector);
    } else {
        throw Error::unsupportedFormat(extension);
    }
    return checked(parsed, collector);
}

} // namespace HealthDataSheetImporter

} // namespace orvu
