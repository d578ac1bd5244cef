/*
 * Checks how the analysis and scan records turn into JSON and back, and what they derive from
 * their fields. The two builders below supply filled records; a test changes one part, sends it
 * through reparse() and then compares the records or expects an exception. Reading is strict: a
 * missing required key, a wrong type or an unknown raw value throws DecodingError, while extra
 * keys are dropped. The later tests cover filtering, counting, display text and identities, and
 * end with the scan records, which have optional keys.
 */
#include "model/AnalysisRecords.h"
#include "model/OCRScan.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace orvu;

namespace {

// A marker that passes every graphable test: 5.4 is numeric and its bounds 3.9 and 5.6 are in
// ascending order. The tests tell markers apart by name, so the name is the one part a caller
// chooses; anything else is overwritten afterwards.
LabMarker marker(const QString &name = QStringLiteral("Glucose"))
{
    LabMarker m;
    m.name = name;
    m.resultText = QStringLiteral("5.4");
    m.numericValue = 5.4;
    m.hasNumericValue = true;
    m.unit = QStringLiteral("mmol/L");
    m.referenceText = QStringLiteral("3.9-5.6");
    m.referenceLow = 3.9;
    m.referenceHigh = 5.6;
    m.hasReferenceBounds = true;
    m.laboratoryFlag = QString();
    m.interpretedFlag = MarkerFlag::inRange;
    m.explanation = QStringLiteral("Within the laboratory range.");
    m.confidence = 0.92;
    m.sourcePage = 3;
    return m;
}

// The lists of markers, systems and actions each hold an element, because the broken-key rows edit
// element 0 of them. The lists whatRemainsUnknown and limitations stay empty, so the key test can
// see that empty lists are still written.
MedicalAnalysis analysis()
{
    MedicalAnalysis a;
    a.generatedAt = QDateTime(QDate(2026, 5, 2), QTime(9, 15, 0), Qt::UTC);
    a.provider = QStringLiteral("OpenAI API");
    a.model = QStringLiteral("gpt-5.6-sol");
    a.reportDate = QStringLiteral("2026-04-28");
    a.laboratory = QStringLiteral("City Lab");
    a.patientName = QStringLiteral("A. Person");
    a.documentType = QStringLiteral("Blood panel");
    a.extractionConfidence = 0.8;
    a.pageQualityNotes = {QStringLiteral("Page 2 is faint.")};
    a.simpleSummary = {QStringLiteral("Most values are in range.")};
    a.whatRemainsUnknown = {};
    LabMarker high = marker(QStringLiteral("LDL"));
    high.interpretedFlag = MarkerFlag::high;
    a.markers = {marker(), high};
    a.systems = {SystemInsight{QStringLiteral("Metabolic"), QStringLiteral("stable"),
                               QStringLiteral("Glucose in range."), {QStringLiteral("Glucose")}}};
    a.actions = {HealthAction{2, QStringLiteral("Diet"), QStringLiteral("Walk daily"),
                              QStringLiteral("Supports lipids."), QStringLiteral("Start slowly.")}};
    a.doctorQuestions = {QStringLiteral("Should LDL be rechecked?")};
    a.urgencyLevel = UrgencyLevel::monitor;
    a.urgencyReason = QStringLiteral("One value above range.");
    a.limitations = {};
    return a;
}

// Going through bytes and the parser makes a test compare what survives as text, not the object
// that toJson() has just built in memory.
QJsonObject reparse(const QJsonObject &o)
{
    return json::parseObject(json::writeCompact(o));
}

} // namespace

