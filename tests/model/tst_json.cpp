/*
 * Checks the strict reading and writing of JSON: typed readers that throw a DecodingError with a
 * kind, a parser that refuses broken text, writers that refuse non-finite numbers, and the text
 * forms of dates, UUIDs and keys. Where a refusal is expected on decoding, the call mostly goes
 * through decodingKind, which turns the exception into a value that QCOMPARE can check.
 * Table-driven tests come in pairs: QTest runs the slot ending in _data first, then its namesake
 * once per row, and QFETCH finds columns by name and type, so both halves must agree.
 */
#include "model/Json.h"
#include "model/Enumerations.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace orvu;
using namespace orvu::json;
using Kind = DecodingError::Kind;

// A type needs a metatype before it can be a column of a QTest table. The macro has to stand at
// global scope and needs the full name of the type.
Q_DECLARE_METATYPE(orvu::json::DecodingError::Kind)

namespace {

// Uses Qt's own parser, so the readers are tested apart from parse(). Malformed text gives an
// empty object here without any error, so a typo in a literal shows up as keyNotFound.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Runs the call and hands back the kind of the DecodingError it throws; an exception of another
// type passes through to QTest. If nothing is thrown, qFail has already marked the test as failed,
// so the kind returned afterwards can't turn it into a pass, even for rows that expect
// dataCorrupted.
template<typename F>
Kind decodingKind(F read)
{
    try {
        read();
    } catch (const DecodingError &error) {
        return error.kind();
    }
    QTest::qFail("no DecodingError was thrown", __FILE__, __LINE__);
    return Kind::dataCorrupted;
}

} // namespace

class JsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows keep the kinds apart: an absent key is keyNotFound, a null under the key is
    // valueNotFound, a wrong JSON type is typeMismatch, and a string whose text breaks the format
    // is dataCorrupted.
    void strictReaders_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("type");
        QTest::addColumn<Kind>("expected");
        QTest::newRow("missing string") << "{}" << "string" << Kind::keyNotFound;
        QTest::newRow("null string") << R"({"k":null})" << "string" << Kind::valueNotFound;
        QTest::newRow("number for string") << R"({"k":1})" << "string" << Kind::typeMismatch;
        QTest::newRow("string for number") << R"({"k":"1.5"})" << "double" << Kind::typeMismatch;
        QTest::newRow("bool for number") << R"({"k":true})" << "double" << Kind::typeMismatch;
        QTest::newRow("fraction for integer") << R"({"k":3.5})" << "int" << Kind::typeMismatch;
        // 1e30 is a whole number but far above the qint64 maximum of about 9.2e18, so a plain cast
        // would be undefined behaviour.
        QTest::newRow("huge for integer") << R"({"k":1e30})" << "int" << Kind::typeMismatch;
        // 0 isn't taken as false, just as true isn't taken as a number above.
        QTest::newRow("number for bool") << R"({"k":0})" << "bool" << Kind::typeMismatch;
        QTest::newRow("object for array") << R"({"k":{}})" << "array" << Kind::typeMismatch;
        QTest::newRow("number in string list") << R"({"k":["a",2]})" << "strings" << Kind::typeMismatch;
        // A null inside the list is a typeMismatch, unlike a null directly under the key, which is
        // valueNotFound.
        QTest::newRow("null in string list") << R"({"k":["a",null]})" << "strings" << Kind::typeMismatch;
        QTest::newRow("date with fraction") << R"({"k":"2026-01-02T03:04:05.123Z"})" << "date" << Kind::dataCorrupted;
        QTest::newRow("date without zone") << R"({"k":"2026-01-02T03:04:05"})" << "date" << Kind::dataCorrupted;
        QTest::newRow("impossible date") << R"({"k":"2026-02-30T03:04:05Z"})" << "date" << Kind::dataCorrupted;
        QTest::newRow("date only") << R"({"k":"2026-01-02"})" << "date" << Kind::dataCorrupted;
        QTest::newRow("uuid too short") << R"({"k":"1234"})" << "uuid" << Kind::dataCorrupted;
        // QUuid::fromString accepts braces, so it isn't strict enough alone to refuse this row.
        QTest::newRow("uuid with braces") << R"({"k":"{6B29FC40-CA47-1067-B31D-00DD010662DA}"})" << "uuid" << Kind::dataCorrupted;
        QTest::newRow("display name for provider") << R"({"k":"OpenAI"})" << "provider" << Kind::dataCorrupted;
        QTest::newRow("capitalised status") << R"({"k":"Ready"})" << "status" << Kind::dataCorrupted;
    }

    void strictReaders()
    {
        QFETCH(QString, document);
        QFETCH(QString, type);
        QFETCH(Kind, expected);
        const QJsonObject o = object(document.toUtf8().constData());
        const QString key = QStringLiteral("k");
        // Only the exception counts, so the values read are dropped. A type matching no branch
        // reads nothing and throws nothing, so a misspelt row fails in decodingKind. A new reader
        // needs both a row and a branch here.
        const Kind actual = decodingKind([&] {
            if (type == QLatin1String("string")) requireString(o, key);
            else if (type == QLatin1String("double")) requireDouble(o, key);
            else if (type == QLatin1String("int")) requireInt64(o, key);
            else if (type == QLatin1String("bool")) requireBool(o, key);
            else if (type == QLatin1String("array")) requireArray(o, key);
            else if (type == QLatin1String("strings")) requireStringList(o, key);
            else if (type == QLatin1String("date")) requireDate(o, key);
            else if (type == QLatin1String("uuid")) requireUuid(o, key);
            else if (type == QLatin1String("provider")) requireEnum<AIProvider>(o, key);
            else if (type == QLatin1String("status")) requireEnum<ReportStatus>(o, key);
        });
        QCOMPARE(actual, expected);
    }

    void integersKeepTheirValue()
    {
        // 3.0 counts as an integer, while 3.5 is refused in strictReaders. 9007199254740993 is
        // 2^53 + 1, which a double can't hold: read through one, it would come back as
        // 9007199254740992.
        const QJsonObject o = object(R"({"a":3,"b":3.0,"c":9007199254740993,"d":-12})");
        QCOMPARE(requireInt64(o, QStringLiteral("a")), 3);
        QCOMPARE(requireInt64(o, QStringLiteral("b")), 3);
        QCOMPARE(requireInt64(o, QStringLiteral("c")), Q_INT64_C(9007199254740993));
        QCOMPARE(requireInt64(o, QStringLiteral("d")), -12);
    }

    void optionalReadersTreatNullAsAbsent()
    {
        const QJsonObject o = object(R"({"n":null,"s":"x"})");
        QVERIFY(!optionalString(o, QStringLiteral("n")).has_value());
        QVERIFY(!optionalString(o, QStringLiteral("missing")).has_value());
        QCOMPARE(optionalString(o, QStringLiteral("s")).value(), QStringLiteral("x"));
        // Optional covers absence and null only; a value of the wrong type still throws.
        QCOMPARE(decodingKind([&] { optionalDouble(o, QStringLiteral("s")); }), Kind::typeMismatch);
    }

    void errorNamesThePathOfANestedFault()
    {
        const QJsonObject o = object(R"({"items":[{"v":"ok"},{"v":1}]})");
        try {
            // The innermost reader knows only "v". The path grows on the way out: the element's
            // key is passed to decodeNested, and the error ends up as items[1].v. Item 0 is valid,
            // so the index shows that the failing element is named, not simply the first.
            decodeArray<QString>(requireArray(o, QStringLiteral("items")), QStringLiteral("items"),
                                 [](const QJsonValue &value, const QString &key) {
                                     return decodeNested(value, key, [](const QJsonObject &inner) {
                                         return requireString(inner, QStringLiteral("v"));
                                     });
                                 });
            QFAIL("no error");
        } catch (const DecodingError &error) {
            QCOMPARE(error.key(), QStringLiteral("items[1].v"));
            QVERIFY(error.message().contains(QStringLiteral("items[1].v")));
        }
    }

    void parseRefusesBrokenDocuments_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray(R"({"a":)");
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)");
        // The bytes FF and FE don't occur anywhere in valid UTF-8.
        QTest::newRow("not utf-8 text") << QByteArray("\xff\xfe{", 3);
    }

    void parseRefusesBrokenDocuments()
    {
        QFETCH(QByteArray, data);
        QCOMPARE(decodingKind([&] { parse(data); }), Kind::dataCorrupted);
    }

    // A byte-order mark is skipped only where the document starts; inside it, every U+FEFF of a
    // key or a value is kept, written raw or as an escape.
    void parseKeepsEveryCharacterOfStrings_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString mark(QChar(0xFEFF));
        // The literal is split before the "a" because a hex escape takes in all hex digits that
        // follow; unsplit, it would read \xBFa, which doesn't fit a char.
        QTest::newRow("raw mark opening a value") << QByteArray("{\"k\":\"\xEF\xBB\xBF" "a\"}") << "k" << mark + "a";
        // In a raw string literal the escape stays as six characters, so it is the JSON parser
        // that decodes it.
        QTest::newRow("escaped mark opening a value") << QByteArray(R"({"k":"\ufeffa"})") << "k" << mark + "a";
        QTest::newRow("two raw marks") << QByteArray("{\"k\":\"\xEF\xBB\xBF\xEF\xBB\xBF\"}") << "k" << mark + mark;
        QTest::newRow("mark inside a value") << QByteArray("{\"k\":\"a\xEF\xBB\xBF" "b\"}") << "k" << "a" + mark + "b";
        QTest::newRow("raw mark opening a key") << QByteArray("{\"\xEF\xBB\xBF" "k\":\"v\"}") << mark + "k" << "v";
        QTest::newRow("document mark skipped") << QByteArray("\xEF\xBB\xBF{\"k\":\"\xEF\xBB\xBF" "a\"}") << "k" << mark + "a";
    }

    void parseKeepsEveryCharacterOfStrings()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QJsonObject object = parseObject(data);
        // Comparing the whole key list catches a mark lost from a key as well as a stray extra
        // key.
        QCOMPARE(object.keys(), QStringList{key});
        QCOMPARE(object.value(key).toString(), value);
    }

    void byteOrderMarkOutsideAStringIsRefused()
    {
        QCOMPARE(decodingKind([] { parse("{\"k\":1\xEF\xBB\xBF}"); }), Kind::dataCorrupted);
        QCOMPARE(decodingKind([] { parse("{\"k\":1}\xEF\xBB\xBF"); }), Kind::dataCorrupted);
    }

    void parseObjectRefusesAnArray()
    {
        // The text is valid JSON, so the fault is its type and not dataCorrupted.
        QCOMPARE(decodingKind([] { parseObject("[1,2]"); }), Kind::typeMismatch);
    }

    void writerRefusesNonFiniteNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }

    void writerRefusesNonFiniteNumbers()
    {
        QFETCH(double, value);
        QVERIFY_THROWS_EXCEPTION(EncodingError, number(value, QStringLiteral("numericValue")));
        // A number that slipped into a document by another road is caught when writing.
        QJsonObject o;
        // The number sits in an array inside the object, so the check has to descend through both
        // kinds of container.
        o.insert(QStringLiteral("nested"), QJsonArray{QJsonValue(value)});
        QVERIFY_THROWS_EXCEPTION(EncodingError, writeCompact(o));
    }

    void writerKeepsFiniteNumbersExact()
    {
        QJsonObject o;
        o.insert(QStringLiteral("a"), number(0.1));
        o.insert(QStringLiteral("b"), number(qint64(-7)));
        o.insert(QStringLiteral("c"), number(1e300));
        const QJsonObject back = parseObject(writeCompact(o));
        QCOMPARE(requireDouble(back, QStringLiteral("a")), 0.1);
        QCOMPARE(requireInt64(back, QStringLiteral("b")), -7);
        QCOMPARE(requireDouble(back, QStringLiteral("c")), 1e300);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc");
        QTest::newRow("zulu") << "2026-03-01T08:30:00Z" << "2026-03-01T08:30:00Z";
        QTest::newRow("positive offset") << "2026-03-01T10:30:00+02:00" << "2026-03-01T08:30:00Z";
        // 23:30 plus 9 hours is 08:30 the next day, and as 2026 is no leap year, that day is 1
        // March.
        QTest::newRow("negative offset crosses midnight") << "2026-02-28T23:30:00-09:00"
                                                          << "2026-03-01T08:30:00Z";
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << "2024-02-29T00:00:00Z";
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const QDateTime parsed = parseDate(text);
        QVERIFY(parsed.isValid());
        QCOMPARE(formatDate(parsed), utc);
    }

    void formatDateWritesWholeSecondsInUtc()
    {
        // At UTC+5, 12:00:05.987 becomes 07:00:05Z: the fraction is cut off, since rounding would
        // give 06. It has to go, because parseDate refuses fractions.
        const QDateTime local(QDate(2026, 7, 4), QTime(12, 0, 5, 987), QTimeZone(3600 * 5));
        QCOMPARE(formatDate(local), QStringLiteral("2026-07-04T07:00:05Z"));
        // QDateTime compares instants, so the differing zones don't matter, but the lost 987 ms
        // must be taken off first.
        QCOMPARE(parseDate(formatDate(local)), local.addMSecs(-987));
    }

    void uuidsAreUpperCaseText()
    {
        const QUuid id = QUuid::fromString(QStringLiteral("6b29fc40-ca47-1067-b31d-00dd010662da"));
        QCOMPARE(uuidText(id), QStringLiteral("6B29FC40-CA47-1067-B31D-00DD010662DA"));
        QCOMPARE(parseUuid(QStringLiteral("6b29fc40-ca47-1067-b31d-00dd010662da")), id);
        QCOMPARE(parseUuid(uuidText(id)), id);
        // 32 hex digits and 4 hyphens, without braces.
        QCOMPARE(uuidText(id).size(), 36);
    }

    void snakeCase_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "source_page" << "sourcePage";
        QTest::newRow("three words") << "has_reference_bounds" << "hasReferenceBounds";
        QTest::newRow("single word") << "name" << "name";
        QTest::newRow("camel kept") << "sourcePage" << "sourcePage";
        QTest::newRow("leading underscore kept") << "_source_page" << "_sourcePage";
        QTest::newRow("trailing underscore kept") << "source_page_" << "sourcePage_";
        QTest::newRow("double underscore") << "source__page" << "sourcePage";
        // With an underscore between words, SOURCE becomes source and PAGE becomes Page; a key
        // without one, like sourcePage above, keeps its capitals.
        QTest::newRow("later words lower-cased") << "SOURCE_PAGE" << "sourcePage";
        QTest::newRow("only underscores") << "__" << "__";
        QTest::newRow("empty") << "" << "";
    }

    void snakeCase()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(convertFromSnakeCase(key), expected);
    }

    void snakeCaseConvertsNestedKeysButNotValues()
    {
        // The values contain underscores too, so a conversion that reached them would turn
        // in_range into inRange. The keys lie both at the top and in an object within an array,
        // which checks the recursion.
        const QJsonValue converted = convertKeysFromSnakeCase(
            parse(R"({"lab_markers":[{"result_text":"in_range"}],"urgency_level":"general_wellness"})"));
        const QJsonObject o = converted.toObject();
        QCOMPARE(o.value(QStringLiteral("urgencyLevel")).toString(), QStringLiteral("general_wellness"));
        QCOMPARE(o.value(QStringLiteral("labMarkers")).toArray().at(0).toObject()
                     .value(QStringLiteral("resultText")).toString(),
                 QStringLiteral("in_range"));
    }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
