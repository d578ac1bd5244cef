// The library file's writer: the same bytes as the records' JSON tree gives, written directly.

#include "RecordSamples.h"
#include "model/Json.h"
#include "model/LibraryWriter.h"
#include "model/OrvuState.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <limits>

using namespace orvu;

namespace {

// Reads the text back with Qt's own parser, independently of the library's decoder. On a syntax
// error it warns and returns an empty object, so the caller's comparison fails for any tree that
// has keys.
QJsonObject parsed(const QByteArray &text)
{
    // Filled in by fromJson; its text and the warning end up in the test log beside the failed
    // comparison.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not valid JSON: %s", qPrintable(error.errorString()));
    return document.object();
}

// Texts a JSON writer must escape or carry through unchanged.
const QStringList awkwardTexts = {
    QStringLiteral("quote \" and backslash \\"),
    QStringLiteral("line\nbreak\r\ttab\b\f"),
    QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f),
    QStringLiteral("Glukose ≤ 5,6 mmol/L — µ, é, 血糖"),
    QStringLiteral("emoji 🧪 and a flag 🇩🇪"),
    QStringLiteral("</script> & <b>"),
    QString(),
};

// Starts from the current fixture and overwrites fields with values that are hard to write. The
// fixture must hold at least one report, because first() may not be called on an empty list.
OrvuState awkwardLibrary()
{
    OrvuState state = OrvuState::decode(samples::fixtureBytes(QStringLiteral("library/current-library.json")));
    // Joins all the texts into one string, so every escape also occurs in the middle of a longer
    // value.
    state.profileName = awkwardTexts.join(QLatin1Char('|'));
    // A reference, so the edits below land in the state that is returned.
    HealthReport &report = state.reports.first();
    report.errorMessage = awkwardTexts.at(1);
    report.localScanError = awkwardTexts.at(2);
    if (report.localScan && !report.localScan->markers.isEmpty())
        report.localScan->markers.first().needsReview = true;
    MedicalAnalysis analysis = samples::analysis(QStringLiteral("OpenAI API"), awkwardTexts.at(3));
    // Minus zero equals zero when compared as a number, so only the byte comparison can notice a
    // lost sign.
    analysis.markers.first().numericValue = -0.0;
    analysis.markers.first().referenceLow = 1e-300;
    analysis.markers.first().referenceHigh = 1.7976931348623157e308;
    // The sum is 0.30000000000000004 as a double; a writer that rounds to 15 or 16 digits would
    // give 0.3 and decode to another number.
    analysis.markers.first().confidence = 0.1 + 0.2;
    analysis.limitations = awkwardTexts;
    // Stored only after its markers and limitations have been set.
    report.setAnalysis(analysis, AIProvider::lmStudio);
    report.verifiedProviders.insert(AIProvider::gemini);
    if (!state.dataSheets.isEmpty()) {
        state.dataSheets.first().foundValueCount = 21696;
        state.dataSheets.first().tableRowCount = 21700;
        state.dataSheets.first().readRowCount = 20000;
        // One entry leaves its last field empty and the other fills it with line breaks and tabs,
        // so both forms are written.
        state.dataSheets.first().leftOutRows = {LeftOutRows{LeftOutReason::textResult, 205, {}},
                                               LeftOutRows{LeftOutReason::repeated, 3, awkwardTexts.at(1)}};
        state.dataSheets.first().skippedSheets = {SkippedSheet{awkwardTexts.at(2), SkippedSheetReason::repeats, awkwardTexts.at(3)},
                                                 SkippedSheet{QStringLiteral("Notes"), SkippedSheetReason::noTable, {}}};
        if (!state.dataSheets.first().biomarkers.isEmpty()) {
            SheetBiomarker &row = state.dataSheets.first().biomarkers.first();
            row.needsReview = true;
            // A time as written, with its offset (west, east and none).
            row.observedAt = QDateTime(QDate(2026, 3, 3), QTime(1, 30), QTimeZone(7200));
            // Rows 1 and 2 are both written to, so at least three are needed. They share the clock
            // time 07:55 but lie five hours apart, which only their offsets show.
            if (state.dataSheets.first().biomarkers.size() > 2) {
                state.dataSheets.first().biomarkers[1].observedAt = QDateTime(QDate(2017, 3, 18), QTime(7, 55), QTimeZone(-18000));
                state.dataSheets.first().biomarkers[2].observedAt = QDateTime(QDate(2017, 3, 18), QTime(7, 55), QTimeZone(0));
            }
        }
    }
    state.completedActionIDs.insert(awkwardTexts.at(0));
    // Here the awkward text is a key of the map, not a value, so keys need the same escaping.
    state.completedActionDates.insert(awkwardTexts.at(4), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    return state;
}

} // namespace

