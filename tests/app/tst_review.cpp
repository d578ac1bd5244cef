// Marking an analysis as reviewed and correcting single markers, saved to the real vault.

#include "CoordinatorTest.h"
#include "Records.h"
#include "model/Json.h"
#include "model/RawEnum.h"

#include <QTest>

#include <cmath>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// Compared as a whole, so it has to match the coordinator's wording to the letter.
const QString editedLimitation = QStringLiteral(
    "One or more marker fields were manually edited in Orvu and should be checked against the original record.");
const QString notFoundToast = QStringLiteral("The selected marker could not be edited.");
const QString updatedToast = QStringLiteral("Marker updated. Review this provider result again before relying on it.");
const QString saveFailureToast = QStringLiteral("Orvu could not save the encrypted library.");

// What the editing sheet sends, field by field.
struct Typed
{
    // All of it is text, the number and page too, because reading them is part of what is tested.
    // The rows below fill the fields by position, so their order must not change.
    QString name, result, numeric, unit, reference, flag, explanation, page;
};

} // namespace

// Lets test rows carry the type in a QVariant. The macro has to stand outside any namespace, hence
// after the block above is closed.
Q_DECLARE_METATYPE(Typed)
Q_DECLARE_METATYPE(orvu::AIProvider)

class TestReview : public QObject, CoordinatorTest
{
    Q_OBJECT

    void start(const QList<HealthReport> &reports)
    {
        // The model runs before the library is put in, so each test starts with exactly these
        // reports.
        startModel();
        OrvuState state;
        state.reports = reports;
        loadLibrary(state);
    }

    // Counts since the ports were opened, including any save during the start. Tests therefore
    // compare with a number taken just before the step they check.
    int saves() const { return m_ports->vault->calls(FailingVault::Operation::saveState); }

    // Reads back from the vault, not from the model, so a match shows that the change was really
    // stored.
    HealthReport saved(int index) { return m_ports->vault->loadStateWithRecovery().state.reports.at(index); }

    // A report with an OpenAI and a Claude analysis, both reviewed, Claude shown.
    static HealthReport reviewedTwice()
    {
        HealthReport result = report(QStringLiteral("panel.pdf"), true);
        result.setAnalysis(analysis(QStringLiteral("5.0")), AIProvider::claude);
        result.verifiedProviders = {AIProvider::openAI, AIProvider::claude};
        return result;
    }

    // The coordinator's answer: whether the correction was stored and saved.
    bool correct(const HealthReport &target, AIProvider provider, const QString &markerID, const Typed &typed)
    {
        // The marker is named by its content identity, not by its position in the list.
        return model().updateMarker(json::uuidText(target.id), AppModel::toView(provider), markerID, typed.name,
                             typed.result, typed.numeric, typed.unit, typed.reference, typed.flag,
                             typed.explanation, typed.page);
    }

    // Only the numeric text typed; the other fields as the sheet shows them.
    static Typed keeping(const LabMarker &marker)
    {
        // Leaving the number empty is itself an instruction: it removes the stored number. A test
        // that wants to keep or change the number has to fill in that field afterwards.
        return {marker.name,          marker.resultText,      QString(),   marker.unit, marker.referenceText,
                marker.laboratoryFlag, marker.explanation, QString::number(marker.sourcePage)};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
    }

    // --- reviewing ---------------------------------------------------------------------------------

    void reviewingMarksTheProvidersAnalysis_data()
    {
        // A QVariant because callers hand over the provider in three forms: null, an enum value or
        // a plain integer.
        QTest::addColumn<QVariant>("provider");
        QTest::addColumn<QSet<AIProvider>>("verified");
        QTest::addColumn<QString>("toast");
        // Stands for a null passed from the views, meaning that no provider was named.
        const QVariant shown = QVariant::fromValue(nullptr);
        // The target's Claude analysis is added last and is the one shown, so null resolves to
        // Claude.
        QTest::newRow("the shown provider (none given)")
            << shown << QSet<AIProvider>{AIProvider::claude} << "Claude values marked as reviewed against the original.";
        QTest::newRow("a provider value") << QVariant::fromValue(AppModel::Provider::OpenAI)
                                          << QSet<AIProvider>{AIProvider::openAI}
                                          << "OpenAI values marked as reviewed against the original.";
        QTest::newRow("a provider number from the views") << QVariant(int(AppModel::Provider::OpenAI))
                                                          << QSet<AIProvider>{AIProvider::openAI}
                                                          << "OpenAI values marked as reviewed against the original.";
        // With no such analysis there is nothing to mark, so the set stays empty. The shared
        // checks still apply to this row: the error is cleared, the library saved once and the
        // toast shown.
        QTest::newRow("a provider without an analysis") << QVariant::fromValue(AppModel::Provider::LlamaCpp)
                                                        << QSet<AIProvider>{}
                                                        << "llama.cpp values marked as reviewed against the original.";
    }

