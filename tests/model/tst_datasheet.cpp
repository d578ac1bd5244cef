/*
 * Checks imported data sheets and their rows: the texts a row derives from its position, and the
 * JSON form of a whole sheet. Position tests start from row(), and JSON tests start from
 * sheetObject(), a minimal valid sheet to which they add keys or in which they break one. Optional
 * keys may be absent or null, and are left out when a sheet is written; a required key that is
 * absent or unreadable throws an error that names its path.
 */
#include "model/DataSheet.h"
#include "model/Json.h"

#include <QJsonArray>
#include <QTest>

using namespace orvu;

namespace {

// Name, result and unit are fixed, so ids differ by sheet, row and column alone until a test edits
// a field. The column is optional because a value can come from a source that has none.
SheetBiomarker row(const QString &sheet, qint64 sourceRow, std::optional<qint64> column)
{
    SheetBiomarker b;
    b.name = QStringLiteral("Glucose");
    b.resultText = QStringLiteral("95");
    b.numericValue = 95;
    b.hasNumericValue = true;
    b.unit = QStringLiteral("mg/dL");
    b.sourceSheet = sheet;
    b.sourceRow = sourceRow;
    b.sourceColumn = column;
    return b;
}

// Holds the required keys and none of the optional ones, neither in the sheet nor in its row. The
// id is in lower case on purpose for optionalKeys(), which expects it back in upper case. Each
// call builds a new object, so a test may change it freely.
QJsonObject sheetObject()
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("d4e5f6a7-b8c9-4da1-8b2c-3d4e5f6a7b8c")},
        {QStringLiteral("fileName"), QStringLiteral("export.tsv")},
        {QStringLiteral("importedAt"), QStringLiteral("2026-02-20T12:00:00Z")},
        {QStringLiteral("byteCount"), 311},
        {QStringLiteral("encryptedPath"), QStringLiteral("/vault/D4E5F6A7.orvuvault")},
        {QStringLiteral("kind"), QStringLiteral("tsv")},
        {QStringLiteral("biomarkers"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Ferritin")},
                                {QStringLiteral("resultText"), QStringLiteral("< 5")},
                                {QStringLiteral("numericValue"), 5},
                                {QStringLiteral("hasNumericValue"), true},
                                {QStringLiteral("unit"), QString()},
                                {QStringLiteral("sourceSheet"), QStringLiteral("TSV")},
                                {QStringLiteral("sourceRow"), 2}}}},
        {QStringLiteral("isReviewed"), false},
    };
}

} // namespace

class DataSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns count from 1 and have no zero digit, so Z is followed by AA. For example 28 = 1*26 +
    // 2 gives AB, 702 = 26*26 + 26 gives ZZ, and 703 = 676 + 26 + 1 gives AAA.
    void columnName_data()
    {
        QTest::addColumn<qint64>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("1") << qint64(1) << "A";
        QTest::newRow("26") << qint64(26) << "Z";
        QTest::newRow("27") << qint64(27) << "AA";
        QTest::newRow("28") << qint64(28) << "AB";
        QTest::newRow("52") << qint64(52) << "AZ";
        QTest::newRow("53") << qint64(53) << "BA";
        QTest::newRow("702") << qint64(702) << "ZZ";
        QTest::newRow("703") << qint64(703) << "AAA";
        // 16384 = 24*676 + 6*26 + 4, and the 24th, 6th and 4th letters are X, F and D.
        QTest::newRow("last workbook column") << qint64(16384) << "XFD";
        // There is no column below 1, so zero and negative numbers give an empty text instead of
        // an error.
        QTest::newRow("zero") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-3) << "";
    }

    void columnName()
    {
        QFETCH(qint64, column);
        QFETCH(QString, letters);
        QCOMPARE(SheetBiomarker::columnName(column), letters);
    }

    void derivedTexts_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<qint64>("sourceRow");
        QTest::addColumn<std::optional<qint64>>("column");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("id");

        const std::optional<qint64> none;
        QTest::newRow("with column") << "Labs" << qint64(4) << std::optional<qint64>(3)
                                     << "Labs \u00B7 row 4 \u00B7 col C" << "Labs|4|3|Glucose|95";
        QTest::newRow("two letters") << "CSV" << qint64(12) << std::optional<qint64>(28)
                                     << "CSV \u00B7 row 12 \u00B7 col AB" << "CSV|12|28|Glucose|95";
        QTest::newRow("three letters") << "Sheet 1" << qint64(1) << std::optional<qint64>(703)
                                       << "Sheet 1 \u00B7 row 1 \u00B7 col AAA" << "Sheet 1|1|703|Glucose|95";
        // Without a column the location ends after the row, while the id holds 0 in that place and
        // keeps its five parts.
        QTest::newRow("without column") << "JSON" << qint64(2) << none << "JSON \u00B7 row 2" << "JSON|2|0|Glucose|95";
        QTest::newRow("column zero") << "TSV" << qint64(7) << std::optional<qint64>(0)
                                     << "TSV \u00B7 row 7" << "TSV|7|0|Glucose|95";
        // The location drops a column below 1, but the id keeps the number as stored, here -2. The
        // row above also shows that a stored 0 and no column lead to the same id part.
        QTest::newRow("negative column") << "TSV" << qint64(7) << std::optional<qint64>(-2)
                                         << "TSV \u00B7 row 7" << "TSV|7|-2|Glucose|95";
    }

    void derivedTexts()
    {
        QFETCH(QString, sheet);
        QFETCH(qint64, sourceRow);
        QFETCH(std::optional<qint64>, column);
        QFETCH(QString, location);
        QFETCH(QString, id);
        const SheetBiomarker b = row(sheet, sourceRow, column);
        QCOMPARE(b.sourceLocation(), location);
        QCOMPARE(b.id(), id);
    }

    void idFollowsCorrections()
    {
        SheetBiomarker a = row(QStringLiteral("Labs"), 4, 3);
        SheetBiomarker b = a;
        // The id is built from the result text and not from the number, so correcting 95 to 96 in
        // numericValue alone keeps the id, although the rows are no longer equal. Correcting the
        // text gives a new id, as the last check shows.
        b.numericValue = 96;
        QCOMPARE(a.id(), b.id());
        QVERIFY(!(a == b));
        b = a;
        b.resultText = QStringLiteral("97");
        QCOMPARE(b.id(), QStringLiteral("Labs|4|3|Glucose|97"));
    }

    void optionalKeys_data()
    {
        QTest::addColumn<bool>("asNull");
        QTest::newRow("absent") << false;
        QTest::newRow("null") << true;
    }

    // Absent and null optional keys read as none and are left out when written again.
    void optionalKeys()
    {
        QFETCH(bool, asNull);
        QJsonObject object = sheetObject();
        if (asNull) {
            object.insert(QStringLiteral("contentFingerprint"), QJsonValue::Null);
            object.insert(QStringLiteral("reviewedAt"), QJsonValue::Null);
            // The array and its first object are copies, so both have to be put back for the nulls
            // to reach the sheet that is read.
            QJsonArray rows = object.value(QStringLiteral("biomarkers")).toArray();
            QJsonObject first = rows.first().toObject();
            first.insert(QStringLiteral("observedAt"), QJsonValue::Null);
            first.insert(QStringLiteral("sourceColumn"), QJsonValue::Null);
            rows.replace(0, first);
            object.insert(QStringLiteral("biomarkers"), rows);
        }
        const HealthDataSheet sheet = HealthDataSheet::fromJson(object);
        QCOMPARE(sheet.kind, DataSheetKind::tsv);
        QCOMPARE(sheet.contentFingerprint, std::nullopt);
        QCOMPARE(sheet.reviewedAt, std::nullopt);
        QCOMPARE(sheet.biomarkers.first().observedAt, std::nullopt);
        QCOMPARE(sheet.biomarkers.first().sourceColumn, std::nullopt);

        // Written again, the object is the one without the optional keys (the id in upper case).
        QJsonObject expected = sheetObject();
        expected.insert(QStringLiteral("id"), QStringLiteral("D4E5F6A7-B8C9-4DA1-8B2C-3D4E5F6A7B8C"));
        // The expected object also lacks foundValueCount, tableRowCount and readRowCount, so
        // counts that were not set are left out as well. Null keys from the second row of data
        // must not come back either.
        const QJsonObject written = sheet.toJson();
        QCOMPARE(written, expected);
        QCOMPARE(HealthDataSheet::fromJson(written), sheet);
    }

    void presentOptionalsRoundTrip()
    {
        HealthDataSheet sheet = HealthDataSheet::fromJson(sheetObject());
        sheet.contentFingerprint = QStringLiteral("2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae");
        sheet.isReviewed = true;
        sheet.reviewedAt = json::parseDate(QStringLiteral("2026-02-21T07:00:00Z"));
        sheet.kind = DataSheetKind::xlsx;
        // The appended row has a column and a date, while the one from sheetObject() has neither,
        // so one round trip covers both forms of a row.
        SheetBiomarker dated = row(QStringLiteral("Labs"), 4, 3);
        dated.observedAt = json::parseDate(QStringLiteral("2025-12-01T00:00:00Z"));
        sheet.biomarkers.append(dated);
        sheet.foundValueCount = 21696;
        sheet.tableRowCount = 21700;
        sheet.readRowCount = 20000;
        const QJsonObject written = sheet.toJson();
        // Eight keys come from sheetObject(); the fingerprint, the review date and the three
        // counts make 13. The keys of the rows are not part of this number.
        QCOMPARE(written.keys().size(), 13);
        QCOMPARE(written.value(QStringLiteral("foundValueCount")).toInteger(), 21696);
        QCOMPARE(written.value(QStringLiteral("tableRowCount")).toInteger(), 21700);
        QCOMPARE(written.value(QStringLiteral("readRowCount")).toInteger(), 20000);
        QCOMPARE(written.value(QStringLiteral("reviewedAt")).toString(), QStringLiteral("2026-02-21T07:00:00Z"));
        QCOMPARE(HealthDataSheet::fromJson(written), sheet);
    }

    // Each row of data breaks one key, either in the sheet or in its first biomarker. An empty key
    // name means that level is left alone, and an undefined value means the key is removed, so the
    // pair "" and remove changes nothing.
    void unreadable_data()
    {
        QTest::addColumn<QString>("sheetKey");
        QTest::addColumn<QJsonValue>("sheetValue");
        QTest::addColumn<QString>("rowKey");
        QTest::addColumn<QJsonValue>("rowValue");
        QTest::addColumn<QString>("errorKey");

        const QJsonValue remove(QJsonValue::Undefined);
        QTest::newRow("kind xls") << "kind" << QJsonValue(QStringLiteral("xls")) << "" << remove << "kind";
        QTest::newRow("kind upper case") << "kind" << QJsonValue(QStringLiteral("CSV")) << "" << remove << "kind";
        QTest::newRow("review flag missing") << "isReviewed" << remove << "" << remove << "isReviewed";
        QTest::newRow("byte count as text") << "byteCount" << QJsonValue(QStringLiteral("311")) << "" << remove
                                            << "byteCount";
        // Optional does not mean lenient: a key that is present must be readable, and a bad date
        // is not turned into none.
        QTest::newRow("review date unreadable") << "reviewedAt" << QJsonValue(QStringLiteral("soon")) << ""
                                                << remove << "reviewedAt";
        QTest::newRow("found count as text") << "foundValueCount" << QJsonValue(QStringLiteral("many")) << ""
                                             << remove << "foundValueCount";
        QTest::newRow("row count as text") << "tableRowCount" << QJsonValue(QStringLiteral("21,700")) << ""
                                           << remove << "tableRowCount";
        // An error inside a row carries the list name and the index from 0, which tells the user
        // of the error which row failed.
        QTest::newRow("row without source row") << "" << remove << "sourceRow" << remove << "biomarkers[0].sourceRow";
        QTest::newRow("row column as text") << "" << remove << "sourceColumn" << QJsonValue(QStringLiteral("C"))
                                            << "biomarkers[0].sourceColumn";
        // Null stands for none in optional keys only. numericValue is required, so null is refused
        // here even though optionalKeys() accepts it for observedAt.
        QTest::newRow("row value null") << "" << remove << "numericValue" << QJsonValue(QJsonValue::Null)
                                        << "biomarkers[0].numericValue";
    }

    void unreadable()
    {
        QFETCH(QString, sheetKey);
        QFETCH(QJsonValue, sheetValue);
        QFETCH(QString, rowKey);
        QFETCH(QJsonValue, rowValue);
        QFETCH(QString, errorKey);

        QJsonObject object = sheetObject();
        if (!sheetKey.isEmpty()) {
            if (sheetValue.isUndefined())
                object.remove(sheetKey);
            else
                object.insert(sheetKey, sheetValue);
        }
        if (!rowKey.isEmpty()) {
            QJsonArray rows = object.value(QStringLiteral("biomarkers")).toArray();
            QJsonObject first = rows.first().toObject();
            if (rowValue.isUndefined())
                first.remove(rowKey);
            else
                first.insert(rowKey, rowValue);
            rows.replace(0, first);
            object.insert(QStringLiteral("biomarkers"), rows);
        }
        // The error is caught by hand because its key has to be compared. QFAIL returns from the
        // test when nothing is thrown, and an exception of another type is not caught here.
        try {
            HealthDataSheet::fromJson(object);
            QFAIL("an unreadable data sheet was read");
        } catch (const json::DecodingError &error) {
            QCOMPARE(error.key(), errorKey);
        }
    }

    void kindRawValues()
    {
        // The order of the list is checked along with its content. Raw values match by exact case,
        // so "Json" gives none although "json" is valid.
        QCOMPARE(allCases<DataSheetKind>(),
                 (QList<DataSheetKind>{DataSheetKind::csv, DataSheetKind::tsv, DataSheetKind::json, DataSheetKind::xlsx}));
        for (DataSheetKind kind : allCases<DataSheetKind>())
            QCOMPARE(fromRawValue<DataSheetKind>(rawValue(kind)), std::optional(kind));
        QCOMPARE(fromRawValue<DataSheetKind>(QStringLiteral("Json")), std::nullopt);
        QCOMPARE(fromRawValue<DataSheetKind>(QStringLiteral("tab")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(DataSheetTest)
#include "tst_datasheet.moc"
