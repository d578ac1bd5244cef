/*
 * Checks how a manual measurement is named, formatted, read from JSON and written back. Qt Test
 * runs each private slot as a test, and a slot with a matching _data() function runs once per row
 * of that table. Nearly every test starts from one valid JSON object, decodes it and changes only
 * the field under test, so a failure points at that field. The number tests depend on the default
 * QLocale, which is shared by the whole process: they set it before formatting, and cleanup() puts
 * it back afterwards. The JSON tests cover both directions, what is accepted and written again and
 * which key a refusal names.
 */
#include "model/Json.h"
#include "model/Measurement.h"

#include <QJsonArray>
#include <QLocale>
#include <QTest>

using namespace orvu;

namespace {

// The smallest valid measurement: eight keys, with secondaryValue left out on purpose.
// secondValueKey() counts these keys and unreadable() breaks them one at a time, so adding or
// removing a key here means changing the 8 and 9 expected there.
QJsonObject measurementObject()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("F6A7B8C9-D0E1-4F2A-B3C4-D5E6F7A8B9C0")},
        {QStringLiteral("kind"), QStringLiteral("weight")},
        {QStringLiteral("name"), QString()},
        {QStringLiteral("value"), 72.4},
        {QStringLiteral("unit"), QStringLiteral("kg")},
        {QStringLiteral("observedAt"), QStringLiteral("2026-03-02T07:10:00Z")},
        {QStringLiteral("note"), QStringLiteral("Morning")},
        {QStringLiteral("createdAt"), QStringLiteral("2026-03-02T07:12:00Z")},
    };
}

// Decodes the base object and then overwrites three fields, so id, dates, unit and note stay valid
// and equal between calls. Without a second argument secondaryValue is empty. The name from the
// base object is blank, so a test that needs one must set it itself.
ManualMeasurement measurement(MeasurementKind kind, double value, std::optional<double> second = {})
{
    ManualMeasurement m = ManualMeasurement::fromJson(measurementObject());
    m.kind = kind;
    m.value = value;
    m.secondaryValue = second;
    return m;
}

} // namespace

class MeasurementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Runs after every test function and every data row. Without it, a German default set by
        // one row would carry over into the next test that formats a number.
        QLocale::setDefault(QLocale::c());
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank name shows title") << "weight" << "  " << "Weight";
        // A name made only of white space counts as blank, line breaks included, so the kind's
        // title is shown.
        QTest::newRow("line breaks only") << "waist" << " \n\t\r\n" << "Waist";
        QTest::newRow("empty custom") << "custom" << "" << "Custom measurement";
        QTest::newRow("trimmed, inner space kept") << "custom" << "  Body fat \n" << "Body fat";
        // The name starts with U+00A0 and ends with U+2003. Trimming must therefore cover Unicode
        // spaces, not just the ASCII ones.
        QTest::newRow("no-break space trimmed") << "steps" << "\u00A0Walk\u2003" << "Walk";
        QTest::newRow("name wins over title") << "bloodPressure" << "Left arm" << "Left arm";
    }

    void displayName()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // The optional is dereferenced unchecked, so the kind column must hold an exact raw value.
        // The value 1 plays no part in the name.
        ManualMeasurement m = measurement(*fromRawValue<MeasurementKind>(kind), 1);
        m.name = name;
        QCOMPARE(m.displayName(), shown);
    }

    void format_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("en whole") << "en_US" << 120.0 << "120";
        QTest::newRow("en trailing zero dropped") << "en_US" << 72.0 << "72";
        QTest::newRow("en one digit") << "en_US" << 72.5 << "72.5";
        // At most two decimals are shown: 72.456 lies closer to 72.46 than to 72.45.
        QTest::newRow("en third digit rounds up") << "en_US" << 72.456 << "72.46";
        QTest::newRow("en 5.456") << "en_US" << 5.456 << "5.46";
        QTest::newRow("en grouping") << "en_US" << 12345.6 << "12,345.6";
        QTest::newRow("en tiny to zero") << "en_US" << 0.004 << "0";
        QTest::newRow("en second zero dropped") << "en_US" << 1.10 << "1.1";
        // 0.125 has an exact binary form, so this is a true tie between 0.12 and 0.13. The even
        // last digit wins, which gives 0.12; in the next row 0.375 goes to 0.38 for the same
        // reason.
        QTest::newRow("en exact tie to even down") << "en_US" << 0.125 << "0.12";
        QTest::newRow("en exact tie to even up") << "en_US" << 0.375 << "0.38";
        // Ties are decided on the decimal digits of the number, not on its binary value
        // (2.675 is stored as 2.67499…; the platform formatters still show 2.68).
        QTest::newRow("en decimal tie to even up") << "en_US" << 2.675 << "2.68";
        // Halfway between 72.44 and 72.45; 4 is even, so the result goes down.
        QTest::newRow("en decimal tie to even down") << "en_US" << 72.445 << "72.44";
        // The tie is between 1.00 and 1.01. The even 0 wins, and the trailing zeros are then
        // dropped along with the decimal point, leaving "1".
        QTest::newRow("en decimal tie stored above") << "en_US" << 1.005 << "1";
        // The tie is between 1.01 and 1.02, and 2 is even.
        QTest::newRow("en decimal tie stored below") << "en_US" << 1.015 << "1.02";
        QTest::newRow("en above tie") << "en_US" << 72.4551 << "72.46";
        QTest::newRow("en carry into whole") << "en_US" << 9.996 << "10";
        // Rounding carries through every digit to 1000.00. The group separator has to be placed
        // after rounding, because 999.995 itself has no thousands digit.
        QTest::newRow("en carry into new digit") << "en_US" << 999.995 << "1,000";
        QTest::newRow("en negative tie") << "en_US" << -2.675 << "-2.68";
        QTest::newRow("en negative carry") << "en_US" << -99.999 << "-100";
        // The value rounds to zero but keeps its sign, unlike the positive 0.004 above, which
        // shows a plain "0".
        QTest::newRow("en negative tiny") << "en_US" << -0.004 << "-0";
        QTest::newRow("en negative") << "en_US" << -3.5 << "-3.5";
        QTest::newRow("de decimal comma") << "de_DE" << 72.5 << "72,5";
        QTest::newRow("de grouping") << "de_DE" << 12345.6 << "12.345,6";
        QTest::newRow("de whole") << "de_DE" << 80.0 << "80";
        QTest::newRow("de two digits") << "de_DE" << 5.456 << "5,46";
    }

    // Shown numbers follow the default locale; data is never formatted with the C library.
    void format()
    {
        QFETCH(QString, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        // format() takes no locale argument, so the default locale is the only way to choose the
        // separators.
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(ManualMeasurement::format(value), text);
    }

    void resultText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<std::optional<double>>("second");
        QTest::addColumn<QString>("text");
        QTest::newRow("blood pressure") << "bloodPressure" << 120.0 << std::optional<double>(80) << "120/80";
        // With no second value the slash is left out too, so the text is not "120/".
        QTest::newRow("blood pressure without second") << "bloodPressure" << 120.0 << std::optional<double>() << "120";
        // A stored second value alone is not enough to show it; the kind decides. Weight with 72
        // and 80 gives just "72".
        QTest::newRow("second ignored on weight") << "weight" << 72.0 << std::optional<double>(80) << "72";
        QTest::newRow("fractions") << "bloodPressure" << 118.5 << std::optional<double>(79.25) << "118.5/79.25";
    }

    void resultText()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(std::optional<double>, second);
        QFETCH(QString, text);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(measurement(*fromRawValue<MeasurementKind>(kind), value, second).resultText(), text);
    }

    void resultTextFollowsLocaleChange()
    {
        // One const object is formatted under two defaults. The text must be built on each call; a
        // result cached under the English locale would fail the German comparison.
        const ManualMeasurement m = measurement(MeasurementKind::bloodPressure, 120.5, 80.25);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QCOMPARE(m.resultText(), QStringLiteral("120.5/80.25"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(m.resultText(), QStringLiteral("120,5/80,25"));
    }

    void labels()
    {
        QCOMPARE(measurementkind::primaryLabel(MeasurementKind::bloodPressure), QStringLiteral("Systolic"));
        QCOMPARE(measurementkind::secondaryLabel(MeasurementKind::bloodPressure), std::optional(QStringLiteral("Diastolic")));
        for (MeasurementKind kind : allCases<MeasurementKind>()) {
            QVERIFY(!measurementkind::title(kind).isEmpty());
            QVERIFY(!measurementkind::symbol(kind).isEmpty());
            // Blood pressure is the one kind with its own pair of labels, checked above. The rest
            // share "Value" and have no second label.
            if (kind == MeasurementKind::bloodPressure)
                continue;
            QCOMPARE(measurementkind::primaryLabel(kind), QStringLiteral("Value"));
            QCOMPARE(measurementkind::secondaryLabel(kind), std::nullopt);
        }
        // Pins both ends of the kind order, so a kind added after custom or before bloodPressure
        // fails here.
        QCOMPARE(allCases<MeasurementKind>().first(), MeasurementKind::bloodPressure);
        QCOMPARE(allCases<MeasurementKind>().last(), MeasurementKind::custom);
    }

    void kindRawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::newRow("bloodPressure") << "bloodPressure" << true;
        QTest::newRow("restingHeartRate") << "restingHeartRate" << true;
        // Raw values match exactly: letter case, display titles and surrounding spaces are not
        // forgiven.
        QTest::newRow("capital B") << "BloodPressure" << false;
        QTest::newRow("title") << "Weight" << false;
        QTest::newRow("height") << "height" << false;
        QTest::newRow("padded") << " steps" << false;
    }

    void kindRawValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, known);
        const auto kind = fromRawValue<MeasurementKind>(text);
        QCOMPARE(kind.has_value(), known);
        // Only a known kind can be turned back into text, and it must give the same spelling it
        // was read from.
        if (kind)
            QCOMPARE(rawValue(*kind), text);
    }

    void secondValueKey_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<std::optional<double>>("read");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << std::optional<double>();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << std::optional<double>();
        QTest::newRow("number") << QJsonValue(81.5) << std::optional<double>(81.5);
    }

    void secondValueKey()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(std::optional<double>, read);
        QJsonObject object = measurementObject();
        object.insert(QStringLiteral("kind"), QStringLiteral("bloodPressure"));
        // Undefined stands for "no such key", so the object is left as it is. A JSON null is
        // inserted as a real null, which lets the two cases be tested apart.
        if (!stored.isUndefined())
            object.insert(QStringLiteral("secondaryValue"), stored);
        const ManualMeasurement m = ManualMeasurement::fromJson(object);
        QCOMPARE(m.secondaryValue, read);
        const QJsonObject written = m.toJson();
        // An empty second value is written by leaving the key out, so a null that was read does
        // not come back as null.
        QCOMPARE(written.contains(QStringLiteral("secondaryValue")), read.has_value());
        // Eight base keys, plus secondaryValue when it holds a number.
        QCOMPARE(written.keys().size(), read ? 9 : 8);
        QCOMPARE(ManualMeasurement::fromJson(written), m);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // Used as a marker in the value column: unreadable() removes the key instead of replacing
        // it.
        const QJsonValue remove(QJsonValue::Undefined);
        QTest::newRow("kind height") << "kind" << QJsonValue(QStringLiteral("height"));
        QTest::newRow("kind capitalised") << "kind" << QJsonValue(QStringLiteral("BloodPressure"));
        QTest::newRow("observation date missing") << "observedAt" << remove;
        QTest::newRow("creation date as number") << "createdAt" << QJsonValue(1772435520);
        QTest::newRow("value as text") << "value" << QJsonValue(QStringLiteral("72.4"));
        // The base object has no such key, so this row adds one. The key is optional, but a value
        // of the wrong type is still refused rather than taken as absent.
        QTest::newRow("second value as text") << "secondaryValue" << QJsonValue(QStringLiteral("80"));
        QTest::newRow("note missing") << "note" << remove;
        QTest::newRow("name null") << "name" << QJsonValue(QJsonValue::Null);
        QTest::newRow("id lower-case garbage") << "id" << QJsonValue(QStringLiteral("f6a7b8c9"));
    }

    void unreadable()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject object = measurementObject();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        try {
            ManualMeasurement::fromJson(object);
            // Reached only when fromJson() returned normally, so a missing exception cannot pass
            // unnoticed.
            QFAIL("an unreadable measurement was read");
        } catch (const json::DecodingError &error) {
            // For a measurement decoded on its own the error names the bare key. Inside a library
            // the same failure carries a path such as measurements[1].kind.
            QCOMPARE(error.key(), key);
        }
    }

    void unknownKeysIgnored()
    {
        QJsonObject object = measurementObject();
        object.insert(QStringLiteral("source"), QStringLiteral("watch"));
        const ManualMeasurement m = ManualMeasurement::fromJson(object);
        QVERIFY(!m.toJson().contains(QStringLiteral("source")));
        // QUuid prints lower-case hex digits, so the test converts them here. The JSON checked
        // next must already be in upper case as written by toJson().
        QCOMPARE(m.id.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("F6A7B8C9-D0E1-4F2A-B3C4-D5E6F7A8B9C0"));
        QCOMPARE(m.toJson().value(QStringLiteral("id")).toString(), QStringLiteral("F6A7B8C9-D0E1-4F2A-B3C4-D5E6F7A8B9C0"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(MeasurementTest)
#include "tst_measurement.moc"