    void reviewingMarksTheProvidersAnalysis()
    {
        QFETCH(QVariant, provider);
        QFETCH(QSet<AIProvider>, verified);
        QFETCH(QString, toast);
        HealthReport target = report(QStringLiteral("panel.pdf"), true);
        target.setAnalysis(analysis(QStringLiteral("5.0")), AIProvider::claude);
        // A later analysis by another provider failed.
        target.errorMessage = QStringLiteral("Gemini: The Gemini request failed.");
        start({target});
        const int before = saves();

        model().verifyAnalysis(json::uuidText(target.id), provider);

        // Starts from the full target and changes just the two expected fields, so a change to
        // anything else in the report fails the comparison.
        HealthReport expected = target;
        expected.verifiedProviders = verified;
        expected.errorMessage.reset();
        QCOMPARE(model().reportList().first(), expected);
        // Exactly one save: none would lose the review at the next start, and two would mean
        // needless writing.
        QCOMPARE(saves(), before + 1);
        QCOMPARE(saved(0), expected);
        QCOMPARE(model().toastText(), toast);
    }

    void reviewingNothingChangesNothing_data()
    {
        // Each row lacks one thing. The first names a real report without an analysis and gives no
        // provider; the second names OpenAI but a report that does not exist.
        QTest::addColumn<bool>("knownReport");
        QTest::newRow("no provider and none shown") << true;
        QTest::newRow("unknown report") << false;
    }

    void reviewingNothingChangesNothing()
    {
        QFETCH(bool, knownReport);
        HealthReport target = report(QStringLiteral("new.pdf"));
        target.errorMessage = QStringLiteral("OpenAI: The request failed.");
        start({target});
        const int before = saves();

        model().verifyAnalysis(json::uuidText(knownReport ? target.id : QUuid::createUuid()),
                               knownReport ? QVariant::fromValue(nullptr)
                                           : QVariant::fromValue(AppModel::Provider::OpenAI));

        // The old error message is part of this comparison, so a review that marks nothing must
        // not clear it either.
        QCOMPARE(model().reportList().first(), target);
        QCOMPARE(saves(), before);
        // No toast at all, so the user is not told of a review that did not happen.
        QCOMPARE(model().toastText(), std::nullopt);
    }

    void aFailedSaveOfTheReviewRollsBack()
    {
        const HealthReport target = report(QStringLiteral("panel.pdf"), true);
        start({target});
        // Armed after start(), so that the failure hits the save made by the review and not one
        // made while the library is set up.
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);

        model().verifyAnalysis(json::uuidText(target.id));

