#include "HealthDataSheetImporter.h"

#include "DecimalText.h"
#include "MemoryZipArchive.h"
#include "XlsxWorkbookReader.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// --- JSON ----------------------------------------------------------------------------------------

constexpr std::array<const char *, 11> jsonColumnRanking{
    "marker", "biomarker", "test", "test_name", "name", "result", "value", "unit", "date", "report_date",
    "collection_date"};

qsizetype jsonColumnRank(const QString &key)
{
    const QString lower = key.toLower();
    for (std::size_t i = 0; i < jsonColumnRanking.size(); ++i) {
        if (lower == QLatin1StringView(jsonColumnRanking[i]))
            return qsizetype(i);
    }
    return qsizetype(jsonColumnRanking.size());
}

// Orders by Unicode scalar values (QString's own order compares UTF-16 units).
bool lessByCodePoints(const QString &a, const QString &b)
{
    const auto ua = a.toUcs4();
    const auto ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue &item) { return item.isObject(); });
}

QString jsonNumberText(const QJsonValue &value)
{
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return QString::number(variant.toLongLong());
    const double number = value.toDouble();
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    return QLocale::c().toString(number, 'g', QLocale::FloatingPointShortest);
}

QString jsonCellText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double:
        return jsonNumberText(value);
    case QJsonValue::String:
        return text::prefix(value.toString(), maximumCellCharacters);
    case QJsonValue::Array:
        return text::prefix(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)),
                            maximumCellCharacters);
    case QJsonValue::Object:
        return text::prefix(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)),
                            maximumCellCharacters);
    }
    return QString();
}

RowTable jsonRowsWithin(const QByteArray &data, qsizetype maxColumns)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || (!document.isArray() && !document.isObject()))
        fail(Kind::unreadable);

    std::optional<QJsonArray> records;
    if (document.isArray()) {
        if (isArrayOfObjects(document.array()))
            records = document.array();
    } else {
        const QJsonObject top = document.object();
        for (const char *key : {"biomarkers", "results", "data", "rows"}) {
            const QJsonValue value = top.value(QLatin1StringView(key));
            if (isArrayOfObjects(value)) {
                records = value.toArray();
                break;
            }
        }
    }
    if (!records)
        fail(Kind::noBiomarkerRows);
    if (records->isEmpty())
        return {};

    QSet<QString> keySet;
    for (const QJsonValue &record : *records) {
        const QJsonObject object = record.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            keySet.insert(it.key());
        if (maxColumns >= 0 && keySet.size() > maxColumns)
            fail(Kind::workbookLimit); // the column row alone would be too wide
    }
    QStringList columns(keySet.begin(), keySet.end());
    std::sort(columns.begin(), columns.end(), [](const QString &a, const QString &b) {
        const qsizetype rankA = jsonColumnRank(a);
        const qsizetype rankB = jsonColumnRank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return lessByCodePoints(a, b);
    });

    RowTable rows;
    rows.reserve(std::min<qsizetype>(records->size(), maximumRows - 1) + 1);
    rows.append(columns);
    for (const QJsonValue &record : *records) {
        if (rows.size() >= maximumRows)
            break;
        const QJsonObject object = record.toObject();
        QStringList row;
        row.reserve(columns.size());
        for (const QString &column : columns)
            row.append(jsonCellText(object.value(column)));
        rows.append(row);
    }
    return rows;
}

// --- workbook ------------------------------------------------------------------------------------

// Column letters of a cell reference ("AB" of "AB12").
QStringView referenceLetters(QStringView reference)
{
    qsizetype end = 0;
    while (end < reference.size() && !(reference[end] >= QLatin1Char('0') && reference[end] <= QLatin1Char('9')))
        ++end;
    return reference.left(end);
}

// Column of each cell: from its reference, or the column after the previous cell's when the
// file leaves the reference out. None when outside what columnIndex can read.
QList<std::optional<qint64>> cellColumns(const xlsx::Row &row)
{
    QList<std::optional<qint64>> columns;
    columns.reserve(row.cells.size());
    std::optional<qint64> previous = 0;
    for (const xlsx::Cell &cell : row.cells) {
        std::optional<qint64> column;
        if (!cell.reference.isEmpty())
            column = columnIndex(referenceLetters(cell.reference));
        else if (previous && *previous < std::numeric_limits<qint64>::max())
            column = *previous + 1;
        columns.append(column);
        previous = column;
    }
    return columns;
}

