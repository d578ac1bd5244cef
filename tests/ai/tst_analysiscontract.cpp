/*
 * Pins the prompts and the JSON schema of the analysis contract, so that a change to either shows
 * up as a failed test. Prompts are checked by size, layout and key phrases. The schema is checked
 * by walking it here and by an outside Python validator, which receives it with one intact and
 * seven damaged replies. The validator test needs python3 and its helper script; without them it
 * fails and is not skipped.
 */
#include "ai/MedicalAnalysisContract.h"
#include "model/TextRules.h"
#include "ReplyFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace orvu;
namespace contract = orvu::MedicalAnalysisContract;

// QtTest runs private slots as tests, with those ending in _data supplying rows, so the two
// helpers stay in the plain private section.
class TestAnalysisContract : public QObject
{
    Q_OBJECT

private:
    // Runs the independent validator over the schema (as the clients serialise it) and the given
    // instances.
    static QJsonObject validate(const QJsonArray &instances)
    {
        // An empty result stands for each way the check can fail to run: no python3, a process
        // that does not start, a timeout, a non-zero exit or output that is not a JSON object. The
        // caller must test for it first.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return {};
        // The schema goes through the same compact writer the clients use, then is parsed back.
        const QJsonObject schema =
            QJsonDocument::fromJson(testing::compact(contract::analysisSchema())).object();
        QProcess process;
        // The literals join at compile time, so the script is looked up in the ai directory beside
        // the fixtures directory.
        process.start(python, {QStringLiteral(ORVU_FIXTURES_DIR "/../ai/schema_check.py")});
        if (!process.waitForStarted())
            return {};
        process.write(QJsonDocument(QJsonObject{{QStringLiteral("schema"), schema},
                                                {QStringLiteral("instances"), instances}})
                          .toJson(QJsonDocument::Compact));
        // Signals the end of input; a script that reads to the end would otherwise wait until the
        // timeout below.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            qWarning() << process.readAllStandardError();
            return {};
        }
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    // Every object node of the schema, with its path.
    static void collectObjects(const QJsonObject &node, const QString &path,
                               QList<std::pair<QString, QJsonObject>> &out)
    {
        // Adds a node before its children. From "$", the property markers gives "$.markers" and
        // its items "$.markers[]". Only properties and items are followed; a scalar node has
        // neither and ends the recursion.
        if (node.value(QStringLiteral("type")) == QStringLiteral("object"))
            out.append({path, node});
        const QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            collectObjects(it->toObject(), path + QLatin1Char('.') + it.key(), out);
        if (node.contains(QStringLiteral("items")))
            collectObjects(node.value(QStringLiteral("items")).toObject(), path + QStringLiteral("[]"), out);
    }

private Q_SLOTS:
    void promptsAreExact_data()
    {
        // Length is in characters, paragraphs are separated by an empty line, and an empty
        // nameForm means that the prompt must not contain the name at all. A deliberate change to
        // a prompt needs new numbers here.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<QString>("nameForm");
        QTest::newRow("analysis system") << contract::analysisSystemPrompt() << 1392 << 3 << "Orvu,";
        QTest::newRow("analysis user") << contract::analysisUserPrompt() << 1277 << 3 << QString();
        QTest::newRow("chat system") << contract::chatSystemPrompt() << 690 << 1 << "Orvu's";
    }

    void promptsAreExact()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(int, paragraphs);
        QFETCH(QString, nameForm);