        // The report in memory goes back to its unreviewed state, so what is shown does not run
        // ahead of what is stored.
        QCOMPARE(model().reportList().first(), target);
        QCOMPARE(model().toastText(), saveFailureToast);
    }

    // --- correcting a marker -------------------------------------------------------------------------

    void eachFieldFollowsItsRule_data()
    {
        // The first column is what is typed, the rest what must be stored. Whether there is a
        // number and which one are separate columns, because a removed number leaves its old value
        // behind.
        QTest::addColumn<Typed>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("hasNumber");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<qint64>("page");

        // The stored marker: Glucose | 5.4 (5.4) | mmol/L | 3.9-5.6 | page 1.
        QTest::newRow("every field typed, trimmed")
            << Typed{" Fasting glucose\n", "\t6.1 ", " 6.1 ", " mmol/L ", " 3.9 - 5.6 ", " H ", " Checked twice ", " 2 "}
            << "Fasting glucose" << "6.1" << true << 6.1 << "mmol/L" << "3.9 - 5.6" << "H" << "Checked twice"
            << qint64(2);
        // A marker needs a name and a result, so blank input falls back to the stored ones,
        // whether it is empty or only spaces.
        QTest::newRow("blank name and result keep the old ones")
            << Typed{"   ", "", "5.4", "mmol/L", "3.9-5.6", "", "", "1"}
            << "Glucose" << "5.4" << true << 5.4 << "mmol/L" << "3.9-5.6" << "" << "" << qint64(1);
        // These four are optional, so blank input clears them instead of keeping the old text.
        QTest::newRow("blank unit, range, flag and note become empty")
            << Typed{"Glucose", "5.4", "5.4", "  ", " ", "\n", " ", "1"}
            << "Glucose" << "5.4" << true << 5.4 << "" << "" << "" << "" << qint64(1);

        // Numbers: a comma before exactly three digits groups thousands; a single comma before one
        // or two digits is a decimal comma; any other comma is unreadable.
        const auto number = [](const char *row, const char *typed, bool readable, double value) {
            // The result text stays "5.4" in each of these rows while the number changes, which
            // shows that the two are stored independently.
            QTest::newRow(row) << Typed{"Glucose", "5.4", typed, "mmol/L", "3.9-5.6", "", "", "1"} << "Glucose"
                               << "5.4" << readable << value << "mmol/L" << "3.9-5.6" << "" << "" << qint64(1);
        };
        // The comma stands before exactly three digits and is dropped, giving 1234.5.
        number("grouped thousands", "1,234.5", true, 1234.5);
        number("several groups", "12,345,678", true, 12345678);
        number("exponent and sign", "-3.5e2", true, -350);
        number("plus sign", "+7", true, 7);
        // One comma with one digit after it is read as a decimal point, giving 12.5 and not 125.
        number("decimal comma", "12,5", true, 12.5);
        number("decimal comma after one digit", "5,2", true, 5.2);
        // An empty field removes the number; the old value stays stored beside the mark.
        number("empty", "", false, 5.4);
        // The text is trimmed before it is tested for being empty, so white space removes the
        // number instead of being refused as unreadable.
        number("only white space", " \t ", false, 5.4);

        // Pages: a whole signed 64-bit integer in ASCII digits.
        const auto page = [](const char *row, const char *typed, qint64 value) {
            // An unreadable page never refuses the correction; the stored page, 1, is kept. A
            // typed number is treated more strictly, as anUnreadableNumberIsRefused() shows.
            QTest::newRow(row) << Typed{"Glucose", "5.4", "5.4", "mmol/L", "3.9-5.6", "", "", typed} << "Glucose"
                               << "5.4" << true << 5.4 << "mmol/L" << "3.9-5.6" << "" << "" << value;
        };
        page("page 3", "3", 3);
        // Only the form is checked, not the range, so a negative page is stored as typed.
        page("negative page", "-2", -2);
        page("page with plus", "+4", 4);
        page("page beyond the record is kept", "99", 99);
        page("largest page", "9223372036854775807", std::numeric_limits<qint64>::max());
        // One more than the largest value: it must neither wrap round to a negative page nor be
        // cut to the maximum, so page 1 stays.
        page("page beyond 64 bits", "9223372036854775808", 1);
        page("page with a letter", "3a", 1);
        page("empty page", "", 1);
        page("sign only", "-", 1);
        // The Arabic-Indic digit three. It counts as a digit in Unicode but not here.
        page("other digits", "\u0663", 1);
        page("decimal page", "2.0", 1);
    }

    void eachFieldFollowsItsRule()
    {
        QFETCH(Typed, typed);
        const HealthReport target = report(QStringLiteral("panel.pdf"), true);
        start({target});
        // The stored marker before the edit, which supplies both the identity to look up and the
        // values that must not change.
        const LabMarker old = target.analyses.first().analysis.markers.first();

        QVERIFY(correct(target, AIProvider::openAI, old.id(), typed));

        const LabMarker marker = model().reportList().first().analyses.first().analysis.markers.first();
        QTEST(marker.name, "name");
        QTEST(marker.resultText, "result");
        QTEST(marker.hasNumericValue, "hasNumber");
        QTEST(marker.numericValue, "number");
        QTEST(marker.unit, "unit");
        QTEST(marker.referenceText, "reference");
        QTEST(marker.laboratoryFlag, "flag");
        QTEST(marker.explanation, "explanation");
        QTEST(marker.sourcePage, "page");
        // Infinity and NaN have no form in JSON, so a marker holding one would make the library
        // impossible to save.
        QVERIFY(std::isfinite(marker.numericValue));
        // Untouched by a correction.
        QCOMPARE(marker.referenceLow, old.referenceLow);
        // The bounds do not follow the typed range: in the row with blank fields the reference
        // text becomes empty while the numeric limits remain.
        QCOMPARE(marker.referenceHigh, old.referenceHigh);
        QCOMPARE(marker.hasReferenceBounds, old.hasReferenceBounds);
        QCOMPARE(marker.interpretedFlag, old.interpretedFlag);
        // Saved as shown (a non-finite number could not have been written).
        QCOMPARE(saved(0), model().reportList().first());
        QCOMPARE(model().toastText(), updatedToast);
    }

    void aCorrectionLowersConfidenceAndNotesTheEdit_data()
    {
        // A correction caps confidence at 0.7 and never raises it: 0.95 comes down to 0.7, while
        // 0.4 is already lower and stays.
        QTest::addColumn<double>("confidence");
        QTest::addColumn<double>("expected");
        QTest::newRow("above the ceiling") << 0.95 << 0.7;
        QTest::newRow("below the ceiling") << 0.4 << 0.4;
    }

    void aCorrectionLowersConfidenceAndNotesTheEdit()
    {
        QFETCH(double, confidence);
        QFETCH(double, expected);
        HealthReport target = report(QStringLiteral("panel.pdf"), true);
        // A reference into target, so the changes below become part of the report that start()
        // loads.
        MedicalAnalysis &stored = target.analyses.first().analysis;
        stored.extractionConfidence = confidence;
        stored.markers.first().confidence = confidence;
        // U+FB01 comes before U+1D400 by code point, after it by UTF-16 unit.
        stored.limitations = {QStringLiteral("Zinc not measured."), QStringLiteral("blurred page 2"),
                              QStringLiteral("\U0001D400 bold note"), QStringLiteral("\uFB01 ligature note")};
        // Copied before the model sees the report, as the yardstick for everything a correction
        // must leave alone.
        const MedicalAnalysis before = stored;
        start({target});

        const LabMarker marker = stored.markers.first();
        // keeping() leaves name, result and page as they were, and the same identity is used for
        // both calls.
        correct(target, AIProvider::openAI, marker.id(), keeping(marker));
        // A second correction adds no second sentence.
        correct(target, AIProvider::openAI, marker.id(), keeping(marker));

        const MedicalAnalysis after = model().reportList().first().analyses.first().analysis;
        QCOMPARE(after.markers.first().confidence, expected);
        QCOMPARE(after.extractionConfidence, expected);
        // The list comes out sorted by code point with the new sentence in its place: O (U+004F),
        // Z (U+005A), b (U+0062), then U+FB01 and U+1D400. Comparing UTF-16 units would swap the
        // last two, because U+1D400 begins with the surrogate D835, which is less than FB01.
        QCOMPARE(after.limitations,
                 (QStringList{editedLimitation, QStringLiteral("Zinc not measured."), QStringLiteral("blurred page 2"),
                              QStringLiteral("\uFB01 ligature note"), QStringLiteral("\U0001D400 bold note")}));
        // Everything else of the analysis stays.
        MedicalAnalysis unchanged = after;
        // Puts back the three fields a correction may touch; the rest must then equal the
        // original, including fields added to the analysis later if its comparison covers them.
        unchanged.markers = before.markers;
        unchanged.extractionConfidence = before.extractionConfidence;
        unchanged.limitations = before.limitations;
        QCOMPARE(unchanged, before);
    }

    void aCorrectionWithdrawsOnlyThatProvidersReview()
    {
        HealthReport target = reviewedTwice();
        // Claude is shown and the report carries another provider's failure, so the checks can
        // tell what a correction of the OpenAI values moves and what it leaves.
        target.selectedProvider = AIProvider::claude;
        target.status = ReportStatus::failed;
        target.errorMessage = QStringLiteral("Gemini: The Gemini request failed.");
        start({target});
        const LabMarker marker = target.analysis(AIProvider::openAI)->markers.first();

        Typed typed = keeping(marker);
        typed.result = QStringLiteral("5.5");
        correct(target, AIProvider::openAI, marker.id(), typed);

        const HealthReport &after = model().reportList().first();
        // Only the OpenAI review is withdrawn, since it vouched for values that have now changed.
        // Claude's values are the same as before.
        QCOMPARE(after.verifiedProviders, QSet<AIProvider>{AIProvider::claude});
        // The view switches to the corrected provider, so the user sees the edited values.
        QCOMPARE(after.selectedProvider, AIProvider::openAI);
        QCOMPARE(after.status, ReportStatus::failed);
        // Unlike a review, a correction does not clear the error of a failed request.
        QCOMPARE(after.errorMessage, target.errorMessage);
        QCOMPARE(after.analysis(AIProvider::openAI)->markers.first().resultText, QStringLiteral("5.5"));
        QCOMPARE(after.analysis(AIProvider::claude), target.analysis(AIProvider::claude));
        QCOMPARE(saved(0), after);
    }

    void theFirstOfTwoEqualMarkersIsCorrected()
    {
        HealthReport target = report(QStringLiteral("panel.pdf"), true);
        QList<LabMarker> &markers = target.analyses.first().analysis.markers;
        // The copy has the same content and so the same identity, which leaves the lookup with two
        // candidates.
        markers.append(markers.first());
        start({target});

        Typed typed = keeping(markers.first());
        typed.numeric = QStringLiteral("6.0");
        correct(target, AIProvider::openAI, markers.first().id(), typed);

        const QList<LabMarker> after = model().reportList().first().analyses.first().analysis.markers;
        // The first match takes the new number and the second stays as it was, so one correction
        // never changes two markers.
        QCOMPARE(after.at(0).numericValue, 6.0);
        QCOMPARE(after.at(1), markers.at(1));
    }

    // A typed number that does not read is refused as a whole: nothing of the correction is
    // stored or saved, the review stays, and the marker keeps its number.
    void anUnreadableNumberIsRefused_data()
    {
        // Each row breaks the number rules in a different way; the test expects the same refusal
        // for all of them.
        QTest::addColumn<QString>("numeric");
        QTest::newRow("commas that group nothing") << "7,2,5";
        QTest::newRow("a comma after a point") << "1.234,5";
        // Groups come before the decimal point, so a comma after it is neither grouping nor a
        // decimal comma. Reading it as 1234.5 would be a guess.
        QTest::newRow("four digits after a comma") << "1,2345";
        // Four digits fit neither rule: grouping needs exactly three, a decimal comma one or two.
        QTest::newRow("letters") << "abc";
        QTest::newRow("a unit in the number") << "72.5 kg";
        QTest::newRow("infinity") << "inf";
        // Ordinary number parsing accepts "inf" and "nan" as doubles, so these two rows need a
        // check for a finite value and not just for a successful conversion.
        QTest::newRow("not a number") << "nan";
        // Well formed, but beyond the largest double of about 1.8e308, so it would turn into
        // infinity.
        QTest::newRow("too large for a double") << "1e999";
    }

    void anUnreadableNumberIsRefused()
    {
        QFETCH(QString, numeric);
        // Both providers are reviewed at the start, so a review withdrawn too early would show up
        // in the comparison with target.
        const HealthReport target = reviewedTwice();
        start({target});
        const int savesBefore = saves();
        const LabMarker marker = target.analysis(AIProvider::openAI)->markers.first();

        Typed typed = keeping(marker);
        // A perfectly good new name goes along with the bad number, to show that the readable
        // fields are not stored on their own.
        typed.name = QStringLiteral("Fasting glucose");
        typed.numeric = numeric;
        QVERIFY(!correct(target, AIProvider::openAI, marker.id(), typed));

        QCOMPARE(model().toastText(), QStringLiteral("Enter a valid numeric value."));
        QCOMPARE(model().reportList().first(), target);
        // The refusal comes before any save, so the vault is not even asked to write the unchanged
        // library.
        QCOMPARE(saves(), savesBefore);
        QCOMPARE(saved(0), target);
        // The same marker can still be corrected with a number that reads.
        typed.numeric = QStringLiteral("7.25");
        // The old identity still finds the marker, which also shows that the refused name was not
        // applied.
        QVERIFY(correct(target, AIProvider::openAI, marker.id(), typed));
        QCOMPARE(model().reportList().first().analysis(AIProvider::openAI)->markers.first().numericValue, 7.25);
    }

    void aMarkerThatCannotBeFoundIsNotEdited_data()
    {
        // The word in each row says which link of the lookup is broken: report, provider, marker,
        // the whole marker list, or an identity that has gone out of date.
        QTest::addColumn<QString>("missing");
        QTest::newRow("unknown report") << "report";
        QTest::newRow("provider without an analysis") << "provider";
        QTest::newRow("no such marker") << "marker";
        QTest::newRow("analysis without markers") << "markers";
        QTest::newRow("identity from before an earlier correction") << "stale";
    }

    void aMarkerThatCannotBeFoundIsNotEdited()
    {
        QFETCH(QString, missing);
        HealthReport target = report(QStringLiteral("panel.pdf"), true);
        const LabMarker marker = target.analyses.first().analysis.markers.first();
        // The marker was copied out above, so its identity can still be asked for after the list
        // is emptied.
        if (missing == QLatin1String("markers"))
            target.analyses.first().analysis.markers.clear();
        start({target});
        QString markerID = marker.id();
        if (missing == QLatin1String("stale")) {
            // The identity is derived from the marker's content, so the renaming gives the marker
            // a new one. The identity taken before then finds nothing.
            Typed renamed = keeping(marker);
            renamed.name = QStringLiteral("Fasting glucose");
            correct(target, AIProvider::openAI, marker.id(), renamed);
            QCOMPARE(model().toastText(), updatedToast);
        }
        // Taken from the model and not from target, because the stale row has already made one
        // successful correction.
        const HealthReport before = model().reportList().first();
        const int savesBefore = saves();

        // A copy that only supplies the report id to ask for; the loaded library keeps the real
        // one.
        HealthReport subject = target;
        if (missing == QLatin1String("report"))
            subject.id = QUuid::createUuid();
        // Has the shape of a real identity, but the stored Glucose 5.4 is on page 1. A near match
        // must not be accepted.
        if (missing == QLatin1String("marker"))
            markerID = QStringLiteral("Glucose|2|5.4");
        Typed typed = keeping(marker);
        typed.numeric = QStringLiteral("6.0");
        // The typed number is valid, so the refusal can only come from the lookup. Gemini has no
        // analysis in this report.
        QVERIFY(!correct(subject, missing == QLatin1String("provider") ? AIProvider::gemini : AIProvider::openAI,
                         markerID, typed));

        QCOMPARE(model().reportList().first(), before);
        QCOMPARE(saves(), savesBefore);
        // In the stale row this also shows that the earlier success message has been replaced.
        QCOMPARE(model().toastText(), notFoundToast);
    }

    void aFailedSaveOfTheCorrectionRollsBack()
    {
        const HealthReport target = reviewedTwice();
        start({target});
        // The first save after the start fails, which is the one the correction makes.
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        const LabMarker marker = target.analysis(AIProvider::openAI)->markers.first();

        Typed typed = keeping(marker);
        typed.numeric = QStringLiteral("8.8");
        // The input is valid and the marker exists, yet the answer is false: true is kept for a
        // correction that has also been saved.
        QVERIFY(!correct(target, AIProvider::openAI, marker.id(), typed));

        // The whole report is compared, so the rollback has to restore the number, the confidence,
        // the limitations, the OpenAI review and the shown provider together.
        QCOMPARE(model().reportList().first(), target);
        QCOMPARE(model().toastText(), saveFailureToast);
    }
};

QTEST_MAIN(TestReview)
#include "tst_review.moc"