QStringList rowTexts(const xlsx::Row &row, const std::optional<QStringList> &sharedStrings)
{
    const auto columns = cellColumns(row);
    qint64 width = 0;
    for (const auto &column : columns) {
        if (column && *column >= 1)
            width = std::max(width, std::min<qint64>(*column, maximumCellsPerRow));
    }
    QStringList texts(width);
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        const auto &column = columns.at(i);
        if (!column || *column < 1 || *column > maximumCellsPerRow)
            continue;
        const xlsx::Cell &cell = row.cells.at(i);
        std::optional<QString> text;
        if (sharedStrings) {
            text = xlsx::WorkbookReader::cellText(cell, *sharedStrings);
            // The table's texts are cut already (see forEachWorkbookSheet): keep the shared copy.
            if (text && cell.type == QLatin1StringView("s")) {
                texts[qsizetype(*column - 1)] = *text;
                continue;
            }
        }
        if (!text)
            text = cell.inlineString;
        if (!text)
            text = cell.value;
        texts[qsizetype(*column - 1)] = text::prefix(text.value_or(QString()), maximumCellCharacters);
    }
    return texts;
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
    return jsonRowsWithin(data, -1);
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
        const QList<xlsx::WorksheetEntry> worksheets = reader.worksheets();
        if (worksheets.size() > maximumSheets)
            fail(Kind::workbookLimit);
        for (qsizetype n = 0; n < worksheets.size(); ++n) {
            Sheet sheet;
            sheet.name = worksheets.at(n).name.value_or(QStringLiteral("Sheet ") + QString::number(n + 1));
            reader.readWorksheet(worksheets.at(n).path, maximumRows,
                                 [&](const xlsx::Row &row) { sheet.rows.append(rowTexts(row, sharedStrings)); });
            visit(std::move(sheet));
        }
    } catch (const xlsx::ReadError &error) {
        fail(error.kind() == xlsx::ReadError::Kind::malformed ? Kind::unreadable : Kind::workbookLimit);
    }
}

QList<Sheet> workbookRows(const QByteArray &data)
{
    QList<Sheet> sheets;
    forEachWorkbookSheet(data, [&](Sheet &&sheet) { sheets.append(std::move(sheet)); });
    return sheets;
}

std::optional<qint64> columnIndex(QStringView letters)
{
    qint64 value = 0;
    for (QChar c : letters) {
        const char32_t code = c.toUpper().unicode();
        if (code < 64)
            return std::nullopt;
        const qint64 digit = qint64(code) - 64;
        if (value > (std::numeric_limits<qint64>::max() - digit) / 26)
            return std::nullopt;
        value = value * 26 + digit;
    }
    return value;
}

// --- extraction ------------------------------------------------------------------------------------

QList<SheetBiomarker> extractBiomarkers(const RowTable &rows, const QString &sourceSheet)
{
    if (rows.isEmpty())
        return extractWideBiomarkers(rows, sourceSheet);

    qsizetype headerRow = -1;
    qsizetype markerColumn = -1;
    qsizetype valueColumn = -1;
    qsizetype unitColumn = -1;
    qsizetype dateColumn = -1;
    for (qsizetype r = 0; r < std::min<qsizetype>(rows.size(), headerSearchRows); ++r) {
        const QStringList normalised = normalisedRow(rows.at(r));
        const qsizetype marker = firstHeader(normalised, markerHeaders());
        const qsizetype value = firstHeader(normalised, valueHeaders());
        if (marker >= 0 && value >= 0) {
            headerRow = r;
            markerColumn = marker;
            valueColumn = value;
            unitColumn = firstHeader(normalised, unitHeaders());
            dateColumn = firstHeader(normalised, dateHeaders());
            break;
        }
    }
    if (headerRow < 0)
        return extractWideBiomarkers(rows, sourceSheet);

    QList<SheetBiomarker> values;
    for (qsizetype r = headerRow + 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        if (row.size() <= std::max(markerColumn, valueColumn))
            continue;
        const QString name = text::trimmed(row.at(markerColumn));
        const QString result = text::trimmed(row.at(valueColumn));
        if (name.isEmpty() || result.isEmpty())
            continue;
        const auto number = numericValue(result);
        if (!number)
            continue;

        SheetBiomarker biomarker;
        biomarker.name = collapseWhitespace(name);
        biomarker.resultText = result;
        biomarker.numericValue = *number;
        biomarker.hasNumericValue = true;
        if (unitColumn >= 0 && unitColumn < row.size())
            biomarker.unit = text::trimmed(row.at(unitColumn));
        if (dateColumn >= 0 && dateColumn < row.size())
            biomarker.observedAt = HealthDateParser::parse(text::trimmed(row.at(dateColumn)));
        biomarker.sourceSheet = sourceSheet;
        biomarker.sourceRow = r + 1;
        biomarker.sourceColumn = valueColumn + 1;
        values.append(biomarker);
    }
    return values;
}

