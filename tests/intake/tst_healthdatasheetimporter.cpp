#include "intake/HealthDataSheetImporter.h"

#include "ForeignLocale.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include <cmath>

using namespace orvu;
using Importer = HealthDataSheetImportError;
using ErrorKind = HealthDataSheetImportError::Kind;
using RowTable = HealthDataSheetImporter::RowTable;
using Values = QList<SheetBiomarker>;

Q_DECLARE_METATYPE(orvu::HealthDataSheetImportError)

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0), Qt::UTC);
}

SheetBiomarker value(const QString &name, const QString &result, double number, const QString &unit,
                     std::optional<QDateTime> observedAt, const QString &sheet, qint64 row, qint64 column)
{
    SheetBiomarker b;
    b.name = name;
    b.resultText = result;
    b.numericValue = number;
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
    for (const auto &v : values)
        lines << QStringLiteral("%1 = %2 (%3) [%4] %5 @ %6")
                     .arg(v.name, v.resultText, QString::number(v.numericValue, 'g', 17), v.unit,
                          v.observedAt ? v.observedAt->toString(Qt::ISODate) : QStringLiteral("-"), v.sourceLocation());
    return lines.join(QLatin1Char('\n'));
}

#define COMPARE_VALUES(actual, expected)                                                                  \
    QVERIFY2((actual) == (expected),                                                                      \
             qPrintable(QStringLiteral("actual:\n%1\nexpected:\n%2").arg(describe(actual), describe(expected))))

// The error `parse` throws, or none.
std::optional<HealthDataSheetImportError> importError(const QByteArray &data, const QString &fileName)
{
    try {
        HealthDataSheetImporter::parse(data, fileName);
    } catch (const HealthDataSheetImportError &error) {
        return error;
    }
    return std::nullopt;
}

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

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding, bool bom)
{
    QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

} // namespace

class HealthDataSheetImporterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- errors --------------------------------------------------------------------------------

    void errorSentences_data()
    {
        QTest::addColumn<HealthDataSheetImportError>("error");
        QTest::addColumn<QString>("sentence");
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
        QTest::newRow("many people") << Importer::manyPeople(QStringLiteral("patient_id"), 12)
                                     << QStringLiteral("This sheet holds values of 12 people (column patient_id). Orvu "
                                                       "keeps one person's record: import a sheet with one person's "
                                                       "rows.");
    }

    void errorSentences()
    {
        QFETCH(HealthDataSheetImportError, error);
        QFETCH(QString, sentence);
        QCOMPARE(error.message(), sentence);
        QCOMPARE(error.errorDescription(), sentence);
        QCOMPARE(QString::fromUtf8(error.what()), sentence);
    }

    void errorEquality()
    {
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

        const QByteArray labs = "Marker,Value\nGlucose,95\n";
        QTest::newRow("empty file, any extension") << QByteArray() << QStringLiteral("data.pdf") << Importer(ErrorKind::empty);
        QTest::newRow("too large, any extension")
            << QByteArray(26'214'401, 'a') << QStringLiteral("data.xls") << Importer(ErrorKind::tooLarge);
        QTest::newRow("legacy xls") << labs << QStringLiteral("report.xls") << Importer::unsupportedFormat(QStringLiteral("xls"));
        QTest::newRow("legacy XLS in capitals")
            << labs << QStringLiteral("REPORT.XLS") << Importer::unsupportedFormat(QStringLiteral("xls"));
        QTest::newRow("no extension") << labs << QStringLiteral("report") << Importer::unsupportedFormat(QString());
        QTest::newRow("dot in a folder name only")
            << labs << QStringLiteral("exports.csv/report") << Importer::unsupportedFormat(QString());
        QTest::newRow("pdf") << labs << QStringLiteral("report.pdf") << Importer::unsupportedFormat(QStringLiteral("pdf"));
        QTest::newRow("only commas and blanks") << QByteArray(" , ,\r\n,,\n") << QStringLiteral("a.csv") << Importer(ErrorKind::empty);
        QTest::newRow("no header") << QByteArray("Glucose,95\n") << QStringLiteral("a.csv") << Importer(ErrorKind::noBiomarkerRows);
        QTest::newRow("header without values")
            << QByteArray("Marker,Value\nUrine protein,Negative\n") << QStringLiteral("a.csv") << Importer(ErrorKind::noBiomarkerRows);
        QTest::newRow("neither UTF-8 nor UTF-16") << QByteArray("Marker\xff,V") << QStringLiteral("a.csv")
                                                  << Importer(ErrorKind::unreadable);
        QTest::newRow("invalid JSON") << QByteArray("[{\"marker\": ") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON number") << QByteArray("42") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON string") << QByteArray("\"x\"") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON array with a number")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":95}, 3]") << QStringLiteral("a.json") << Importer(ErrorKind::noBiomarkerRows);
        QTest::newRow("JSON data of numbers")
            << QByteArray("{\"data\": [1, 2]}") << QStringLiteral("a.json") << Importer(ErrorKind::noBiomarkerRows);
        QTest::newRow("JSON empty array") << QByteArray("[]") << QStringLiteral("a.json") << Importer(ErrorKind::empty);
        QTest::newRow("JSON empty results come first")
            << QByteArray("{\"results\": [], \"data\": [{\"marker\":\"Glucose\",\"value\":95}]}") << QStringLiteral("a.json")
            << Importer(ErrorKind::empty);
        QTest::newRow("JSON number beyond a double")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":1e400}]") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON nested deeper than 1024")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":95,\"x\":") + QByteArray(1100, '[') + QByteArray(1100, ']') + "}]"
            << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON with text after the document")
            << QByteArray("[{\"marker\":\"Glucose\",\"value\":95}] []") << QStringLiteral("a.json") << Importer(ErrorKind::unreadable);
        QTest::newRow("JSON data repeated, the last not records")
            << QByteArray("{\"data\": [{\"marker\":\"Glucose\",\"value\":95}], \"data\": 3}") << QStringLiteral("a.json")
            << Importer(ErrorKind::noBiomarkerRows);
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
        QCOMPARE(error->kind(), expected.kind());
        QCOMPARE(error->extension(), expected.extension());
        QCOMPARE(error->message(), expected.message());
    }

    void fileOfExactlyTheLimitIsRead()
    {
        QByteArray data("Marker,Value\nGlucose,95\n");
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

        QTest::newRow("quoted comma") << QStringLiteral("a,\"b,c\",d") << comma << RowTable{{"a", "b,c", "d"}};
        QTest::newRow("doubled quote inside quotes")
            << QStringLiteral("\"say \"\"hi\"\"\",x") << comma << RowTable{{"say \"hi\"", "x"}};
        QTest::newRow("quote inside a field") << QStringLiteral("ab\"c,d\"e") << comma << RowTable{{"abc,de"}};
        QTest::newRow("LF, CR and CR LF") << QStringLiteral("a,1\nb,2\rc,3\r\nd,4") << comma
                                          << RowTable{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
        QTest::newRow("mixed line ends give no empty rows") << QStringLiteral("a\r\n\r\n\n\rb\n") << comma
                                                            << RowTable{{"a"}, {"b"}};
        QTest::newRow("line break inside quotes")
            << QStringLiteral("x,\" line one\r\nline two \",y") << comma << RowTable{{"x", "line one\r\nline two", "y"}};
        QTest::newRow("fields trimmed") << QStringLiteral("  a \t, b\u00a0") << comma << RowTable{{"a", "b"}};
        QTest::newRow("only commas and blanks dropped") << QStringLiteral(" , ,\nx,,\n,,") << comma
                                                        << RowTable{{"x", "", ""}};
        QTest::newRow("unclosed quote takes the rest")
            << QStringLiteral("a,\"b\nc,d") << comma << RowTable{{"a", "b\nc,d"}};
        QTest::newRow("tab delimiter keeps commas") << QStringLiteral("a,b\tc\n") << tab << RowTable{{"a,b", "c"}};
        QTest::newRow("comma followed by a combining mark is no delimiter")
            << QStringLiteral("a,\u0301b,c") << comma << RowTable{{"a,\u0301b", "c"}};
        QTest::newRow("quote followed by a combining mark is text")
            << QStringLiteral("\"a\"\u0301,b") << comma << RowTable{{"a\"\u0301,b"}};
        QTest::newRow("second quote of a pair carrying a mark ends the quotes")
            << QStringLiteral("\"x\"\"\u0301y\",z") << comma << RowTable{{"x\"\u0301y,z"}};
        QTest::newRow("prepended mark holds the comma")
            << QStringLiteral("\u0600,b,c") << comma << RowTable{{"\u0600,b", "c"}};
        QTest::newRow("tab after a combining mark still delimits")
            << QStringLiteral("e\u0301\tf") << tab << RowTable{{"e\u0301", "f"}};
        QTest::newRow("pieces of one field around quotes")
            << QStringLiteral(" a\"b\"\"c\"d ,\"\" ,\"\"\"\"") << comma << RowTable{{"ab\"cd", "", "\""}};
        const QString filler(HealthDataSheetImporter::maximumCellCharacters - 2, QLatin1Char('x'));
        const QString microscopeFlag = QStringLiteral("\U0001F52C\U0001F1EE\U0001F1F9");
        QTest::newRow("cut at the cell limit keeps a flag whole")
            << filler + microscopeFlag + QStringLiteral("y,z") << comma
            << RowTable{{filler + microscopeFlag, QStringLiteral("z")}};
        QTest::newRow("no trailing line break") << QStringLiteral("a,b") << comma << RowTable{{"a", "b"}};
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
        const QString field = quoted ? QLatin1Char('"') + longField + QLatin1Char('"') : longField;
        const RowTable rows = HealthDataSheetImporter::parseDelimitedText(field + QStringLiteral(",next\nz,1"), QLatin1Char(','));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).size(), 2);
        QCOMPARE(rows.at(0).at(0), QString(4000, QLatin1Char('x')));
        QCOMPARE(rows.at(0).at(1), QStringLiteral("next"));
        QCOMPARE(rows.at(1), QStringList({"z", "1"}));

        // A cut never splits a user-perceived character.
        const QString accented = QString(3999, QLatin1Char('x')) + QStringLiteral("e\u0301\u0302tail");
        const RowTable cut = HealthDataSheetImporter::parseDelimitedText(accented, QLatin1Char(','));
        QCOMPARE(cut.at(0).at(0), QString(3999, QLatin1Char('x')) + QStringLiteral("e\u0301\u0302"));
    }

    void atMost20000Rows()
    {
        QString text;
        for (int i = 1; i <= 25000; ++i)
            text += QStringLiteral("row %1,%1\n").arg(i);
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
        while (header.size() < cells)
            header << QStringLiteral("Extra %1").arg(header.size());
        const QByteArray data = (header.join(QLatin1Char(',')) + QStringLiteral("\nGlucose,95\n")).toUtf8();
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
        const QString text = QStringLiteral("Marker,Value\nH\u00e4moglobin,14 \u00b5g\n");
        QTest::newRow("UTF-8") << text.toUtf8() << text;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << text;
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
        QTest::newRow("column order")
            << QByteArray(R"([{"Value": 1, "unit": "u", "Marker": "m", "zeta": "z", "Alpha": "a"}])")
            << RowTable{{"Marker", "Value", "unit", "Alpha", "zeta"}, {"m", "1", "u", "a", "z"}};
        QTest::newRow("keys of every record, missing and null empty")
            << QByteArray(R"({"rows": [{"name": "A", "result": true}, {"name": "B", "result": null, "extra": false}]})")
            << RowTable{{"name", "result", "extra"}, {"A", "1", ""}, {"B", "", "0"}};
        QTest::newRow("first listed key holding records wins")
            << QByteArray(R"({"biomarkers": {"x": 1}, "results": [{"test": "A"}], "data": [{"test": "B"}]})")
            << RowTable{{"test"}, {"A"}};
        QTest::newRow("numbers as plain text")
            << QByteArray(R"([{"value": 95}, {"value": 5.6}, {"value": -0.25}, {"value": 1e3}, {"value": 12345678901234}])")
            << RowTable{{"value"}, {"95"}, {"5.6"}, {"-0.25"}, {"1000"}, {"12345678901234"}};
        QTest::newRow("nested values as compact JSON")
            << QByteArray(R"([{"value": [1, "a"], "unit": {"k": null}}])")
            << RowTable{{"value", "unit"}, {"[1,\"a\"]", "{\"k\":null}"}};
        QTest::newRow("strings kept untrimmed") << QByteArray(R"([{"marker": "  Glucose "}])")
                                                << RowTable{{"marker"}, {"  Glucose "}};
        QTest::newRow("letter-case ties by code point")
            << QByteArray(R"([{"b": 1, "B": 2, "VALUE": 3, "value": 4}])")
            << RowTable{{"VALUE", "value", "B", "b"}, {"3", "4", "2", "1"}};
        QTest::newRow("empty records") << QByteArray(R"({"data": []})") << RowTable{};
        QTest::newRow("repeated key, the last value counts")
            << QByteArray(R"([{"value": 1, "unit": "u", "value": 2}])") << RowTable{{"value", "unit"}, {"2", "u"}};
        QTest::newRow("repeated records key, the last counts")
            << QByteArray(R"({"rows": [{"test": "A"}], "results": [{"test": "B"}], "rows": [{"test": "C"}]})")
            << RowTable{{"test"}, {"B"}};
        QTest::newRow("records keys only at the top level")
            << QByteArray(R"({"meta": {"data": [{"x": 1}]}, "rows": [{"test": "A", "v": {"data": [1]}}]})")
            << RowTable{{"test", "v"}, {"A", "{\"data\":[1]}"}};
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
        QCOMPARE(rows.last(), QStringList({"Glucose", "19998"}));

        QByteArray wide = "[{";
        for (int i = 0; i < 250; ++i)
            wide += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        wide += "}]";
        QCOMPARE(HealthDataSheetImporter::jsonRows(wide).first().size(), 250);
        QCOMPARE(errorKindOf([&] { HealthDataSheetImporter::parse(wide, QStringLiteral("wide.json")); }),
                 ErrorKind::workbookLimit);
    }

    // --- values and headers ------------------------------------------------------------------------

    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // NaN: none
        const double none = std::nan("");
        QTest::newRow("integer") << QStringLiteral("95") << 95.0;
        QTest::newRow("less than with blank") << QStringLiteral("< 5") << 5.0;
        QTest::newRow("at least") << QStringLiteral("\u226560") << 60.0;
        QTest::newRow("about") << QStringLiteral("~ 7.2") << 7.2;
        QTest::newRow("group separator") << QStringLiteral("1,234.5") << 1234.5;
        QTest::newRow("decimal comma") << QStringLiteral("2,5") << 2.5;
        QTest::newRow("decimal comma, two digits") << QStringLiteral("327,01 mg/dL") << 327.01;
        QTest::newRow("decimal comma after a mark") << QStringLiteral("< 5,2") << 5.2;
        QTest::newRow("thousands") << QStringLiteral("4,500,000") << 4500000.0;
        QTest::newRow("comma after a point") << QStringLiteral("1.234,5") << none;
        QTest::newRow("comma before four digits") << QStringLiteral("1,2345") << none;
        QTest::newRow("trailing comma") << QStringLiteral("5,") << none;
        QTest::newRow("with unit") << QStringLiteral("5.6 mmol/L") << 5.6;
        QTest::newRow("negative") << QStringLiteral("-0.3") << -0.3;
        QTest::newRow("exponent") << QStringLiteral("1.5e3") << 1500.0;
        QTest::newRow("leading plus and point") << QStringLiteral("+.5") << 0.5;
        QTest::newRow("surrounding blanks") << QStringLiteral("  42\n") << 42.0;
        QTest::newRow("two comparison marks") << QStringLiteral("<<5") << none;
        QTest::newRow("flag after the unit") << QStringLiteral("5.6 mmol/L (H)") << 5.6;
        QTest::newRow("percent") << QStringLiteral("95%") << 95.0;
        QTest::newRow("text before the number") << QStringLiteral("approx 12 U/L") << none;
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
        if (std::isnan(expected)) {
            QVERIFY2(!number, qPrintable(QString::number(number.value_or(0))));
            return;
        }
        QVERIFY(number.has_value());
        QCOMPARE(*number, expected);
    }

    // A text sheet's values decide how its commas and points read: "1,025" is a decimal and
    // "250.000" groups thousands when the sheet writes decimals with a comma and never groups
    // with one; elsewhere the usual rule holds.
    void documentNumberStyle_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("decimal-comma TSV")
            << QByteArray("Marker\tValue\tUnit\nEmoglobina\t14,1\tg/dL\nPeso specifico\t1,025\t\n"
                          "Piastrine\t250.000\t/mm3\nCreatinina\t0.9\tmg/dL\n")
            << QStringLiteral("esami.tsv") << QList<double>{14.1, 1.025, 250000, 0.9};
        QTest::newRow("decimal commas in quoted CSV cells")
            << QByteArray("Marker,Value\nHemoglobin,\"14,1\"\nSpecific gravity,\"1,025\"\nPlatelets,< 1.250\n")
            << QStringLiteral("labs.csv") << QList<double>{14.1, 1.025, 1250};
        QTest::newRow("wide layout")
            << QByteArray("Date\tEmoglobina (g/dL)\tPiastrine (/mm3)\n2024-01-05\t14,1\t250.000\n"
                          "2024-02-05\t13,8\t180.000\n")
            << QStringLiteral("wide.tsv") << QList<double>{14.1, 250000, 13.8, 180000};
        QTest::newRow("a comma grouping thousands keeps the usual rule")
            << QByteArray("Marker\tValue\nHemoglobin\t14,1\nWBC\t4,500,000\nSpecific gravity\t1,025\n"
                          "Platelets\t250.000\n")
            << QStringLiteral("labs.tsv") << QList<double>{14.1, 4500000, 1025, 250};
        QTest::newRow("no decimal comma keeps the usual rule")
            << QByteArray("Marker\tValue\nSpecific gravity\t1,025\nPlatelets\t250.000\n")
            << QStringLiteral("labs.tsv") << QList<double>{1025, 250};
        QTest::newRow("typed JSON numbers keep their value")
            << QByteArray("[{\"marker\":\"Hemoglobin\",\"value\":\"14,1\"},"
                          "{\"marker\":\"Specific gravity\",\"value\":1.025}]")
            << QStringLiteral("labs.json") << QList<double>{14.1, 1.025};
    }

    void documentNumberStyle()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QList<double>, values);
        QList<double> actual;
        for (const SheetBiomarker &biomarker : HealthDataSheetImporter::parse(data, fileName).biomarkers)
            actual.append(biomarker.numericValue);
        QCOMPARE(actual, values);
    }

    void splitHeaderAndUnit_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::newRow("round") << QStringLiteral("Glucose (mg/dL)") << QStringLiteral("Glucose") << QStringLiteral("mg/dL");
        QTest::newRow("square") << QStringLiteral("LDL [mmol/L]") << QStringLiteral("LDL") << QStringLiteral("mmol/L");
        QTest::newRow("last bracket only") << QStringLiteral("Ratio (A/G) (calc)") << QStringLiteral("Ratio (A/G)")
                                           << QStringLiteral("calc");
        QTest::newRow("only a bracket") << QStringLiteral("(mg/dL)") << QStringLiteral("(mg/dL)") << QStringLiteral("mg/dL");
        QTest::newRow("unclosed") << QStringLiteral("Weight (kg") << QStringLiteral("Weight (kg") << QString();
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
        QTest::newRow("GR") << QStringLiteral("GR") << qint64(200);
        QTest::newRow("lower case") << QStringLiteral("gr") << qint64(200);
        QTest::newRow("IP") << QStringLiteral("IP") << qint64(250);
        QTest::newRow("character below @") << QStringLiteral("A$") << qint64(-1);
        QTest::newRow("too long for 64 bits") << QString(20, QLatin1Char('Z')) << qint64(-1);
    }

    void columnIndex()
    {
        QFETCH(QString, letters);
        QFETCH(qint64, expected);
        QCOMPARE(HealthDataSheetImporter::columnIndex(letters).value_or(-1), expected);
    }

    // --- extraction from text sheets ---------------------------------------------------------------

    void textLayouts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<Values>("expected");

        QTest::newRow("long layout")
            << QByteArray("Test Name,Result,Units,Collection Date\nGlucose,95,mg/dL,2024-01-05\n") << QStringLiteral("report.CSV")
            << Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "CSV", 2, 2)};
        QTest::newRow("header spellings")
            << QByteArray("TEST_NAME,result-value,Observed  At\nGlucose,95,15 Mar 2024\n") << QStringLiteral("a.csv")
            << Values{value("Glucose", "95", 95, "", day(2024, 3, 15), "CSV", 2, 2)};
        QTest::newRow("skipped results, comparison kept as written")
            << QByteArray("Marker,Value\nProtein,Negative\nKetones,\nVitamin  B12,< 5\n") << QStringLiteral("a.csv")
            << Values{value("Vitamin B12", "< 5", 5, "", std::nullopt, "CSV", 4, 2)};
        QTest::newRow("unreadable date keeps the row")
            << QByteArray("Marker,Value,Date\nGlucose,95,03/04/2024\n") << QStringLiteral("a.csv")
            << Values{value("Glucose", "95", 95, "", std::nullopt, "CSV", 2, 2)};
        QTest::newRow("row not reaching the value column")
            << QByteArray("Value,Marker\n95\nGlucose\n96,Sodium\n") << QStringLiteral("a.csv")
            << Values{value("Sodium", "96", 96, "", std::nullopt, "CSV", 4, 1)};
        QTest::newRow("first marker and value headers win")
            << QByteArray("test,analyte,result,value\nA,B,1,2\n") << QStringLiteral("a.csv")
            << Values{value("A", "1", 1, "", std::nullopt, "CSV", 2, 3)};
        QTest::newRow("blank lines are not rows")
            << QByteArray("\n\nMarker,Value\n\n\nGlucose,95\n") << QStringLiteral("a.csv")
            << Values{value("Glucose", "95", 95, "", std::nullopt, "CSV", 2, 2)};
        QTest::newRow("header on row 20")
            << QByteArray("note\n").repeated(19) + "Marker,Value\nGlucose,95\n"
            << QStringLiteral("a.csv") << Values{value("Glucose", "95", 95, "", std::nullopt, "CSV", 21, 2)};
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
            << Values{value("Body Height", "170.2", 170.2, "cm", observed, "CSV", 2, 7),
                      value("Pain severity - 0-10 verbal numeric rating [Score] - Reported", "2", 2, "{score}", observed,
                            "CSV", 3, 7),
                      value("Leukocytes [#/volume] in Blood by Automated count", "7.4", 7.4, "10*3/uL", observed, "CSV",
                            4, 7)};
        QTest::newRow("long header found, wide not tried")
            << QByteArray("Date,Marker,Value\n2024-01-05,42,high\n") << QStringLiteral("a.csv") << Values{};
        QTest::newRow("JSON name, value and date are wide")
            << QByteArray(R"([{"name": "Vitamin B12", "value": 350, "date": "2024-01-05"}, {"name": "Glucose", "value": 95}])")
            << QStringLiteral("a.json")
            << Values{value("value", "350", 350, "", day(2024, 1, 5), "JSON", 2, 2)};
    }

    void textLayouts()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(Values, expected);
        if (expected.isEmpty()) {
            QCOMPARE(errorKindOf([&] { HealthDataSheetImporter::parse(data, fileName); }), ErrorKind::noBiomarkerRows);
            return;
        }
        const auto parsed = HealthDataSheetImporter::parse(data, fileName);
        COMPARE_VALUES(parsed.biomarkers, expected);
        QCOMPARE(parsed.foundValueCount, expected.size());
    }

    void headerBeyondRow20IsNotFound()
    {
        const QByteArray data = QByteArray("note\n").repeated(20) + "Marker,Value\nGlucose,95\n";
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

        QTest::newRow("two patients, long layout")
            << QByteArray("Patient ID,Test,Result,Unit,Date\nP-1001,Glucose,92,mg/dL,2024-02-06\n"
                          "P-1002,Glucose,131,mg/dL,2024-02-06\n")
            << QStringLiteral("a.csv") << QStringLiteral("Patient ID") << 2 << QStringList();
        QByteArray twelve = "patient_id,Date,Glucose (mg/dL)\n";
        for (int p = 1; p <= 12; ++p) {
            for (int visit = 1; visit <= 3; ++visit)
                twelve += "S" + QByteArray::number(100 + p) + ",2024-0" + QByteArray::number(visit) + "-05,"
                          + QByteArray::number(80 + p + visit) + "\n";
        }
        QTest::newRow("twelve people, wide layout") << twelve << QStringLiteral("a.csv") << QStringLiteral("patient_id")
                                                    << 12 << QStringList();
        QTest::newRow("numeric Id repeating over days")
            << QByteArray("Id,Date,WeightKg\n1503960366,2016-04-12,52.6\n1503960366,2016-04-13,52.5\n"
                          "4319703577,2016-04-12,72.4\n4319703577,2016-04-13,72.3\n")
            << QStringLiteral("a.csv") << QStringLiteral("Id") << 2 << QStringList();
        QTest::newRow("MRN") << QByteArray("MRN\tMarker\tValue\n4829746\tHbA1c\t5.6\n5930112\tHbA1c\t6.1\n")
                             << QStringLiteral("a.tsv") << QStringLiteral("MRN") << 2 << QStringList();
        QTest::newRow("subject")
            << QByteArray(R"([{"subject": "a", "test": "TSH", "value": 2.1}, {"subject": "b", "test": "TSH", "value": 1.4}])")
            << QStringLiteral("a.json") << QStringLiteral("subject") << 2 << QStringList();
        QTest::newRow("user id, participant and ptid; the first counts")
            << QByteArray("user_id,Participant,PTID,Date,Steps\nu1,p1,x,2024-01-05,9000\nu2,p1,x,2024-01-05,7000\n")
            << QStringLiteral("a.csv") << QStringLiteral("user_id") << 2 << QStringList();
        // Controls: one person, or an id that names rows or tests, is no reason to refuse.
        QTest::newRow("one patient") << QByteArray("Patient,Test,Result\nA. Sample,Glucose,92\nA. Sample,LDL,118\n")
                                     << QStringLiteral("a.csv") << QString() << 0
                                     << QStringList{"Glucose", "LDL"};
        QTest::newRow("one person's numeric Id is no marker")
            << QByteArray("Id,Date,WeightKg,LogId\n1503960366,2016-04-12,52.6,1460419200000\n"
                          "1503960366,2016-04-13,52.5,1460505600000\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"WeightKg", "WeightKg"};
        QTest::newRow("row numbers in an id column")
            << QByteArray("id,Date,Glucose (mg/dL)\n1,2024-01-05,95\n2,2024-01-06,97\n3,2024-01-07,93\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"Glucose", "Glucose", "Glucose"};
        QTest::newRow("an id repeated on the same row twice")
            << QByteArray("id,Test,Result\n7,Glucose,95\n7,Glucose,95\n8,Sodium,140\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"Glucose", "Glucose", "Sodium"};
        QTest::newRow("test codes")
            << QByteArray("Test ID,Test,Result\n2345-7,Glucose,95\n2823-3,Potassium,4.1\n")
            << QStringLiteral("a.csv") << QString() << 0 << QStringList{"Glucose", "Potassium"};
    }

    void personColumns()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QString, column);
        QFETCH(int, people);
        QFETCH(QStringList, names);
        const auto error = importError(data, fileName);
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
        QCOMPARE(workbook->message(),
                 QStringLiteral("This sheet holds values of 2 people (column Patient ID). Orvu keeps one person's "
                                "record: import a sheet with one person's rows."));
        const auto log = importError(fixture(QStringLiteral("weight_log_two_people.csv")), QStringLiteral("weight.csv"));
        QVERIFY(log);
        QCOMPARE(*log, Importer::manyPeople(QStringLiteral("Id"), 2));
    }

    // --- dates in a column ------------------------------------------------------------------------

    void columnDateOrder_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("dates"); // each value's date, "-" for none
        QTest::addColumn<int>("undatedRows");

        QTest::newRow("month first, slashes")
            << QByteArray("Date,Weight (kg)\n4/12/2016,52.6\n4/13/2016,52.5\n5/2/2016,52.1\n5/12/2016,51.9\n")
            << QStringList{"2016-04-12", "2016-04-13", "2016-05-02", "2016-05-12"} << 0;
        QTest::newRow("month first, hyphens, order shown late")
            << QByteArray("Date,Weight (kg)\n5-2-2016,52.1\n5-3-2016,52.0\n4-13-2016,52.5\n")
            << QStringList{"2016-05-02", "2016-05-03", "2016-04-13"} << 0;
        QTest::newRow("day first, long layout")
            << QByteArray("Test,Result,Unit,Date\nGlucose,95,mg/dL,13/4/2016\nGlucose,97,mg/dL,5/2/2016\n")
            << QStringList{"2016-04-13", "2016-02-05"} << 0;
        QTest::newRow("an order shown on a row without a value still counts")
            << QByteArray("Test,Result,Date\nGlucose,pending,25/12/2016\nGlucose,97,5/2/2016\n")
            << QStringList{"2016-02-05"} << 0;
        QTest::newRow("disagreeing column, wide: the ambiguous row is left out and counted")
            << QByteArray("Date,Glucose (mg/dL)\n13/4/2016,95\n4/14/2016,96\n5/2/2016,97\n")
            << QStringList{"2016-04-13", "2016-04-14"} << 1;
        QTest::newRow("disagreeing column, long: the value keeps no date")
            << QByteArray("Test,Result,Date\nGlucose,95,13/4/2016\nGlucose,96,4/14/2016\nGlucose,97,5/2/2016\n")
            << QStringList{"2016-04-13", "2016-04-14", "-"} << 0;
        QTest::newRow("nothing shows the order: long values keep no date")
            << QByteArray("Test,Result,Date\nGlucose,95,5/2/2016\nGlucose,96,6/3/2016\nGlucose,94,4/4/2016\n")
            << QStringList{"-", "-", "2016-04-04"} << 0;
        QTest::newRow("ISO dates show no order")
            << QByteArray("Date,Glucose (mg/dL)\n2016-04-13,95\n5/2/2016,97\n")
            << QStringList{"2016-04-13"} << 1;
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
        QCOMPARE(parsed.readRowCount(), parsed.rowCount - undatedRows);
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
        QTest::addColumn<qint64>("tableRows");

        const auto csv = [](int dataRows, const QByteArray &firstNote) {
            QByteArray text = "Date,Glucose (mg/dL),Note\n";
            for (int r = 0; r < dataRows; ++r) {
                text += "2024-01-05," + QByteArray::number(80 + r % 40) + "," + (r == 0 ? firstNote : "") + "\n";
                if (r % 1000 == 0)
                    text += "\n,,\n"; // blank lines and empty rows are no rows
            }
            return text;
        };
        QTest::newRow("20050 rows") << csv(20'049, "fasting") << QStringLiteral("a.csv") << qint64(20'050);
        QTest::newRow("21700 rows, a cell past the cell limit")
            << csv(21'699, QByteArray(4'100, 'x')) << QStringLiteral("a.csv") << qint64(21'700);
        QTest::newRow("exactly 20000 rows") << csv(19'999, "fasting") << QStringLiteral("a.csv") << qint64(20'000);
        QByteArray json = "{\"results\": [";
        for (int r = 0; r < 21'699; ++r)
            json += QByteArray(r ? "," : "") + "{\"test\": \"Glucose\", \"value\": " + QByteArray::number(80 + r % 40)
                    + ", \"date\": \"2024-01-05\"}";
        json += "]}";
        QTest::newRow("JSON of 21699 records") << json << QStringLiteral("a.json") << qint64(21'700);
    }

    void rowsPastTheCapAreCounted()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(qint64, tableRows);
        const auto parsed = HealthDataSheetImporter::parse(data, fileName);
        QCOMPARE(parsed.rowCount, 20'000);
        QCOMPARE(parsed.readRowCount(), 20'000);
        QCOMPARE(parsed.tableRowCount, tableRows);
        QCOMPARE(parsed.biomarkers.size(), 19'999);
    }

    // --- units --------------------------------------------------------------------------------------

    void noUnitWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noUnit");
        for (const char *word : {"NULL", "null", "N/A", "n/a", "NA", "na", " NA ", "-", "\u2014", "\u2013"})
            QTest::newRow(word) << QString::fromUtf8(word) << true;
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
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "CSV", 2, 2),
                               value("Platelets", "1,250", 1250, "10^3/\u00b5L", std::nullopt, "CSV", 3, 2),
                               value("Vitamin B12", "< 150", 150, "pmol/L", day(2024, 1, 5), "CSV", 4, 2)}));
        QCOMPARE(parsed.rowCount, 5);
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
        // of Sodium is a stored day number, which is no date text.
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "Labs", 3, 2),
                               value("HbA1c", "5.6", 5.6, "%", std::nullopt, "Labs", 4, 2),
                               value("LDL Cholesterol", "< 100", 100, "mg/dL", std::nullopt, "Labs", 5, 2),
                               value("Sodium", "140", 140, "mmol/L", std::nullopt, "Labs", 7, 2)}));
        QCOMPARE(parsed.rowCount, 9);
    }

    void workbookWideLayout()
    {
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("wide_layout.xlsx")), QStringLiteral("trend.xlsx"));
        COMPARE_VALUES(parsed.biomarkers,
                       (Values{value("Glucose", "95", 95, "mg/dL", day(2024, 1, 5), "Trend", 2, 2),
                               value("HbA1c", "5.6", 5.6, "%", day(2024, 1, 5), "Trend", 2, 3),
                               value("HbA1c", "5.9 %", 5.9, "%", day(2024, 3, 5), "Trend", 5, 3)}));
    }

    void workbookCells()
    {
        const auto sheets = HealthDataSheetImporter::workbookRows(fixture(QStringLiteral("cell_kinds.xlsx")));
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(sheets.at(0).name, QStringLiteral("Sheet 1"));
        QCOMPARE(sheets.at(1).name, QStringLiteral("Sheet 2"));
        const RowTable expected{
            {"Marker", " Value "},
            {"Glucose", "3"},          // rich shared string without its phonetic run; formula's value
            {"Sodium", "140"},         // inline string; string formula's value
            {"99", "1"},               // index outside the table gives the stored index; boolean
            {"Potassium", "#N/A", "4.1"}, // rich inline string; error value; cell without reference
        };
        QCOMPARE(sheets.at(0).rows, expected);
        QCOMPARE(sheets.at(1).rows, RowTable{{"second"}});
    }

    void workbookSparseColumns()
    {
        const auto sheets = HealthDataSheetImporter::workbookRows(fixture(QStringLiteral("sparse_columns.xlsx")));
        QCOMPARE(sheets.size(), 1);
        const RowTable &rows = sheets.first().rows;
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), QStringList({"Marker", "", "", "Value"}));
        QCOMPARE(rows.at(1), QStringList({"Glucose", "", "", "95"}));
        QCOMPARE(rows.at(2), QStringList(200));
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("sparse_columns.xlsx")), QStringLiteral("s.xlsx"));
        COMPARE_VALUES(parsed.biomarkers, (Values{value("Glucose", "95", 95, "", std::nullopt, "Sparse", 2, 4)}));
    }

    void cellsBeyondColumn200AreDropped()
    {
        // The third row holds 16 million empty cells without references. Its cells past column
        // 200 are dropped, so it is no wider than the row limit and the import goes through.
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("wide_empty_row.xlsx")),
                                                           QStringLiteral("wide.xlsx"));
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
        const QString note = QStringLiteral("Fasting sample, repeated measurement. ").repeated(200);
        const QString first = rows.at(1).at(2);
        QCOMPARE(first, note.left(4000));
        for (qsizetype r = 2; r < rows.size(); ++r) {
            QCOMPARE(rows.at(r).at(2), first);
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
        QCOMPARE(parsed.biomarkers.last().name, QStringLiteral("N10"));
        QCOMPARE(parsed.biomarkers.last().sourceRow, 501);
        // The values past the cap are still counted, the third sheet's among them.
        QCOMPARE(parsed.foundValueCount, 15000 + 10000 + 1);
        QCOMPARE(parsed.rowCount, 1501 + 1001 + 2);
    }

    void valuesStopAtTheCapWithinASheet()
    {
        // A wide sheet of a date and 199 numbers per row: the cap falls inside data row 101,
        // after 100 of its values (199 * 100 + 100 = 20000). Every row is still counted.
        const auto parsed = HealthDataSheetImporter::parse(fixture(QStringLiteral("values_20000x200.xlsx")),
                                                           QStringLiteral("wide.xlsx"));
        QCOMPARE(parsed.biomarkers.size(), 20000);
        QCOMPARE(parsed.rowCount, 20000);
        QCOMPARE(parsed.biomarkers.last().sourceRow, 1 + 101);
        QCOMPARE(parsed.biomarkers.last().sourceColumn, 1 + 100);
        QCOMPARE(parsed.biomarkers.last().name, QStringLiteral("M101"));
        QCOMPARE(parsed.foundValueCount, 19999 * 199);
    }

    void cappedValuesAreTheFirstOnes()
    {
        // 7000 rows of three values: the first 20000 of the 21000 are kept, the same as cutting
        // the full extraction.
        QByteArray csv = "Date,A,B,C\n";
        for (int r = 0; r < 7000; ++r)
            csv += "2024-01-05," + QByteArray::number(r) + ",1." + QByteArray::number(r) + ",2\n";
        const auto parsed = HealthDataSheetImporter::parse(csv, QStringLiteral("wide.csv"));
        const auto all = HealthDataSheetImporter::extractBiomarkers(
            HealthDataSheetImporter::parseDelimitedText(QString::fromLatin1(csv), QLatin1Char(',')), QStringLiteral("CSV"));
        QCOMPARE(all.size(), 21000);
        COMPARE_VALUES(parsed.biomarkers, all.mid(0, 20000));
        QCOMPARE(parsed.rowCount, 7001);
        QCOMPARE(parsed.foundValueCount, 21000);
    }

    // --- workbook limits and bad archives ---------------------------------------------------------

    void workbookFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("expected"); // -1: imports; else the error kind

        QTest::newRow("50 worksheets") << QStringLiteral("sheets_50.xlsx") << -1;
        QTest::newRow("51 worksheets") << QStringLiteral("sheets_51.xlsx") << int(ErrorKind::workbookLimit);
        QTest::newRow("20000 rows") << QStringLiteral("rows_20000.xlsx") << -1;
        QTest::newRow("20001 rows") << QStringLiteral("rows_20001.xlsx") << int(ErrorKind::workbookLimit);
        QTest::newRow("2000 entries") << QStringLiteral("entries_2000.xlsx") << -1;
        QTest::newRow("2001 entries") << QStringLiteral("entries_2001.xlsx") << int(ErrorKind::workbookLimit);
        QTest::newRow("parent folder in a path") << QStringLiteral("path_parent.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("absolute path") << QStringLiteral("path_absolute.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("leading backslash") << QStringLiteral("path_backslash.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("understated entry size") << QStringLiteral("bomb_understated.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("one part read by many sheets") << QStringLiteral("bomb_shared_part.xlsx")
                                                      << int(ErrorKind::workbookLimit);
        QTest::newRow("no entries") << QStringLiteral("no_entries.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("missing workbook part") << QStringLiteral("missing_workbook.xlsx") << int(ErrorKind::unreadable);
        QTest::newRow("malformed worksheet") << QStringLiteral("malformed_sheet.xlsx") << int(ErrorKind::unreadable);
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
        std::optional<ParsedHealthDataSheet> parsed;
        const auto error = errorKindOf([&] { parsed = HealthDataSheetImporter::parse(data, file); });
        if (expected < 0) {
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

        QTest::newRow("entry of exactly 64 MiB") << QStringLiteral("entry_64mib.zip") << -1;
        QTest::newRow("entry one byte over") << QStringLiteral("entry_64mib_plus_1.zip") << int(ErrorKind::workbookLimit);
        QTest::newRow("exactly 160 MiB in all") << QStringLiteral("total_160mib.zip") << -1;
        QTest::newRow("one byte over in all") << QStringLiteral("total_160mib_plus_1.zip") << int(ErrorKind::workbookLimit);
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
        const auto error = errorKindOf([&] { HealthDataSheetImporter::validateWorkbookArchive(data); });
        if (expected < 0)
            QVERIFY(!error);
        else
            QCOMPARE(error, std::optional<ErrorKind>(ErrorKind(expected)));
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(HealthDataSheetImporterTest)

#include "tst_healthdatasheetimporter.moc"
