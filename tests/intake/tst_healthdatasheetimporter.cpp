/*
 * Feeds raw bytes and file names to HealthDataSheetImporter and compares the values it extracts,
 * or the typed error it throws, with expected ones. The same importer is also entered at its inner
 * stages: text decoding, splitting into rows, JSON flattening, workbook unpacking, and the reading
 * of single numbers, headers and units. Where a function has a partner ending in _data, the
 * partner fills a table and the function runs once for each row of it. The helpers at the top
 * build expected values and turn a thrown error into an optional that can be compared. The test
 * object has no fields, so cases do not depend on each other's results; labelledSheets alone keeps
 * a cache between rows. Sample files come from the folder named by ORVU_FIXTURES_DIR.
 */
#include "intake/HealthDataSheetImporter.h"
#include "intake/XlsxWorkbookReader.h"
#include "model/HealthDateParser.h"

#include "ForeignLocale.h"
#include "HostileDocuments.h"
#include "LabelChecks.h"
#include "SheetCorpus.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include <cmath>

using namespace orvu;
using Importer = HealthDataSheetImportError;
using ErrorKind = HealthDataSheetImportError::Kind;
using RowTable = HealthDataSheetImporter::RowTable;
using Values = QList<SheetBiomarker>;

// QTest::addColumn and QFETCH carry their values by meta type, so the error type has to be
// declared as one before a table can hold it. The macro specialises a template of Qt's and must
// therefore stand outside every namespace, which is why the type is written with its full name
// although the namespace is already opened by a using directive.
Q_DECLARE_METATYPE(orvu::HealthDataSheetImportError)

namespace {

// Gives the whole content of one sample sheet as bytes, the form in which parse takes its input.
// The folder macro has to be a string literal, because it is joined with "/sheets/" at compile
// time inside QStringLiteral.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/") + name);
    // A file that cannot be opened ends the whole run. The helper returns bytes, so it cannot use
    // QVERIFY, which returns from a void function, and handing back an empty array would look like
    // an empty sheet: parse refuses that as ErrorKind::empty, and a test could then fail, or even
    // pass, for the wrong reason.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Builds the form in which the importer gives a date that has no time of day: midnight in UTC.
// Local midnight would be another instant on a machine whose zone is not UTC, and the comparisons
// would then depend on where the tests run.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0), Qt::UTC);
}

// Builds one expected biomarker. Row and column count from 1 over the rows the importer kept,
// header included: in "Marker,Value" followed by "Glucose,95" the number stands at row 2, column
// 2. Fields not set here, such as needsReview, keep their defaults, so a comparison with such a
// value also expects those defaults.
SheetBiomarker value(const QString &name, const QString &result, double number, const QString &unit,
                     std::optional<QDateTime> observedAt, const QString &sheet, qint64 row, qint64 column)
{
    SheetBiomarker b;
    b.name = name;
    b.resultText = result;
    b.numericValue = number;
    // Set without a parameter because the importer gives results that hold a number and leaves the
    // others out: "Negative" or an empty result produces no biomarker at all, and so no expected
    // value without a number is needed.
    b.hasNumericValue = true;
    b.unit = unit;
    b.observedAt = observedAt;
    b.sourceSheet = sheet;
    b.sourceRow = row;
    b.sourceColumn = column;
    return b;
}

QString describe(const Values &values)
{
    QStringList lines;
    // The texts go into one arg call, which fills the places in a single pass. Chained calls would
    // search the text already filled in, so a name or result containing something like "%2" would
    // be taken for a place. Seventeen significant digits are enough to tell any two different
    // doubles apart, so a mismatch in the last bit shows in the message.
    for (const auto &v : values)
        lines << QStringLiteral("%1 = %2 (%3) [%4] %5 @ %6")
                     .arg(v.name, v.resultText, QString::number(v.numericValue, 'g', 17), v.unit,
                          v.observedAt ? v.observedAt->toString(Qt::ISODate) : QStringLiteral("-"), v.sourceLocation());
    return lines.join(QLatin1Char('\n'));
}

// Prints both lists when they differ, one biomarker a line with its source location. It is a macro
// so that the return inside QVERIFY2 leaves the test function itself. Each argument is pasted more
// than once and must have no side effects, and a braced list has to be wrapped in parentheses, or
// the preprocessor would split it at its commas.
#define COMPARE_VALUES(actual, expected)                                                                  \
    QVERIFY2((actual) == (expected),                                                                      \
             qPrintable(QStringLiteral("actual:\n%1\nexpected:\n%2").arg(describe(actual), describe(expected))))

// The error `parse` throws, or none.
std::optional<HealthDataSheetImportError> importError(const QByteArray &data, const QString &fileName)
{
    // Catches the importer's own exception type and no other, so an unrelated exception is not
    // mistaken for a refusal. The parsed sheet is dropped; a test that needs the values as well
    // calls parse a second time.
    try {
        HealthDataSheetImporter::parse(data, fileName);
    } catch (const HealthDataSheetImportError &error) {
        return error;
    }
    return std::nullopt;
}

// Runs any callable and reduces a refusal to its kind, which lets parse, decodeText, workbookRows
// and validateWorkbookArchive share one check. Column names, counts and extensions are lost on the
// way; tests that compare those use importError. A callable that has a result to keep writes it to
// a captured variable, as workbookFiles does.
template<typename Call>
std::optional<ErrorKind> errorKindOf(Call call)
{
    try {
        call();
    } catch (const HealthDataSheetImportError &error) {
        return error.kind();
    }
    return std::nullopt;
}

// Encodes text as UTF-16 in the given byte order. Without the byte-order mark the bytes give no
// hint of their order, so decodeText has to find it from the content alone.
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding, bool bom)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    // encode gives a lazy object tied to the encoder, and the conversion to QByteArray happens in
    // this return, while the encoder still lives. Storing the result with auto and returning that
    // later would not be the same.
    return encoder.encode(text);
}

} // namespace

