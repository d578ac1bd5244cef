/*
 * Checks the texts and numbers that the analysis view shows: the dot's position on a range bar,
 * bounds, confidence, status and flag labels, editable numbers and plan progress. Table slots
 * ending in _data feed the slot of the same name, and several rules are called both as free
 * functions and through AnalysisViewRules. The whole run uses German settings, which separates
 * numbers that must keep a decimal point from counts that follow the user's locale. Much of the
 * data sits at edges: clamps, overflow, NaN, infinity and empty text.
 */
#include "ui/markers/AnalysisViewRules.h"

#include <QTest>

#include <clocale>
#include <limits>

using namespace orvu;
using namespace orvu::ui;
using namespace orvu::ui::analysisview;

Q_DECLARE_METATYPE(MarkerFlag)

namespace {
// Used as table input, to show that each rule gives a defined answer for numbers that are not
// finite.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

// The slots share nothing but the locale set in initTestCase, so each can be run alone.
class AnalysisViewRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The process locale must not reach a number: run under one with a decimal comma when the
    // machine has it (the C library's printf would write "5,25" there).
    void initTestCase()
    {
        // setlocale returns null when a locale is not installed, so the loop stops at the first
        // one that takes effect. With neither present the tests still run, only without a comma in
        // the C locale.
        for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
        // Qt's default locale is separate from the C library's and is set on its own. The grouped
        // counts further down, such as "1.000", depend on it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // The stated range fills the middle half of the bar: the position is 0.25 plus half of (value
    // − low) / (high − low), held between 0.02 and 0.98. For 8 in 10 to 20 that is 0.25 − 0.1 =
    // 0.15.
    void rangePosition_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("position");
        QTest::newRow("at the low bound") << 10.0 << 10.0 << 20.0 << 0.25;
        QTest::newRow("at the high bound") << 20.0 << 10.0 << 20.0 << 0.75;
        QTest::newRow("halfway") << 15.0 << 10.0 << 20.0 << 0.5;
        QTest::newRow("below, on the same scale") << 8.0 << 10.0 << 20.0 << 0.15;
        QTest::newRow("far below: clamped") << 0.0 << 10.0 << 20.0 << 0.02;
        // 5.4 lands on the clamp by itself: 0.25 + 0.5 × (−0.46) = 0.02. The row for 24.6 does the
        // same at the upper end.
        QTest::newRow("exactly 0.02 stays") << 5.4 << 10.0 << 20.0 << 0.02;
        QTest::newRow("far above: clamped") << 100.0 << 10.0 << 20.0 << 0.98;
        QTest::newRow("exactly 0.98") << 24.6 << 10.0 << 20.0 << 0.98;
        QTest::newRow("negative bounds") << -1.0 << -2.0 << 0.0 << 0.5;
        // High minus low is 3.4e308, more than a double holds. Computed directly, the span would
        // be infinite and the dot would fall to 0.25 instead of the middle.
        QTest::newRow("span beyond a double") << 0.0 << -1.7e308 << 1.7e308 << 0.5;
        // Here it is value minus low that overflows; the result must still be the upper clamp.
        QTest::newRow("value far beyond a double's reach") << 1.7e308 << -1.7e308 << 0.0 << 0.98;
    }
    void rangePosition()
    {
        QFETCH(double, value);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, position);
        const std::optional<double> placed = analysisview::rangePosition(value, low, high);
        // A failed QVERIFY leaves the function, so the optional is read below only when it holds a
        // position.
        QVERIFY(placed.has_value());
        // The comparison allows a tiny difference because inputs such as 5.4 have no exact binary
        // form.
        QVERIFY2(qAbs(*placed - position) < 1e-12, qPrintable(QString::number(*placed)));
        QVERIFY(qAbs(AnalysisViewRules::rangePosition(value, low, high) - position) < 1e-12);
    }

    // No dot without safe numbers: never a position from an infinity or a NaN.
    void rangePositionWithoutDot_data()
    {
        // QVariant columns can hold a null as well as a number, which a double column could not.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("low");
        QTest::addColumn<QVariant>("high");
        // Equal bounds would mean dividing by a zero span.
        QTest::newRow("equal bounds") << QVariant(5.0) << QVariant(4.0) << QVariant(4.0);
        QTest::newRow("low above high") << QVariant(5.0) << QVariant(6.0) << QVariant(4.0);
        QTest::newRow("no value") << QVariant::fromValue(nullptr) << QVariant(4.0) << QVariant(6.0);
        QTest::newRow("no bounds") << QVariant(5.0) << QVariant::fromValue(nullptr) << QVariant::fromValue(nullptr);
        QTest::newRow("infinite value") << QVariant(infinity) << QVariant(4.0) << QVariant(6.0);
        QTest::newRow("NaN bound") << QVariant(5.0) << QVariant(notANumber) << QVariant(6.0);
    }
    void rangePositionWithoutDot()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, low);
        QFETCH(QVariant, high);
        // The class has no optional to return, so −1 stands for "no dot". It cannot be mistaken
        // for a position, since those start at 0.02.
        QCOMPARE(AnalysisViewRules::rangePosition(value, low, high), -1.0);
    }

    // Bounds use up to six significant digits without trailing zeros, so 123456.7 becomes
    // "123457". Very small numbers and those from a million up switch to an exponent, and the
    // decimal point stays a point despite the German locale.
    void boundText_data()
    {
        QTest::addColumn<double>("bound");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 4.0 << "4";
        QTest::newRow("fraction") << 5.25 << "5.25";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("small: exponent") << 0.00001 << "1e-05";
        QTest::newRow("million: exponent") << 1000000.0 << "1e+06";
        QTest::newRow("six significant digits") << 123456.7 << "123457";
        QTest::newRow("negative") << -3.5 << "-3.5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("infinite: dash") << infinity << "\u2014";
        QTest::newRow("NaN: dash") << notANumber << "\u2014";
    }
    void boundText()
    {
        QFETCH(double, bound);
        QFETCH(QString, text);
        QCOMPARE(analysisview::boundText(bound), text);
        QCOMPARE(AnalysisViewRules::boundText(bound), text);
    }

    // A system is left out in one case only: its status is exactly "no_result" and it names no
    // markers. The label replaces underscores with spaces and uses capitals, whatever the status.
    void systems_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("namesMarkers");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("no result without markers") << "no_result" << false << false << "NO RESULT" << false;
        QTest::newRow("no result with a marker") << "no_result" << true << true << "NO RESULT" << false;
        // The check for hiding is case-sensitive but the label is not, so this status is listed
        // even though it reads "NO RESULT".
        QTest::newRow("other case is another status") << "No_Result" << false << true << "NO RESULT" << false;
        QTest::newRow("empty status") << "" << false << true << "" << false;
        QTest::newRow("in range") << "in_range" << true << true << "IN RANGE" << false;
        QTest::newRow("review") << "review" << true << true << "REVIEW" << false;
        QTest::newRow("prompt review") << "prompt_review" << true << true << "PROMPT REVIEW" << true;
        // The label looks the same as in the row above, yet the urgent mark needs the exact raw
        // value.
        QTest::newRow("urgent only when exact") << "Prompt_review" << true << true << "PROMPT REVIEW" << false;
        QTest::newRow("unknown status") << "needs_follow_up" << false << true << "NEEDS FOLLOW UP" << false;
    }
    void systems()
    {
        QFETCH(QString, status);
        QFETCH(bool, namesMarkers);
        QFETCH(bool, listed);
        QFETCH(QString, label);
        QFETCH(bool, urgent);
        QCOMPARE(listsSystem(status, namesMarkers), listed);
        QCOMPARE(AnalysisViewRules::statusLabel(status), label);
        QCOMPARE(AnalysisViewRules::statusUrgent(status), urgent);
    }

    // The confidence is held between 0 and 1, multiplied by 100 and cut to a whole percent. Below
    // 0.8 it is urgent: 0.799 shows 79% and is, 0.8 is not.
    void confidence_data()
    {
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("0.799") << 0.799 << "79%" << true;
        QTest::newRow("0.8") << 0.8 << "80%" << false;
        QTest::newRow("truncated, not rounded") << 0.876 << "87%" << false;
        // 0.29 × 100 is 28.999… in binary: truncation shows 28%, as the rule is written.
        QTest::newRow("0.29") << 0.29 << "28%" << true;
        QTest::newRow("above one") << 1.3 << "100%" << false;
        QTest::newRow("negative") << -0.2 << "0%" << true;
        QTest::newRow("zero") << 0.0 << "0%" << true;
        // Comparisons with NaN are false, so a bare "less than 0.8" would miss it; it must count
        // as zero confidence and be urgent.
        QTest::newRow("NaN") << notANumber << "0%" << true;
        QTest::newRow("infinite") << infinity << "100%" << false;
    }
    void confidence()
    {
        QFETCH(double, confidence);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        QCOMPARE(AnalysisViewRules::confidenceText(confidence), text);
        QCOMPARE(AnalysisViewRules::confidenceUrgent(confidence), urgent);
    }

    // Only the critical flag is urgent; values above or below the stated range are labelled but
    // not marked.
    void flagLabel_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("in range") << "in_range" << "In stated range" << false;
        QTest::newRow("low") << "low" << "Below stated range" << false;
        QTest::newRow("high") << "high" << "Above stated range" << false;
        QTest::newRow("critical") << "critical" << "Critical flag in report" << true;
        QTest::newRow("unknown") << "unknown" << "Not classified" << false;
    }
    void flagLabel()
    {
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(bool, urgent);
        QCOMPARE(AnalysisViewRules::flagLabel(raw), label);
        QCOMPARE(AnalysisViewRules::flagUrgent(raw), urgent);
    }

    void cells()
    {
        QCOMPARE(sourceText(12), QStringLiteral("Page 12"));
        QCOMPARE(sourceText(1), QStringLiteral("Page 1"));
        // Pages count from one, so zero and negative numbers mean no known page and show a dash.
        QCOMPARE(sourceText(0), QStringLiteral("\u2014"));
        QCOMPARE(sourceText(-3), QStringLiteral("\u2014"));
        QCOMPARE(analysisview::referenceText(QString()), QStringLiteral("Not stated"));
        // Only an empty reference is replaced; a single space is kept as it was given.
        QCOMPARE(analysisview::referenceText(QStringLiteral(" ")), QStringLiteral(" "));
        QCOMPARE(laboratoryFlagText(QString()), QStringLiteral("\u2014"));
        QCOMPARE(laboratoryFlagText(QStringLiteral("H")), QStringLiteral("H"));
    }

    // The text is the shortest that reads back to the same double, with ".0" added to whole
    // numbers in plain notation. This differs from the bounds, which round to six digits: 0.1 +
    // 0.2 keeps all its digits here.
    void numericFieldText_data()
    {
        QTest::addColumn<bool>("hasNumber");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole keeps one place") << true << 5.0 << "5.0";
        QTest::newRow("shortest round trip") << true << 5.4 << "5.4";
        QTest::newRow("0.1 + 0.2") << true << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("small: exponent") << true << 0.00001 << "1e-05";
        QTest::newRow("0.0001 stays plain") << true << 0.0001 << "0.0001";
        QTest::newRow("large whole") << true << 1250.0 << "1250.0";
        QTest::newRow("beyond 2^53: exponent") << true << 1e16 << "1e+16";
        QTest::newRow("negative") << true << -2.5 << "-2.5";
        QTest::newRow("zero") << true << 0.0 << "0.0";
        // The value 5.0 is ignored when the flag says there is no number, so the field starts
        // empty.
        QTest::newRow("no number") << false << 5.0 << "";
        QTest::newRow("not finite") << true << infinity << "";
    }
    void numericFieldText()
    {
        QFETCH(bool, hasNumber);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(analysisview::numericFieldText(hasNumber, value), text);
        // Rows with an empty text have nothing to read back and skip this step.
        if (hasNumber && !text.isEmpty()) {
            // What the field starts with reads back to the same number.
            bool ok = false;
            // Reads with the C locale because the default is German here, where the point
            // separates thousands and not decimals.
            QCOMPARE(QLocale::c().toDouble(text, &ok), value);
            QVERIFY(ok);
        }
    }

    // Both fields need something other than white space; line breaks and tabs do not count as
    // content.
    void canSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << "Glucose" << "5.4" << true;
        QTest::newRow("blank name") << "  \n" << "5.4" << false;
        QTest::newRow("empty result") << "Glucose" << "" << false;
        QTest::newRow("tab-only result") << "Glucose" << "\t" << false;
    }
    void canSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(bool, enabled);
        QCOMPARE(AnalysisViewRules::canSaveCorrection(name, result), enabled);
    }

    // The badge is padded with a zero to two places, and longer numbers are not cut. "-1" already
    // fills both places, so it gets no zero.
    void plan_data()
    {
        QTest::addColumn<qint64>("priority");
        QTest::addColumn<QString>("badge");
        QTest::newRow("07") << qint64(7) << "07";
        QTest::newRow("00") << qint64(0) << "00";
        QTest::newRow("12") << qint64(12) << "12";
        QTest::newRow("123") << qint64(123) << "123";
        QTest::newRow("negative") << qint64(-1) << "-1";
    }
    void plan()
    {
        QFETCH(qint64, priority);
        QFETCH(QString, badge);
        QCOMPARE(priorityBadge(priority), badge);
    }

    void planTexts()
    {
        QCOMPARE(actionCountText(0), QStringLiteral("0 ACTIONS"));
        QCOMPARE(actionCountText(1), QStringLiteral("1 ACTION"));
        QCOMPARE(actionCountText(3), QStringLiteral("3 ACTIONS"));
        // Grouped in the user's locale (German here).
        QCOMPARE(actionCountText(1000), QStringLiteral("1.000 ACTIONS"));
        // The domain name is put in lower case because it stands in the middle of the sentence.
        QCOMPARE(emptyDomainText(QStringLiteral("Supplements")),
                 QStringLiteral("No supplements actions were included in this report-based plan."));
    }

    // The plan's completions and those of other plans add up to what Progress counts.
    void planCompletionText_data()
    {
        QTest::addColumn<qint64>("here");
        QTest::addColumn<qint64>("actions");
        QTest::addColumn<qint64>("elsewhere");
        QTest::addColumn<qint64>("plans"); // the other plans holding them
        QTest::addColumn<QString>("text");
        // With no actions here and no completions elsewhere there is nothing to say, so the text
        // is empty.
        QTest::newRow("nothing at all") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "";
        QTest::newRow("none complete") << qint64(0) << qint64(3) << qint64(0) << qint64(0)
                                       << "0 of 3 actions complete in this plan";
        // The noun follows the number of actions in the plan, not the number completed: "1 of 1
        // action", but "1 of 3 actions".
        QTest::newRow("one of one") << qint64(1) << qint64(1) << qint64(0) << qint64(0)
                                    << "1 of 1 action complete in this plan";
        QTest::newRow("here and in other plans")
            << qint64(1) << qint64(3) << qint64(2) << qint64(2)
            << "1 of 3 actions complete in this plan \u00b7 2 more completed in other plans";
        // "another plan" depends on the number of plans, not of completions: two completions in
        // one plan still take the singular.
        QTest::newRow("two more in one other plan")
            << qint64(1) << qint64(2) << qint64(2) << qint64(1)
            << "1 of 2 actions complete in this plan \u00b7 2 more completed in another plan";
        QTest::newRow("one elsewhere") << qint64(0) << qint64(2) << qint64(1) << qint64(1)
                                       << "0 of 2 actions complete in this plan \u00b7 1 more completed in another plan";
        // Without a plan here the first half is dropped, and so is the word "more", which would
        // have nothing to refer to.
        QTest::newRow("no plan, completions elsewhere")
            << qint64(0) << qint64(0) << qint64(3) << qint64(2) << "3 actions completed in other plans";
        QTest::newRow("no plan, one elsewhere") << qint64(0) << qint64(0) << qint64(1) << qint64(1)
                                                << "1 action completed in another plan";
        // Grouped in the user's locale (German here).
        QTest::newRow("grouped") << qint64(0) << qint64(0) << qint64(1200) << qint64(40)
                                 << "1.200 actions completed in other plans";
    }
    void planCompletionText()
    {
        QFETCH(qint64, here);
        QFETCH(qint64, actions);
        QFETCH(qint64, elsewhere);
        QFETCH(qint64, plans);
        QFETCH(QString, text);
        QCOMPARE(analysisview::planCompletionText(here, actions, elsewhere, plans), text);
    }

    // Provider names are matched exactly, so "Claude" with a capital is unknown. Unknown and empty
    // names give −1, because 0 is already a real provider.
    void providerValue()
    {
        QCOMPARE(AnalysisViewRules::providerValue(QStringLiteral("openai")), 0);
        QCOMPARE(AnalysisViewRules::providerValue(QStringLiteral("claude")), 1);
        QCOMPARE(AnalysisViewRules::providerValue(QStringLiteral("Claude")), -1);
        QCOMPARE(AnalysisViewRules::providerValue(QString()), -1);
    }
};

QTEST_GUILESS_MAIN(AnalysisViewRulesTest)
#include "tst_analysisviewrules.moc"
