#include "HealthDataSheetImporter.h"

#include "JsonSheetReader.h"

#include "DecimalText.h"
#include "MemoryZipArchive.h"
#include "XlsxWorkbookReader.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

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
};

DelimitedResult parseDelimited(const QString &text, QChar delimiter, qsizetype maxCells)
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
        if (rowHasText) {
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
    while (i < n && !result.tooWide && result.rows.size() < maximumRows) {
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
    // Stopping early changes nothing: no later row can be kept, and a row too wide fails.
    if (i >= n && (!field.isEmpty() || !row.isEmpty()))
        finishRow();
    if (result.rows.size() > maximumRows)
        result.rows.resize(maximumRows);
    return result;
}

// --- workbook ------------------------------------------------------------------------------------

// The texts of a row whose cells the reader has limited to columns 1 to 200.
QStringList rowTexts(const xlsx::Row &row, const std::optional<QStringList> &sharedStrings)
{
    QStringList texts(row.width);
    for (const xlsx::Cell &cell : row.cells) {
        QString &slot = texts[qsizetype(cell.column - 1)];
        std::optional<QString> text;
        if (sharedStrings) {
            text = xlsx::WorkbookReader::cellText(cell, *sharedStrings);
            // The table's texts are cut already (see readWorkbook): keep the shared copy.
            if (text && cell.type == QLatin1StringView("s")) {
                slot = *text;
                continue;
            }
        }
        if (!text)
            text = cell.inlineString;
        if (!text)
            text = cell.value;
        slot = text::prefix(text.value_or(QString()), maximumCellCharacters);
    }
    return texts;
}

// Receives a workbook's sheets row by row, as they are read.
class WorkbookSink
{
public:
    virtual ~WorkbookSink() = default;
    virtual void beginSheet(QString name) = 0;
    // Whether the next row's texts are needed; when not, the row is only counted (skippedRow).
    virtual bool wantsTexts() const = 0;
    virtual void row(QStringList &&texts) = 0;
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
        for (qsizetype n = 0; n < worksheets.size(); ++n) {
            sink.beginSheet(worksheets.at(n).name.value_or(QStringLiteral("Sheet ") + QString::number(n + 1)));
            bool wanted = false;
            reader.readWorksheet(
                worksheets.at(n).path, maximumRows, maximumCellsPerRow, [&] { return wanted = sink.wantsTexts(); },
                [&](const xlsx::Row &row) {
                    if (wanted)
                        sink.row(rowTexts(row, sharedStrings));
                    else
                        sink.skippedRow();
                });
            sink.endSheet();
        }
    } catch (const xlsx::ReadError &error) {
        fail(error.kind() == xlsx::ReadError::Kind::malformed ? Kind::unreadable : Kind::workbookLimit);
    }
}

// --- extraction --------------------------------------------------------------------------------

const QRegularExpression &whitespaceRun()
{
    static const QRegularExpression re(QStringLiteral("\\s+"), unicode);
    return re;
}

QString collapseWhitespace(QString text)
{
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
                                                "component", "measurement"});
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

// Finds the values of one sheet row by row, as its rows come: the layout is decided once the
// header search rows are known (or the sheet ends before), and later rows are scanned as they
// arrive and not kept. Takes at most `limit` values; the rows after that are only counted.
class SheetScanner
{
public:
    enum class Layouts { longThenWide, wideOnly };

    SheetScanner(QString sheet, Layouts layouts, qsizetype limit)
        : m_sheet(std::move(sheet)), m_layouts(layouts), m_limit(limit) {}

    bool full() const { return m_values.size() >= m_limit; }
    qsizetype rowCount() const { return m_rows; }

    void addRow(QStringList &&row)
    {
        const qsizetype index = m_rows++;
        if (full() || m_layout == Layout::none)
            return;
        if (m_layout == Layout::undecided) {
            m_pending.append(std::move(row));
            if (m_pending.size() >= headerSearchRows)
                decide();
            return;
        }
        scan(row, index);
    }

    // Counts a row whose texts were not read (only once the scanner is full).
    void skipRow() { ++m_rows; }

    QList<SheetBiomarker> finish()
    {
        if (m_layout == Layout::undecided)
            decide();
        return std::move(m_values);
    }

private:
    enum class Layout { undecided, none, longLayout, wideLayout };

    void decide()
    {
        m_layout = Layout::none;
        if (m_layouts == Layouts::longThenWide)
            findLongHeader();
        if (m_layout == Layout::none)
            findWideHeader();
        const RowTable pending = std::move(m_pending);
        m_pending.clear();
        if (m_layout == Layout::none)
            return;
        for (qsizetype r = m_headerRow + 1; r < pending.size() && !full(); ++r)
            scan(pending.at(r), r);
    }

