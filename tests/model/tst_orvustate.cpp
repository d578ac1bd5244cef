/*
 * Checks loading and saving of the whole library through OrvuState::decode() and encode(). Two
 * fixtures carry most of the work: one in an older report form that must be converted on load, and
 * one in the current form that must come back unchanged. The failure tests take the current
 * fixture, damage one place with a Patch function, and compare the path named by the DecodingError
 * with the expected one. Other tests cover missing and null keys, input that is not a library at
 * all, and numbers that JSON cannot hold. The expected paths and counts depend on the contents of
 * the fixtures, so those must be changed together with the tests.
 */
#include "RecordSamples.h"

#include "model/Json.h"
#include "model/OrvuState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <limits>

using namespace orvu;

namespace {

using Patch = std::function<void(QJsonObject &)>;

// Both names are handed to the samples helpers, which return the content as bytes or as a parsed
// object. The failure tests use only the current fixture, as their paths are indexes into its
// arrays.
const QString legacyFixture = QStringLiteral("library/legacy-library.json");
const QString currentFixture = QStringLiteral("library/current-library.json");

// Replaces the element at `index` of the array under `key` after `change` ran on it.
void patchElement(QJsonObject &o, const QString &key, int index, const Patch &change)
{
    // Qt's JSON arrays and objects are values, so toArray() and toObject() give copies. Each level
    // has to be written back, element into array and array into object, or the change is lost. The
    // index must exist in the array.
    QJsonArray array = o.value(key).toArray();
    QJsonObject element = array.at(index).toObject();
    change(element);
    array.replace(index, element);
    o.insert(key, array);
}

} // namespace

// Lets a Patch travel through QVariant, which is how Qt Test stores the cells of a data table. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Patch)

class OrvuStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyObjectIsEmptyLibrary()
    {
        // No key is required at the top level; each missing one takes its default.
        const OrvuState state = OrvuState::decode("{}");
        QCOMPARE(state, OrvuState::empty());
        // Looks at the fields one by one as well, since the comparison above would also pass if
        // empty() itself held something.
        QVERIFY(state.profileName.isEmpty() && state.reports.isEmpty() && state.dataSheets.isEmpty()
                && state.measurements.isEmpty() && state.completedActionIDs.isEmpty()
                && state.completedActionDates.isEmpty());
    }

    void emptyLibraryWritesAllKeys()
    {
        const QJsonObject written = json::parseObject(OrvuState::empty().encode());
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
        // order of the fields.
        QCOMPARE(written.keys(), (QStringList{"completedActionDates", "completedActionIDs", "dataSheets",
                                              "measurements", "profileName", "reports"}));
        // Empty fields are written as an empty string, object or array. They are neither left out
        // nor written as null, although decode() would accept both.
        QCOMPARE(written.value(QStringLiteral("profileName")), QJsonValue(QString()));
        QCOMPARE(written.value(QStringLiteral("completedActionDates")), QJsonValue(QJsonObject()));
        for (const char *key : {"reports", "dataSheets", "measurements", "completedActionIDs"})
            QCOMPARE(written.value(QLatin1String(key)), QJsonValue(QJsonArray()));
    }

    void nullKeysTakeDefaults()
    {
        // A null for a whole top-level key counts as missing, and the unknown futureKey is skipped
        // without an error. Null deeper down is treated more strictly, as the "completion date
        // null" row shows.
        const QByteArray text = R"({"profileName":null,"reports":null,"dataSheets":null,"measurements":null,
                                    "completedActionIDs":null,"completedActionDates":null,"futureKey":[1,2]})";
        QCOMPARE(OrvuState::decode(text), OrvuState::empty());
    }

    void legacyLibraryMigrates()
    {
        const OrvuState state = OrvuState::decode(samples::fixtureBytes(legacyFixture));
        QCOMPARE(state.profileName, QStringLiteral("Sam"));
        QCOMPARE(state.reports.size(), 3);
        QVERIFY(state.dataSheets.isEmpty() && state.measurements.isEmpty());
        QVERIFY(state.completedActionIDs.isEmpty() && state.completedActionDates.isEmpty());

        // Verified single analysis: one OpenAI entry, selected and verified; no source kind
        // stored, so a PDF; no fingerprint.
        const HealthReport &verified = state.reports.at(0);
        QCOMPARE(verified.analyses.size(), 1);
        QCOMPARE(verified.analyses.first().provider, AIProvider::openAI);
        QCOMPARE(verified.analyses.first().analysis.markers.first().resultText, QStringLiteral("6.1"));
        QCOMPARE(verified.selectedProvider, std::optional(AIProvider::openAI));
        QCOMPARE(verified.verifiedProviders, QSet<AIProvider>{AIProvider::openAI});
        QCOMPARE(verified.sourceKind, HealthReportSourceKind::pdf);
        QCOMPARE(verified.contentFingerprint, std::nullopt);
        // Being reviewed follows from the migrated data: this report has its selected provider
        // among the verified ones, while the next has the same selection, no verified provider,
        // and is not reviewed.
        QVERIFY(verified.isReviewed());

        // Unverified single analysis; the stray current-form keys beside it are not read.
        const HealthReport &unverified = state.reports.at(1);
        QCOMPARE(unverified.sourceKind, HealthReportSourceKind::image);
        QCOMPARE(unverified.selectedProvider, std::optional(AIProvider::openAI));
        QVERIFY(unverified.verifiedProviders.isEmpty());
        QVERIFY(!unverified.isReviewed());

        // Never analysed: nothing selected despite the stray key.
        const HealthReport &ready = state.reports.at(2);
        QVERIFY(ready.analyses.isEmpty());
        QCOMPARE(ready.selectedProvider, std::nullopt);

        // The next save writes the current form, which reads back to the same library.
        const QByteArray saved = state.encode();
        const QJsonObject written = json::parseObject(saved);
        // The six top-level keys are the same ones an empty library writes.
        QCOMPARE(written.keys().size(), 6);
        for (const QJsonValue &report : written.value(QStringLiteral("reports")).toArray()) {
            // The old keys must be gone, not written beside the new ones.
            QVERIFY(!report.toObject().contains(QStringLiteral("analysis")));
            QVERIFY(!report.toObject().contains(QStringLiteral("analysisVerified")));
            QVERIFY(report.toObject().contains(QStringLiteral("analyses")));
            QVERIFY(report.toObject().contains(QStringLiteral("sourceKind")));
        }
        QCOMPARE(OrvuState::decode(saved), state);
        // Saving is stable: after the first save, loading and saving again gives the same bytes.
        QCOMPARE(OrvuState::decode(saved).encode(), saved);
    }

    void currentLibraryRoundTripsUnchanged()
    {
        const QByteArray original = samples::fixtureBytes(currentFixture);
        const OrvuState state = OrvuState::decode(original);
        QCOMPARE(state.reports.size(), 2);
        QCOMPARE(state.dataSheets.size(), 2);
        QCOMPARE(state.measurements.size(), 2);

        // Encoding the loaded library gives the fixture's JSON exactly (compact, keys sorted).
        QCOMPARE(state.encode(), json::writeCompact(json::parse(original)));

        // A completion date whose key is not among the completed ids survives.
        QVERIFY(!state.completedActionIDs.contains(QStringLiteral("retired-key")));
        QCOMPARE(state.completedActionDates.value(QStringLiteral("retired-key")),
                 json::parseDate(QStringLiteral("2025-12-24T10:00:00Z")));

        // A few fields that only this file exercises.
        const HealthReport &report = state.reports.first();
        // The name contains a non-ASCII letter, so this also checks that text passes through
        // decoding intact.
        QCOMPARE(report.fileName, QStringLiteral("check-up M\u00e4rz.pdf"));
        QCOMPARE(report.selectedProvider, std::optional(AIProvider::llamaCpp));
        // localScan is used without a check, so the first report of the fixture must have one.
        QCOMPARE(report.localScan->usedOCRPages, (QList<qint64>{2, 5}));
        QCOMPARE(state.dataSheets.first().biomarkers.at(1).sourceColumn, std::nullopt);
        QCOMPARE(state.measurements.first().secondaryValue, std::optional(82.0));
    }

    void wholeLoadFails_data()
    {
        // Each row pairs a change with the path expected in the error. Object keys are joined by
        // dots, array positions stand in brackets from zero, and keys of the date map stand quoted
        // in brackets.
        QTest::addColumn<Patch>("patch");
        QTest::addColumn<QString>("key");

        QTest::newRow("reports is text") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("reports"), QStringLiteral("none"));
        }) << "reports";
        QTest::newRow("profile name is a number") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("profileName"), 7);
        }) << "profileName";
        // Index 1 is the second report, hence reports[1]. The report before it is intact, so the
        // index shows how far decoding got.
        QTest::newRow("report without status") << Patch([](QJsonObject &o) {
            patchElement(o, QStringLiteral("reports"), 1, [](QJsonObject &r) { r.remove(QStringLiteral("status")); });
        }) << "reports[1].status";
        QTest::newRow("marker flag unknown") << Patch([](QJsonObject &o) {
            patchElement(o, QStringLiteral("reports"), 0, [](QJsonObject &r) {
                patchElement(r, QStringLiteral("analyses"), 1, [](QJsonObject &entry) {
                    // analysis is a plain object and not an array element, so patchElement()
                    // cannot reach it directly. It is copied out, patched and inserted again by
                    // hand.
                    QJsonObject analysis = entry.value(QStringLiteral("analysis")).toObject();
                    patchElement(analysis, QStringLiteral("markers"), 0, [](QJsonObject &m) {
                        m.insert(QStringLiteral("interpretedFlag"), QStringLiteral("High"));
                    });
                    entry.insert(QStringLiteral("analysis"), analysis);
                });
            });
        }) << "reports[0].analyses[1].analysis.markers[0].interpretedFlag";
        // The fixture has two reports, so the appended string lands at index 2. The element itself
        // is wrong, so the path ends at the index with no key after it.
        QTest::newRow("report element not an object") << Patch([](QJsonObject &o) {
            QJsonArray reports = o.value(QStringLiteral("reports")).toArray();
            reports.append(QStringLiteral("report"));
            o.insert(QStringLiteral("reports"), reports);
        }) << "reports[2]";
        QTest::newRow("data sheet kind in capitals") << Patch([](QJsonObject &o) {
            patchElement(o, QStringLiteral("dataSheets"), 1, [](QJsonObject &s) {
                s.insert(QStringLiteral("kind"), QStringLiteral("CSV"));
            });
        }) << "dataSheets[1].kind";
        // The row number must be a JSON number; the text "4" is not converted.
        QTest::newRow("biomarker row as text") << Patch([](QJsonObject &o) {
            patchElement(o, QStringLiteral("dataSheets"), 0, [](QJsonObject &s) {
                patchElement(s, QStringLiteral("biomarkers"), 0, [](QJsonObject &b) {
                    b.insert(QStringLiteral("sourceRow"), QStringLiteral("4"));
                });
            });
        }) << "dataSheets[0].biomarkers[0].sourceRow";
        QTest::newRow("measurement kind unknown") << Patch([](QJsonObject &o) {
            patchElement(o, QStringLiteral("measurements"), 1, [](QJsonObject &m) {
                m.insert(QStringLiteral("kind"), QStringLiteral("height"));
            });
        }) << "measurements[1].kind";
        QTest::newRow("measurement without observation date") << Patch([](QJsonObject &o) {
            patchElement(o, QStringLiteral("measurements"), 0, [](QJsonObject &m) {
                m.remove(QStringLiteral("observedAt"));
            });
        }) << "measurements[0].observedAt";
        // The first entry is valid text, so the error must point at index 1, where the number is.
        QTest::newRow("completed id not text") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("completedActionIDs"), QJsonArray{QStringLiteral("a"), 2});
        }) << "completedActionIDs[1]";
        // Even an empty array is refused, since the dates are stored as an object from key to
        // date.
        QTest::newRow("completion dates as array") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("completedActionDates"), QJsonArray{});
        }) << "completedActionDates";
        QTest::newRow("completion date unreadable") << Patch([](QJsonObject &o) {
            QJsonObject dates = o.value(QStringLiteral("completedActionDates")).toObject();
            dates.insert(QStringLiteral("k"), QStringLiteral("03/03/2026"));
            o.insert(QStringLiteral("completedActionDates"), dates);
        }) << "completedActionDates[\"k\"]";
        // Only a null for the whole map means "use the default". A null inside it is an entry
        // without a readable date and fails the load.
        QTest::newRow("completion date null") << Patch([](QJsonObject &o) {
            QJsonObject dates = o.value(QStringLiteral("completedActionDates")).toObject();
            dates.insert(QStringLiteral("k"), QJsonValue::Null);
            o.insert(QStringLiteral("completedActionDates"), dates);
        }) << "completedActionDates[\"k\"]";
    }

    // One malformed value anywhere fails the whole load and the error names where it is.
    void wholeLoadFails()
    {
        QFETCH(Patch, patch);
        QFETCH(QString, key);
        // Read anew for every row, so one row's damage cannot reach the next.
        QJsonObject library = samples::fixtureObject(currentFixture);
        patch(library);
        // decode() takes bytes, so the patched object is turned back into text first.
        const QByteArray text = QJsonDocument(library).toJson(QJsonDocument::Compact);
        try {
            OrvuState::decode(text);
            QFAIL("a malformed library was read");
        } catch (const json::DecodingError &error) {
            // Comparing the whole path, not just the type of the error, proves that the load
            // failed at the damaged place and not somewhere else.
            QCOMPARE(error.key(), key);
        }
    }

    void notALibrary_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("string") << QByteArray("\"library\"");
        // Cutting bytes off the end removes at least the closing brace, so the text is no longer
        // complete JSON.
        QTest::newRow("truncated") << samples::fixtureBytes(currentFixture).chopped(40);
        // No bytes at all is an error, unlike "{}", which is a valid empty library.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not json") << QByteArray("profileName=Sam");
    }

    void notALibrary()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(json::DecodingError, OrvuState::decode(text));
    }

    // A number JSON cannot carry is refused rather than saved as null, which would make the
    // library unreadable on the next load.
    void encodeRefusesNonFiniteNumbers()
    {
        OrvuState state = OrvuState::decode(samples::fixtureBytes(currentFixture));
        // Starts again from the intact state before each case, so exactly one number is non-finite
        // whenever encode() is called.
        OrvuState broken = state;
        broken.measurements[1].value = std::numeric_limits<double>::quiet_NaN();
        QVERIFY_THROWS_EXCEPTION(json::EncodingError, broken.encode());
        broken = state;
        broken.dataSheets[0].biomarkers[0].numericValue = std::numeric_limits<double>::infinity();
        QVERIFY_THROWS_EXCEPTION(json::EncodingError, broken.encode());
        broken = state;
        // The three cases use NaN, positive and negative infinity in a measurement, a data sheet
        // and a report marker. A check in only one of those writers, or for only one of those
        // values, would not pass.
        broken.reports[0].analyses[0].analysis.markers[0].referenceHigh = -std::numeric_limits<double>::infinity();
        QVERIFY_THROWS_EXCEPTION(json::EncodingError, broken.encode());
    }

    void completionKeysStoredUnchanged()
    {
        // One key is in both collections, one only among the ids and one only among the dates.
        // Neither collection may be cleaned up to match the other, and the separators, spaces and
        // the non-ASCII character in the keys must survive.
        OrvuState state;
        const QString both = QStringLiteral("A|claude|1|Diet|Walk daily");
        const QString idOnly = QStringLiteral("B|openai|2|Sleep|Keep a regular bedtime");
        const QString dateOnly = QStringLiteral("C|gemini|3|Labs|Repeat in \u00bd year");
        state.completedActionIDs = {both, idOnly};
        state.completedActionDates = {{both, json::parseDate(QStringLiteral("2026-03-03T18:00:00Z"))},
                                      {dateOnly, json::parseDate(QStringLiteral("2026-03-04T18:00:00Z"))}};
        QCOMPARE(OrvuState::decode(state.encode()), state);
    }
};

QTEST_GUILESS_MAIN(OrvuStateTest)
#include "tst_orvustate.moc"