QList<SheetBiomarker> extractWideBiomarkers(const RowTable &rows, const QString &sourceSheet)
{
    if (rows.isEmpty())
        return {};
    qsizetype headerRow = -1;
    qsizetype dateColumn = -1;
    for (qsizetype r = 0; r < std::min<qsizetype>(rows.size(), headerSearchRows); ++r) {
        if (rows.at(r).size() < 2)
            continue;
        const qsizetype date = firstHeader(normalisedRow(rows.at(r)), dateHeaders());
        if (date >= 0) {
            headerRow = r;
            dateColumn = date;
            break;
        }
    }
    if (headerRow < 0)
        return {};

    const QStringList &header = rows.at(headerRow);
    // Header names and units, split once.
    QList<std::pair<QString, QString>> columns;
    columns.reserve(header.size());
    for (const QString &cell : header) {
        const QString trimmed = text::trimmed(cell);
        if (trimmed.isEmpty()) {
            columns.append(std::pair<QString, QString>());
            continue;
        }
        auto [name, unit] = splitHeaderAndUnit(trimmed);
        columns.append({collapseWhitespace(name), unit});
    }

    QList<SheetBiomarker> values;
    for (qsizetype r = headerRow + 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        if (row.size() <= dateColumn)
            continue;
        const auto observedAt = HealthDateParser::parse(text::trimmed(row.at(dateColumn)));
        if (!observedAt)
            continue;
        for (qsizetype c = 0; c < header.size() && c < row.size(); ++c) {
            if (c == dateColumn || text::trimmed(header.at(c)).isEmpty())
                continue;
            const QString result = text::trimmed(row.at(c));
            if (result.isEmpty())
                continue;
            const auto number = numericValue(result);
            if (!number)
                continue;
            SheetBiomarker biomarker;
            biomarker.name = columns.at(c).first;
            biomarker.resultText = result;
            biomarker.numericValue = *number;
            biomarker.hasNumericValue = true;
            biomarker.unit = columns.at(c).second;
            biomarker.observedAt = observedAt;
            biomarker.sourceSheet = sourceSheet;
            biomarker.sourceRow = r + 1;
            biomarker.sourceColumn = c + 1;
            values.append(biomarker);
        }
    }
    return values;
}

std::optional<double> numericValue(const QString &input)
{
    static const QRegularExpression comparison(QStringLiteral("^[<>\u2264\u2265~\u2248]\\s*"), unicode);
    static const QRegularExpression nonFinite(QStringLiteral("\\A[+-]?(?:inf|infinity|nan)\\z"),
                                              unicode | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression embedded(QStringLiteral("[-+]?\\d*\\.?\\d+(?:[eE][-+]?\\d+)?"), unicode);

    QString text = text::trimmed(input);
    const auto mark = comparison.match(text);
    if (mark.hasMatch())
        text.remove(0, mark.capturedLength());
    text.remove(QLatin1Char(','));

    if (nonFinite.match(text).hasMatch())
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
    bool anyRows = false;
    bool capped = false;
    qsizetype scannedSheets = 0;

    auto scan = [&](const Sheet &sheet) {
        if (!sheet.rows.isEmpty())
            anyRows = true;
        if (capped || scannedSheets >= maximumSheets)
            return;
        ++scannedSheets;
        if (sheet.rows.size() > maximumRows)
            fail(Kind::workbookLimit);
        for (const QStringList &row : sheet.rows) {
            if (row.size() > maximumCellsPerRow)
                fail(Kind::workbookLimit);
        }
        parsed.rowCount += sheet.rows.size();
        parsed.biomarkers += extractBiomarkers(sheet.rows, sheet.name);
        if (parsed.biomarkers.size() > maximumValues) {
            parsed.biomarkers.resize(maximumValues);
            capped = true;
        }
    };

    const QString extension = extensionOf(fileName);
    if (extension == QLatin1StringView("csv") || extension == QLatin1StringView("tsv")
        || extension == QLatin1StringView("tab")) {
        const bool comma = extension == QLatin1StringView("csv");
        parsed.kind = comma ? DataSheetKind::csv : DataSheetKind::tsv;
        DelimitedResult table = parseDelimited(decodeText(data), comma ? QLatin1Char(',') : QLatin1Char('\t'),
                                               maximumCellsPerRow);
        if (table.tooWide)
            fail(Kind::workbookLimit);
        scan(Sheet{comma ? QStringLiteral("CSV") : QStringLiteral("TSV"), std::move(table.rows)});
    } else if (extension == QLatin1StringView("json")) {
        parsed.kind = DataSheetKind::json;
        scan(Sheet{QStringLiteral("JSON"), jsonRowsWithin(data, maximumCellsPerRow)});
    } else if (extension == QLatin1StringView("xlsx")) {
        parsed.kind = DataSheetKind::xlsx;
        // Sheets are scanned as they are read; a failure in a later sheet still fails the import.
        forEachWorkbookSheet(data, [&](Sheet &&sheet) { scan(sheet); });
    } else {
        throw Error::unsupportedFormat(extension);
    }

    if (!anyRows)
        fail(Kind::empty);
    if (parsed.biomarkers.isEmpty())
        fail(Kind::noBiomarkerRows);
    return parsed;
}

} // namespace HealthDataSheetImporter

} // namespace orvu