    void findLongHeader()
    {
        for (qsizetype r = 0; r < m_pending.size(); ++r) {
            const QStringList normalised = normalisedRow(m_pending.at(r));
            const qsizetype marker = firstHeader(normalised, markerHeaders());
            const qsizetype value = firstHeader(normalised, valueHeaders());
            if (marker >= 0 && value >= 0) {
                m_layout = Layout::longLayout;
                m_headerRow = r;
                m_markerColumn = marker;
                m_valueColumn = value;
                m_unitColumn = firstHeader(normalised, unitHeaders());
                m_dateColumn = firstHeader(normalised, dateHeaders());
                return;
            }
        }
    }

    void findWideHeader()
    {
        for (qsizetype r = 0; r < m_pending.size(); ++r) {
            if (m_pending.at(r).size() < 2)
                continue;
            const qsizetype date = firstHeader(normalisedRow(m_pending.at(r)), dateHeaders());
            if (date >= 0) {
                m_layout = Layout::wideLayout;
                m_headerRow = r;
                m_dateColumn = date;
                break;
            }
        }
        if (m_layout != Layout::wideLayout)
            return;
        // Header names and units, split once.
        m_header = m_pending.at(m_headerRow);
        m_columns.reserve(m_header.size());
        for (const QString &cell : std::as_const(m_header)) {
            const QString trimmed = text::trimmed(cell);
            if (trimmed.isEmpty()) {
                m_columns.append(std::nullopt);
                continue;
            }
            auto [name, unit] = splitHeaderAndUnit(trimmed);
            m_columns.append(std::pair<QString, QString>{collapseWhitespace(name), unit});
        }
    }

    void scan(const QStringList &row, qsizetype index)
    {
        if (m_layout == Layout::longLayout)
            scanLong(row, index);
        else
            scanWide(row, index);
    }

    void scanLong(const QStringList &row, qsizetype index)
    {
        if (row.size() <= std::max(m_markerColumn, m_valueColumn))
            return;
        const QString name = text::trimmed(row.at(m_markerColumn));
        const QString result = text::trimmed(row.at(m_valueColumn));
        if (name.isEmpty() || result.isEmpty())
            return;
        const auto number = numericValue(result);
        if (!number)
            return;
        SheetBiomarker biomarker;
        biomarker.name = collapseWhitespace(name);
        biomarker.resultText = result;
        biomarker.numericValue = *number;
        biomarker.hasNumericValue = true;
        if (m_unitColumn >= 0 && m_unitColumn < row.size())
            biomarker.unit = text::trimmed(row.at(m_unitColumn));
        if (m_dateColumn >= 0 && m_dateColumn < row.size())
            biomarker.observedAt = HealthDateParser::parse(text::trimmed(row.at(m_dateColumn)));
        biomarker.sourceSheet = m_sheet;
        biomarker.sourceRow = index + 1;
        biomarker.sourceColumn = m_valueColumn + 1;
        m_values.append(std::move(biomarker));
    }

    void scanWide(const QStringList &row, qsizetype index)
    {
        if (row.size() <= m_dateColumn)
            return;
        const auto observedAt = HealthDateParser::parse(text::trimmed(row.at(m_dateColumn)));
        if (!observedAt)
            return;
        for (qsizetype c = 0; c < m_header.size() && c < row.size() && !full(); ++c) {
            if (c == m_dateColumn || !m_columns.at(c))
                continue;
            const QString result = text::trimmed(row.at(c));
            if (result.isEmpty())
                continue;
            const auto number = numericValue(result);
            if (!number)
                continue;
            SheetBiomarker biomarker;
            biomarker.name = m_columns.at(c)->first;
            biomarker.resultText = result;
            biomarker.numericValue = *number;
            biomarker.hasNumericValue = true;
            biomarker.unit = m_columns.at(c)->second;
            biomarker.observedAt = observedAt;
            biomarker.sourceSheet = m_sheet;
            biomarker.sourceRow = index + 1;
            biomarker.sourceColumn = c + 1;
            m_values.append(std::move(biomarker));
        }
    }

    QString m_sheet;
    Layouts m_layouts;
    qsizetype m_limit;
    Layout m_layout = Layout::undecided;
    RowTable m_pending; // the header search rows, until the layout is decided
    qsizetype m_rows = 0;
    qsizetype m_headerRow = -1;
    qsizetype m_markerColumn = -1;
    qsizetype m_valueColumn = -1;
    qsizetype m_unitColumn = -1;
    qsizetype m_dateColumn = -1;
    QStringList m_header;                                       // wide layout
    QList<std::optional<std::pair<QString, QString>>> m_columns; // wide layout: name and unit
    QList<SheetBiomarker> m_values;
};

QList<SheetBiomarker> scanTable(const RowTable &rows, const QString &sourceSheet, SheetScanner::Layouts layouts)
{
    SheetScanner scanner(sourceSheet, layouts, std::numeric_limits<qsizetype>::max());
    for (const QStringList &row : rows)
        scanner.addRow(QStringList(row));
    return scanner.finish();
}