// Qt Test finds the tests through the meta-object: every private slot is a test, except those
// whose names end in _data, which are called first to fill the table of their partner. The two
// halves of a pair must be renamed together, and the columns must match in name and type between
// addColumn and QFETCH.
class HealthDataSheetImporterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- errors --------------------------------------------------------------------------------

    void errorSentences_data()
    {
        // The sentences are compared word for word, so a change of wording in the error type needs
        // the same change here. Their numbers follow limits tested further down: 25 MB is 25 *
        // 1024 * 1024 = 26,214,400 bytes, and the 64 MB for a part and 160 MB for a workbook are
        // the bounds of archiveChecks.
        QTest::addColumn<HealthDataSheetImportError>("error");
        QTest::addColumn<QString>("sentence");
        // Both rows have the same kind of error; the extension picks the sentence. "xls" gets
        // advice on how to export the sheet, and other extensions share the general one.
        QTest::newRow("xls") << Importer::unsupportedFormat(QStringLiteral("xls"))
                             << QStringLiteral("Legacy .xls files are not supported safely. Export the sheet as .xlsx, "
                                               "CSV, TSV, or JSON and try again.");
        QTest::newRow("other format") << Importer::unsupportedFormat(QStringLiteral("pdf"))
                                      << QStringLiteral("This data-sheet format is not supported. Choose CSV, TSV, "
                                                        "JSON, or XLSX.");
        QTest::newRow("unreadable") << Importer(ErrorKind::unreadable)
                                    << QStringLiteral("The data sheet could not be read. It may be damaged, encrypted, "
                                                      "or use unsupported workbook features.");
        QTest::newRow("empty") << Importer(ErrorKind::empty) << QStringLiteral("The data sheet is empty.");
        QTest::newRow("too large") << Importer(ErrorKind::tooLarge)
                                   << QStringLiteral("Choose a data sheet smaller than 25 MB.");
        QTest::newRow("no rows") << Importer(ErrorKind::noBiomarkerRows)
                                 << QStringLiteral("No reliable biomarker rows were detected. Include marker/test, "
                                                   "result/value, and optional unit/date columns.");
        QTest::newRow("workbook limit") << Importer(ErrorKind::workbookLimit)
                                        << QStringLiteral("The workbook is too large to review safely in Orvu. Limit "
                                                          "it to 50 sheets, 20,000 rows per sheet, and 200 columns.");
        QTest::newRow("unpacked too large")
            << Importer(ErrorKind::unpackedTooLarge)
            << QStringLiteral("The workbook unpacks to more than 160 MB (or one of its parts to more than 64 MB), too "
                              "much to review safely in Orvu. Export the sheet with the results as CSV, or save it "
                              "alone as a new workbook, and try again.");
        QTest::newRow("many people") << Importer::manyPeople(QStringLiteral("patient_id"), 12)
                                     << QStringLiteral("This sheet holds values of 12 people (column patient_id): Orvu "
                                                       "keeps one person's record, so import a sheet with only one "
                                                       "person's rows.");
        QTest::newRow("no values") << Importer(ErrorKind::noValues)
                                   << QStringLiteral("No column of this sheet holds numbers: Orvu imports numeric "
                                                     "results, such as a result column beside a test column or "
                                                     "measurement columns beside a date column.");
        // The second argument is a cell as the sheet wrote it, quoted back as an example. With an
        // empty example, as in the next row, the sentence changes its claim from dates that could
        // not be read to a column that holds none.
        QTest::newRow("unread dates") << Importer::unreadDates(QStringLiteral("Date"), QStringLiteral("12.04.2016"))
                                      << QStringLiteral("None of the dates in column Date could be read (for example "
                                                        "\"12.04.2016\"): write them like 2024-01-31 or 31 Jan 2024 and "
                                                        "import the sheet again.");
        QTest::newRow("no dates") << Importer::unreadDates(QStringLiteral("Date"), QString())
                                  << QStringLiteral("Column Date holds no dates: fill in each row's date and import the "
                                                    "sheet again.");
        // Without a resource type the sentence gives the FHIR bundle as an example of what is no
        // table; with a type, as in the next row, it names that resource as what the file is.
        QTest::newRow("not a table") << Importer::notTable()
                                     << QStringLiteral("This JSON file is not a table of rows (a FHIR bundle, for "
                                                       "example, is not a data sheet): export the results as CSV, or as "
                                                       "JSON rows with test, value, unit and date fields.");
        QTest::newRow("a FHIR resource") << Importer::notTable(QStringLiteral("Bundle"))
                                         << QStringLiteral("This JSON file is a FHIR Bundle, not a table of rows: "
                                                           "export the results as CSV, or as JSON rows with test, "
                                                           "value, unit and date fields.");
    }

    void errorSentences()
    {
        QFETCH(HealthDataSheetImportError, error);
        QFETCH(QString, sentence);
        // The three ways to get the text must agree. what() hands out bytes, which are decoded as
        // UTF-8 before they are compared, so a letter outside ASCII has to survive that route too.
        QCOMPARE(error.message(), sentence);
        QCOMPARE(error.errorDescription(), sentence);
        QCOMPARE(QString::fromUtf8(error.what()), sentence);
    }

    void errorEquality()
    {
        // Many tests below compare whole errors with QCOMPARE, and they are only as strict as this
        // operator. It has to look past the kind at the details: two people and three people under
        // "Id" are different errors, and so are two people under "Id" and two under "MRN". If the
        // count were ignored, peopleCountedOverEveryRow could not tell 57 people from 59.
        QVERIFY(Importer::unsupportedFormat(QStringLiteral("xls")) == Importer::unsupportedFormat(QStringLiteral("xls")));
        QVERIFY(!(Importer::unsupportedFormat(QStringLiteral("xls")) == Importer::unsupportedFormat(QStringLiteral("pdf"))));
        QVERIFY(Importer(ErrorKind::empty) == Importer(ErrorKind::empty));
        QVERIFY(!(Importer(ErrorKind::empty) == Importer(ErrorKind::tooLarge)));
        QVERIFY(Importer::manyPeople(QStringLiteral("Id"), 2) == Importer::manyPeople(QStringLiteral("Id"), 2));
        QVERIFY(!(Importer::manyPeople(QStringLiteral("Id"), 2) == Importer::manyPeople(QStringLiteral("Id"), 3)));
        QVERIFY(!(Importer::manyPeople(QStringLiteral("Id"), 2) == Importer::manyPeople(QStringLiteral("MRN"), 2)));
    }

    void parseFailures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<HealthDataSheetImportError>("expected");

        // A sheet that imports without trouble under a supported extension. Rows that use it
        // therefore fail because of the file name and nothing in the content.
        const QByteArray labs = "Marker,Value\nGlucose,95\n";
        // These two rows fix the order of the first checks. An empty "data.pdf" is refused as
        // empty and an oversized "data.xls" as too large, although both extensions are
        // unsupported, so emptiness and size are judged before the format. The size used is one
        // byte over the limit of 26,214,400.
        QTest::newRow("empty file, any extension") << QByteArray() << QStringLiteral("data.pdf") << Importer(ErrorKind::empty);
        QTest::newRow("too large, any extension")
            << QByteArray(26'214'401, 'a') << QStringLiteral("data.xls") << Importer(ErrorKind::tooLarge);
        QTest::newRow("legacy xls") << labs << QStringLiteral("report.xls") << Importer::unsupportedFormat(QStringLiteral("xls"));
        // The expected extension is in lower case, so the name's extension is folded before it is
        // compared and stored in the error. Without that, capitals would miss the special sentence
        // for xls.
        QTest::newRow("legacy XLS in capitals")
            << labs << QStringLiteral("REPORT.XLS") << Importer::unsupportedFormat(QStringLiteral("xls"));
        QTest::newRow("no extension") << labs << QStringLiteral("report") << Importer::unsupportedFormat(QString());
        // The extension is sought in the last part of the path. Taking everything after the last
        // dot of the whole text would give "csv/report" here, while the file itself has no
        // extension.
        QTest::newRow("dot in a folder name only")
            << labs << QStringLiteral("exports.csv/report") << Importer::unsupportedFormat(QString());
        QTest::newRow("pdf") << labs << QStringLiteral("report.pdf") << Importer::unsupportedFormat(QStringLiteral("pdf"));
        // Every cell of this text is blank after trimming. Rows of blank cells are dropped while
        // the text is split, so no row remains and the result is the same refusal as for a file of
        // no bytes.
        QTest::newRow("only commas and blanks") << QByteArray(" , ,\r\n,,\n") << QStringLiteral("a.csv") << Importer(ErrorKind::empty);
        // The text was split at commas before it turned out to have no header, so the expected
        // error is built with the delimiter through readWith. The same holds for the next row,
        // where a header is found but "Negative" is no number. The undecodable text after them
        // fails before any splitting and carries no delimiter.
        QTest::newRow("no header") << QByteArray("Glucose,95\n") << QStringLiteral("a.csv")
                                   << Importer(ErrorKind::noBiomarkerRows).readWith(QLatin1Char(','));
        QTest::newRow("header without values")
            << QByteArray("Marker,Value\nUrine protein,Negative\n") << QStringLiteral("a.csv")
            << Importer(ErrorKind::noValues).readWith(QLatin1Char(','));
        // The byte 0xFF never occurs in UTF-8, and the text is nine bytes long, an odd number, so
        // it cannot be UTF-16 either.
        QTest::newRow("neither UTF-8 nor UTF-16") << QByteArray("Marker\xff,V") << QStringLiteral("a.csv")
                                                  << Importer(ErrorKind::unreadable);
        QTest::newRow("invalid JSON") << QByteArray("[{\"marker\": ") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        // A lone number or string is valid JSON but has no place where rows could be, and counts
        // as unreadable. An array or a "data" list whose elements are not all objects is refused
        // differently, as no table: one stray 3 after a good record is enough for that.
        QTest::newRow("JSON number") << QByteArray("42") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON string") << QByteArray("\"x\"") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON array with a number")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":95}, 3]") << QStringLiteral("a.json") << Importer::notTable();
        QTest::newRow("JSON data of numbers")
            << QByteArray("{\"data\": [1, 2]}") << QStringLiteral("a.json") << Importer::notTable();
        QTest::newRow("JSON empty array") << QByteArray("[]") << QStringLiteral("a.json") << Importer(ErrorKind::empty);
        // "results" is looked at before "data", and the first key that holds a list settles the
        // matter even when the list is empty. The good record under "data" is not used as a
        // fallback.
        QTest::newRow("JSON empty results come first")
            << QByteArray("{\"results\": [], \"data\": [{\"marker\":\"Glucose\",\"value\":95}]}") << QStringLiteral("a.json")
            << Importer(ErrorKind::empty);
        // The largest double is about 1.8e308, so 1e400 has no finite value. The whole document is
        // refused, not just the one record.
        QTest::newRow("JSON number beyond a double")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":1e400}]") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        // The cell alone opens 1100 levels, on top of the array and the record around it, which
        // passes the limit of 1024 nested levels. The brackets are balanced, so the depth is the
        // only thing wrong with this document.
        QTest::newRow("JSON nested deeper than 1024")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":95,\"x\":") + QByteArray(1100, '[') + QByteArray(1100, ']') + "}]"
            << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON with text after the document")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":95}] []") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        // When a key is repeated in one object the last value counts, here the number 3. The list
        // given first is overwritten, which makes the document no table although good records were
        // read on the way.
        QTest::newRow("JSON data repeated, the last not records")
            << QByteArray("{\"data\": [{\"marker\":\"Glucose\",\"value\":95}], \"data\": 3}") << QStringLiteral("a.json")
            << Importer::notTable();
        QTest::newRow("XLSX that is not a ZIP") << fixture(QStringLiteral("not_a_zip.xlsx")) << QStringLiteral("a.xlsx")
                                                << Importer(ErrorKind::unreadable);
    }

    void parseFailures()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(HealthDataSheetImportError, expected);
        const auto error = importError(data, fileName);
        QVERIFY2(error.has_value(), "the import succeeded");
        // Kind, extension and sentence are compared one after the other, so a failure shows which
        // part of the error differs.
        QCOMPARE(error->kind(), expected.kind());
        QCOMPARE(error->extension(), expected.extension());
        QCOMPARE(error->message(), expected.message());
    }

    void fileOfExactlyTheLimitIsRead()
    {
        QByteArray data("Marker,Value\nGlucose,95\n");
        // The text before the padding is 24 bytes long and spaces fill it up to the limit. They
        // follow the last line break and so form one more row of a single blank cell; that row is
        // dropped, which leaves one value. The limit itself is still accepted, while parseFailures
        // refuses one byte more.
        data.append(QByteArray(HealthDataSheetImporter::maximumFileBytes - data.size(), ' '));
        QCOMPARE(data.size(), 26'214'400);
        const auto parsed = HealthDataSheetImporter::parse(data, QStringLiteral("labs.csv"));
        QCOMPARE(parsed.biomarkers.size(), 1);
    }

    // --- delimited text ---------------------------------------------------------------------------

    void parseDelimitedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<RowTable>("expected");
        const QChar comma(u',');
        const QChar tab(u'\t');

        // Quotes may open anywhere in a field, not just at its start. In ab"c,d"e the quotes hide
        // the comma and vanish, which gives the single cell abc,de. Two quotes in a row inside
        // quotes stand for one quote character.
        QTest::newRow("quoted comma") << QStringLiteral("a,\"b,c\",d") << comma << RowTable{{"a", "b,c", "d"}};
        QTest::newRow("doubled quote inside quotes")
            << QStringLiteral("\"say \"\"hi\"\"\",x") << comma << RowTable{{"say \"hi\"", "x"}};
        QTest::newRow("quote inside a field") << QStringLiteral("ab\"c,d\"e") << comma << RowTable{{"abc,de"}};
        QTest::newRow("LF, CR and CR LF") << QStringLiteral("a,1\nb,2\rc,3\r\nd,4") << comma
                                          << RowTable{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
        // Empty lines make no rows, whichever mix of line ends produced them. Row numbers reported
        // later are therefore positions among the kept rows and not line numbers of the file.
        QTest::newRow("mixed line ends give no empty rows") << QStringLiteral("a\r\n\r\n\n\rb\n") << comma
                                                            << RowTable{{"a"}, {"b"}};
        // A line break inside quotes belongs to the cell and is kept as CR LF, unchanged. The
        // blanks at both ends of the cell are still trimmed, quoted or not.
        QTest::newRow("line break inside quotes")
            << QStringLiteral("x,\" line one\r\nline two \",y") << comma << RowTable{{"x", "line one\r\nline two", "y"}};
        QTest::newRow("fields trimmed") << QStringLiteral("  a \t, b\u00a0") << comma << RowTable{{"a", "b"}};
        // A row is dropped when all its cells are blank, but "x,," keeps its two empty cells. The
        // width of a kept row matters, since columns are found by position.
        QTest::newRow("only commas and blanks dropped") << QStringLiteral(" , ,\nx,,\n,,") << comma
                                                        << RowTable{{"x", "", ""}};
        // An unclosed quote swallows delimiters and line breaks up to the end of the text instead
        // of causing an error. One missing quote can thus turn the rest of a sheet into one cell.
        QTest::newRow("unclosed quote takes the rest")
            << QStringLiteral("a,\"b\nc,d") << comma << RowTable{{"a", "b\nc,d"}};
        QTest::newRow("tab delimiter keeps commas") << QStringLiteral("a,b\tc\n") << tab << RowTable{{"a,b", "c"}};
        // The text is read in user-perceived characters, not code units. A comma followed by the
        // combining acute accent U+0301 is one such character and differs from a plain comma, so
        // it stays text and only the second comma splits.
        QTest::newRow("comma followed by a combining mark is no delimiter")
            << QStringLiteral("a,\u0301b,c") << comma << RowTable{{"a,\u0301b", "c"}};
        // The second quote carries an accent and is therefore no closing quote. The quotes opened
        // at the start stay open and take in the comma, which leaves a single cell.
        QTest::newRow("quote followed by a combining mark is text")
            << QStringLiteral("\"a\"\u0301,b") << comma << RowTable{{"a\"\u0301,b"}};
        // After the x comes a plain quote and then a quote with an accent. The two are no doubled
        // pair, so the first closes the quoted part and the second is text. The quote after y
        // opens a new quoted part, and that one hides the last comma.
        QTest::newRow("second quote of a pair carrying a mark ends the quotes")
            << QStringLiteral("\"x\"\"\u0301y\",z") << comma << RowTable{{"x\"\u0301y,z"}};
        // U+0600 joins with the character after it, so the first comma is part of its cluster and
        // does not split. The next row shows the other side: a tab is a control character, joins
        // with nothing, and still delimits after an accented letter.
        QTest::newRow("prepended mark holds the comma")
            << QStringLiteral("\u0600,b,c") << comma << RowTable{{"\u0600,b", "c"}};
        QTest::newRow("tab after a combining mark still delimits")
            << QStringLiteral("e\u0301\tf") << tab << RowTable{{"e\u0301", "f"}};
        QTest::newRow("pieces of one field around quotes")
            << QStringLiteral(" a\"b\"\"c\"d ,\"\" ,\"\"\"\"") << comma << RowTable{{"ab\"cd", "", "\""}};
        // The filler is 3998 characters. The microscope is one more, and the two regional
        // indicators of the flag form one together, which makes exactly 4000. The y after them is
        // cut off. Counting UTF-16 units instead would give 4004 and cut through the flag.
        const QString filler(HealthDataSheetImporter::maximumCellCharacters - 2, QLatin1Char('x'));
        const QString microscopeFlag = QStringLiteral("\U0001F52C\U0001F1EE\U0001F1F9");
        QTest::newRow("cut at the cell limit keeps a flag whole")
            << filler + microscopeFlag + QStringLiteral("y,z") << comma
            << RowTable{{filler + microscopeFlag, QStringLiteral("z")}};
        QTest::newRow("no trailing line break") << QStringLiteral("a,b") << comma << RowTable{{"a", "b"}};
        // The delimiter announces another cell even when nothing follows it, so "a," has two
        // cells. An empty text, in the next row, has no row at all.
        QTest::newRow("trailing delimiter keeps an empty cell") << QStringLiteral("a,\n") << comma << RowTable{{"a", ""}};
        QTest::newRow("empty text") << QString() << comma << RowTable{};
    }

    void parseDelimitedText()
    {
        QFETCH(QString, text);
        QFETCH(QChar, delimiter);
        QFETCH(RowTable, expected);
        QCOMPARE(HealthDataSheetImporter::parseDelimitedText(text, delimiter), expected);
    }

    void longFieldsAreCut_data()
    {
        QTest::addColumn<bool>("quoted");
        QTest::newRow("plain") << false;
        QTest::newRow("quoted") << true;
    }

    void longFieldsAreCut()
    {
        QFETCH(bool, quoted);
        const QString longField = QString(4999, QLatin1Char('x')) + QStringLiteral("e\u0301"); // 5000 characters
        // The quoted and the plain field expect the same result, so the quote characters do not
        // count towards the limit of 4000.
        const QString field = quoted ? QLatin1Char('"') + longField + QLatin1Char('"') : longField;
        const RowTable rows = HealthDataSheetImporter::parseDelimitedText(field + QStringLiteral(",next\nz,1"), QLatin1Char(','));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).size(), 2);
        // The field is cut, not refused, and the characters after the cut are skipped up to the
        // real end of the field. The next cell and the next row are therefore found where they
        // belong.
        QCOMPARE(rows.at(0).at(0), QString(4000, QLatin1Char('x')));
        QCOMPARE(rows.at(0).at(1), QStringLiteral("next"));
        QCOMPARE(rows.at(1), QStringList({"z", "1"}));

        // A cut never splits a user-perceived character.
        const QString accented = QString(3999, QLatin1Char('x')) + QStringLiteral("e\u0301\u0302tail");
        // The letter e with its two accents is the 4000th character. All three code points are
        // kept with it, and "tail" is what falls away.
        const RowTable cut = HealthDataSheetImporter::parseDelimitedText(accented, QLatin1Char(','));
        QCOMPARE(cut.at(0).at(0), QString(3999, QLatin1Char('x')) + QStringLiteral("e\u0301\u0302"));
    }

    void atMost20000Rows()
    {
        QString text;
        for (int i = 1; i <= 25000; ++i)
            text += QStringLiteral("row %1,%1\n").arg(i);
        // A text sheet longer than the cap is cut to its first 20,000 rows without an error. A
        // workbook sheet of 20,001 rows is refused instead, as workbookFiles checks.
        const RowTable rows = HealthDataSheetImporter::parseDelimitedText(text, QLatin1Char(','));
        QCOMPARE(rows.size(), 20000);
        QCOMPARE(rows.last(), QStringList({"row 20000", "20000"}));
    }

    void rowWidthLimit_data()
    {
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("200 cells") << 200 << true;
        QTest::newRow("201 cells") << 201 << false;
    }

    void rowWidthLimit()
    {
        QFETCH(int, cells);
        QFETCH(bool, accepted);
        QStringList header{QStringLiteral("Marker"), QStringLiteral("Value")};
        // New headers are numbered by the current length, so the names stay distinct: the third
        // column is "Extra 2". The header row alone reaches the tested width; the data row below
        // it has two cells.
        while (header.size() < cells)
            header << QStringLiteral("Extra %1").arg(header.size());
        const QByteArray data = (header.join(QLatin1Char(',')) + QStringLiteral("\nGlucose,95\n")).toUtf8();
        // In a text sheet a row past 200 cells refuses the whole import. Cells past column 200 of
        // a workbook are dropped instead and the import goes on, as cellsBeyondColumn200AreDropped
        // shows.
        const auto error = errorKindOf([&] { HealthDataSheetImporter::parse(data, QStringLiteral("wide.csv")); });
        QCOMPARE(!error.has_value(), accepted);
        if (error)
            QCOMPARE(*error, ErrorKind::workbookLimit);

        // A row of only empty cells is dropped before the limit applies, however wide.
        const QByteArray blankWide = "Marker,Value\n" + QByteArray(100000, ',') + "\nGlucose,95\n";
        QCOMPARE(HealthDataSheetImporter::parse(blankWide, QStringLiteral("a.csv")).biomarkers.size(), 1);
    }

    void decodeText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        // The letters outside ASCII make the encodings truly differ. In UTF-16 without a mark the
        // byte 0xE4 of the a-umlaut stands next to a zero byte, which is not valid UTF-8, so a
        // decoder that only tried UTF-8 would fail on these rows.
        const QString text = QStringLiteral("Marker,Value\nH\u00e4moglobin,14 \u00b5g\n");
        QTest::newRow("UTF-8") << text.toUtf8() << text;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text;
        // In plain text U+FEFF is removed wherever it stands, so a mark left in the middle of a
        // header cannot hide the word "Marker". Inside JSON values the same character is kept, as
        // jsonRows_data shows.
        QTest::newRow("BOM inside the text") << QStringLiteral("Mar\uFEFFker,\uFEFFValue").toUtf8() << QStringLiteral("Marker,Value");
        QTest::newRow("UTF-16 LE with BOM") << utf16(text, QStringConverter::Utf16LE, true) << text;
        QTest::newRow("UTF-16 BE with BOM") << utf16(text, QStringConverter::Utf16BE, true) << text;
        QTest::newRow("UTF-16 BE without BOM") << utf16(text, QStringConverter::Utf16BE, false) << text;
        QTest::newRow("UTF-16 LE without BOM") << utf16(text, QStringConverter::Utf16LE, false) << text;
    }

    void decodeText()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        QCOMPARE(HealthDataSheetImporter::decodeText(data), expected);
    }

    void undecodableText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("odd length, not UTF-8") << QByteArray("ab\xff");
        // The length is given because the literal contains zero bytes, at which a constructor for
        // plain C strings would stop. The pieces are written apart because a and b are hexadecimal
        // digits and would be swallowed by the escape before them. The bytes are a little-endian
        // mark, the letter a, the high surrogate 0xD800 and then b, where a low surrogate would
        // have to follow.
        QTest::newRow("unpaired surrogate") << QByteArray("\xff\xfe" "a\0" "\x00\xd8" "b\0", 8);
    }

    void undecodableText()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(errorKindOf([&] { HealthDataSheetImporter::decodeText(data); }), ErrorKind::unreadable);
    }

    // --- JSON ------------------------------------------------------------------------------------

    void jsonRows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<RowTable>("expected");
        // A JSON object has no dependable key order, so the columns get a fixed one: known
        // headings come first, in the order marker, value and unit, and the other keys follow
        // alphabetically. The reported source column is the position in this order, not the
        // position in the file.
        QTest::newRow("column order")
            << QByteArray(R"([{"Value": 1, "unit": "u", "Marker": "m", "zeta": "z", "Alpha": "a"}])")
            << RowTable{{"Marker", "Value", "unit", "Alpha", "zeta"}, {"m", "1", "u", "a", "z"}};
        // The header is the union of the keys of all records. "extra" appears in the second record
        // alone, yet the first gets an empty cell for it, so every row has the same width. A null
        // becomes an empty cell too, and true and false become words.
        QTest::newRow("keys of every record, missing and null empty")
            << QByteArray(R"({"rows": [{"name": "A", "result": true}, {"name": "B", "result": null, "extra": false}]})")
            << RowTable{{"name", "result", "extra"}, {"A", "true", ""}, {"B", "", "false"}};
        // "biomarkers" is a key that may hold records, but here it holds an object and is passed
        // over. Of the two remaining keys "results" is taken, and the records under "data" are not
        // added to it.
        QTest::newRow("first listed key holding records wins")
            << QByteArray(R"({"biomarkers": {"x": 1}, "results": [{"test": "A"}], "data": [{"test": "B"}]})")
            << RowTable{{"test"}, {"A"}};
        // Numbers come out without an exponent or needless decimals, so the later reading of the
        // cell text sees 1e3 as "1000". A large whole number such as 12345678901234 keeps all its
        // digits.
        QTest::newRow("numbers as plain text")
            << QByteArray(R"([{"value": 95}, {"value": 5.6}, {"value": -0.25}, {"value": 1e3}, {"value": 12345678901234}])")
            << RowTable{{"value"}, {"95"}, {"5.6"}, {"-0.25"}, {"1000"}, {"12345678901234"}};
        // A list or an object in a cell becomes compact JSON text and not further columns. Numbers
        // in it pass through a double: in the last row of this table 18446744073709551616, which
        // is 2 to the power of 64, comes back as 18446744073709552000, the shortest digits that
        // still give the same double.
        QTest::newRow("nested values as compact JSON")
            << QByteArray(R"([{"value": [1, "a"], "unit": {"k": null}}])")
            << RowTable{{"value", "unit"}, {"[1,\"a\"]", "{\"k\":null}"}};
        QTest::newRow("strings kept untrimmed") << QByteArray(R"([{"marker": "  Glucose "}])")
                                                << RowTable{{"marker"}, {"  Glucose "}};
        // Known headings match in any letter case, so "VALUE" and "value" both come before the
        // others. Keys that differ only in case are ordered by code point, which puts capitals
        // first and keeps the result the same from run to run.
        QTest::newRow("letter-case ties by code point")
            << QByteArray(R"([{"b": 1, "B": 2, "VALUE": 3, "value": 4}])")
            << RowTable{{"VALUE", "value", "B", "b"}, {"3", "4", "2", "1"}};
        QTest::newRow("empty records") << QByteArray(R"({"data": []})") << RowTable{};
        QTest::newRow("repeated key, the last value counts")
            << QByteArray(R"([{"value": 1, "unit": "u", "value": 2}])") << RowTable{{"value", "unit"}, {"2", "u"}};
        // Two rules meet here. The last "rows" replaces the first, and "results" still wins over
        // it although it stands between the two, because the order in which keys are tried does
        // not depend on the file.
        QTest::newRow("repeated records key, the last counts")
            << QByteArray(R"({"rows": [{"test": "A"}], "results": [{"test": "B"}], "rows": [{"test": "C"}]})")
            << RowTable{{"test"}, {"B"}};
        // The "data" inside "meta" is not searched for records, and the one inside a cell remains
        // part of that cell's text.
        QTest::newRow("records keys only at the top level")
            << QByteArray(R"({"meta": {"data": [{"x": 1}]}, "rows": [{"test": "A", "v": {"data": [1]}}]})")
            << RowTable{{"test", "v"}, {"A", "{\"data\":[1]}"}};
        // A mark before the document is skipped, since it is no part of JSON. The marks inside
        // strings are content and stay, in keys as well as in values.
        QTest::newRow("byte-order mark kept inside values, skipped before the document")
            << QByteArray("\xEF\xBB\xBF[{\"marker\": \"\xEF\xBB\xBF" "A\", \"\xEF\xBB\xBF" "k\": [\"\xEF\xBB\xBF\"]}]")
            << RowTable{{"marker", QStringLiteral("\uFEFFk")}, {QStringLiteral("\uFEFFA"), QStringLiteral("[\"\uFEFF\"]")}};
        // (Spelled without raw strings: moc stops reading the file at this one.)
        QTest::newRow("escapes in nested values")
            << QByteArray("[{\"value\": [\"a\\\"b\\\\c\\n\\u0001\", true, null, -1.5e2, 18446744073709551616]}]")
            << RowTable{{"value"}, {"[\"a\\\"b\\\\c\\n\\u0001\",true,null,-150,18446744073709552000]"}};
    }

    void jsonRows()
    {
        QFETCH(QByteArray, json);
        QFETCH(RowTable, expected);
        QCOMPARE(HealthDataSheetImporter::jsonRows(json), expected);
    }

    void jsonRecordLimits()
    {
        QByteArray many = "[";
        for (int i = 0; i < 30000; ++i)
            many += (i ? ",{\"marker\":\"Glucose\",\"value\":" : "{\"marker\":\"Glucose\",\"value\":") + QByteArray::number(i) + "}";
        many += "]";
        const RowTable rows = HealthDataSheetImporter::jsonRows(many);
        QCOMPARE(rows.size(), 20000);
        // The header made from the keys takes one of the 20,000 rows, which leaves room for 19,999
        // records. They are numbered from 0, so the last one kept has the value 19998.
        QCOMPARE(rows.last(), QStringList({"Glucose", "19998"}));

        QByteArray wide = "[{";
        for (int i = 0; i < 250; ++i)
            wide += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        wide += "}]";
        // jsonRows itself sets no limit on width and returns all 250 columns. The refusal comes
        // from parse, so code that calls jsonRows directly has to expect wide rows.
        QCOMPARE(HealthDataSheetImporter::jsonRows(wide).first().size(), 250);
        QCOMPARE(errorKindOf([&] { HealthDataSheetImporter::parse(wide, QStringLiteral("wide.json")); }),
                 ErrorKind::workbookLimit);
    }

    // --- values and headers ------------------------------------------------------------------------

    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // NaN: none
        // The column is a plain double, so a value that equals nothing, not even itself, stands
        // for "no number". The test has to ask for it with isnan.
        const double none = std::nan("");
        QTest::newRow("integer") << QStringLiteral("95") << 95.0;
        QTest::newRow("less than with blank") << QStringLiteral("< 5") << 5.0;
        QTest::newRow("at least") << QStringLiteral("\u226560") << 60.0;
        QTest::newRow("about") << QStringLiteral("~ 7.2") << 7.2;
        // When a comma and a point both occur, the later one is the decimal mark: "1,234.5" and, a
        // few rows down, "1.234,5" both give 1234.5. A comma alone is a decimal mark when the
        // digits after it cannot be a group of three, as in "2,5" or "1,2345".
        QTest::newRow("group separator") << QStringLiteral("1,234.5") << 1234.5;
        QTest::newRow("decimal comma") << QStringLiteral("2,5") << 2.5;
        QTest::newRow("decimal comma, two digits") << QStringLiteral("327,01 mg/dL") << 327.01;
        QTest::newRow("decimal comma after a mark") << QStringLiteral("< 5,2") << 5.2;
        QTest::newRow("thousands") << QStringLiteral("4,500,000") << 4500000.0;
        QTest::newRow("comma after point groups") << QStringLiteral("1.234,5") << 1234.5;
        QTest::newRow("comma before four digits") << QStringLiteral("1,2345") << 1.2345;
        // Read as a group mark, the point would need three digits after it and has two; read as a
        // decimal mark, it could not be followed by a comma. Neither reading works, so there is no
        // number.
        QTest::newRow("comma after a point group") << QStringLiteral("12.34,5") << none;
        // Groups of two digits are accepted when the last group has three, which is how lakhs are
        // written: 1,50,000 is 150000.
        QTest::newRow("lakh") << QStringLiteral("1,50,000") << 150000.0;
        QTest::newRow("trailing comma") << QStringLiteral("5,") << none;
        QTest::newRow("with unit") << QStringLiteral("5.6 mmol/L") << 5.6;
        QTest::newRow("negative") << QStringLiteral("-0.3") << -0.3;
        QTest::newRow("exponent") << QStringLiteral("1.5e3") << 1500.0;
        QTest::newRow("leading plus and point") << QStringLiteral("+.5") << 0.5;
        QTest::newRow("surrounding blanks") << QStringLiteral("  42\n") << 42.0;
        QTest::newRow("two comparison marks") << QStringLiteral("<<5") << none;
        // Text after the number is allowed as long as it looks like a unit or a flag.
        QTest::newRow("flag after the unit") << QStringLiteral("5.6 mmol/L (H)") << 5.6;
        QTest::newRow("percent") << QStringLiteral("95%") << 95.0;
        // The number has to come first, apart from a comparison mark or the word for "about".
        // Taking the first digits found anywhere would turn phrases into results.
        QTest::newRow("text before the number") << QStringLiteral("approx 12 U/L") << none;
        // This and the following rows start with digits that are no result: an identifier, a code
        // with a hyphen, a unit, a range, a pair. Further digits after the number are the common
        // sign, and a digit of another script, U+0665, counts as one as well.
        QTest::newRow("identifier") << QStringLiteral("593aaa05-d864-4f2a-9c1e-6c4d3b2a1f00") << none;
        QTest::newRow("code") << QStringLiteral("8302-2") << none;
        QTest::newRow("unit with digits") << QStringLiteral("10*3/uL") << none;
        QTest::newRow("scale") << QStringLiteral("Pain severity - 0-10 verbal numeric rating") << none;
        QTest::newRow("range") << QStringLiteral("5 - 10") << none;
        QTest::newRow("pressure pair") << QStringLiteral("120/80") << none;
        QTest::newRow("digit of another script after the number") << QStringLiteral("5 \u0665") << none;
        QTest::newRow("word") << QStringLiteral("Negative") << none;
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("inf") << QStringLiteral("inf") << none;
        QTest::newRow("nan in capitals") << QStringLiteral("NaN") << none;
        // A value too large for a double gives no number, because infinity must not reach a
        // record. A value too small, in the next row, is read as zero, the nearest double there
        // is.
        QTest::newRow("overflow") << QStringLiteral("1e999") << none;
        QTest::newRow("underflow reads as zero") << QStringLiteral("1e-999") << 0.0;
        QTest::newRow("other digits") << QStringLiteral("\u0665") << none;
        QTest::newRow("hexadecimal") << QStringLiteral("0x10") << none;
    }

    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const auto number = HealthDataSheetImporter::numericValue(text);
        // The NaN rows must be handled before the comparison below, since QCOMPARE is given an
        // ordinary number there. The message falls back to 0 because it may be built even when the
        // check passes.
        if (std::isnan(expected)) {
            QVERIFY2(!number, qPrintable(QString::number(number.value_or(0))));
            return;
        }
        QVERIFY(number.has_value());
        QCOMPARE(*number, expected);
    }

    // A sheet's values decide how its commas read, in every format: "1,025" is a decimal when
    // the sheet writes decimal commas and no other value groups with a comma. A point before three
    // digits keeps its ordinary reading, unless the value counts cells ("250.000 /mm3"). Where
    // the sheet's values leave a comma in doubt, the span of the analyte decides (a specific
    // gravity is 1.025, never 1025); where nothing decides, the value is marked for review.
    void documentNumberStyle_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<bool>>("marked");
        // "14,1" cannot be a group of thousands and shows that this sheet writes decimal commas,
        // so the doubtful "1,025" becomes 1.025. "250.000" is a count per cubic millimetre and is
        // read as 250000, while "0.9" keeps its point.
        QTest::newRow("decimal-comma TSV")
            << QByteArray("Marker\tValue\tUnit\nEmoglobina\t14,1\tg/dL\nPeso specifico\t1,025\t\n"
                          "Piastrine\t250.000\t/mm3\nCreatinina\t0.9\tmg/dL\n")
            << QStringLiteral("esami.tsv") << QList<double>{14.1, 1.025, 250000, 0.9}
            << QList<bool>{false, false, false, false};
        // The sheet writes decimal commas, yet "< 1.250" stays 1.25: the row has no unit that
        // counts cells, and without one a point before three digits is an ordinary decimal point.
        QTest::newRow("decimal commas in quoted CSV cells")
            << QByteArray("Marker,Value\nHemoglobin,\"14,1\"\nSpecific gravity,\"1,025\"\nPlatelets,< 1.250\n")
            << QStringLiteral("labs.csv") << QList<double>{14.1, 1.025, 1.25} << QList<bool>{false, false, false};
        // In a wide sheet the unit stands in the header, and "/mm3" there has to act on every cell
        // of the column just as a unit cell does in a long sheet.
        QTest::newRow("wide layout")
            << QByteArray("Date\tEmoglobina (g/dL)\tPiastrine (/mm3)\n2024-01-05\t14,1\t250.000\n"
                          "2024-02-05\t13,8\t180.000\n")
            << QStringLiteral("wide.tsv") << QList<double>{14.1, 250000, 13.8, 180000}
            << QList<bool>{false, false, false, false};
        // "14,1" and "4,500,000" give opposite evidence, so the sheet as a whole decides nothing.
        // A specific gravity can be 1.025 and never 1025, which settles that row. Platelets
        // without a unit stay at 250.
        QTest::newRow("commas grouping thousands and decimal commas: the span decides")
            << QByteArray("Marker\tValue\nHemoglobin\t14,1\nWBC\t4,500,000\nSpecific gravity\t1,025\n"
                          "Platelets\t250.000\n")
            << QStringLiteral("labs.tsv") << QList<double>{14.1, 4500000, 1.025, 250}
            << QList<bool>{false, false, false, false};
        QTest::newRow("... and a comma nothing decides is a group, marked")
            << QByteArray("Marker\tValue\nHemoglobin\t14,1\nWBC\t4,500,000\nLipase\t1,025\n")
            << QStringLiteral("labs.tsv") << QList<double>{14.1, 4500000, 1025} << QList<bool>{false, false, true};
        // The one certain comma groups thousands, so "1,025" becomes 1025 in both rows. For a
        // specific gravity that is impossible and the value is marked; for lipase it is plausible
        // and is not.
        QTest::newRow("commas only grouping for certain: a group")
            << QByteArray("Marker\tValue\tUnit\nWBC\t4,500,000\t/mL\nSpecific gravity\t1,025\t\nLipase\t1,025\tU/L\n")
            << QStringLiteral("labs.tsv") << QList<double>{4500000, 1025, 1025} << QList<bool>{false, true, false};
        // Unlike in the row before, no other comma shows a habit of grouping, so the span of the
        // analyte is free to choose 1.025 and no mark is needed.
        QTest::newRow("no decimal comma: the span decides")
            << QByteArray("Marker\tValue\nSpecific gravity\t1,025\nPlatelets\t250.000\n")
            << QStringLiteral("labs.tsv") << QList<double>{1.025, 250} << QList<bool>{false, false};
        QTest::newRow("no decimal comma and nothing deciding: a group")
            << QByteArray("Marker\tValue\nSteps\t10,532\nSteps\t8,204\n")
            << QStringLiteral("steps.tsv") << QList<double>{10532, 8204} << QList<bool>{false, false};
        // The reference range of the same row picks the reading nearest to it. "1,100" beside
        // 0.6-1.2 is 1.1, while "1,250" beside 30-400 is 1250, as 1.25 would lie far below the
        // range.
        QTest::newRow("the row's range decides")
            << QByteArray("Test\tResult\tUnits\tReference Range\nCreatinine\t1,100\tmg/dL\t0.6-1.2\n"
                          "Ferritin\t1,250\tng/mL\t30-400\nPlatelets\t250,000\t/uL\t150,000-450,000\n")
            << QStringLiteral("labs.tsv") << QList<double>{1.1, 1250, 250000} << QList<bool>{false, false, false};
        // Marking does not change the value: 1400 for sodium and 138 g/dL for hemoglobin are kept
        // as written and flagged. The second has no comma at all, so the check covers plain
        // numbers too.
        QTest::newRow("a reading no patient has is marked")
            << QByteArray("Test\tResult\tUnits\tNormal range\nSodium\t1,400\tmmol/L\t135-145\n"
                          "Hemoglobin\t138\tg/dL\t13.0-17.0\nGlucose\t98\tmg/dL\t70-99\n")
            << QStringLiteral("labs.tsv") << QList<double>{1400, 138, 98} << QList<bool>{true, true, false};
        QTest::newRow("a power of ten whose exponent came out as a stray character is marked")
            << QByteArray("Test\tResult\tUnits\nWBC\t8.2\tx10%/uL\nPlatelets\t220\tx10*/uL\nRBC\t4.61\tx10^6/uL\n"
                          "Neutrophils\t4.1\t10*9/L\n")
            << QStringLiteral("labs.tsv") << QList<double>{8.2, 220, 4.61, 4.1} << QList<bool>{true, true, false, false};
        QTest::newRow("... in a wide layout's header")
            << QByteArray("Date\tWBC (x10%/uL)\tPlatelets (x10^3/uL)\n2024-01-05\t8.2\t220\n")
            << QStringLiteral("wide.tsv") << QList<double>{8.2, 220} << QList<bool>{true, false};
        // One rule for text cells of every format: a workbook's text cells read as the same
        // texts in a CSV, and its typed number keeps its value.
        const QList<double> italian{14.1, 42.3, 0.91, 4.5, 1.025, 1.025, 250000, 1.02};
        // The instrument's specific gravity is no name the table knows: nothing decides its point
        // (the workbook holds it as a number: it keeps it).
        const QList<bool> italianMarks{false, false, false, false, false, true, false, false};
        QTest::newRow("workbook text cells (openpyxl)")
            << fixture(QStringLiteral("decimal_text_cells.xlsx")) << QStringLiteral("esami.xlsx") << italian
            << QList<bool>(italian.size(), false);
        // The numbers equal those of the workbook row above, and the marks differ in the sixth
        // value alone. There the workbook has a typed number, while the CSV has a text whose point
        // could mean two things.
        QTest::newRow("the same texts in a CSV")
            << fixture(QStringLiteral("decimal_text_cells.csv")) << QStringLiteral("esami.csv") << italian
            << italianMarks;
        QTest::newRow("JSON strings")
            << QByteArray("[{\"test\":\"Emoglobina\",\"result\":\"14,1\"},{\"test\":\"Creatinina\",\"result\":\"0,91\"},"
                          "{\"test\":\"Peso specifico\",\"result\":\"1,025\"}]")
            << QStringLiteral("esami.json") << QList<double>{14.1, 0.91, 1.025} << QList<bool>{false, false, false};
        // The text "14,1" shows decimal commas, but 1.025 is a JSON number and was never written
        // in the sheet's style. Its value must pass through untouched.
        QTest::newRow("typed JSON numbers keep their value")
            << QByteArray("[{\"marker\":\"Hemoglobin\",\"value\":\"14,1\"},"
                          "{\"marker\":\"Specific gravity\",\"value\":1.025}]")
            << QStringLiteral("labs.json") << QList<double>{14.1, 1.025} << QList<bool>{false, false};
    }

    void documentNumberStyle()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QList<double>, values);
        QFETCH(QList<bool>, marked);
        QList<double> actual;
        QList<bool> actualMarks;
        // The loop runs over a data member of the returned sheet, which keeps the whole temporary
        // alive until the loop ends. A function call in its place that returned a reference into
        // the sheet would not do so before C++23.
        for (const SheetBiomarker &biomarker : HealthDataSheetImporter::parse(data, fileName).biomarkers) {
            actual.append(biomarker.numericValue);
            actualMarks.append(biomarker.needsReview);
        }
        // Comparing complete lists also catches values that are missing, extra or out of order,
        // which a check of single values would miss. The marks are compared second, so a wrong
        // number is reported first.
        QCOMPARE(actual, values);
        QCOMPARE(actualMarks, marked);
    }

    // The development part of the labelled sheets: every labelled cell gives its value, name and
    // unit, with the marks and series its label names, and a value shown plainly is one its
    // analyte or unit can take. The held-out part is a measure (bench_sheet_import prints its
    // scores), never a test.
    void labelledSheets_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row");
        qsizetype sheets = 0;
        for (const sheetcorpus::Sheet &sheet : sheetcorpus::load(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/labelled"))) {
            if (sheet.split != QLatin1StringView("dev"))
                continue;
            ++sheets;
            // One table row is made for each label, holding the path of the sheet and the index of
            // the label instead of the data itself. The row's name shows the file and the labelled
            // line, so a failure can be found in the corpus directly.
            for (int row = 0; row < sheet.rows.size(); ++row)
                QTest::addRow("%s %s", qPrintable(sheet.fileName), qPrintable(sheet.rows.at(row).line)) << sheet.path << row;
        }
        // With a wrong folder, or one without a development part, the loop adds nothing and no
        // label would ever be compared. This check turns that silence into a failure.
        QVERIFY2(sheets > 0, "no development part in " ORVU_FIXTURES_DIR "/sheets/labelled");
    }

    void labelledSheets()
    {
        QFETCH(QString, sheet);
        QFETCH(int, row);
        // Each sheet is imported once.
        struct Read
        {
            sheetcorpus::Sheet sheet;
            QList<std::optional<OCRMarkerCandidate>> given;
            bool capitalsAreAcronyms = false;
        };
        // The test function runs once for each label, and this cache lives across those calls.
        // Loading and importing therefore happen once for each sheet path and not once for each of
        // its labels.
        static QHash<QString, Read> read;
        if (!read.contains(sheet)) {
            for (const sheetcorpus::Sheet &loaded : sheetcorpus::load(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/labelled"))) {
                if (loaded.path == sheet) {
                    QString refusal;
                    Read entry{loaded, {}, false};
                    // read fills three things at once: the candidates it returns, the reason if
                    // the sheet was refused, and whether words in capitals are to be taken as
                    // acronyms. The last is stored with the entry because every later label of the
                    // sheet needs it for its check.
                    entry.given = sheetcorpus::read(loaded, &refusal, &entry.capitalsAreAcronyms);
                    read.insert(sheet, entry);
                    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
                }
            }
        }
        const Read &labelled = read[sheet];
        // Label and candidate are matched by index, so the list from read must run parallel to the
        // labels of the sheet. It holds optionals because a label may have no candidate.
        linecorpus::verifyLabel(labelled.sheet.rows.at(row), labelled.given.at(row), labelled.capitalsAreAcronyms);
    }

    void splitHeaderAndUnit_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("round") << QStringLiteral("Glucose (mg/dL)") << QStringLiteral("Glucose") << QStringLiteral("mg/dL");
        QTest::newRow("square") << QStringLiteral("LDL [mmol/L]") << QStringLiteral("LDL") << QStringLiteral("mmol/L");
        // The unit is taken from the last pair of brackets; earlier ones belong to the name.
        // "Ratio (A/G) (calc)" would otherwise lose part of what identifies the test.
        QTest::newRow("last bracket only") << QStringLiteral("Ratio (A/G) (calc)") << QStringLiteral("Ratio (A/G)")
                                           << QStringLiteral("calc");
        // Taking the bracket away would leave an empty name, so the whole header stays as the name
        // while the unit is still read from it.
        QTest::newRow("only a bracket") << QStringLiteral("(mg/dL)") << QStringLiteral("(mg/dL)") << QStringLiteral("mg/dL");
        QTest::newRow("unclosed") << QStringLiteral("Weight (kg") << QStringLiteral("Weight (kg") << QString();
        // The closing bracket need not be of the same kind as the opening one. A bracket that is
        // never closed, in the row before, is no unit and stays in the name.
        QTest::newRow("mixed brackets") << QStringLiteral("Sodium (mmol/L]") << QStringLiteral("Sodium") << QStringLiteral("mmol/L");
        QTest::newRow("none") << QStringLiteral("HbA1c") << QStringLiteral("HbA1c") << QString();
        QTest::newRow("blanks inside kept") << QStringLiteral("Vitamin D ( ng / mL )") << QStringLiteral("Vitamin D")
                                            << QStringLiteral("ng / mL");
    }

    void splitHeaderAndUnit()
    {
        QFETCH(QString, header);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        const auto [actualName, actualUnit] = HealthDataSheetImporter::splitHeaderAndUnit(header);
        QCOMPARE(actualName, name);
        QCOMPARE(actualUnit, unit);
    }

    void columnIndex_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("A") << QStringLiteral("A") << qint64(1);
        QTest::newRow("Z") << QStringLiteral("Z") << qint64(26);
        QTest::newRow("AA") << QStringLiteral("AA") << qint64(27);
        QTest::newRow("AZ") << QStringLiteral("AZ") << qint64(52);
        // Letters are digits in base 26 that start at A = 1, so there is no zero: GR is 7 * 26 +
        // 18 = 200, the last column read from a workbook, and IP is 9 * 26 + 16 = 250.
        QTest::newRow("GR") << QStringLiteral("GR") << qint64(200);
        QTest::newRow("lower case") << QStringLiteral("gr") << qint64(200);
        QTest::newRow("IP") << QStringLiteral("IP") << qint64(250);
        // The dollar sign has a smaller code than "@", the character just before A. Subtracting
        // without a check would give a negative digit and a wrong but plausible column.
        QTest::newRow("character below @") << QStringLiteral("A$") << qint64(-1);
        // Twenty letters stand for a number near 2 * 10^28, far past the 9.2 * 10^18 that fit in
        // 64 signed bits. The answer is "none" and not a wrapped value.
        QTest::newRow("too long for 64 bits") << QString(20, QLatin1Char('Z')) << qint64(-1);
    }

    void columnIndex()
    {
        QFETCH(QString, letters);
        QFETCH(qint64, expected);
        // Columns start at 1, so -1 can stand for "none" without hiding a real answer.
        QCOMPARE(HealthDataSheetImporter::columnIndex(letters).value_or(-1), expected);
    }

    // --- extraction from text sheets ---------------------------------------------------------------

    void textLayouts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<Values>("expected");

        // A sheet without a name of its own reports its format as the source, in capitals. The
        // extension is matched in any letter case, here "CSV".
        QTest::newRow("long layout")
            << QByteArray("Test Name,Result,Units,Collection Date\nGlucose,95,mg/dL,2024-01-05\n") << QStringLiteral("report.CSV")
            << Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "CSV", 2, 2)};
        // Headers are compared without regard to letter case, and underscores, hyphens and
        // repeated blanks count as one blank. "TEST_NAME" and "Observed  At" therefore match the
        // known spellings.
        QTest::newRow("header spellings")
            << QByteArray("TEST_NAME,result-value,Observed  At\nGlucose,95,15 Mar 2024\n") << QStringLiteral("a.csv")
            << Values{value("Glucose", "95", 95, "", day(2024, 3, 15), "CSV", 2, 2)};
        // The two rows without a number are skipped but still counted, so the third data row is
        // row 4. The double blank in the name is reduced to one, while the result text keeps its
        // mark and the number beside it is 5.
        QTest::newRow("skipped results, comparison kept as written")
            << QByteArray("Marker,Value\nProtein,Negative\nKetones,\nVitamin  B12,< 5\n") << QStringLiteral("a.csv")
            << Values{value("Vitamin B12", "< 5", 5, "", std::nullopt, "CSV", 4, 2)};
        // 03/04/2024 can be the third of April or the fourth of March, and no other cell of the
        // column decides. In the long layout the value is kept without a date instead of with a
        // guessed one.
        QTest::newRow("unreadable date keeps the row")
            << QByteArray("Marker,Value,Date\nGlucose,95,03/04/2024\n") << QStringLiteral("a.csv")
            << Values{value("Glucose", "95", 95, "", std::nullopt, "CSV", 2, 2)};
        // Here the marker column is the second one. The rows "95" and "Glucose" have a single
        // cell, stop before that column and give nothing. "Glucose" also shows that a marker's
        // name in the value column is not picked up.
        QTest::newRow("row not reaching the value column")
            << QByteArray("Value,Marker\n95\nGlucose\n96,Sodium\n") << QStringLiteral("a.csv")
            << Values{value("Sodium", "96", 96, "", std::nullopt, "CSV", 4, 1)};
        // Two headers could name the marker and two the result. The leftmost of each kind is used,
        // so the value comes from column 3 and column 4 is ignored.
        QTest::newRow("first marker and value headers win")
            << QByteArray("test,analyte,result,value\nA,B,1,2\n") << QStringLiteral("a.csv")
            << Values{value("A", "1", 1, "", std::nullopt, "CSV", 2, 3)};
        QTest::newRow("blank lines are not rows")
            << QByteArray("\n\nMarker,Value\n\n\nGlucose,95\n") << QStringLiteral("a.csv")
            << Values{value("Glucose", "95", 95, "", std::nullopt, "CSV", 2, 2)};
        // Nineteen notes put the header on row 20, the last one searched, and the value on row 21.
        // headerBeyondRow20IsNotFound adds one more note and expects a refusal.
        QTest::newRow("header on row 20")
            << QByteArray("note\n").repeated(19) + "Marker,Value\nGlucose,95\n"
            << QStringLiteral("a.csv") << Values{value("Glucose", "95", 95, "", std::nullopt, "CSV", 21, 2)};
        // Every column beside the date is a marker, with the unit taken from its header. A row
        // whose date cannot be read is left out whole, because a wide row has nothing else to say
        // when its values were measured. The long layout keeps such values.
        QTest::newRow("wide layout")
            << QByteArray("Date\tGlucose (mg/dL)\tHbA1c [%]\n2024-01-05\t95\t5.6\nnot a date\t99\t6.0\n") << QStringLiteral("a.tab")
            << Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "TSV", 2, 2),
                      value("HbA1c", "5.6", 5.6, "%", day(2024, 1, 5), "TSV", 2, 3)};
        QTest::newRow("wide layout, a second date column is no value")
            << QByteArray("Date,Collection Date,Glucose\n2024-01-05,2024-01-05,95\n") << QStringLiteral("a.csv")
            << Values{value("Glucose", "95", 95, "", day(2024, 1, 5), "CSV", 2, 3)};
        // The sheet writes decimals with a comma and never groups with one: "1,250" is 1.25.
        QTest::newRow("wide layout, decimal commas")
            << QByteArray("Date\tEmoglobina (g/dL)\tCreatinina (mg/dL)\n15-Jan-2024\t16,8\t1,250\n")
            << QStringLiteral("a.tsv")
            << Values{value("Emoglobina", "16,8", 16.8, "g/dL", day(2024, 1, 15), "TSV", 2, 2),
                      value("Creatinina", "1,250", 1.25, "mg/dL", day(2024, 1, 15), "TSV", 2, 3)};
        const std::optional<QDateTime> observed = QDateTime(QDate(2019, 2, 17), QTime(5, 7, 38), Qt::UTC);
        // DESCRIPTION serves as the marker because no column is named for a test. The patient and
        // encounter identifiers and the codes are neither markers nor a reason to refuse: all rows
        // belong to one patient. The unit "10*3/uL" is kept exactly as written.
        QTest::newRow("observations export, one a row under a description column")
            << QByteArray("DATE,PATIENT,ENCOUNTER,CATEGORY,CODE,DESCRIPTION,VALUE,UNITS,TYPE\n"
                          "2019-02-17T05:07:38Z,593aaa05-d864-4f2a-9c1e-6c4d3b2a1f00,7c1e0b3a-2f4d-4e5a-8b6c-1d2e3f4a5b6c,"
                          "vital-signs,8302-2,Body Height,170.2,cm,numeric\n"
                          "2019-02-17T05:07:38Z,593aaa05-d864-4f2a-9c1e-6c4d3b2a1f00,7c1e0b3a-2f4d-4e5a-8b6c-1d2e3f4a5b6c,"
                          "survey,72514-3,Pain severity - 0-10 verbal numeric rating [Score] - Reported,2,{score},numeric\n"
                          "2019-02-17T05:07:38Z,593aaa05-d864-4f2a-9c1e-6c4d3b2a1f00,7c1e0b3a-2f4d-4e5a-8b6c-1d2e3f4a5b6c,"
                          "laboratory,6690-2,Leukocytes [#/volume] in Blood by Automated count,7.4,10*3/uL,numeric\n"
                          "2019-02-17T05:07:38Z,593aaa05-d864-4f2a-9c1e-6c4d3b2a1f00,7c1e0b3a-2f4d-4e5a-8b6c-1d2e3f4a5b6c,"
                          "survey,72166-2,Tobacco smoking status,Never smoked tobacco (finding),,text\n")
            << QStringLiteral("observations.csv")
            // The pain score is filed as a survey answer: no measurement, whatever its value.
            << Values{value("Body Height", "170.2", 170.2, "cm", observed, "CSV", 2, 7),
                      value("Leukocytes [#/volume] in Blood by Automated count", "7.4", 7.4, "10*3/uL", observed, "CSV",
                            4, 7)};
        // Once a marker and a value header are found, the sheet is long for good. Read as a wide
        // sheet, the 42 under "Marker" would look like a measurement; instead the import reports
        // that it found no numbers.
        QTest::newRow("long header found, wide not tried; no value")
            << QByteArray("Date,Marker,Value\n2024-01-05,42,high\n") << QStringLiteral("a.csv") << Values{};
        // Nothing else names the marker: "name" beside "value" does.
        QTest::newRow("JSON name, value and date")
            << QByteArray(R"([{"name": "Vitamin B12", "value": 350, "date": "2024-01-05"}, {"name": "Glucose", "value": 95}])")
            << QStringLiteral("a.json")
            << Values{value("Vitamin B12", "350", 350, "", day(2024, 1, 5), "JSON", 2, 2),
                      value("Glucose", "95", 95, "", std::nullopt, "JSON", 3, 2)};
    }

    void textLayouts()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(Values, expected);
        // An empty list of expected values stands for a refusal. parse never returns a sheet
        // without values for such input but throws noValues, so there is no result to compare.
        if (expected.isEmpty()) {
            QCOMPARE(errorKindOf([&] { HealthDataSheetImporter::parse(data, fileName); }), ErrorKind::noValues);
            return;
        }
        const auto parsed = HealthDataSheetImporter::parse(data, fileName);
        COMPARE_VALUES(parsed.biomarkers, expected);
        QCOMPARE(parsed.foundValueCount, expected.size());
    }

    void headerBeyondRow20IsNotFound()
    {
        const QByteArray data = QByteArray("note\n").repeated(20) + "Marker,Value\nGlucose,95\n";
        // The header stands on row 21 here, just past the search. The long and the wide layout are
        // both tried, since each has its own way of finding a header.
        QCOMPARE(errorKindOf([&] { HealthDataSheetImporter::parse(data, QStringLiteral("a.csv")); }),
                 ErrorKind::noBiomarkerRows);
        const QByteArray wide = QByteArray("note\n").repeated(20) + "Date,Glucose\n2024-01-05,95\n";
        QCOMPARE(errorKindOf([&] { HealthDataSheetImporter::parse(wide, QStringLiteral("a.csv")); }),
                 ErrorKind::noBiomarkerRows);
    }


    // --- one person per sheet ----------------------------------------------------------------------

    void personColumns_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("column"); // empty: the sheet imports
        QTest::addColumn<int>("people");
        QTest::addColumn<QStringList>("names"); // the names of the values of a sheet that imports

        // A header such as "Patient ID" names people outright, so two different values are enough
        // for a refusal. No pattern in the dates is needed.
        QTest::newRow("two patients, long layout")
            << QByteArray("Patient ID,Test,Result,Unit,Date\nP-1001,Glucose,92,mg/dL,2024-02-06\n"
                          "P-1002,Glucose,131,mg/dL,2024-02-06\n")
            << QStringLiteral("a.csv") << QStringLiteral("Patient ID") << 2 << QStringList();
        QByteArray twelve = "patient_id,Date,Glucose (mg/dL)\n";
        for (int p = 1; p <= 12; ++p) {
            // Three visits for each of twelve people make 36 rows. The count in the error must be
            // of distinct identifiers, 12, and not of rows.
            for (int visit = 1; visit <= 3; ++visit)
                twelve += "S" + QByteArray::number(100 + p) + ",2024-0" + QByteArray::number(visit) + "-05,"
                          + QByteArray::number(80 + p + visit) + "\n";
        }
        QTest::newRow("twelve people, wide layout") << twelve << QStringLiteral("a.csv") << QStringLiteral("patient_id")
                                                    << 12 << QStringList();
        // "Id" alone may number anything. Here each value comes back on several days and two
        // values share a day, which is how people behave and row numbers do not.
        QTest::newRow("numeric Id repeating over days")
            << QByteArray("Id,Date,WeightKg\n1503960366,2016-04-12,52.6\n1503960366,2016-04-13,52.5\n"
                          "4319703577,2016-04-12,72.4\n4319703577,2016-04-13,72.3\n")
            << QStringLiteral("a.csv") << QStringLiteral("Id") << 2 << QStringList();
        QTest::newRow("MRN") << QByteArray("MRN\tMarker\tValue\n4829746\tHbA1c\t5.6\n5930112\tHbA1c\t6.1\n")
                             << QStringLiteral("a.tsv") << QStringLiteral("MRN") << 2 << QStringList();
        QTest::newRow("subject")
            << QByteArray(R"([{"subject": "a", "test": "TSH", "value": 2.1}, {"subject": "b", "test": "TSH", "value": 1.4}])")
            << QStringLiteral("a.json") << QStringLiteral("subject") << 2 << QStringList();
        // Three columns could hold people. The leftmost is the one reported, and its two users
        // count although the columns beside it hold a single value each.
        QTest::newRow("user id, participant and ptid; the first counts")
            << QByteArray("user_id,Participant,PTID,Date,Steps\nu1,p1,x,2024-01-05,9000\nu2,p1,x,2024-01-05,7000\n")
            << QStringLiteral("a.csv") << QStringLiteral("user_id") << 2 << QStringList();
        // Controls: one person, or an id that names rows or tests, is no reason to refuse.
        QTest::newRow("one patient") << QByteArray("Patient,Test,Result\nA. Sample,Glucose,92\nA. Sample,LDL,118\n")
                                     << QStringLiteral("a.csv") << QString() << 0
                                     << QStringList{"Glucose", "LDL"};
        // Both identifiers are numeric and stand beside a date, as a measurement would. They must
        // be kept out of the markers, so WeightKg is the only name, once for each row.
        QTest::newRow("one person's numeric Id is no marker")
            << QByteArray("Id,Date,WeightKg,LogId\n1503960366,2016-04-12,52.6,1460419200000\n"
                          "1503960366,2016-04-13,52.5,1460505600000\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"WeightKg", "WeightKg"};
        QTest::newRow("row numbers in an id column")
            << QByteArray("id,Date,Glucose (mg/dL)\n1,2024-01-05,95\n2,2024-01-06,97\n3,2024-01-07,93\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"Glucose", "Glucose", "Glucose"};
        // The identifier 7 occurs twice, but on two identical rows. A repeated row is a copy and
        // no sign that the column holds people.
        QTest::newRow("an id repeated on the same row twice")
            << QByteArray("id,Test,Result\n7,Glucose,95\n7,Glucose,95\n8,Sodium,140\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"Glucose", "Glucose", "Sodium"};
        QTest::newRow("test codes")
            << QByteArray("Test ID,Test,Result\n2345-7,Glucose,95\n2823-3,Potassium,4.1\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"Glucose", "Potassium"};
        // The same dates and values appear in this row and the next, under "#" here and "id"
        // there. A column headed "#" numbers rows, so two readings on one day are fine. Under
        // "id", two identifiers on the same day are taken for two people, and all three
        // identifiers are counted.
        QTest::newRow("row numbers, readings of a day")
            << QByteArray("#,Date,Glucose (mg/dL)\n1,2024-01-05,95\n2,2024-01-05,140\n3,2024-01-06,101\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"Glucose", "Glucose", "Glucose"};
        QTest::newRow("an id, two people on one day")
            << QByteArray("id,Date,Glucose (mg/dL)\n1,2024-01-05,95\n2,2024-01-05,140\n3,2024-01-06,101\n")
            << QStringLiteral("a.csv") << QStringLiteral("id") << 3 << QStringList();
    }

    void personColumns()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, column);
        QFETCH(int, people);
        QFETCH(QStringList, names);
        const auto error = importError(data, fileName);
        // An empty column name means that the sheet has to import. The names are then compared as
        // a list with repeats, so a sheet that lost a row would be noticed too.
        if (column.isEmpty()) {
            QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
            QStringList found;
            for (const SheetBiomarker &v : HealthDataSheetImporter::parse(data, fileName).biomarkers)
                found << v.name;
            QCOMPARE(found, names);
            return;
        }
        QVERIFY(error);
        QCOMPARE(*error, Importer::manyPeople(column, people));
    }

    // Real files: a workbook of two patients and a weight log of two people are refused, naming
    // the column; the same log of one person imports.
    void manyPeopleFiles()
    {
        const auto workbook = importError(fixture(QStringLiteral("two_patients.xlsx")), QStringLiteral("clinic.xlsx"));
        QVERIFY(workbook);
        // For a workbook the sentence also names the sheet, in typographic quotes. The text file
        // below has no sheet to name, and its error equals a plain manyPeople.
        QCOMPARE(workbook->message(),
                 QStringLiteral("Sheet \u201CResults\u201D holds values of 2 people (column Patient ID): Orvu keeps one "
                                "person's record, so import a sheet with only one person's rows."));
        const auto log = importError(fixture(QStringLiteral("weight_log_two_people.csv")), QStringLiteral("weight.csv"));
        QVERIFY(log);
        QCOMPARE(*log, Importer::manyPeople(QStringLiteral("Id"), 2));
    }

    // One person's exports as a wearable and a glucose meter write them, in CSV, TSV and a
    // workbook: every row on its date, whatever the date column is called; a date written with a
    // time of day keeps it, a column of midnights gives days; identifiers and flags are no markers.
    void onePersonExports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<int>("rows"); // data rows, each with values
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("firstDay");
        QTest::addColumn<QDate>("lastDay");
        QTest::addColumn<QTime>("firstTime"); // the first row's time as written; invalid for days only

        const QStringList activity{"TotalSteps", "TotalDistance", "TrackerDistance", "LoggedActivitiesDistance",
                                   "VeryActiveDistance", "ModeratelyActiveDistance", "LightActiveDistance",
                                   "SedentaryActiveDistance", "VeryActiveMinutes", "FairlyActiveMinutes",
                                   "LightlyActiveMinutes", "SedentaryMinutes", "Calories"};
        const QStringList weight{"WeightKg", "WeightPounds", "Fat", "BMI"};
        const QDate start(2016, 4, 12);
        // A default-constructed QTime is invalid, and that is the sign for "days only" in the last
        // column. QTime(0, 0) would not do, since midnight is a valid time that a sheet could have
        // written.
        const QTime days;
        QTest::newRow("daily activity, ActivityDate") << "activity_daily.csv" << activity << 30 << 30 << start
                                                      << start.addDays(29) << days;
        // The 25 rows run from 12 April to 10 May, a span of 29 days, so some days have no row.
        // The dates must come from the cells and cannot be filled in by counting.
        QTest::newRow("sleep, SleepDay with 12-hour midnights")
            << "sleep_day.csv" << QStringList{"TotalSleepRecords", "TotalMinutesAsleep", "TotalTimeInBed"} << 25 << 25
            << start << QDate(2016, 5, 10) << days;
        QTest::newRow("weight, 12-hour date-times") << "weight_log_12h.csv" << weight << 30 << 30 << start
                                                    << start.addDays(29) << QTime(23, 59, 59);
        QTest::newRow("weight, year first with a blank") << "weight_log_iso.csv" << weight << 30 << 30 << start
                                                         << start.addDays(29) << QTime(23, 59, 59);
        QTest::newRow("weight, year first with a T") << "weight_log_t.csv" << weight << 30 << 30 << start
                                                     << start.addDays(29) << QTime(23, 59, 59);
        QTest::newRow("weight, dates alone") << "weight_log.csv" << weight << 30 << 30 << start << start.addDays(29)
                                             << days;
        QTest::newRow("daily activity workbook, typed dates and flags")
            << "activity_daily.xlsx" << QStringList{"TotalSteps", "TotalDistance", "Calories", "AvgHeartRate"} << 30
            << 30 << start << start.addDays(29) << days;
        // Forty readings fall on nine days, so rows and days differ here. A reader that kept one
        // value for each day would fail on the row count.
        QTest::newRow("glucose log, time, several readings a day")
            << "glucose_log.tsv" << QStringList{"GlucoseValue"} << 40 << 9 << QDate(2021, 3, 1) << QDate(2021, 3, 9)
            << QTime(7, 45);
    }

    void onePersonExports()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, markers);
        QFETCH(int, rows);
        QFETCH(int, days);
        QFETCH(QDate, firstDay);
        QFETCH(QDate, lastDay);
        QFETCH(QTime, firstTime);
        const auto error = importError(fixture(file), file);
        QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
        const auto parsed = HealthDataSheetImporter::parse(fixture(file), file);
        QSet<QString> names;
        QMap<qint64, QDate> dayOfRow;
        for (const SheetBiomarker &v : parsed.biomarkers) {
            names.insert(v.name);
            QVERIFY2(v.observedAt, qPrintable(v.sourceLocation()));
            // date() answers in the offset in which the time was written, so a reading late in the
            // evening stays on the day the person wrote. Converting to UTC first could move it to
            // the next day.
            const QDate date = v.observedAt->date();
            // Days only are midnight UTC; a time as written keeps the offset it was written in.
            QCOMPARE(HealthDateParser::hasWrittenTime(*v.observedAt), firstTime.isValid());
            // With days only, every value must be midnight in UTC. With times, just the first data
            // row is compared, recognised by the source row it shares with the first value, since
            // the table lists no other time.
            if (!firstTime.isValid())
                QCOMPARE(v.observedAt->toUTC().time(), QTime(0, 0));
            else if (v.sourceRow == parsed.biomarkers.constFirst().sourceRow)
                QCOMPARE(v.observedAt->time(), firstTime);
            // A row's values share its date.
            QCOMPARE(dayOfRow.value(v.sourceRow, date), date);
            // The map is keyed by source row. The lookup before it falls back to the value's own
            // date, so the first value of a row always agrees and each later one is held to what
            // the first stored here.
            dayOfRow.insert(v.sourceRow, date);
        }
        QCOMPARE(names, QSet<QString>(markers.cbegin(), markers.cend()));
        QCOMPARE(dayOfRow.size(), rows);
        const QList<QDate> dates = dayOfRow.values();
        QCOMPARE(QSet<QDate>(dates.cbegin(), dates.cend()).size(), days);
        // The map is ordered by row number, so its values are the dates in the order of the rows.
        // The sample files run forward in time; a date with day and month swapped would break that
        // order.
        QVERIFY(std::is_sorted(dates.cbegin(), dates.cend()));
        QCOMPARE(dates.constFirst(), firstDay);
        QCOMPARE(dates.constLast(), lastDay);
        // All three counts are equal only if no data row was left out for its date, none for an
        // overlong cell, and none past the row cap.
        QCOMPARE(parsed.dataRowCount, rows);
        QCOMPARE(parsed.readRowCount(), rows);
        QCOMPARE(parsed.tableRowCount, rows);
    }

    // A workbook's numbers are shown as its cells' formats show them, and kept as stored.
    void workbookNumbersAsShown()
    {
        QList<double> stored;
        QStringList shown;
        for (const auto &sheet : HealthDataSheetImporter::workbookRows(fixture(QStringLiteral("activity_daily.xlsx")))) {
            // Index 1 is the first data row, after the header. The typed date cell comes out as an
            // ISO date, and the flags, from the seventh column on, as the words TRUE and FALSE or
            // as a plain 0.
            QCOMPARE(sheet.rows.at(1).mid(0, 2), (QStringList{"1503960366", "2016-04-12"}));
            QCOMPARE(sheet.rows.at(1).mid(6), (QStringList{"TRUE", "TRUE"}));
            QCOMPARE(sheet.rows.at(2).mid(6), (QStringList{"FALSE", "0"}));
        }
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("activity_daily.xlsx")),
                                                           QStringLiteral("dailyActivity.xlsx"));
        for (const SheetBiomarker &v : parsed.biomarkers) {
            // Source rows count from 1 and the header is row 1, so this is the same row as index 1
            // above. Its four values come in column order.
            if (v.sourceRow == 2) {
                shown << v.resultText;
                stored << v.numericValue;
            }
        }
        // Each result as the cell stores it, every digit: the distance that "0.00" shows as 5.90,
        // the heart rate that the general format rounds to 137.789.
        QCOMPARE(shown, (QStringList{"9000", "5.895", "1700", "137.788913865625"}));
        // The number keeps the full double, while the text above has 15 significant digits:
        // 137.788913865625 against 137.78891386562501. The distance is written as a product so
        // that the expected double is the result of that calculation.
        QCOMPARE(stored, (QList<double>{9000, 9000 * 0.000655, 1700, 137.78891386562501}));
    }

    void numberFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // The general format shows about six significant digits and drops trailing zeros, which
        // turns 137.78891386562501 into 137.789. Digits before the point are never lost:
        // 1234567.891 becomes 1234568. Small numbers are written out and not given an exponent.
        QTest::newRow("general, fraction") << "General" << 137.78891386562501 << "137.789";
        QTest::newRow("general, whole number") << "General" << 1503960366.0 << "1503960366";
        QTest::newRow("general, large with a fraction") << "General" << 1234567.891 << "1234568";
        QTest::newRow("general, small") << "General" << 0.000123456789 << "0.000123457";
        QTest::newRow("general, no trailing zeros") << "General" << 5.5 << "5.5";
        QTest::newRow("two digits") << "0.00" << 5.6 << "5.60";
        // The rounding works on the shortest decimal text of the number. The double nearest to
        // 5.895 is not exactly that, and rounding its binary value could go either way; the text
        // ends in 5 and goes up to 5.90.
        QTest::newRow("two digits, half up from the shortest text") << "0.00" << 5.895 << "5.90";
        // The group separators of the format are left out of the text, so it cannot be misread
        // later as a number with a decimal comma.
        QTest::newRow("grouped, no digits") << "#,##0" << 1234.5 << "1235";
        // Colours in square brackets are ignored and the second section applies to negative
        // numbers. The half is rounded away from zero, to -2.3, and the minus sign appears once
        // although the section writes one itself. A negative number that rounds to zero, in the
        // next row, loses its sign.
        QTest::newRow("colours and sections") << "[Red]0.0;[Blue]-0.0" << -2.25 << "-2.3";
        QTest::newRow("negative rounding to zero") << "0.0" << -0.04 << "0.0";
        QTest::newRow("literal text") << "0.0 \"mg/dL\"" << 92.0 << "92.0";
        // A percentage is not multiplied by 100, since the text stands for the stored value. One
        // decimal of 12.3% equals three decimals of 0.123, so two digits are added to those the
        // format asks for.
        QTest::newRow("percent: two more digits of the stored value") << "0.0%" << 0.1234 << "0.123";
        // The comma at the end of this format would show thousands. The stored size is kept
        // instead, and the decimal of the scaled number is not carried over, so the text is 12345
        // and not 12.3.
        QTest::newRow("thousands: no more digits than whole") << "#,##0.0," << 12345.4 << "12345";
        QTest::newRow("scientific as general") << "0.00E+00" << 0.000123456789 << "0.000123457";
        QTest::newRow("text format as general") << "@" << 42.0 << "42";
        QTest::newRow("date") << "yyyy\\-mm\\-dd" << 42472.0 << "2016-04-12";
        QTest::newRow("month first date") << "m/d/yyyy" << 42472.0 << "2016-04-12";
        // Day 42472 is 12 April 2016, and the fraction .999988425923 times 86,400 seconds is
        // 86,399, one second before midnight. The output has one fixed form whatever order the
        // format uses, so the date reader has no order of day and month to guess.
        QTest::newRow("date and time") << "m/d/yyyy h:mm AM/PM" << 42472.999988425923 << "2016-04-12 23:59:59";
        // A number below 1 has a time but no day. With a time in the format, just the time is
        // given; with a pure date format, as for 0.25 further down, the number itself is.
        QTest::newRow("date and time, day 0") << "yyyy-mm-dd hh:mm" << 0.5 << "12:00:00";
        // A time always comes out with hours, minutes and seconds, whatever the format shows:
        // 0.3125 * 24 = 7.5 hours is 7:30:00. Durations run past a day, as 1.3125 days are
        // 31:30:00, and 0.0125 days are 18 minutes even under "mm:ss".
        QTest::newRow("time") << "h:mm" << 0.3125 << "7:30:00";
        QTest::newRow("duration") << "[h]:mm:ss" << 1.3125 << "31:30:00";
        QTest::newRow("minutes and seconds") << "mm:ss" << 0.0125 << "0:18:00";
        // The 1900 date system counts 29 February 1900 as day 60, a day that did not exist. No
        // date can be given for it, so the number is shown. Day 59, in the last row, is still the
        // 28th.
        QTest::newRow("the day that never was") << "m/d/yyyy" << 60.0 << "60";
        QTest::newRow("before the first day") << "m/d/yyyy" << 0.25 << "0.25";
        QTest::newRow("past the calendar") << "m/d/yyyy" << 3e6 << "3000000";
        QTest::newRow("early day of the 1900 system") << "m/d/yyyy" << 59.0 << "1900-02-28";
    }

    void numberFormats()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(xlsx::shownText(value, xlsx::NumberFormat::ofCode(code), false), shown);
    }

    void builtInNumberFormats_data()
    {
        // One number goes through all the built-in formats, so the rows can be compared with each
        // other. 45.6789 is day 45, which is 14 February 1900, and .6789 of a day is 16:17:37.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("general") << 0 << "45.6789";
        QTest::newRow("0") << 1 << "46";
        QTest::newRow("0.00") << 2 << "45.68";
        // "0%" has no decimals of its own and gets the two extra digits of a percentage, which
        // gives 45.68. "0.00%" has two and gets four.
        QTest::newRow("0%") << 9 << "45.68";
        QTest::newRow("0.00%") << 10 << "45.6789";
        QTest::newRow("m/d/yyyy") << 14 << "1900-02-14";
        // A format with hours but no date must not lose the 45 whole days. They go into the hours:
        // 45 * 24 + 16 = 1096.
        QTest::newRow("h:mm") << 20 << "1096:17:37";
        QTest::newRow("m/d/yyyy h:mm") << 22 << "1900-02-14 16:17:37";
        QTest::newRow("text") << 49 << "45.6789";
        QTest::newRow("East Asian date") << 57 << "1900-02-14";
    }

    void builtInNumberFormats()
    {
        QFETCH(int, id);
        QFETCH(QString, shown);
        QCOMPARE(xlsx::shownText(45.6789, xlsx::NumberFormat::builtIn(id), false), shown);
    }

    void workbookDateSystem()
    {
        const xlsx::NumberFormat date = xlsx::NumberFormat::ofCode(QStringLiteral("d-mmm-yy"));
        QCOMPARE(xlsx::shownText(42472, date, false), QStringLiteral("2016-04-12"));
        // The 1904 system starts 1462 days later, so the same calendar day has a number smaller by
        // that much, here 41010. The last argument selects that system. If it were ignored, every
        // date of such a workbook would be about four years off.
        QCOMPARE(xlsx::shownText(42472 - 1462, date, true), QStringLiteral("2016-04-12"));
    }

    // A column of yes/no words (with or without 0 and 1) is a flag, never a marker; a column of
    // only 0 and 1 is a count.
    void flagColumns_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("TRUE and FALSE")
            << QByteArray("Date,Glucose,Fasting\n2024-01-05,95,TRUE\n2024-01-06,97,FALSE\n") << "a.csv"
            << QStringList{"Glucose", "Glucose"};
        QTest::newRow("0 and TRUE") << QByteArray("Date,Glucose,Potential Customer\n2024-01-05,95,0\n2024-01-06,97,TRUE\n"
                                                  "2024-01-07,96,0\n")
                                    << "a.csv" << QStringList{"Glucose", "Glucose", "Glucose"};
        QTest::newRow("yes and 1") << QByteArray("Date\tGlucose\tMedicated\n2024-01-05\t95\t1\n2024-01-06\t97\tyes\n")
                                   << "a.tsv" << QStringList{"Glucose", "Glucose"};
        QTest::newRow("only 0 and 1 count")
            << QByteArray("Date,Awakenings\n2024-01-05,0\n2024-01-06,1\n") << "a.csv" << QStringList{"Awakenings", "Awakenings"};
        // A column is a flag when all its cells fit one. The 2 breaks that, so the column is a
        // marker again, and its "no" is merely a cell without a number: three rows give two
        // values.
        QTest::newRow("a word among numbers is no flag")
            << QByteArray("Date,Ketones\n2024-01-05,0\n2024-01-06,no\n2024-01-07,2\n") << "a.csv"
            << QStringList{"Ketones", "Ketones"};
        QTest::newRow("JSON true and false")
            << QByteArray(R"([{"date": "2024-01-05", "Glucose": 95, "manual": true}, {"date": "2024-01-06", "Glucose": 97, "manual": 0}])")
            << "a.json" << QStringList{"Glucose", "Glucose"};
        // In a long sheet there is no column to judge, so the results of one marker are judged
        // together. "No" on the last row makes Fasting a flag and takes its earlier "1" out as
        // well.
        QTest::newRow("long layout flag marker")
            << QByteArray("Test,Result,Date\nGlucose,95,2024-01-05\nFasting,1,2024-01-05\nFasting,No,2024-01-06\n") << "a.csv"
            << QStringList{"Glucose"};
    }

    void flagColumns()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QStringList, names);
        const auto parsed = HealthDataSheetImporter::parse(data, fileName);
        QStringList found;
        for (const SheetBiomarker &v : parsed.biomarkers)
            found << v.name;
        QCOMPARE(found, names);
        // Flags are left out before the counting, so they do not show up as values found but not
        // kept.
        QCOMPARE(parsed.foundValueCount, names.size());
    }

    // Without a date header of the list, a column named for a date or a time whose cells read as
    // dates is the date column.
    void dateColumnByContent_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("values"); // name=result@date, or the error's kind
        // "ActivityDate" is not one of the known date headers; its name suggests a date and its
        // cells read as dates. The 13 in the second row also shows that the month comes first. The
        // constant Id is no marker.
        QTest::newRow("ActivityDate, later column")
            << QByteArray("Id,ActivityDate,TotalSteps\n7,4/12/2016,9000\n7,4/13/2016,9100\n")
            << QStringList{"TotalSteps=9000@2016-04-12", "TotalSteps=9100@2016-04-13"};
        QTest::newRow("time, date-times") << QByteArray("time,GlucoseValue\n2021-03-01 07:45:00,88\n")
                                          << QStringList{"GlucoseValue=88@2021-03-01"};
        QTest::newRow("Timestamp with a zone") << QByteArray("Timestamp,Pulse\n2021-03-01T07:45:00+01:00,61\n")
                                               << QStringList{"Pulse=61@2021-03-01"};
        // A name is not enough: cells such as 1 and 2 do not read as dates. The sheet is then
        // refused for lack of a date column instead of being given made-up dates.
        QTest::newRow("a date-named column of numbers is no date")
            << QByteArray("Day,Steps\n1,9000\n2,9100\n") << QStringList{"noDateColumn"};
        QTest::newRow("the first column whose cells read")
            << QByteArray("Updated,SampleDate,Steps\nyesterday,2016-04-12,9000\n") << QStringList{"Steps=9000@2016-04-12"};
        QTest::newRow("a birth date is no observation date")
            << QByteArray("BirthDate,Weight\n1980-02-02,70\n") << QStringList{"noDateColumn"};
        // The cells of "EndTime" would read well and it stands first, but a known header is looked
        // for before any judging by content, so the values get the day under "Date".
        QTest::newRow("a list header comes first")
            << QByteArray("EndTime,Date,Pulse\n2021-03-02 07:00,2021-03-01,61\n") << QStringList{"Pulse=61@2021-03-01"};
        QTest::newRow("long layout, its date column by content")
            << QByteArray("Test,Result,Collected Time\nGlucose,95,2024-01-05 08:10\n") << QStringList{"Glucose=95@2024-01-05"};
        // Two cells that do not read outweigh the one that does, so the column is not accepted as
        // dates.
        QTest::newRow("more unreadable cells than dates")
            << QByteArray("Date Time,Pulse\nmorning,61\nevening,64\n2021-03-01,66\n") << QStringList{"noDateColumn"};
    }

    void dateColumnByContent()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, values);
        QStringList found;
        // A refusal becomes a one-item list, which lets rows that import and rows that are refused
        // share the comparison at the end. parse throws before the loop body runs, so nothing has
        // been added to the list by then. Kinds other than the two expected ones fail with their
        // own sentence.
        try {
            for (const SheetBiomarker &v : HealthDataSheetImporter::parse(data, QStringLiteral("a.csv")).biomarkers)
                found << v.name + QLatin1Char('=') + v.resultText + QLatin1Char('@')
                             + (v.observedAt ? v.observedAt->date().toString(Qt::ISODate) : QStringLiteral("-"));
        } catch (const HealthDataSheetImportError &error) {
            QVERIFY2(error.kind() == ErrorKind::noBiomarkerRows || error.kind() == ErrorKind::noDateColumn,
                     qPrintable(error.message()));
            found << (error.kind() == ErrorKind::noDateColumn ? QStringLiteral("noDateColumn")
                                                              : QStringLiteral("noBiomarkerRows"));
        }
        QCOMPARE(found, values);
    }

    // Clinical and wearable tables of one person and of several: a column names people by its
    // header or by its rows, over every sheet of a workbook.
    void onePersonOrMany_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("column"); // empty: the file imports
        QTest::addColumn<int>("people");
        // The first rows are files whose identifiers repeat and still belong to one person,
        // because they name tests, visits or panels. They guard against a rule that would take
        // every repeated id for a patient.
        QTest::newRow("id of test codes repeating by date") << "lab_test_codes.csv" << QString() << 0;
        QTest::newRow("id of visits shared by their tests") << "lab_visits.csv" << QString() << 0;
        QTest::newRow("Subject naming panels") << "lab_panels.csv" << QString() << 0;
        QTest::newRow("one person's userID") << "glucose_log.tsv" << QString() << 0;
        QTest::newRow("a cover sheet of labels") << "labs_with_cover_sheet.xlsx" << QString() << 0;
        QTest::newRow("Name of two people") << "lab_two_names.csv" << "Name" << 2;
        QTest::newRow("Client ID") << "client_ids.csv" << "Client ID" << 3;
        QTest::newRow("Patient #") << "patient_numbers.csv" << "Patient #" << 2;
        QTest::newRow("id, one row per person") << "patients.csv" << "Id" << 3;
        // Each sheet has a single Id and would pass on its own. The two people show only when the
        // sheets are taken together, so the check has to span the whole workbook.
        QTest::newRow("one sheet per person") << "sheet_per_person.xlsx" << "Id" << 2;
        QTest::newRow("two people on the same days") << "weight_log_two_people.csv" << "Id" << 2;
        QTest::newRow("Patient ID in a workbook") << "two_patients.xlsx" << "Patient ID" << 2;
    }

    void onePersonOrMany()
    {
        QFETCH(QString, file);
        QFETCH(QString, column);
        QFETCH(int, people);
        const auto error = importError(fixture(file), file);
        if (column.isEmpty()) {
            QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
            return;
        }
        QVERIFY(error);
        // A workbook's refusal names the sheets the column is in.
        QStringList sheets;
        if (file == QLatin1StringView("sheet_per_person.xlsx"))
            sheets = QStringList{"Person 1", "Person 2"};
        else if (file == QLatin1StringView("two_patients.xlsx"))
            sheets = QStringList{"Results"};
        // For text files the list of sheets stays empty, and an error given an empty list must
        // equal one that never had any. The workbooks are held to exactly the sheets in which the
        // column occurs.
        QCOMPARE(*error, Importer::manyPeople(column, people).inSheets(sheets));
    }

    // The people of a file are counted over all its rows, those past the row cap included.
    void peopleCountedOverEveryRow_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("column");
        // 57 people fill the first 20,000 rows; two more follow.
        QByteArray csv = "Id,Time,Value\n";
        QByteArray json = "{\"data\": [";
        const QDateTime start(QDate(2016, 4, 12), QTime(7, 21), Qt::UTC);
        int records = 0;
        for (int person = 1; person <= 59; ++person) {
            // 57 people with 351 rows each are 20,007 rows, already more than the cap of 20,000.
            // The last two people have 20 rows each and lie wholly behind it, so counting just the
            // rows kept would find 57 and not 59.
            const int rows = person <= 57 ? 351 : 20;
            for (int r = 0; r < rows; ++r) {
                // Each person starts again at 7:21 and has one reading a minute, so different
                // identifiers share the same times. That is what reveals people under a bare "Id".
                // The JSON names its column "patient" and needs no such pattern.
                const QByteArray when = start.addSecs(60 * r).toString(QStringLiteral("M/d/yyyy h:mm:ss AP")).toLatin1();
                const QByteArray value = QByteArray::number(60 + (person * 7 + r) % 40);
                csv += QByteArray::number(1000000 + person) + "," + when + "," + value + "\n";
                json += QByteArray(records++ ? "," : "") + "{\"patient\": \"P" + QByteArray::number(person)
                        + "\", \"test\": \"Pulse\", \"value\": " + value + ", \"date\": \"2016-04-12\"}";
            }
        }
        json += "]}";
        QTest::newRow("CSV, identifiers shown by the rows") << csv << "heartrate.csv" << "Id";
        QTest::newRow("JSON, a named column") << json << "pulse.json" << "patient";
    }

    void peopleCountedOverEveryRow()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, column);
        const auto error = importError(data, fileName);
        QVERIFY(error);
        QCOMPARE(*error, Importer::manyPeople(column, 59));
    }

    // Each refusal gives its own reason, in one sentence.
    void refusalsSayTheirReason_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<HealthDataSheetImportError>("expected");
        QTest::newRow("no column holds numbers")
            << fixture("no_values.csv") << "urine.csv" << Importer(ErrorKind::noValues).readWith(QLatin1Char(','));
        // The cells write the year with two digits, which leaves the date open. The error quotes
        // the first such cell as it stands, so the person can see what was not understood.
        QTest::newRow("no date of the date column reads")
            << fixture("short_year_dates.csv") << "weight.csv" << Importer::unreadDates("Date", "12.04.16");
        QTest::newRow("a date column without dates")
            << QByteArray("Date,Pulse\n,61\n,64\n") << "a.csv" << Importer::unreadDates("Date", QString());
        QTest::newRow("a FHIR bundle") << fixture("fhir_bundle.json") << "bundle.json" << Importer::notTable("Bundle");
        QTest::newRow("JSON of numbers") << QByteArray("[1, 2, 3]") << "a.json" << Importer::notTable();
        QTest::newRow("several people") << fixture("lab_two_names.csv") << "labs.csv" << Importer::manyPeople("Name", 2);
    }

    void refusalsSayTheirReason()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(HealthDataSheetImportError, expected);
        const auto error = importError(data, fileName);
        QVERIFY(error);
        QCOMPARE(*error, expected);
        const QString sentence = error->message();
        // The text has to end in a full stop and may have no other full stop followed by a blank.
        // Points inside an example such as 12.04.16 are not followed by a blank and do not count
        // as the end of a sentence.
        QVERIFY2(sentence.endsWith(QLatin1Char('.')) && !sentence.chopped(1).contains(QStringLiteral(". ")),
                 qPrintable(sentence));
    }

    // A row that gives nothing because a cell of it is longer than a cell is read is not read,
    // and counted so.
    void overlongCells_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("dataRows");
        QTest::addColumn<int>("overlong");
        // Five thousand digits are more than the 4000 characters read of a cell. A result cut
        // there would be another number than the one written, so the row must not give a value at
        // all.
        const QByteArray digits(5'000, '9');
        QTest::newRow("result cell") << "Marker,Value\nGlucose,95\nSodium," + digits + "\n" << "a.csv" << 2 << 1;
        QTest::newRow("quoted result cell") << "Marker,Value\nGlucose,95\nSodium,\"" + digits + "\"\n" << "a.csv" << 2 << 1;
        QTest::newRow("date cell of a dated row") << "Date,Glucose\n2024-01-05,95\n" + digits + ",96\n" << "a.csv" << 2 << 1;
        // Just the cells a value depends on matter. The long note is cut as any cell is, but date
        // and result are whole, so the row is read and not counted as overlong.
        QTest::newRow("a long note keeps its row") << "Date,Glucose,Note\n2024-01-05,95," + digits + "\n" << "a.csv" << 1 << 0;
        QTest::newRow("JSON result") << "[{\"test\": \"Glucose\", \"value\": 95}, {\"test\": \"Sodium\", \"value\": \"" + digits + "\"}]"
                                     << "a.json" << 2 << 1;
    }

    void overlongCells()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(int, dataRows);
        QFETCH(int, overlong);
        const auto parsed = HealthDataSheetImporter::parse(data, fileName);
        QCOMPARE(parsed.dataRowCount, dataRows);
        QCOMPARE(parsed.overlongRowCount, overlong);
        // An overlong row is a data row that was not read, so it lowers readRowCount and leaves
        // the two totals as they are. In the first case that means 2 data rows, 1 overlong and 1
        // read.
        QCOMPARE(parsed.readRowCount(), dataRows - overlong);
        QCOMPARE(parsed.tableRowCount, dataRows);
    }

    // --- dates in a column ------------------------------------------------------------------------

    void columnDateOrder_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("dates"); // each value's date, "-" for none
        QTest::addColumn<int>("undatedRows");

        // 4/13/2016 has no thirteenth month and shows that the month comes first. That settles
        // 4/12, 5/2 and 5/12 as well, which could be read both ways on their own.
        QTest::newRow("month first, slashes")
            << QByteArray("Date,Weight (kg)\n4/12/2016,52.6\n4/13/2016,52.5\n5/2/2016,52.1\n5/12/2016,51.9\n")
            << QStringList{"2016-04-12", "2016-04-13", "2016-05-02", "2016-05-12"} << 0;
        // The cell that shows the order is the last one, while the first two depend on it. The
        // whole column has to be looked through before a single date is given out.
        QTest::newRow("month first, hyphens, order shown late")
            << QByteArray("Date,Weight (kg)\n5-2-2016,52.1\n5-3-2016,52.0\n4-13-2016,52.5\n")
            << QStringList{"2016-05-02", "2016-05-03", "2016-04-13"} << 0;
        QTest::newRow("day first, long layout")
            << QByteArray("Test,Result,Unit,Date\nGlucose,95,mg/dL,13/4/2016\nGlucose,97,mg/dL,5/2/2016\n")
            << QStringList{"2016-04-13", "2016-02-05"} << 0;
        // The row has no numeric result and gives no value, but 25/12 still proves that the day
        // comes first. The order is taken from all cells of the column, not just from those of
        // rows that are kept.
        QTest::newRow("an order shown on a row without a value still counts")
            << QByteArray("Test,Result,Date\nGlucose,pending,25/12/2016\nGlucose,97,5/2/2016\n")
            << QStringList{"2016-02-05"} << 0;
        // 13/4 can only be day first and 4/14 only month first. Each keeps its one possible
        // reading, and 5/2 has two and no guide. The wide layout drops that row and counts it; the
        // long one, in the next case, keeps the value without a date and counts nothing.
        QTest::newRow("disagreeing column, wide: the ambiguous row is left out and counted")
            << QByteArray("Date,Glucose (mg/dL)\n13/4/2016,95\n4/14/2016,96\n5/2/2016,97\n")
            << QStringList{"2016-04-13", "2016-04-14"} << 1;
        QTest::newRow("disagreeing column, long: the value keeps no date")
            << QByteArray("Test,Result,Date\nGlucose,95,13/4/2016\nGlucose,96,4/14/2016\nGlucose,97,5/2/2016\n")
            << QStringList{"2016-04-13", "2016-04-14", "-"} << 0;
        // 4/4/2016 is the same day in either order and so needs no evidence, unlike the two cells
        // before it.
        QTest::newRow("nothing shows the order: long values keep no date")
            << QByteArray("Test,Result,Date\nGlucose,95,5/2/2016\nGlucose,96,6/3/2016\nGlucose,94,4/4/2016\n")
            << QStringList{"-", "-", "2016-04-04"} << 0;
        QTest::newRow("ISO dates show no order")
            << QByteArray("Date,Glucose (mg/dL)\n2016-04-13,95\n5/2/2016,97\n")
            << QStringList{"2016-04-13"} << 1;
        // Three rows with values have no usable date: words, an empty cell, and 31 February, which
        // does not exist. The "Total" row has no value either, so nothing is lost with it and it
        // is not counted.
        QTest::newRow("unreadable and missing dates of rows with values are counted")
            << QByteArray("Date,Glucose (mg/dL)\nnot a date,99\n2024-01-05,95\n,96\nTotal,\n31/02/2024,90\n")
            << QStringList{"2024-01-05"} << 3;
    }

    void columnDateOrder()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, dates);
        QFETCH(int, undatedRows);
        const auto parsed = HealthDataSheetImporter::parse(data, QStringLiteral("a.csv"));
        QStringList found;
        for (const SheetBiomarker &v : parsed.biomarkers)
            found << (v.observedAt ? v.observedAt->date().toString(Qt::ISODate) : QStringLiteral("-"));
        QCOMPARE(found, dates);
        QCOMPARE(parsed.undatedRowCount, undatedRows);
        // One header row: the rest are data rows.
        QCOMPARE(parsed.dataRowCount, parsed.rowCount - 1);
        // Every data row is either read or counted as undated here, as none of these sheets has an
        // overlong cell. A new reason for leaving out a row would have to enter this sum.
        QCOMPARE(parsed.readRowCount(), parsed.dataRowCount - undatedRows);
        QCOMPARE(parsed.foundValueCount, parsed.biomarkers.size());
    }

    // A wearable's month-first log keeps all 30 days on their dates, its Id and LogId no markers.
    void monthFirstWeightLog()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("weight_log.csv")),
                                                           QStringLiteral("weightLogInfo.csv"));
        QList<QDate> days;
        QSet<QString> names;
        for (const SheetBiomarker &v : parsed.biomarkers) {
            names.insert(v.name);
            // Each row of the log gives four values with one date. Following a single marker
            // yields one day for each row, which the loop below compares day by day, so a gap, a
            // repeat or a swapped day and month would show.
            if (v.name == QLatin1String("WeightKg")) {
                QVERIFY(v.observedAt);
                days << v.observedAt->date();
            }
        }
        QCOMPARE(names, (QSet<QString>{"WeightKg", "WeightPounds", "Fat", "BMI"}));
        QCOMPARE(days.size(), 30);
        for (int n = 0; n < 30; ++n)
            QCOMPARE(days.at(n), QDate(2016, 4, 12).addDays(n));
        QCOMPARE(parsed.undatedRowCount, 0);
        QCOMPARE(parsed.readRowCount(), parsed.tableRowCount);
    }

    // --- rows past the cap ----------------------------------------------------------------------------

    void rowsPastTheCapAreCounted_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("tableRows"); // data rows

        // Builds a sheet with the wanted number of data rows. The note on the first row can be
        // made longer than a cell may be, to check that cutting a cell does not disturb the
        // counting of rows.
        const auto csv = [](int dataRows, const QByteArray &firstNote) {
            QByteArray text = "Date,Glucose (mg/dL),Note\n";
            for (int r = 0; r < dataRows; ++r) {
                text += "2024-01-05," + QByteArray::number(80 + r % 40) + "," + (r == 0 ? firstNote : "") + "\n";
                // After every thousandth row come an empty line and a row of empty cells. Neither
                // is a row of the table, so they must not use up places under the cap or raise the
                // total, before the cap or after it.
                if (r % 1000 == 0)
                    text += "\n,,\n"; // blank lines and empty rows are no rows
            }
            return text;
        };
        QTest::newRow("20050 rows") << csv(20'049, "fasting") << QStringLiteral("a.csv") << qint64(20'049);
        QTest::newRow("21700 rows, a cell past the cell limit")
            << csv(21'699, QByteArray(4'100, 'x')) << QStringLiteral("a.csv") << qint64(21'699);
        // With the header these are exactly 20,000 rows, so nothing is cut and the rows read equal
        // the rows of the table. It is the boundary beside the two larger sheets.
        QTest::newRow("exactly 20000 rows") << csv(19'999, "fasting") << QStringLiteral("a.csv") << qint64(19'999);
        QByteArray json = "{\"results\": [";
        for (int r = 0; r < 21'699; ++r)
            json += QByteArray(r ? "," : "") + "{\"test\": \"Glucose\", \"value\": " + QByteArray::number(80 + r % 40)
                    + ", \"date\": \"2024-01-05\"}";
        json += "]}";
        QTest::newRow("JSON of 21699 records") << json << QStringLiteral("a.json") << qint64(21'699);
    }

    // The counts are of data rows: the header row is none.
    void rowsPastTheCapAreCounted()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(qint64, tableRows);
        const auto parsed = HealthDataSheetImporter::parse(data, fileName);
        // rowCount includes the header, so 19,999 data rows remain under the cap. tableRowCount
        // goes on counting past it, and the difference, for example 20,049 - 19,999 = 50, is the
        // number of rows that were not read.
        QCOMPARE(parsed.rowCount, 20'000);
        QCOMPARE(parsed.readRowCount(), 19'999);
        QCOMPARE(parsed.tableRowCount, tableRows);
        QCOMPARE(parsed.biomarkers.size(), 19'999);
    }

    // --- units --------------------------------------------------------------------------------------

    void noUnitWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noUnit");
        // Blanks around the word and its letter case do not matter, and the em dash and en dash
        // count like the hyphen.
        for (const char *word : {"NULL", "null", "N/A", "n/a", "NA", "na", " NA ", "-", "\u2014", "\u2013"})
            QTest::newRow(word) << QString::fromUtf8(word) << true;
        // An empty text is no placeholder, and neither are "--" and "none". The list of words is
        // closed, so a unit that merely resembles one of them is not thrown away. The empty word
        // gets a row name of its own, since its text cannot serve as one.
        for (const char *word : {"mg/dL", "U/L", "nmol/L", "%", "--", "NaN", "none", ""})
            QTest::newRow(word[0] ? word : "empty") << QString::fromUtf8(word) << false;
    }

    void noUnitWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, noUnit);
        QCOMPARE(HealthDataSheetImporter::isNoUnit(text), noUnit);
    }

    void unitPlaceholdersMeanNoUnit()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("unit_placeholders.csv")),
                                                           QStringLiteral("thyroid.csv"));
        QStringList shown;
        for (const SheetBiomarker &v : parsed.biomarkers)
            shown << (v.name + QLatin1Char('=') + v.resultText + QLatin1Char('|') + v.unit);
        // Nothing after the bar means that the unit is empty. A placeholder such as N/A must not
        // be stored as though it were a unit, and the rows with a real one show that those are
        // left alone.
        QCOMPARE(shown, (QStringList{"TSH=2.1|", "TSH=2.4|mIU/L", "Free T4=1.2|", "Sodium=140|", "Ferritin=5.1|",
                                     "Glucose=92|", "Urea=31|", "Potassium=4.1|mmol/L"}));
        // A wide header's bracketed placeholder is no unit either.
        const auto wide = HealthDataSheetImporter::parse(QByteArray("Date,Glucose (N/A),HbA1c (%)\n2024-01-05,95,5.6\n"),
                                                         QStringLiteral("a.csv"));
        COMPARE_VALUES(wide.biomarkers, (Values{value("Glucose", "95", 95, "", day(2024, 1, 5), "CSV", 2, 2),
                                                value("HbA1c", "5.6", 5.6, "%", day(2024, 1, 5), "CSV", 2, 3)}));
    }

    // --- real files ---------------------------------------------------------------------------------

    void csvExportFromASpreadsheet()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("labs_excel.csv")), QStringLiteral("labs_excel.csv"));
        QCOMPARE(parsed.kind, DataSheetKind::csv);
        // "1,250" is read as 1250, and the result text still has its comma. The row has no
        // readable date, which costs a long sheet just the date and not the value.
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "CSV", 2, 2),
                               value("Platelets", "1,250", 1250, "10^3/\u00b5L", std::nullopt, "CSV", 3, 2),
                               value("Vitamin B12", "< 150", 150, "pmol/L", day(2024, 1, 5), "CSV", 4, 2)}));
        QCOMPARE(parsed.rowCount, 5);
        // The rows are built a second time without parse, because the note column never reaches a
        // biomarker. This shows that the mark at the start of the file is gone, that doubled
        // quotes became single ones, and that a line break inside quotes did not start a new row.
        const RowTable rows = HealthDataSheetImporter::parseDelimitedText(
            HealthDataSheetImporter::decodeText(fixture(QStringLiteral("labs_excel.csv"))), QLatin1Char(','));
        QCOMPARE(rows.at(0).at(0), QStringLiteral("Test Name")); // no byte-order mark
        QCOMPARE(rows.at(2).at(4), QStringLiteral("flagged \"high\""));
        QCOMPARE(rows.at(3).at(4), QStringLiteral("line one\nline two"));
    }

    void utf16TabSeparated()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("trend_utf16.tsv")), QStringLiteral("trend.tsv"));
        QCOMPARE(parsed.kind, DataSheetKind::tsv);
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "TSV", 2, 2),
                               value("HbA1c", "5.6", 5.6, "%", day(2024, 1, 5), "TSV", 2, 3),
                               value("Glucose", "101", 101, "mg/dL", day(2024, 2, 5), "TSV", 3, 2),
                               value("HbA1c", "5.7", 5.7, "%", day(2024, 2, 5), "TSV", 3, 3)}));
    }

    void jsonExport()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("export.json")), QStringLiteral("export.json"));
        QCOMPARE(parsed.kind, DataSheetKind::json);
        // Columns: test_name, value, unit, collection_date, details, flag.
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "JSON", 2, 2),
                               value("HbA1c", "5.6", 5.6, "%", day(2024, 1, 5), "JSON", 3, 2),
                               value("Sodium", "140", 140, "mmol/L", std::nullopt, "JSON", 5, 2)}));
        QCOMPARE(parsed.rowCount, 5);
    }

    void workbookLongLayout()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("long_layout.xlsx")), QStringLiteral("labs.xlsx"));
        QCOMPARE(parsed.kind, DataSheetKind::xlsx);
        // The blank second row is not in the file, so the header is table row 2. The date cell
        // of Sodium is a stored day number in a date format: its date.
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "Labs", 3, 2),
                               value("HbA1c", "5.6", 5.6, "%", std::nullopt, "Labs", 4, 2),
                               value("LDL Cholesterol", "< 100", 100, "mg/dL", std::nullopt, "Labs", 5, 2),
                               value("Sodium", "140", 140, "mmol/L", day(2024, 1, 5), "Labs", 7, 2)}));
        // Rows that gave no value are counted here too: nine rows in the table, of which four
        // became values.
        QCOMPARE(parsed.rowCount, 9);
    }

    void workbookWideLayout()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("wide_layout.xlsx")), QStringLiteral("trend.xlsx"));
        // The date cell of the third row is a day number in a date format.
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "Trend", 2, 2),
                               value("HbA1c", "5.6", 5.6, "%", day(2024, 1, 5), "Trend", 2, 3),
                               value("Glucose", "101", 101, "mg/dL", day(2024, 2, 5), "Trend", 4, 2),
                               value("HbA1c", "5.7", 5.7, "%", day(2024, 2, 5), "Trend", 4, 3),
                               value("HbA1c", "5.9 %", 5.9, "%", day(2024, 3, 5), "Trend", 5, 3)}));
    }

    void workbookCells()
    {
        const auto sheets = HealthDataSheetImporter::workbookRows(fixture(QStringLiteral("cell_kinds.xlsx")));
        QCOMPARE(sheets.size(), 2);
        // The sheets come in the order of the workbook, each with its name and its rows. Later
        // steps rely on that order when the cap on values falls between two sheets.
        QCOMPARE(sheets.at(0).name, QStringLiteral("Sheet 1"));
        QCOMPARE(sheets.at(1).name, QStringLiteral("Sheet 2"));
        const RowTable expected{
            {"Marker", " Value "},
            {"Glucose", "3"},          // rich shared string without its phonetic run; formula's value
            {"Sodium", "140"},         // inline string; string formula's value
            {"99", "TRUE"},            // index outside the table gives the stored index; boolean
            {"Potassium", "#N/A", "4.1"}, // rich inline string; error value; cell without reference
        };
        // The cell texts are handed on as they are: the blanks around "Value" remain, although
        // splitting a text sheet would have trimmed them. The last row is longer than the header,
        // so rows of a workbook need not have equal widths.
        QCOMPARE(sheets.at(0).rows, expected);
        QCOMPARE(sheets.at(1).rows, RowTable{{"second"}});
    }

    void workbookSparseColumns()
    {
        const auto sheets = HealthDataSheetImporter::workbookRows(fixture(QStringLiteral("sparse_columns.xlsx")));
        QCOMPARE(sheets.size(), 1);
        const RowTable &rows = sheets.first().rows;
        QCOMPARE(rows.size(), 3);
        // Cells that the file leaves out are filled with empty ones, so that Value stands at index
        // 3, its true column. Simply joining the cells present would move it beside Marker and
        // give a wrong source column.
        QCOMPARE(rows.at(0), QStringList({"Marker", "", "", "Value"}));
        QCOMPARE(rows.at(1), QStringList({"Glucose", "", "", "95"}));
        // A cell far to the right stretches its row with empty cells, up to the 200 columns that
        // are read.
        QCOMPARE(rows.at(2), QStringList(200));
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("sparse_columns.xlsx")), QStringLiteral("s.xlsx"));
        COMPARE_VALUES(parsed.biomarkers, (Values{value("Glucose", "95", 95, "", std::nullopt, "Sparse", 2, 4)}));
    }

    void cellsBeyondColumn200AreDropped()
    {
        // The third row holds 100000 empty cells without references. Its cells past column 200
        // are dropped, so it is no wider than the row limit and the import goes through.
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("wide_empty_row_100000.xlsx")),
                                                           QStringLiteral("wide.xlsx"));
        // The row of empty cells counts here: header, Glucose and the wide row make three. In a
        // text sheet such a row would be dropped before the counting.
        QCOMPARE(parsed.rowCount, 3);
        COMPARE_VALUES(parsed.biomarkers, (Values{value("Glucose", "95", 95, "", std::nullopt, "Labs", 2, 2)}));
    }

    void longSharedTextIsCutOnce()
    {
        // All 300 Note cells refer to one shared string of 6000 characters. Each gets its first
        // 4000 characters, and they share that one text instead of holding a copy per cell (a
        // small file can refer to one long text from millions of cells).
        const auto sheets = HealthDataSheetImporter::workbookRows(fixture(QStringLiteral("repeated_long_text.xlsx")));
        QCOMPARE(sheets.size(), 1);
        const RowTable &rows = sheets.first().rows;
        QCOMPARE(rows.size(), 301);
        // The text built here just has to be longer than 4000 characters, as its beginning alone
        // is compared. It is plain ASCII, so left(4000) cuts by code unit and by character at the
        // same place.
        const QString note = QStringLiteral("Fasting sample, repeated measurement. ").repeated(200);
        const QString first = rows.at(1).at(2);
        QCOMPARE(first, note.left(4000));
        for (qsizetype r = 2; r < rows.size(); ++r) {
            QCOMPARE(rows.at(r).at(2), first);
            // Equal texts would pass the line above even if each cell had its own copy.
            // isSharedWith asks whether both strings use the same block of memory, so cutting the
            // shared text anew for each cell would fail here.
            QVERIFY2(rows.at(r).at(2).isSharedWith(first), qPrintable(QString::number(r)));
        }
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("repeated_long_text.xlsx")),
                                                           QStringLiteral("notes.xlsx"));
        QCOMPARE(parsed.biomarkers.size(), 300);
        COMPARE_VALUES(parsed.biomarkers.mid(0, 1), (Values{value("Glucose", "92", 92, "", std::nullopt, "Labs", 2, 2)}));
    }

    void valuesAreCappedAcrossSheets()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("value_cap.xlsx")), QStringLiteral("cap.xlsx"));
        QCOMPARE(parsed.biomarkers.size(), 20000);
        QCOMPARE(parsed.biomarkers.first().sourceSheet, QStringLiteral("First"));
        QCOMPARE(parsed.biomarkers.at(14999).sourceSheet, QStringLiteral("First"));
        QCOMPARE(parsed.biomarkers.last().sourceSheet, QStringLiteral("Second"));
        // The first sheet fills 15,000 of the 20,000 places, which leaves 5000 for the second. At
        // ten values a row those are 500 data rows, so the last value is the tenth of row 501,
        // counting the header.
        QCOMPARE(parsed.biomarkers.last().name, QStringLiteral("N10"));
        QCOMPARE(parsed.biomarkers.last().sourceRow, 501);
        // The values past the cap are still counted, the third sheet's among them.
        QCOMPARE(parsed.foundValueCount, 15000 + 10000 + 1);
        // Rows are counted for all three sheets, the third included, although none of its values
        // was kept. The headers are part of the sum.
        QCOMPARE(parsed.rowCount, 1501 + 1001 + 2);
    }

    void valuesStopAtTheCapWithinASheet()
    {
        // A wide sheet of a date and 199 numbers in each of 999 data rows: the cap falls inside
        // data row 101, after 100 of its values (199 * 100 + 100 = 20000). Every row is still
        // counted, and so is every value past the cap.
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("values_1000x200.xlsx")),
                                                           QStringLiteral("wide.xlsx"));
        QCOMPARE(parsed.biomarkers.size(), 20000);
        QCOMPARE(parsed.rowCount, 1000);
        QCOMPARE(parsed.biomarkers.last().sourceRow, 1 + 101);
        QCOMPARE(parsed.biomarkers.last().sourceColumn, 1 + 100);
        // The headers are numbered by column and the first column is the date. The 100th value of
        // the row therefore stands in column 101 and is called M101.
        QCOMPARE(parsed.biomarkers.last().name, QStringLiteral("M101"));
        QCOMPARE(parsed.foundValueCount, 999 * 199);
    }

    void cappedValuesAreTheFirstOnes()
    {
        // 7000 rows of three values: the first 20000 of the 21000 are kept, the same as cutting
        // the full extraction.
        QByteArray csv = "Date,A,B,C\n";
        // 6666 rows of three values are 19,998, so the cap falls after the second value of data
        // row 6667. The comparison covers a cut in the middle of a row.
        for (int r = 0; r < 7000; ++r)
            csv += "2024-01-05," + QByteArray::number(r) + ",1." + QByteArray::number(r) + ",2\n";
        const auto parsed = HealthDataSheetImporter::parse(csv, QStringLiteral("wide.csv"));
        // extractBiomarkers called directly has no cap here and returns all 21,000 values. This
        // gives an independent list to cut by hand, which shows that parse keeps the first ones in
        // order and does not pick others.
        const auto all = HealthDataSheetImporter::extractBiomarkers(
            HealthDataSheetImporter::parseDelimitedText(QString::fromLatin1(csv), QLatin1Char(',')), QStringLiteral("CSV"));
        QCOMPARE(all.size(), 21000);
        COMPARE_VALUES(parsed.biomarkers, all.mid(0, 20000));
        QCOMPARE(parsed.rowCount, 7001);
        QCOMPARE(parsed.foundValueCount, 21000);
    }

    // --- workbook limits and bad archives ---------------------------------------------------------

    // A workbook of one sheet and one column whose sheet unpacks far past the bounds is refused
    // for what it unpacks to, as its directory says, before any of it is inflated.
    void inflatingWorkbooksAreRefusedForTheirSize_data()
    {
        QTest::addColumn<qint64>("unpacked");
        QTest::newRow("1 GiB") << (qint64(1) << 30);
        // 65 MiB stay well under the 160 MB for a whole workbook but pass the 64 MB for one part.
        // Either bound leads to the same kind of error and the same sentence.
        QTest::newRow("65 MiB in its one sheet") << (qint64(65) << 20);
    }

    void inflatingWorkbooksAreRefusedForTheirSize()
    {
        QFETCH(qint64, unpacked);
        const QByteArray workbook = orvu::test::hostile::inflatingWorkbook(unpacked);
        // The packed file must be smaller than the limit on file size. Otherwise parse would
        // refuse it as tooLarge at the very start and the unpacked size would never be looked at.
        QVERIFY(workbook.size() < HealthDataSheetImporter::maximumFileBytes);
        const auto error = errorKindOf([&] { HealthDataSheetImporter::parse(workbook, QStringLiteral("labs.xlsx")); });
        QCOMPARE(error, std::optional(ErrorKind::unpackedTooLarge));
        QVERIFY(Importer(*error).message().startsWith(QStringLiteral("The workbook unpacks to more than 160 MB")));
        // The same workbook made small passes the checks and is read: the refusal is for its size.
        const auto small = errorKindOf([] {
            // The comparisons stand inside a lambda, so a failing one returns from the lambda and
            // not from the test. Qt Test records the failure all the same.
            const QList<HealthDataSheetImporter::Sheet> sheets = HealthDataSheetImporter::workbookRows(orvu::test::hostile::inflatingWorkbook(1 << 12));
            QCOMPARE(sheets.size(), 1);
            QCOMPARE(sheets.first().rows.first(), QStringList{QStringLiteral("Glucose")});
            QCOMPARE(sheets.first().rows.last(), QStringList{QStringLiteral("5.4")});
        });
        QVERIFY(!small);
    }

    void workbookFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("expected"); // -1: imports; else the error kind

        // The limits come in pairs, the last size that imports and the first that does not: 50 and
        // 51 sheets, 20,000 and 20,001 rows, 2000 and 2001 entries in the archive.
        QTest::newRow("50 worksheets") << QStringLiteral("sheets_50.xlsx") << -1;
        QTest::newRow("51 worksheets") << QStringLiteral("sheets_51.xlsx") << int(ErrorKind::workbookLimit);
        QTest::newRow("20000 rows") << QStringLiteral("rows_20000.xlsx") << -1;
        QTest::newRow("20001 rows") << QStringLiteral("rows_20001.xlsx") << int(ErrorKind::workbookLimit);
        QTest::newRow("2000 entries") << QStringLiteral("entries_2000.xlsx") << -1;
        QTest::newRow("2001 entries") << QStringLiteral("entries_2001.xlsx") << int(ErrorKind::workbookLimit);
        // Entry names that lead out of the archive, through a parent folder or from a root, refuse
        // the file as unreadable even though nothing is written to disk under them.
        QTest::newRow("parent folder in a path") << QStringLiteral("path_parent.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("absolute path") << QStringLiteral("path_absolute.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("leading backslash") << QStringLiteral("path_backslash.xlsx") << int(ErrorKind::unreadable);
        // The archive's directory states a smaller size than the entry has. archiveChecks lets the
        // same file pass, because the directory looks fine; the refusal comes when the entry is
        // inflated past what it declared. Both checks are needed.
        QTest::newRow("understated entry size") << QStringLiteral("bomb_understated.xlsx") << int(ErrorKind::unreadable);
        // The archive holds little, but one part is referred to by many sheets. The bound has to
        // count what is unpacked for each reading, since the sum over the entries of the directory
        // would stay small.
        QTest::newRow("one part read by many sheets") << QStringLiteral("bomb_shared_part.xlsx")
                                                      << int(ErrorKind::unpackedTooLarge);
        QTest::newRow("no entries") << QStringLiteral("no_entries.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("missing workbook part") << QStringLiteral("missing_workbook.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("malformed worksheet") << QStringLiteral("malformed_sheet.xlsx") << int(ErrorKind::unreadable);
        // Entities declared in the document can grow a short text enormously, either by nesting or
        // by many references to one of them. Both forms make the workbook unreadable instead of
        // being expanded.
        QTest::newRow("entity expansion") << QStringLiteral("entity_expansion.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("many references to one entity") << QStringLiteral("entity_references.xlsx")
                                                       << int(ErrorKind::unreadable);
        QTest::newRow("markup nested in a value") << QStringLiteral("nested_value.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("markup nested in a shared text") << QStringLiteral("nested_shared_text.xlsx")
                                                        << int(ErrorKind::unreadable);
        QTest::newRow("markup nested in an inline text") << QStringLiteral("nested_inline_text.xlsx")
                                                         << int(ErrorKind::unreadable);
        QTest::newRow("50000 worksheets") << QStringLiteral("sheets_50000.xlsx") << int(ErrorKind::workbookLimit);
    }

    void workbookFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, expected);
        const QByteArray data = fixture(file);
        // Declared outside the lambda so that the sheet survives the call. It stays empty after a
        // refusal, and is looked into just in the branch where no error was found.
        std::optional<ParsedHealthDataSheet> parsed;
        const auto error = errorKindOf([&] { parsed = HealthDataSheetImporter::parse(data, file); });
        if (expected < 0) {
            // The fallback kind serves only to build the message, which needs some error even when
            // there is none; it has no part in the check itself.
            QVERIFY2(!error, qPrintable(Importer(error.value_or(ErrorKind::empty)).message()));
            QCOMPARE(parsed->biomarkers.first().name, QStringLiteral("Glucose"));
        } else {
            QCOMPARE(error, std::optional<ErrorKind>(ErrorKind(expected)));
        }
    }

    void archiveChecks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("expected"); // -1: passes

        // Bounds are inclusive: an entry of exactly 64 MiB, 67,108,864 bytes, passes and one byte
        // more does not. The same holds for 160 MiB over all entries together. These files are
        // plain archives and no workbooks, which is enough because validateWorkbookArchive does
        // not read the parts.
        QTest::newRow("entry of exactly 64 MiB") << QStringLiteral("entry_64mib.zip") << -1;
        QTest::newRow("entry one byte over") << QStringLiteral("entry_64mib_plus_1.zip") << int(ErrorKind::unpackedTooLarge);
        QTest::newRow("exactly 160 MiB in all") << QStringLiteral("total_160mib.zip") << -1;
        QTest::newRow("one byte over in all") << QStringLiteral("total_160mib_plus_1.zip") << int(ErrorKind::unpackedTooLarge);
        // Two dots are refused as a whole step of a path, not as characters within a name. A plain
        // search for ".." would turn this file away.
        QTest::newRow("dots inside names are fine") << QStringLiteral("path_dots_in_name.xlsx") << -1;
        QTest::newRow("parent folder") << QStringLiteral("path_parent.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("2001 entries") << QStringLiteral("entries_2001.xlsx") << int(ErrorKind::workbookLimit);
        QTest::newRow("not a ZIP") << QStringLiteral("not_a_zip.xlsx") << int(ErrorKind::unreadable);
        // The directory of these is honest; only inflating shows the fault.
        QTest::newRow("understated size passes the directory check") << QStringLiteral("bomb_understated.xlsx") << -1;
    }

    void archiveChecks()
    {
        QFETCH(QString, file);
        QFETCH(int, expected);
        const QByteArray data = fixture(file);
        // Calls the archive check alone, without the reading that follows in parse. A limit that
        // is enforced only later, while parts are inflated, cannot make these rows pass by
        // accident.
        const auto error = errorKindOf([&] { HealthDataSheetImporter::validateWorkbookArchive(data); });
        if (expected < 0)
            QVERIFY(!error);
        else
            QCOMPARE(error, std::optional<ErrorKind>(ErrorKind(expected)));
    }
};

// Stands where QTEST_MAIN would, since the program needs a main that runs this class and none is
// written out. The .moc include has to come after the class, because it holds the meta-object code
// of a Q_OBJECT class that is declared in a source file and not in a header.
ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(HealthDataSheetImporterTest)

#include "tst_healthdatasheetimporter.moc"
