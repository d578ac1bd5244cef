/*
 * Tests the way from a provider's reply bytes to the analysis model in its two stages: decode()
 * checks the reply and throws DecodingError on a fault, then analysis() converts the payload and
 * adds provider, model and time. Cases are made by editing the fixture reply, so some rely on
 * values in it, such as 5.4 as the first marker's number. Edits name a member by a dotted snake
 * case path, while errors report it in camelCase with bracketed indexes.
 */
#include "ai/MedicalAnalysisPayload.h"
#include "ReplyFixtures.h"

#include <QJsonArray>
#include <QTest>

using namespace orvu;
using orvu::json::DecodingError;

Q_DECLARE_METATYPE(QJsonObject)

namespace {

// Fixed text fills the members the tests do not look at, so actions differ only in priority and
// name.
QJsonObject action(int priority, const QString &name)
{
    return QJsonObject{{"priority", priority}, {"category", "General"}, {"action", name},
                       {"why", "Because."}, {"safety_note", "None."}};
}

} // namespace

class TestAnalysisPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected texts and numbers are read from the same fixture through Qt's JSON classes, so they
    // may change there freely. The two enumerations are written out: the second marker must be
    // high and the urgency a professional review.
    void decodesTheCompleteReply()
    {
        const QJsonObject json = testing::analysisReply();
        const MedicalAnalysisPayload payload = MedicalAnalysisPayload::decode(testing::analysisReplyBytes());

        const QJsonObject report = json.value("report").toObject();
        QCOMPARE(payload.report.reportDate, report.value("report_date").toString());
        QCOMPARE(payload.report.patientName, report.value("patient_name").toString());
        QCOMPARE(payload.report.extractionConfidence, report.value("extraction_confidence").toDouble());
        QCOMPARE(payload.report.pageQualityNotes.size(), report.value("page_quality_notes").toArray().size());
        QCOMPARE(payload.markers.size(), json.value("markers").toArray().size());

        const QJsonObject second = json.value("markers").toArray().at(1).toObject();
        const LabMarker &marker = payload.markers.at(1);
        QCOMPARE(marker.name, second.value("name").toString());
        QCOMPARE(marker.resultText, second.value("result_text").toString());
        QCOMPARE(marker.referenceText, second.value("reference_text").toString());
        QCOMPARE(marker.laboratoryFlag, second.value("laboratory_flag").toString());
        QCOMPARE(marker.hasReferenceBounds, second.value("has_reference_bounds").toBool());
        QCOMPARE(marker.interpretedFlag, MarkerFlag::high);
        QCOMPARE(marker.sourcePage, second.value("source_page").toInteger());

        const QJsonObject system = json.value("systems").toArray().at(0).toObject();
        QCOMPARE(payload.systems.at(0).markerNames.first(), system.value("marker_names").toArray().at(0).toString());
        QCOMPARE(payload.actions.at(0).safetyNote,
                 json.value("actions").toArray().at(0).toObject().value("safety_note").toString());
        QCOMPARE(payload.urgency.level, UrgencyLevel::professionalReview);
        QCOMPARE(payload.urgency.reason, json.value("urgency").toObject().value("reason").toString());
    }

    // A provider's text is kept character for character: a value may open with U+FEFF.
    void keepsAByteOrderMarkOpeningAValue_data()
    {
        QTest::addColumn<bool>("escaped");
        // Both rows carry the same text, once as UTF-8 bytes and once as a JSON escape.
        QTest::newRow("raw") << false;
        QTest::newRow("escaped") << true;
    }

    void keepsAByteOrderMarkOpeningAValue()
    {
        QFETCH(bool, escaped);
        const QString name = QChar(0xFEFF) + QStringLiteral("a");
        QByteArray bytes = testing::compact(testing::withValue(testing::analysisReply(), "markers.0.name", name));
        // The literal is split because a hex escape takes in all hex digits that follow, so the
        // "a" would become part of it. The check also proves that the writer left the mark
        // unescaped, which the replacement below relies on.
        QVERIFY(bytes.contains("\xEF\xBB\xBF" "a"));
        if (escaped)
            bytes.replace("\xEF\xBB\xBF", "\\ufeff");
        QCOMPARE(MedicalAnalysisPayload::decode(bytes).markers.at(0).name, name);
    }

    void rejectsIncompleteOrMistypedReplies_data()
    {
        // faultPath is the key the error must report: removing markers.1.source_page must give
        // markers[1].sourcePage. An empty one asks only for the error, as for a body that does not
        // parse.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("faultPath");

        const QJsonObject reply = testing::analysisReply();
        // Both helpers edit the unchanged fixture reply, so faults do not add up from row to row.
        auto without = [&](const char *path) { return testing::compact(testing::withoutKey(reply, path)); };
        auto with = [&](const char *path, const QJsonValue &v) { return testing::compact(testing::withValue(reply, path, v)); };

        QTest::newRow("not JSON") << QByteArray("Here is the analysis: {") << QString();
        QTest::newRow("empty body") << QByteArray() << QString();
        QTest::newRow("top level array") << QByteArray("[{}]") << QString();
        QTest::newRow("top level string") << QByteArray("\"report\"") << QString();
        QTest::newRow("missing top key") << without("limitations") << "limitations";
        QTest::newRow("missing report key") << without("report.extraction_confidence") << "report.extractionConfidence";
        QTest::newRow("missing deep marker key") << without("markers.1.source_page") << "markers[1].sourcePage";
        QTest::newRow("missing action key") << without("actions.0.safety_note") << "actions[0].safetyNote";
        QTest::newRow("missing system list") << without("systems.0.marker_names") << "systems[0].markerNames";
        // The key is present here, so null is tested apart from a missing member.
        QTest::newRow("null urgency reason") << with("urgency.reason", QJsonValue::Null) << "urgency.reason";
        QTest::newRow("null list") << with("doctor_questions", QJsonValue::Null) << "doctorQuestions";
        // Text that looks like a number or a flag must not be converted.
        QTest::newRow("number as text") << with("markers.0.numeric_value", "5.4") << "markers[0].numericValue";
        QTest::newRow("flag as text") << with("markers.0.has_numeric_value", "true") << "markers[0].hasNumericValue";
        // A fraction is refused, not rounded.
        QTest::newRow("fractional page") << with("markers.0.source_page", 2.5) << "markers[0].sourcePage";
        QTest::newRow("fractional priority") << with("actions.1.priority", 1.5) << "actions[1].priority";
        // 1e19 is a whole number but exceeds the largest signed 64-bit value, about 9.22e18.
        QTest::newRow("page beyond 64 bits") << with("markers.0.source_page", 1e19) << "markers[0].sourcePage";
        QTest::newRow("unknown marker flag") << with("markers.0.interpreted_flag", "normal") << "markers[0].interpretedFlag";
        QTest::newRow("flag in other case") << with("markers.0.interpreted_flag", "HIGH") << "markers[0].interpretedFlag";
        QTest::newRow("unknown urgency") << with("urgency.level", "urgent") << "urgency.level";
        // The first item is valid, so the path must name index 1, the item at fault.
        QTest::newRow("list item not text") << with("simple_summary", QJsonArray{"fine", 3}) << "simpleSummary[1]";
        QTest::newRow("marker not object") << with("markers", QJsonArray{"Glucose"}) << "markers[0]";
        QTest::newRow("report as array") << with("report", QJsonArray{}) << "report";
        // Numbers JSON cannot carry are refused by the parser rather than read as infinities.
        QTest::newRow("overflowing number") << testing::compact(reply).replace("0.92", "1e999") << QString();
    }

    void rejectsIncompleteOrMistypedReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, faultPath);
        try {
            MedicalAnalysisPayload::decode(body);
            // Reached only when decode() returned, since a refused reply jumps to the handler.
            // Exceptions of another type are not caught here.
            QFAIL("the reply was accepted");
        } catch (const DecodingError &error) {
            if (!faultPath.isEmpty())
                QCOMPARE(error.key(), faultPath);
        }
    }

    void acceptsWhatTheDecoderMayIgnoreOrConvert()
    {
        // The edits build up in one reply, so the decoder must accept all of them together.
        QJsonObject reply = testing::analysisReply();
        reply = testing::withValue(reply, "notes", "a member nobody asked for");
        reply = testing::withValue(reply, "markers.0.id", 17);
        // The decoder takes status as free text, although the analysis schema lists four values
        // for it.
        reply = testing::withValue(reply, "systems.0.status", "Looks mostly fine");
        // A number without a fraction must still arrive as the double 5.0.
        reply = testing::withValue(reply, "markers.0.numeric_value", 5);
        // camelCase keys are read as well as snake case ones.
        reply = testing::withoutKey(reply, "markers.1.result_text");
        // The snake case key was removed first, so the value can only come from this one.
        reply = testing::withValue(reply, "markers.1.resultText", "4.2");
        reply = testing::withoutKey(reply, "doctor_questions");
        reply = testing::withValue(reply, "doctorQuestions", QJsonArray{"Why?"});

        const MedicalAnalysisPayload payload = MedicalAnalysisPayload::decode(testing::compact(reply));
        QCOMPARE(payload.systems.at(0).status, QStringLiteral("Looks mostly fine"));
        QCOMPARE(payload.markers.at(0).numericValue, 5.0);
        QCOMPARE(payload.markers.at(1).resultText, QStringLiteral("4.2"));
        QCOMPARE(payload.doctorQuestions, QStringList{"Why?"});
    }

    void emptyListsGiveAnEmptyAnalysis()
    {
        QJsonObject reply = testing::analysisReply();
        // The keys stay present, because a missing list is an error while an empty one is valid.
        // The other report members and the urgency keep their values.
        for (const char *key : {"simple_summary", "what_remains_unknown", "markers", "systems", "actions",
                                "doctor_questions", "limitations", "report.page_quality_notes"})
            reply = testing::withValue(reply, key, QJsonArray());
        const MedicalAnalysis analysis =
            MedicalAnalysisPayload::decode(testing::compact(reply)).analysis("Claude API", "claude-sonnet-5");
        QVERIFY(analysis.markers.isEmpty());
        QVERIFY(analysis.systems.isEmpty());
        QVERIFY(analysis.actions.isEmpty());
        QVERIFY(analysis.limitations.isEmpty());
        QCOMPARE(analysis.reportDate, reply.value("report").toObject().value("report_date").toString());
    }

    void conversionStampsSortsAndClamps_data()
    {
        // The rows lie outside, inside and on the ends of the range 0 to 1: -0.2 rises to 0, 1.7
        // falls to 1, and 0.85 stays.
        QTest::addColumn<double>("confidence");
        QTest::addColumn<double>("expected");
        QTest::newRow("negative") << -0.2 << 0.0;
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("inside") << 0.85 << 0.85;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("one") << 1.0 << 1.0;
    }

    void conversionStampsSortsAndClamps()
    {
        QFETCH(double, confidence);
        QFETCH(double, expected);
        QJsonObject reply = testing::withValue(testing::analysisReply(), "report.extraction_confidence", confidence);
        // B and D share priority 1 and must keep the order in which they were sent, so the result
        // is B, D, C, A. A sort that is not stable could swap them.
        reply = testing::withValue(reply, "actions",
                                   QJsonArray{action(3, "A"), action(1, "B"), action(2, "C"), action(1, "D")});
        const MedicalAnalysisPayload payload = MedicalAnalysisPayload::decode(testing::compact(reply));

        // The time stamp is taken during the conversion, so clock readings on both sides bound it
        // without knowing its exact value.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const MedicalAnalysis analysis = payload.analysis("OpenAI API", "gpt-5.6-sol");
        const QDateTime after = QDateTime::currentDateTimeUtc();

        QCOMPARE(analysis.extractionConfidence, expected);
        QVERIFY(analysis.generatedAt >= before && analysis.generatedAt <= after);
        QCOMPARE(analysis.provider, QStringLiteral("OpenAI API"));
        QCOMPARE(analysis.model, QStringLiteral("gpt-5.6-sol"));
        QStringList order;
        for (const HealthAction &a : analysis.actions)
            order.append(a.action);
        QCOMPARE(order, QStringList({"B", "D", "C", "A"}));
        QCOMPARE(analysis.actions.first().priority, 1); // priorities are kept as sent
        // Markers, urgency and page notes must pass through the conversion unchanged.
        QCOMPARE(analysis.markers, payload.markers);
        QCOMPARE(analysis.urgencyLevel, payload.urgency.level);
        QCOMPARE(analysis.pageQualityNotes, payload.report.pageQualityNotes);
    }

    // Shows what the conversion must leave alone: the long action list is not cut, the page number
    // is not limited and the label keeps its spaces.
    void conversionLeavesBoundingToTheSanitiser()
    {
        QJsonObject reply = testing::analysisReply();
        QJsonArray many;
        // Sends priorities 9 down to 3 under the names 0 to 6, so ascending order puts the last
        // one sent first.
        for (int i = 0; i < 7; ++i)
            many.append(action(9 - i, QString::number(i)));
        reply = testing::withValue(reply, "actions", many);
        reply = testing::withValue(reply, "markers.0.has_numeric_value", false);
        reply = testing::withValue(reply, "markers.0.source_page", 99);
        const MedicalAnalysis analysis =
            MedicalAnalysisPayload::decode(testing::compact(reply)).analysis("  Label  ", "model");
        QCOMPARE(analysis.actions.size(), 7);
        QCOMPARE(analysis.actions.first().priority, 3);
        // The number from the fixture stays, even though has_numeric_value is now false.
        QCOMPARE(analysis.markers.at(0).numericValue, 5.4);
        QCOMPARE(analysis.markers.at(0).sourcePage, 99);
        QCOMPARE(analysis.provider, QStringLiteral("  Label  "));
    }
};

// Supplies main(), which runs the slots above under a core application.
QTEST_GUILESS_MAIN(TestAnalysisPayload)
#include "tst_analysispayload.moc"