// Collects the values of a file's sheets in order, up to the value cap: what it keeps is the
// first 20000 values in sheet, row and column order, as if all were found and the rest dropped.
// Only the first 50 sheets are scanned. A workbook's sheets come row by row as they are read, and
// only the header-search rows are kept; each is still read to its end, so that a fault in a later
// sheet fails the import.
class ValueCollector : public WorkbookSink
{
public:
    explicit ValueCollector(ParsedHealthDataSheet &parsed) : m_parsed(parsed) {}

    bool anyRows() const { return m_anyRows; }

    // A sheet read whole (delimited text, JSON).
    void scanSheet(const Sheet &sheet)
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
                row(QStringList(texts));
            else
                skippedRow();
        }
        endSheet();
    }

    void beginSheet(QString name) override
    {
        m_scanner.reset();
        if (!m_capped && m_scannedSheets < maximumSheets) {
            ++m_scannedSheets;
            m_scanner.emplace(std::move(name), SheetScanner::Layouts::longThenWide,
                              maximumValues - m_parsed.biomarkers.size());
        }
    }

    bool wantsTexts() const override { return m_scanner && !m_scanner->full(); }

    void row(QStringList &&texts) override
    {
        m_anyRows = true;
        m_scanner->addRow(std::move(texts));
    }

    void skippedRow() override
    {
        m_anyRows = true;
        if (m_scanner)
            m_scanner->skipRow();
    }

    void endSheet() override
    {
        if (!m_scanner)
            return;
        m_parsed.rowCount += m_scanner->rowCount();
        m_parsed.biomarkers += m_scanner->finish();
        if (m_parsed.biomarkers.size() >= maximumValues)
            m_capped = true;
        m_scanner.reset();
    }

private:
    ParsedHealthDataSheet &m_parsed;
    std::optional<SheetScanner> m_scanner; // the sheet being scanned, if it is
    bool m_anyRows = false;
    bool m_capped = false;
    qsizetype m_scannedSheets = 0;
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
    return parseDelimited(text, delimiter, -1).rows;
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
            fail(Kind::workbookLimit);
        QString path = entry->path;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.startsWith(QLatin1Char('/')))
            fail(Kind::unreadable);
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.contains(QStringLiteral("..")))
            fail(Kind::unreadable);
        if (entry->size > std::numeric_limits<quint64>::max() - total)
            fail(Kind::workbookLimit);
        total += entry->size;
        if (total > maximumArchiveBytes)
            fail(Kind::workbookLimit);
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
        void row(QStringList &&texts) override { m_sheet.rows.append(std::move(texts)); }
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
    static const QRegularExpression comparison(QStringLiteral("^[<>\u2264\u2265~\u2248]\\s*"), unicode);
    static const QRegularExpression nonFinite(QStringLiteral("\\A[+-]?(?:inf|infinity|nan)\\z"),
                                              unicode | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression embedded(QStringLiteral("[-+]?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?"), unicode);

    QString text = text::trimmed(input);
    // The expressions run only where their first character can match.
    static const QString marks = QStringLiteral("<>\u2264\u2265~\u2248");
    if (!text.isEmpty() && marks.contains(text.front())) {
        const auto mark = comparison.match(text);
        if (mark.hasMatch())
            text.remove(0, mark.capturedLength());
    }
    text.remove(QLatin1Char(','));

    const qsizetype afterSign = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() > afterSign && QStringLiteral("iInN").contains(text.at(afterSign)) && nonFinite.match(text).hasMatch())
        return std::nullopt;
    if (const auto whole = decimal::read(text))
        return std::isfinite(*whole) ? whole : std::nullopt;

    const auto match = embedded.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = decimal::read(match.capturedView(0));
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return number;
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

    ParsedHealthDataSheet parsed;
    ValueCollector collector(parsed);

    const QString extension = extensionOf(fileName);
    if (extension == QLatin1StringView("csv") || extension == QLatin1StringView("tsv")
        || extension == QLatin1StringView("tab")) {
        const bool comma = extension == QLatin1StringView("csv");
        parsed.kind = comma ? DataSheetKind::csv : DataSheetKind::tsv;
        DelimitedResult table = parseDelimited(decodeText(data), comma ? QLatin1Char(',') : QLatin1Char('\t'),
                                               maximumCellsPerRow);
        if (table.tooWide)
            fail(Kind::workbookLimit);
        collector.scanSheet(Sheet{comma ? QStringLiteral("CSV") : QStringLiteral("TSV"), std::move(table.rows)});
    } else if (extension == QLatin1StringView("json")) {
        parsed.kind = DataSheetKind::json;
        collector.scanSheet(Sheet{QStringLiteral("JSON"), readJsonRows(data, maximumCellsPerRow)});
    } else if (extension == QLatin1StringView("xlsx")) {
        parsed.kind = DataSheetKind::xlsx;
        readWorkbook(data, collector);
    } else {
        throw Error::unsupportedFormat(extension);
    }

    if (!collector.anyRows())
        fail(Kind::empty);
    if (parsed.biomarkers.isEmpty())
        fail(Kind::noBiomarkerRows);
    return parsed;
}

} // namespace HealthDataSheetImporter

} // namespace orvu