        QCOMPARE(text::graphemeCount(text), length);
        QCOMPARE(text.size(), length); // plain ASCII: one unit per character
        for (QChar ch : text)
            QVERIFY(ch.unicode() < 0x80);
        QCOMPARE(text.split(QStringLiteral("\n\n")).size(), paragraphs);
        // Rules out line breaks inside a paragraph: three paragraphs have two separators, so 2 *
        // (3 - 1) = 4 newlines.
        QCOMPARE(text.count(QLatin1Char('\n')), 2 * (paragraphs - 1));
        // Four newlines in a row would also give three pieces and a count of four, so the two
        // checks above need this one.
        QVERIFY(!text.contains(QStringLiteral("\n\n\n")));
        QCOMPARE(text::trimmed(text), text);
        QCOMPARE(text.count(QStringLiteral("Orvu")), nameForm.isEmpty() ? 0 : 1);
        if (!nameForm.isEmpty())
            QVERIFY(text.contains(nameForm));
    }

    // Covers wording that the counts cannot see, since swapping a phrase for one of equal length
    // leaves them unchanged.
    void promptsCarryTheirKeyInstructions()
    {
        QVERIFY(contract::analysisSystemPrompt().startsWith(
            QStringLiteral("You are the constrained medical-record interpretation component for Orvu")));
        QVERIFY(contract::analysisSystemPrompt().endsWith(QStringLiteral("with the original page.")));
        QVERIFY(contract::analysisUserPrompt().contains(QStringLiteral("maximum three.")));
        QVERIFY(contract::analysisUserPrompt().endsWith(QStringLiteral("without adding unsupported certainty.")));
        QVERIFY(contract::chatSystemPrompt().startsWith(QStringLiteral("You are Orvu's cautious health-report assistant.")));
        QVERIFY(contract::chatSystemPrompt().endsWith(QStringLiteral("consult a qualified clinician.")));
    }

    void schemaObjectsAreClosedAndRequireEverything()
    {
        const QJsonObject schema = QJsonDocument::fromJson(testing::compact(contract::analysisSchema())).object();
        QList<std::pair<QString, QJsonObject>> objects;
        collectObjects(schema, QStringLiteral("$"), objects);

        QHash<QString, int> propertyCounts;
        for (const auto &[path, node] : objects) {
            // These are type, properties, required and additionalProperties; a further keyword on
            // an object node, such as a description, fails.
            QCOMPARE(node.keys().size(), 4);
            const QJsonValue additional = node.value(QStringLiteral("additionalProperties"));
            // The isBool() test is needed because toBool() also gives false for a missing member.
            QVERIFY2(additional.isBool() && !additional.toBool(), qPrintable(path));
            const QJsonObject properties = node.value(QStringLiteral("properties")).toObject();
            const QJsonArray required = node.value(QStringLiteral("required")).toArray();
            QStringList requiredKeys;
            for (const QJsonValue &key : required)
                requiredKeys.append(key.toString());
            QStringList sortedRequired = requiredKeys;
            sortedRequired.sort();
            // Equal lists mean that each property is required, no undeclared name is, and none is
            // listed twice.
            QCOMPARE(sortedRequired, properties.keys()); // keys() is sorted
            propertyCounts.insert(path, properties.size());
        }
        const QHash<QString, int> expected{{"$", 9}, {"$.report", 6}, {"$.markers[]", 14},
                                           {"$.systems[]", 4}, {"$.actions[]", 5}, {"$.urgency", 2}};
        // Comparing the whole map also catches an object node that was added, lost or moved, not
        // just a changed property count.
        QCOMPARE(propertyCounts, expected);
    }

    // Here the order inside required and the enumerations counts, unlike in the sorted comparison
    // above.
    void schemaRequiredOrderAndEnumerations()
    {
        const QJsonObject schema = contract::analysisSchema();
        auto strings = [](const QJsonValue &value) {
            QStringList list;
            for (const QJsonValue &item : value.toArray())
                list.append(item.toString());
            return list;
        };
        // toObject() yields an empty object for a missing member, so a renamed key ends in a
        // failed comparison and not in a crash.
        auto properties = [](const QJsonObject &o) { return o.value(QStringLiteral("properties")).toObject(); };
        auto items = [&](const char *key) {
            return properties(schema).value(QLatin1String(key)).toObject().value(QStringLiteral("items")).toObject();
        };

        QCOMPARE(strings(schema.value(QStringLiteral("required"))),
                 QStringList({"report", "simple_summary", "what_remains_unknown", "markers", "systems",
                              "actions", "doctor_questions", "urgency", "limitations"}));
        QCOMPARE(strings(properties(schema).value(QStringLiteral("report")).toObject().value(QStringLiteral("required"))),
                 QStringList({"report_date", "laboratory", "patient_name", "document_type",
                              "extraction_confidence", "page_quality_notes"}));
        QCOMPARE(strings(items("markers").value(QStringLiteral("required"))),
                 QStringList({"name", "result_text", "numeric_value", "has_numeric_value", "unit",
                              "reference_text", "reference_low", "reference_high", "has_reference_bounds",
                              "laboratory_flag", "interpreted_flag", "explanation", "confidence", "source_page"}));
        QCOMPARE(strings(items("actions").value(QStringLiteral("required"))),
                 QStringList({"priority", "category", "action", "why", "safety_note"}));
        QCOMPARE(strings(properties(items("markers")).value(QStringLiteral("interpreted_flag")).toObject().value(QStringLiteral("enum"))),
                 QStringList({"in_range", "low", "high", "critical", "unknown"}));
        QCOMPARE(strings(properties(items("systems")).value(QStringLiteral("status")).toObject().value(QStringLiteral("enum"))),
                 QStringList({"no_result", "in_range", "review", "prompt_review"}));
        QCOMPARE(strings(properties(properties(schema).value(QStringLiteral("urgency")).toObject())
                             .value(QStringLiteral("level")).toObject().value(QStringLiteral("enum"))),
                 QStringList({"general_wellness", "monitor", "professional_review", "prompt_assessment", "emergency"}));
        // Compares the whole node, so an added bound such as minimum fails too.
        QCOMPARE(properties(items("markers")).value(QStringLiteral("source_page")).toObject(),
                 QJsonObject({{"type", "integer"}}));
        QCOMPARE(properties(items("markers")).value(QStringLiteral("reference_low")).toObject(),
                 QJsonObject({{"type", "number"}}));
        QCOMPARE(properties(schema).value(QStringLiteral("limitations")).toObject(),
                 QJsonObject({{"type", "array"}, {"items", QJsonObject{{"type", "string"}}}}));
    }

    // Two separate calls must give equal schemas, so nothing that varies between calls may enter
    // them.
    void schemaIsStableAcrossCalls()
    {
        QCOMPARE(contract::analysisSchema(), contract::analysisSchema());
    }

    void independentValidatorAcceptsSchemaAndJudgesReplies()
    {
        const QJsonObject reply = testing::analysisReply();
        // After the intact reply, each has one fault: a missing key, an extra key, a value outside
        // the enumeration, null for text, a fraction for an integer, an extra top-level key and a
        // missing report key. The verdicts compared at the end follow this order, so both lists
        // must be edited together.
        const QJsonArray instances{
            reply,
            testing::withoutKey(reply, QStringLiteral("markers.1.source_page")),
            testing::withValue(reply, QStringLiteral("markers.0.id"), QStringLiteral("extra")),
            testing::withValue(reply, QStringLiteral("markers.0.interpreted_flag"), QStringLiteral("normal")),
            testing::withValue(reply, QStringLiteral("urgency.level"), QJsonValue::Null),
            testing::withValue(reply, QStringLiteral("markers.0.source_page"), 2.5),
            testing::withValue(reply, QStringLiteral("notes"), QStringLiteral("top-level extra")),
            testing::withoutKey(reply, QStringLiteral("report.page_quality_notes")),
        };
        const QJsonObject result = validate(instances);
        // An empty result means the check did not run, so it must not be read as a verdict.
        if (result.isEmpty())
            QFAIL("python3 with the jsonschema package could not check the schema");
        QVERIFY(!result.contains(QStringLiteral("schemaError")));
        const QJsonObject meta = result.value(QStringLiteral("metaschema")).toObject();
        QCOMPARE(meta.value(QStringLiteral("draft2020-12")).toArray(), QJsonArray());
        QCOMPARE(meta.value(QStringLiteral("draft7")).toArray(), QJsonArray());
        QCOMPARE(result.value(QStringLiteral("instances")).toArray(),
                 QJsonArray({true, false, false, false, false, false, false, false}));
    }
};

// A core application without a GUI is enough here. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAnalysisContract)
#include "tst_analysiscontract.moc"