// Qt Test finds the test functions through the meta-object, so they must be slots. A function
// whose name ends in _data supplies the rows for the function of the same name, which then runs
// once for each row.
class AnalysisRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void analysisRoundTripsThroughJson()
    {
        const MedicalAnalysis original = analysis();
        const MedicalAnalysis back = MedicalAnalysis::fromJson(reparse(original.toJson()));
        QCOMPARE(back, original);
        // The enum is stored by raw value, so the key holds llama_cpp and not the case name
        // llamaCpp. The analysis has its own provider text, which is separate from the enum of the
        // pair.
        const ProviderAnalysis pair{AIProvider::llamaCpp, original};
        const QJsonObject pairJson = reparse(pair.toJson());
        QCOMPARE(pairJson.value(QStringLiteral("provider")).toString(), QStringLiteral("llama_cpp"));
        QCOMPARE(ProviderAnalysis::fromJson(pairJson), pair);
        QCOMPARE(pair.id(), AIProvider::llamaCpp);
    }

    void everyKeyIsWrittenEvenWhenEmpty()
    {
        const QJsonObject o = reparse(analysis().toJson());
        QVERIFY(o.value(QStringLiteral("limitations")).isArray());
        QVERIFY(o.value(QStringLiteral("whatRemainsUnknown")).toArray().isEmpty());
        // The 18 keys are the 18 fields that analysis() sets, two of them empty lists. A field
        // added to the JSON changes this number, and the same holds for the 14 keys of a marker
        // below.
        QCOMPARE(o.size(), 18);
        const QJsonObject m = o.value(QStringLiteral("markers")).toArray().at(0).toObject();
        QCOMPARE(m.size(), 14);
        // toString() also gives an empty string for an absent key, so it is the count of 14 above
        // that shows the key was written.
        QCOMPARE(m.value(QStringLiteral("laboratoryFlag")).toString(), QString());
        QCOMPARE(m.value(QStringLiteral("interpretedFlag")).toString(), QStringLiteral("in_range"));
        QCOMPARE(o.value(QStringLiteral("urgencyLevel")).toString(), QStringLiteral("monitor"));
        // Dates are written in UTC with whole seconds and a Z; the reader refuses a fraction, as
        // one of the rows below shows.
        QCOMPARE(o.value(QStringLiteral("generatedAt")).toString(), QStringLiteral("2026-05-02T09:15:00Z"));
    }

    void missingOrBrokenKeysFailTheWholeAnalysis_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("replacement"); // undefined = remove the key
        QTest::newRow("limitations missing") << "limitations" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("limitations null") << "limitations" << QJsonValue(QJsonValue::Null);
        QTest::newRow("urgency unknown") << "urgencyLevel" << QJsonValue(QStringLiteral("urgent"));
        // Raw values of several words use underscores, so the camel-case name of an enum case is
        // refused like any other unknown text.
        QTest::newRow("urgency as case name") << "urgencyLevel" << QJsonValue(QStringLiteral("generalWellness"));
        QTest::newRow("confidence as text") << "extractionConfidence" << QJsonValue(QStringLiteral("0.8"));
        QTest::newRow("date with fraction") << "generatedAt" << QJsonValue(QStringLiteral("2026-05-02T09:15:00.5Z"));
        QTest::newRow("marker flag unknown") << "markers/interpretedFlag" << QJsonValue(QStringLiteral("HIGH"));
        // A page is a whole number, so 2.5 has to fail instead of being rounded or cut to 2.
        QTest::newRow("marker page fractional") << "markers/sourcePage" << QJsonValue(2.5);
        QTest::newRow("marker unit missing") << "markers/unit" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("system names not list") << "systems/markerNames" << QJsonValue(QStringLiteral("Glucose"));
        QTest::newRow("action priority text") << "actions/priority" << QJsonValue(QStringLiteral("1"));
        QTest::newRow("action safety note missing") << "actions/safetyNote" << QJsonValue(QJsonValue::Undefined);
    }

    // A path with one part edits the analysis itself. A path with two parts, such as markers/unit,
    // edits that key in element 0 of the named list. Each row starts from a fresh valid object, so
    // its single change is the cause of the exception.
    void missingOrBrokenKeysFailTheWholeAnalysis()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, replacement);
        QJsonObject o = reparse(analysis().toJson());
        const QStringList parts = path.split(QLatin1Char('/'));
        auto apply = [&](QJsonObject &target, const QString &key) {
            if (replacement.isUndefined())
                target.remove(key);
            else
                target.insert(key, replacement);
        };
        if (parts.size() == 1) {
            apply(o, parts[0]);
        } else {
            // QJsonArray and QJsonObject are values, so list and first are copies. The edited
            // object must go back into the list and the list back into o, or the analysis would be
            // decoded unchanged and nothing would throw.
            QJsonArray list = o.value(parts[0]).toArray();
            QJsonObject first = list.at(0).toObject();
            apply(first, parts[1]);
            list[0] = first;
            o.insert(parts[0], list);
        }
        // The error of one marker, system or action reaches the caller of the outer fromJson();
        // the broken element is not skipped to keep the rest.
        QVERIFY_THROWS_EXCEPTION(json::DecodingError, MedicalAnalysis::fromJson(o));
    }

    void unknownKeysAreIgnored()
    {
        QJsonObject m = reparse(marker().toJson());
        m.insert(QStringLiteral("comment"), QStringLiteral("extra"));
        const LabMarker back = LabMarker::fromJson(m);
        QCOMPARE(back, marker());
        QVERIFY(!back.toJson().contains(QStringLiteral("comment")));
    }

    void nonFiniteNumbersAreRefusedOnWrite()
    {
        MedicalAnalysis a = analysis();
        // JSON has no form for NaN, so writing has to throw. The value sits in a nested marker,
        // which also shows that the error passes up through the analysis.
        a.markers[0].referenceHigh = std::numeric_limits<double>::quiet_NaN();
        QVERIFY_THROWS_EXCEPTION(json::EncodingError, a.toJson());
    }

    void markerReadFromSnakeCaseReply()
    {
        const QByteArray reply = R"({"name":"TSH","result_text":"2.1","numeric_value":2.1,
            "has_numeric_value":true,"unit":"mIU/L","reference_text":"0.4-4.0","reference_low":0.4,
            "reference_high":4.0,"has_reference_bounds":true,"laboratory_flag":"","interpreted_flag":"in_range",
            "explanation":"Normal.","confidence":0.9,"source_page":1})";
        // Only the keys are converted: result_text becomes resultText, while the value in_range
        // keeps its underscore and is still the raw value that MarkerFlag expects.
        const QJsonObject converted = json::convertKeysFromSnakeCase(json::parse(reply)).toObject();
        const LabMarker m = LabMarker::fromJson(converted);
        QCOMPARE(m.resultText, QStringLiteral("2.1"));
        QCOMPARE(m.referenceHigh, 4.0);
        QCOMPARE(m.sourcePage, 1);
        QCOMPARE(m.interpretedFlag, MarkerFlag::inRange);
        // A reply that spells a key another way does not convert to the field name and fails.
        QJsonObject wrong = converted;
        wrong.remove(QStringLiteral("resultText"));
        wrong.insert(QStringLiteral("result"), QStringLiteral("2.1"));
        QVERIFY_THROWS_EXCEPTION(json::DecodingError, LabMarker::fromJson(wrong));
    }

    void graphable_data()
    {
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<bool>("hasBounds");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("graphable");
        // A marker can be drawn only if it has a number, has its bounds flag set and has a low
        // bound strictly below the high one. Hence 3.5 to 5.5 passes, while 3.5 to 3.5 and 6.0 to
        // 3.5 do not.
        QTest::newRow("normal") << true << true << 3.5 << 5.5 << true;
        QTest::newRow("equal bounds") << true << true << 3.5 << 3.5 << false;
        QTest::newRow("inverted bounds") << true << true << 6.0 << 3.5 << false;
        QTest::newRow("no numeric value") << false << true << 3.5 << 5.5 << false;
        QTest::newRow("bounds flag off") << true << false << 3.5 << 5.5 << false;
    }

    void graphable()
    {
        QFETCH(bool, hasValue);
        QFETCH(bool, hasBounds);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, graphable);
        MedicalAnalysis a = analysis();
        LabMarker m = marker(QStringLiteral("Probe"));
        m.hasNumericValue = hasValue;
        m.hasReferenceBounds = hasBounds;
        m.referenceLow = low;
        m.referenceHigh = high;
        // The probe stands between two graphable markers, so the names show both that a refused
        // marker is left out and that the others keep their order.
        a.markers = {marker(QStringLiteral("First")), m, marker(QStringLiteral("Last"))};
        QStringList names;
        for (const LabMarker &g : a.graphableMarkers())
            names << g.name;
        const QStringList expected = graphable
            ? QStringList{QStringLiteral("First"), QStringLiteral("Probe"), QStringLiteral("Last")}
            : QStringList{QStringLiteral("First"), QStringLiteral("Last")};
        QCOMPARE(names, expected);
    }

    void reviewCountCountsLowHighCritical()
    {
        MedicalAnalysis a = analysis();
        a.markers.clear();
        // One marker for each flag, so three is reached only if exactly three flags count. Without
        // critical the count falls to two; a new flag that needs review would change both numbers.
        for (MarkerFlag flag : allCases<MarkerFlag>()) {
            LabMarker m = marker();
            m.interpretedFlag = flag;
            a.markers.append(m);
        }
        QCOMPARE(a.reviewCount(), 3);
        a.markers.removeIf([](const LabMarker &m) { return m.interpretedFlag == MarkerFlag::critical; });
        QCOMPARE(a.reviewCount(), 2);
    }

    void resultWithUnit_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unit") << "mmol/L" << "5.4 mmol/L";
        QTest::newRow("empty unit") << "" << "5.4";
        QTest::newRow("blank unit") << "  \t" << "5.4";
        // A unit of nothing but blanks counts as empty, but other units are not trimmed. The
        // joining space plus the blank in front of mg give two spaces, as in "5.4  mg".
        QTest::newRow("leading blank kept") << " mg" << "5.4  mg";
    }

    void resultWithUnit()
    {
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        LabMarker m = marker();
        m.unit = unit;
        QCOMPARE(m.resultWithUnit(), expected);
    }

    void identities()
    {
        // The id joins name, source page and result text with bars. For an action it is priority,
        // category and title, and for a system just its name, so changing one of these parts
        // changes the id.
        QCOMPARE(marker().id(), QStringLiteral("Glucose|3|5.4"));
        const HealthAction action{2, QStringLiteral("Diet"), QStringLiteral("Walk daily"), {}, {}};
        QCOMPARE(action.id(), QStringLiteral("2|Diet|Walk daily"));
        QCOMPARE(analysis().systems.first().id(), QStringLiteral("Metabolic"));
    }

    void scanWithoutDateOmitsTheKey()
    {
        LocalOCRScan scan;
        scan.scannedAt = QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
        scan.usedOCRPages = {2, 3};
        scan.extractedText = QStringLiteral("\n--- SOURCE PAGE 1 ---\nGlucose 5.4 mmol/L");
        scan.markers = {OCRMarkerCandidate{QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4,
                                           QStringLiteral("mmol/L"), 1, QStringLiteral("Glucose 5.4 mmol/L"), 0.9}};
        const QJsonObject o = reparse(scan.toJson());
        // An unset date leaves its key out altogether, unlike the fields of an analysis, which are
        // written even when empty.
        QVERIFY(!o.contains(QStringLiteral("reportDate")));
        QCOMPARE(o.value(QStringLiteral("reportDateText")).toString(), QString());
        QCOMPARE(LocalOCRScan::fromJson(o), scan);

        scan.reportDate = QDateTime(QDate(2025, 12, 30), QTime(0, 0), Qt::UTC);
        scan.reportDateText = QStringLiteral("30.12.2025");
        const QJsonObject dated = reparse(scan.toJson());
        QCOMPARE(dated.value(QStringLiteral("reportDate")).toString(), QStringLiteral("2025-12-30T00:00:00Z"));
        QCOMPARE(LocalOCRScan::fromJson(dated), scan);

        QJsonObject nullDate = dated;
        // A null date reads as no date, the same as an absent key. The markers key is not optional
        // in this way: removing it below throws.
        nullDate.insert(QStringLiteral("reportDate"), QJsonValue::Null);
        QVERIFY(!LocalOCRScan::fromJson(nullDate).reportDate.has_value());

        QJsonObject noMarkers = o;
        noMarkers.remove(QStringLiteral("markers"));
        QVERIFY_THROWS_EXCEPTION(json::DecodingError, LocalOCRScan::fromJson(noMarkers));
        QJsonObject badPages = o;
        // The second entry is text, and one wrong entry is enough to fail the scan; the list is
        // not cut down to the valid page 1.
        badPages.insert(QStringLiteral("usedOCRPages"), QJsonArray{1, QStringLiteral("2")});
        QVERIFY_THROWS_EXCEPTION(json::DecodingError, LocalOCRScan::fromJson(badPages));
    }

    void candidateIdentityAndEquality()
    {
        const OCRMarkerCandidate a{QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4,
                                   QStringLiteral("mmol/L"), 2, QStringLiteral("Glucose 5.4 mmol/L"), 0.9};
        OCRMarkerCandidate b = a;
        // Neither the raw line nor the confidence is part of the id, yet both are compared by
        // equality. Two readings of the same value can therefore share an id and still differ.
        b.rawLine = QStringLiteral("Glucose: 5.4 mmol/L");
        b.confidence = 0.72;
        QCOMPARE(a.id(), QStringLiteral("2|Glucose|5.4|mmol/L"));
        QCOMPARE(a.id(), b.id());
        QVERIFY(a != b);
        OCRMarkerCandidate noUnit = a;
        noUnit.unit.clear();
        // An empty unit keeps its bar, giving "2|Glucose|5.4|", so the id has the same number of
        // parts with or without a unit.
        QVERIFY(noUnit.id().endsWith(QLatin1Char('|')));
        QCOMPARE(OCRMarkerCandidate::fromJson(reparse(a.toJson())), a);

        // The review mark is stored only when set: a library written before it reads as unmarked,
        // and a marked candidate reads back marked.
        QVERIFY(!a.toJson().contains(QStringLiteral("needsReview")));
        OCRMarkerCandidate marked = a;
        marked.needsReview = true;
        QCOMPARE(reparse(marked.toJson()).value(QStringLiteral("needsReview")), QJsonValue(true));
        QCOMPARE(OCRMarkerCandidate::fromJson(reparse(marked.toJson())), marked);
        QVERIFY(marked != a);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(AnalysisRecordsTest)
#include "tst_analysisrecords.moc"