// Holds the direct writer to the JSON tree as its reference: both must give the same bytes for a
// valid library, and both must throw for values JSON has no form for.
class TestLibraryWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheSameDocumentAsTheTree_data()
    {
        QTest::addColumn<OrvuState>("state");
        QTest::newRow("empty") << OrvuState::empty();
        QTest::newRow("current fixture")
            << OrvuState::decode(samples::fixtureBytes(QStringLiteral("library/current-library.json")));
        QTest::newRow("legacy fixture")
            << OrvuState::decode(samples::fixtureBytes(QStringLiteral("library/legacy-library.json")));
        QTest::newRow("texts to escape, extreme numbers, every optional") << awkwardLibrary();
    }

    // Goes from strict to broad: equal bytes, then the same tree through Qt's parser, then the
    // same state through the decoder. The later steps would catch a fault that both writers share.
    void writesTheSameDocumentAsTheTree()
    {
        QFETCH(OrvuState, state);
        const QByteArray text = state.encode();
        // Byte for byte what Qt's writer gives for the tree.
        QCOMPARE(text, json::writeCompact(state.toJson()));
        QCOMPARE(parsed(text), state.toJson());
        QCOMPARE(OrvuState::decode(text), state);
        // Written once, written the same again.
        QCOMPARE(state.encode(), text);
    }

    void refusesWhatJSONCannotCarry_data()
    {
        // The number picks the case in the test's switch, so a new row needs a case of its own;
        // without one the state stays valid and nothing is thrown.
        QTest::addColumn<int>("fault");
        QTest::newRow("marker value not a number") << 0;
        QTest::newRow("measurement value infinite") << 1;
        QTest::newRow("second value minus infinity") << 2;
        QTest::newRow("invalid date") << 3;
    }

    void refusesWhatJSONCannotCarry()
    {
        QFETCH(int, fault);
        // Every row starts from a fresh, valid library, so the one value changed below is the only
        // reason to refuse it.
        OrvuState state = OrvuState::decode(samples::fixtureBytes(QStringLiteral("library/current-library.json")));
        switch (fault) {
        case 0:
            state.reports.first().analyses.first().analysis.markers.first().numericValue
                = std::numeric_limits<double>::quiet_NaN();
            break;
        case 1:
            state.measurements.first().value = std::numeric_limits<double>::infinity();
            break;
        case 2:
            state.measurements.first().secondaryValue = -std::numeric_limits<double>::infinity();
            break;
        case 3:
            // A default-constructed QDateTime is invalid and has no text form to write.
            state.measurements.first().observedAt = QDateTime();
            break;
        }
        QVERIFY_THROWS_EXCEPTION(json::EncodingError, state.encode());
        // The whole expression is checked, so the error may come from building the tree or from
        // writing it.
        QVERIFY_THROWS_EXCEPTION(json::EncodingError, json::writeCompact(state.toJson()));
    }
};

QTEST_GUILESS_MAIN(TestLibraryWriter)
#include "tst_librarywriter.moc"
