/*
 * Turns the bytes of a lab-result sheet into biomarker values, and a refusal into the sentence the
 * user reads. parse checks the size, picks a reader by the file extension and lets one
 * SheetCollector gather what the sheets give into the result, which is completed by a last call to
 * finish. The extraction functions take a bare row table instead and run a SheetScanner over it
 * without a collector. Problems travel as thrown HealthDataSheetImportError values, most of them
 * through fail, and no state that changes is kept between calls.
 */
#include "HealthDataSheetImporter.h"

#include "HealthDataSheetImporterPeople.h"
#include "JsonSheetReader.h"
#include "MemoryZipArchive.h"
#include "SheetCollector.h"
#include "SheetNumbers.h"
#include "SheetScanner.h"
#include "SheetWorkbook.h"
#include "XlsxWorkbookReader.h"

#include "model/Fmt.h"
#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QRegularExpression>

#include <limits>

namespace orvu {

namespace {

QString quotedSheet(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

// "sheet “A”", "sheets “A” and “B”", "sheets “A”, “B” and “C”".
QString sheetNames(const QStringList &sheets)
{
    QStringList quoted;
    for (const QString &sheet : sheets)
        quoted << quotedSheet(sheet);
    // takeLast needs a non-empty list, so callers deal with an empty one first: subject returns
    // early and message tests m_sheets. For A, B and C the list keeps A and B, which are joined by
    // a comma, and C follows the "and".
    const QString last = quoted.takeLast();
    return (sheets.size() == 1 ? QStringLiteral("sheet ") : QStringLiteral("sheets "))
           + (quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last);
}

// "This sheet" for a file of one sheet, else "Sheet “A”" (capitalised).
QString subject(const QStringList &sheets)
{
    if (sheets.isEmpty())
        return QStringLiteral("This sheet");
    QString names = sheetNames(sheets);
    // Index 0 exists because sheetNames begins with the word sheet or sheets.
    names[0] = names[0].toUpper();
    return names;
}

// " (read with semicolons between its fields)" for a delimited text's refusal, else nothing.
QString delimiterClause(QChar delimiter)
{
    if (delimiter.isNull())
        return QString();
    // A "sep=X" line can name a character outside the four known ones; it is then shown itself, in
    // quotation marks.
    const QString name = delimiter == u',' ? QStringLiteral("commas")
                         : delimiter == u';' ? QStringLiteral("semicolons")
                         : delimiter == u'\t' ? QStringLiteral("tabs")
                         : delimiter == u'|' ? QStringLiteral("vertical bars")
                                             : QStringLiteral("\u201C") + delimiter + QStringLiteral("\u201D");
    return QStringLiteral(" (read with ") + name + QStringLiteral(" between its fields)");
}

} // namespace

// Builds the sentence from the kind and from the fields its factory function filled. The switch
// has no default label, so a compiler that checks enum switches can report a new kind left out
// here; the empty string at the end is reached only by a value outside the enum.
QString HealthDataSheetImportError::message() const
{
    switch (m_kind) {
    case Kind::unsupportedFormat:
        // The comparison is case-sensitive and still holds for a file ending in .XLS, because
        // extensionOf lower-cases what parse passes on.
        if (m_extension == QLatin1StringView("xls"))
            return QStringLiteral("Legacy .xls files are not supported safely. Export the sheet as .xlsx, CSV, TSV, "
                                  "or JSON and try again.");
        return QStringLiteral("This data-sheet format is not supported. Choose CSV, TSV, JSON, or XLSX.");
    case Kind::unreadable:
        return QStringLiteral("The data sheet could not be read. It may be damaged, encrypted, or use unsupported "
                              "workbook features.");
    case Kind::empty:
        return QStringLiteral("The data sheet is empty.");
    // This limit and those in the sentences below are written out by hand, so a change of
    // maximumFileBytes, maximumSheets, maximumRows, maximumCellsPerRow or the archive bounds needs
    // a change of text too.
    case Kind::tooLarge:
        return QStringLiteral("Choose a data sheet smaller than 25 MB.");
    case Kind::noBiomarkerRows:
        if (!m_delimiter.isNull())
            return QStringLiteral("No reliable biomarker rows were detected in this sheet%1. Include marker/test, "
                                  "result/value, and optional unit/date columns.")
                .arg(delimiterClause(m_delimiter));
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
        // All four texts go into one arg call, which fills the places in a single pass. With
        // chained calls, a sheet name or column header containing "%2" would itself be taken for a
        // place.
        return QStringLiteral("%1 %2 values of %3 people (column %4): Orvu keeps one person's record, so import a "
                              "sheet with only one person's rows.")
            .arg(subject(m_sheets), m_sheets.size() > 1 ? QStringLiteral("hold") : QStringLiteral("holds"),
                 Fmt::number(double(m_people), 0), m_column);
    case Kind::noValues:
        // The sheet stands in the middle of the sentence here, so sheetNames is used directly and
        // not the capitalised subject.
        return QStringLiteral("No column of %1%2 holds numbers: Orvu imports numeric results, such as a result "
                              "column beside a test column or measurement columns beside a date column.")
            .arg(m_sheets.isEmpty() ? QStringLiteral("this sheet") : sheetNames(m_sheets), delimiterClause(m_delimiter));
    case Kind::noDateColumn:
        // No space stands between the two places because delimiterClause brings its own leading
        // space, or is empty.
        return QStringLiteral("%1%2 has columns of numbers but no date column: Orvu keeps each value on the day "
                              "it was measured, so add a date column (such as 2024-01-31) and import the sheet "
                              "again.")
            .arg(subject(m_sheets), delimiterClause(m_delimiter));
    case Kind::unreadDates: {
        // For a workbook this gives, for example, "Date of sheet “Labs”"; a file of one sheet
        // needs only the column's header.
        const QString column = m_sheets.isEmpty() ? m_column : m_column + QStringLiteral(" of ") + sheetNames(m_sheets);
        if (m_example.isEmpty())
            return QStringLiteral("Column %1 holds no dates: fill in each row's date and import the sheet again.")
                .arg(column);
        return QStringLiteral("None of the dates in column %1 could be read (for example \"%2\"): write them like "
                              "2024-01-31 or 31 Jan 2024 and import the sheet again.")
            .arg(column, m_example);
    }
    case Kind::notTable:
        // For this kind m_column carries the FHIR resource type, such as Bundle, and not a column
        // header.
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

// noreturn tells the compiler that control ends at a failed check, as before the dereference in
// decodeText. Only the kind is carried; refusals that need a column, a count or an extension are
// made by the error's factory functions.
[[noreturn]] void fail(Kind kind)
{
    throw Error(kind);
}

// Looks only behind the last slash, so "run.v2/results" has no extension, while "Labs.2024.CSV"
// gives "csv". Without a slash lastIndexOf gives -1, and the added 1 makes the name start at 0.
QString extensionOf(const QString &fileName)
{
    const QString last = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

// A row table scanned alone, as one sheet.
QList<SheetBiomarker> scanTable(const RowTable &rows, const QString &sourceSheet, scanning::SheetScanner::Layouts layouts)
{
    columns::PeopleEvidence people;
    scanning::SheetScanner scanner(sourceSheet, layouts, std::numeric_limits<qsizetype>::max(), people);
    for (const QStringList &row : rows)
        scanner.addRow(workbook::Row{row, {}, {}, {}});
    QList<SheetBiomarker> values = scanner.finish();
    // Asked only after finish, when every row has been seen. A refusal discards the values found,
    // so a table of several people never gives a partial list.
    if (const auto refusal = people.refusal())
        throw *refusal;
    return values;
}

} // namespace

// --- readers -------------------------------------------------------------------------------------

QString decodeText(const QByteArray &data)
{
    // The variable shares its name with the namespace; a name before :: is looked up only among
    // namespaces and types, so the call still reaches text::decodeUnicodeText.
    std::optional<QString> text = text::decodeUnicodeText(data);
    if (!text)
        fail(Kind::unreadable);
    return *text;
}

// Pulls one step at a time from the reader until it reports the end. The -1 stands for no cell
// limit, so a row of any width is kept here.
RowTable parseDelimitedText(const QString &text, QChar delimiter)
{
    RowTable rows;
    delimited::Reader reader(text, delimited::Dialect{delimiter, 0}, -1);
    for (;;) {
        switch (reader.next()) {
        case delimited::Reader::Step::row: {
            QStringList row;
            row.reserve(reader.cells().size());
            // The cells are views, so each is copied into a string of its own that can outlive the
            // reader and the text.
            for (const QStringView cell : reader.cells())
                row.append(cell.toString());
            rows.append(std::move(row));
            break;
        }
        case delimited::Reader::Step::rowPastCap:
            // Leaves only the switch: rows past the cap are dropped one by one while the loop runs
            // on to the end.
            break;
        case delimited::Reader::Step::end:
        case delimited::Reader::Step::tooWide: // not without a cell limit
            return rows;
        }
    }
}

QChar findDelimiter(const QString &text, QChar preferred)
{
    return delimited::findDialect(text, preferred).delimiter;
}

RowTable jsonRows(const QByteArray &data)
{
    return readJsonRows(data, -1);
}

// Works from the directory's entries alone, in order, and throws at the first one that breaks a
// rule.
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
        // Tested inside the loop, so the first 2000 entries are checked before the count is
        // refused. In an archive of 2001 entries, an oversized one among the first 2000 gives
        // unpackedTooLarge, not workbookLimit.
        if (index >= maximumArchiveEntries)
            fail(Kind::workbookLimit);
        const auto entry = archive.entry(index);
        if (!entry)
            fail(Kind::unreadable);
        if (entry->size > maximumEntryBytes)
            fail(Kind::unpackedTooLarge);
        QString path = entry->path;
        // Backslashes become slashes first, so that "xl\..\a.xml" is split into parts and its ".."
        // is found.
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.startsWith(QLatin1Char('/')))
            fail(Kind::unreadable);
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Compares whole parts, so a name that merely contains two dots, such as "a..b.xml",
        // passes.
        if (parts.contains(QStringLiteral("..")))
            fail(Kind::unreadable);
        // Tested by subtraction before adding, because an unsigned sum that overflowed would wrap
        // to a small total and pass the limit below.
        if (entry->size > std::numeric_limits<quint64>::max() - total)
            fail(Kind::unpackedTooLarge);
        total += entry->size;
        // Entries that each fit can still be too much together: three of 60 MiB give 60, 120 and
        // then 180 MiB, and the third is refused.
        if (total > maximumArchiveBytes)
            fail(Kind::unpackedTooLarge);
    }
}

// Adapts the reader's row-by-row calls to whole sheets: beginSheet starts an empty one, row
// appends to it and endSheet hands it to visit.
void forEachWorkbookSheet(const QByteArray &data, const std::function<void(Sheet &&)> &visit)
{
    class Collector : public workbook::Sink
    {
    public:
        explicit Collector(const std::function<void(Sheet &&)> &visit) : m_visit(visit) {}
        void beginSheet(QString name) override { m_sheet = Sheet{std::move(name), {}}; }
        // Asks for the cell texts, the one part of a row that is kept here.
        bool wantsTexts() const override { return true; }
        void row(workbook::Row &&row) override { m_sheet.rows.append(std::move(row.texts)); }
        // A skipped row leaves no entry, so an index into the sheet's rows need not match the row
        // number in the workbook.
        void skippedRow() override {}
        // The sheet is moved away, and the next beginSheet assigns a fresh one before rows are
        // added again.
        void endSheet() override { m_visit(std::move(m_sheet)); }

    private:
        // Held by reference, which is enough because the collector lives only as long as the call
        // that received visit.
        const std::function<void(Sheet &&)> &m_visit;
        Sheet m_sheet;
    } collector(visit);
    workbook::read(data, collector);
}

QList<Sheet> workbookRows(const QByteArray &data)
{
    QList<Sheet> sheets;
    // Keeps all sheets in memory at once. If a later sheet fails, the exception discards those
    // already gathered.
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
    return scanTable(rows, sourceSheet, scanning::SheetScanner::Layouts::longThenWide);
}

QList<SheetBiomarker> extractWideBiomarkers(const RowTable &rows, const QString &sourceSheet)
{
    return scanTable(rows, sourceSheet, scanning::SheetScanner::Layouts::wideOnly);
}

std::optional<double> numericValue(const QString &input)
{
    return numbers::numberIn(input);
}

bool isNoUnit(QStringView input)
{
    // Trimming comes first, so " - " counts as no unit. An empty cell matches none of the tests
    // and gives false.
    const QStringView text = text::trimmedView(input);
    // The hyphen, the en dash and the em dash count; any other single character, such as "%", may
    // be a real unit.
    if (text.size() == 1)
        return text[0] == u'-' || text[0] == u'\u2013' || text[0] == u'\u2014';
    // The longest word looked for, "null", has four characters, so longer texts need no
    // comparison.
    if (text.size() > 4)
        return false;
    return text.compare(QLatin1StringView("null"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1StringView("n/a"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1StringView("na"), Qt::CaseInsensitive) == 0;
}

std::pair<QString, QString> splitHeaderAndUnit(const QString &header)
{
    // Matches a bracketed group only at the end of the header: "Hemoglobin (blood) (g/dL)" gives
    // the name "Hemoglobin (blood)" and the unit g/dL, since the group may not run across a
    // closing bracket. The Unicode option lets \s take in spaces such as the no-break space. Being
    // static, the pattern is built once.
    static const QRegularExpression bracketedEnd(QStringLiteral("\\s*[\\(\\[]([^\\)\\]]+)[\\)\\]]\\s*$"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    const auto match = bracketedEnd.match(header);
    if (!match.hasMatch())
        return {header, QString()};

    static const QString unitTrim = QStringLiteral(" ()[]\t\n");
    const QString matched = match.captured(0);
    qsizetype first = 0;
    qsizetype last = matched.size();
    // Strips the brackets together with the blanks on both sides of them, so " ( mg/dL )" becomes
    // "mg/dL". The bound first < last stops the scan for "Glucose ( )", which leaves an empty
    // unit.
    while (first < last && unitTrim.contains(matched.at(first)))
        ++first;
    while (last > first && unitTrim.contains(matched.at(last - 1)))
        --last;
    const QString unit = matched.mid(first, last - first);

    const QString name = text::trimmed(header.left(match.capturedStart(0)));
    // A header that is nothing but a bracketed unit, such as "(mg/dL)", keeps its full text as the
    // name, so the name does not become empty.
    if (name.isEmpty())
        return {header, unit};
    return {name, unit};
}

// --- entry point ---------------------------------------------------------------------------------

ParsedHealthDataSheet parse(const QByteArray &data, const QString &fileName)
{
    if (data.isEmpty())
        fail(Kind::empty);
    // Checked before any decoding or unpacking, so the cost of an oversized file is not paid.
    if (data.size() > maximumFileBytes)
        fail(Kind::tooLarge);

    // A sheet's times of day read without their zone ask the system once per day.
    const HealthDateParser::LocalZoneMemo localZone;
    ParsedHealthDataSheet parsed;
    const QString extension = extensionOf(fileName);
    // The collector fills parsed while sheets are scanned, so parsed is declared first and
    // outlives it.
    SheetCollector collector(parsed, extension == QLatin1StringView("xlsx"));
    if (extension == QLatin1StringView("csv") || extension == QLatin1StringView("tsv")
        || extension == QLatin1StringView("tab")) {
        const bool comma = extension == QLatin1StringView("csv");
        const QString text = decodeText(data);
        parsed.kind = comma ? DataSheetKind::csv : DataSheetKind::tsv;
        // The extension only sets the preferred delimiter; a .csv file whose fields are split by
        // semicolons is read with semicolons. The whole dialect goes to the collector, not just
        // its delimiter.
        const delimited::Dialect dialect = delimited::findDialect(text, comma ? QLatin1Char(',') : QLatin1Char('\t'));
        collector.scanDelimited(text, dialect, comma ? QStringLiteral("CSV") : QStringLiteral("TSV"));
    } else if (extension == QLatin1StringView("json")) {
        parsed.kind = DataSheetKind::json;
        JsonTable table = readJsonTable(data, maximumCellsPerRow);
        // The column row and the records it kept.
        const qint64 pastCap = table.rows.isEmpty() ? 0 : table.recordCount + 1 - table.rows.size();
        // With 25,000 records and 20,000 rows kept, the key row included, pastCap is 25,000 + 1 -
        // 20,000 = 5,001. The callback lets the collector visit those records without a table of
        // them being held. It captures data and table by reference, and table ends with this
        // branch, so it may be used only during this call; table.rows is copied, not moved,
        // because the callback still passes table.
        collector.scanSheet(Sheet{QStringLiteral("JSON"), table.rows}, pastCap,
                            [&](const std::function<void(const QStringList &)> &visit) {
                                forEachJsonRecordPastTable(data, table, visit);
                            });
    } else if (extension == QLatin1StringView("xlsx")) {
        parsed.kind = DataSheetKind::xlsx;
        // The collector is itself the sink here and receives the rows as they are read, without a
        // Sheet list in between.
        workbook::read(data, collector);
    } else {
        // Also reached by a name without an extension. The extension goes along so that message
        // can give xls its own advice.
        throw Error::unsupportedFormat(extension);
    }
    // Covers a file that has bytes but no rows, such as a CSV of blank lines; the test at the top
    // catches only a file of no bytes.
    if (!collector.anyRows())
        fail(Kind::empty);
    // Comes after the last scan because a person column may span sheets, and the reason for a
    // refusal is chosen among all of them.
    collector.finish();
    return parsed;
}

} // namespace HealthDataSheetImporter

} // namespace orvu
