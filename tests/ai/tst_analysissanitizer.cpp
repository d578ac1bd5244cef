/*
 * Checks the rules that sanitize() applies to a MedicalAnalysis: blank entries go, texts and lists
 * are cut to caps, and numbers out of range are reset or clamped. Small builders make an input
 * that already obeys the rules, a test spoils one part of it, and the returned copy is compared
 * with the expected result. The last test takes the longer road: it builds an oversized JSON
 * reply, decodes it with MedicalAnalysisPayload and hands the sanitised result to verifyBounded.
 * The tests share no state, so they can run alone or in any order.
 */
#include "ai/MedicalAnalysisPayload.h"
#include "ai/MedicalAnalysisSanitizer.h"
#include "model/TextRules.h"
#include "ReplyFixtures.h"

#include <QJsonArray>
#include <QTest>

#include <cmath>
#include <limits>

using namespace orvu;
using orvu::MedicalAnalysisSanitizer::sanitize;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN needs rows of its own beside infinity: each ordered comparison with it is false, so a check
// such as "value < 0 or value > 1" would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The defaults break no rule: 3.9 is below 6.1, the confidence lies between 0 and 1, and page 1 is
// accepted even for a page count of 0. A test that changes one field therefore sees the effect of
// that field alone. untouchedFieldsPassThrough relies on this too, so a new default must also
// survive sanitising unchanged.
LabMarker marker(const QString &name = QStringLiteral("Glucose"), const QString &result = QStringLiteral("5.4"))
{
    LabMarker m;
    m.name = name;
    m.resultText = result;
    m.numericValue = 5.4;
    m.hasNumericValue = true;
    m.unit = QStringLiteral("mmol/L");
    m.referenceLow = 3.9;
    m.referenceHigh = 6.1;
    m.hasReferenceBounds = true;
    m.interpretedFlag = MarkerFlag::inRange;
    m.confidence = 0.9;
    m.sourcePage = 1;
    return m;
}

MedicalAnalysis withMarkers(const QList<LabMarker> &markers)
{
    MedicalAnalysis a;
    a.markers = markers;
    return a;
}

// Priority is left unchecked here so that tests can pass values outside 1 to 3, such as 0 and 5.
HealthAction action(qint64 priority, const QString &text)
{
    HealthAction a;
    a.priority = priority;
    a.action = text;
    return a;
}

// Takes a string rather than a character because one user-perceived character may need several
// QChars. The count is in units: 120 repeats of a flag are 120 graphemes but 480 QChars.
QString repeated(const QString &unit, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

// Every bound an analysis must respect after sanitising.
void verifyBounded(const MedicalAnalysis &a, qint64 pageCount)
{
    // Length is measured in grapheme clusters, not QChars, so a text of emoji may have a size()
    // well above its cap and still be within it.
    auto within = [](const QString &s, qsizetype cap) {
        // Trimmed before the cut: never starts with white space (it may end in it).
        return text::graphemeCount(s) <= cap
            && (s.isEmpty() || !text::isWhitespaceOrNewline(s.at(0).unicode()));
    };
    // An empty entry fails the check even when the list is short enough, since blank items have to
    // be removed and not just trimmed to nothing.
    auto listWithin = [&](const QStringList &list, qsizetype items, qsizetype cap) {
        if (list.size() > items)
            return false;
        for (const QString &s : list) {
            if (s.isEmpty() || !within(s, cap))
                return false;
        }
        return true;
    };
    // A failing QVERIFY returns from this helper, not from the test that called it. The helper
    // must therefore stay void, and the lines after the call still run although the test is
    // already marked as failed.
    QVERIFY(within(a.provider, 100));
    QVERIFY(within(a.model, 160));
    QVERIFY(within(a.reportDate, 80));
    QVERIFY(within(a.laboratory, 200));
    QVERIFY(within(a.patientName, 200));
    QVERIFY(within(a.documentType, 120));
    QVERIFY(within(a.urgencyReason, 1200));
    // Written as two positive comparisons so that NaN fails as well.
    QVERIFY(a.extractionConfidence >= 0 && a.extractionConfidence <= 1);
    QVERIFY(listWithin(a.pageQualityNotes, 40, 600));
    QVERIFY(listWithin(a.simpleSummary, 20, 1000));
    QVERIFY(listWithin(a.whatRemainsUnknown, 30, 1000));
    QVERIFY(listWithin(a.doctorQuestions, 30, 700));
    QVERIFY(listWithin(a.limitations, 40, 1000));
    QVERIFY(a.markers.size() <= 500);
    for (const LabMarker &m : a.markers) {
        QVERIFY(!m.name.isEmpty() && within(m.name, 120));
        QVERIFY(!m.resultText.isEmpty() && within(m.resultText, 120));
        QVERIFY(within(m.unit, 64));
        QVERIFY(within(m.referenceText, 180));
        QVERIFY(within(m.laboratoryFlag, 80));
        QVERIFY(within(m.explanation, 1200));
        QVERIFY(std::isfinite(m.numericValue));
        // A number without its flag must be zero, so code that forgets to look at the flag can't
        // pick up a leftover value.
        QVERIFY(m.hasNumericValue || m.numericValue == 0);
        QVERIFY(std::isfinite(m.referenceLow) && std::isfinite(m.referenceHigh));
        // Bounds come as a pair: either flagged and strictly ascending, or unflagged and both
        // zero. A range of 10 to 10 doesn't count as usable.
        QVERIFY(m.hasReferenceBounds ? m.referenceLow < m.referenceHigh
                                     : (m.referenceLow == 0 && m.referenceHigh == 0));
        // Page 0 is the value given to a page that was refused. A page count of 0 is treated as 1,
        // hence the maximum.
        QVERIFY(m.sourcePage >= 0 && m.sourcePage <= std::max<qint64>(pageCount, 1));
        QVERIFY(m.confidence >= 0 && m.confidence <= 1);
    }
    QVERIFY(a.systems.size() <= 32);
    for (const SystemInsight &s : a.systems) {
        QVERIFY(!s.name.isEmpty() && within(s.name, 100));
        QVERIFY(within(s.status, 40));
        QVERIFY(within(s.summary, 1200));
        QVERIFY(listWithin(s.markerNames, 60, 120));
    }
    QVERIFY(a.actions.size() <= 3);
    for (qsizetype i = 0; i < a.actions.size(); ++i) {
        const HealthAction &h = a.actions.at(i);
        QVERIFY(h.priority >= 1 && h.priority <= 3);
        // The test for i == 0 comes first so that at(-1) is never evaluated. Equal neighbours are
        // allowed, as several actions may share a priority.
        QVERIFY(i == 0 || a.actions.at(i - 1).priority <= h.priority);
        QVERIFY(!h.action.isEmpty() && within(h.action, 600));
        QVERIFY(within(h.category, 80));
        QVERIFY(within(h.why, 1000));
        QVERIFY(within(h.safetyNote, 1000));
    }
}

} // namespace

// Qt Test finds the private slots by name and runs a slot ending in _data before the slot without
// that ending. Rename both together, or QFETCH finds no column to read.
class TestAnalysisSanitizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markersWithoutNameOrResultAreDropped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("kept");
        QTest::newRow("both present") << "Glucose" << "5.4" << true;
        QTest::newRow("name of spaces") << "   " << "5.4" << false;
        // White space here means the Unicode kind: no-break space, line separator and, two rows
        // below, the ideographic space count as blank just like an ASCII space.
        QTest::newRow("name of line breaks and no-break spaces") << "\n\t\u00a0\u2028" << "5.4" << false;
        QTest::newRow("empty result") << "Glucose" << "" << false;
        QTest::newRow("result of spaces") << "Glucose" << " \u3000 " << false;
    }

    void markersWithoutNameOrResultAreDropped()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(bool, kept);
        const MedicalAnalysis out = sanitize(withMarkers({marker(name, result)}), 3);
        // One blank field removes the whole marker; it isn't kept with a gap.
        QCOMPARE(out.markers.size(), kept ? 1 : 0);
    }

    // Value and bounds are judged apart, which is why each has its own expected column. "infinite
    // value" loses the value but keeps 4 to 12, while "inverted bounds" keeps 5.0 and loses the
    // range.
    void numericValueAndBounds_data()
    {
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("hasBounds");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("valueKept");
        QTest::addColumn<bool>("boundsKept");
        QTest::newRow("all usable") << true << 5.4 << true << 4.0 << 12.0 << true << true;
        QTest::newRow("value not flagged") << false << 7.2 << true << 4.0 << 12.0 << false << true;
        QTest::newRow("infinite value") << true << kInf << true << 4.0 << 12.0 << false << true;
        QTest::newRow("NaN value") << true << kNaN << false << 0.0 << 0.0 << false << false;
        QTest::newRow("equal bounds") << true << 5.0 << true << 10.0 << 10.0 << true << false;
        QTest::newRow("inverted bounds") << true << 5.0 << true << 12.0 << 4.0 << true << false;
        QTest::newRow("bounds without value") << false << 0.0 << true << 4.0 << 12.0 << false << true;
        QTest::newRow("bounds not flagged") << true << 5.0 << false << 4.0 << 12.0 << true << false;
        QTest::newRow("infinite high bound") << true << 5.0 << true << 4.0 << kInf << true << false;
        QTest::newRow("NaN low bound") << true << 5.0 << true << kNaN << 12.0 << true << false;
    }

    void numericValueAndBounds()
    {
        QFETCH(bool, hasValue);
        QFETCH(double, value);
        QFETCH(bool, hasBounds);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, valueKept);
        QFETCH(bool, boundsKept);
        LabMarker m = marker();
        m.hasNumericValue = hasValue;
        m.numericValue = value;
        m.hasReferenceBounds = hasBounds;
        m.referenceLow = low;
        m.referenceHigh = high;
        // value(0) gives a default-constructed marker if the list is empty, where at(0) would
        // assert or read out of range.
        const LabMarker out = sanitize(withMarkers({m}), 1).markers.value(0);
        QCOMPARE(out.hasNumericValue, valueKept);
        // QCOMPARE allows doubles a relative difference, which shrinks to nothing at zero, so a
        // rejected value has to be exactly 0.
        QCOMPARE(out.numericValue, valueKept ? value : 0.0);
        QCOMPARE(out.hasReferenceBounds, boundsKept);
        QCOMPARE(out.referenceLow, boundsKept ? low : 0.0);
        QCOMPARE(out.referenceHigh, boundsKept ? high : 0.0);
    }

    void sourcePageStaysInsideTheReport_data()
    {
        QTest::addColumn<qint64>("pageCount");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("3 pages, page 2") << qint64(3) << qint64(2) << qint64(2);
        QTest::newRow("3 pages, page 3") << qint64(3) << qint64(3) << qint64(3);
        // A page past the end becomes 0 and isn't pulled back to the last page: page 4 of 3 gives
        // 0, not 3, as a clamped number would point at a page the marker didn't name.
        QTest::newRow("3 pages, page 4") << qint64(3) << qint64(4) << qint64(0);
        QTest::newRow("3 pages, page -1") << qint64(3) << qint64(-1) << qint64(0);
        QTest::newRow("3 pages, page 0") << qint64(3) << qint64(0) << qint64(0);
        QTest::newRow("1 page, page 1") << qint64(1) << qint64(1) << qint64(1);
        QTest::newRow("1 page, page 2") << qint64(1) << qint64(2) << qint64(0);
        // With a page count of 0 the report is taken to have one page, so page 1 stays and page 2
        // is reset.
        QTest::newRow("0 pages, page 1") << qint64(0) << qint64(1) << qint64(1);
        QTest::newRow("0 pages, page 2") << qint64(0) << qint64(2) << qint64(0);
        // The two ends of qint64 would expose a check that adds to or subtracts from the page
        // before comparing it.
        QTest::newRow("huge page") << qint64(500) << std::numeric_limits<qint64>::max() << qint64(0);
        QTest::newRow("lowest page") << qint64(500) << std::numeric_limits<qint64>::min() << qint64(0);
    }

    void sourcePageStaysInsideTheReport()
    {
        QFETCH(qint64, pageCount);
        QFETCH(qint64, page);
        QFETCH(qint64, expected);
        LabMarker m = marker();
        m.sourcePage = page;
        QCOMPARE(sanitize(withMarkers({m}), pageCount).markers.value(0).sourcePage, expected);
    }

    void confidencesAreClamped_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("NaN") << kNaN << 0.0;
        // Positive infinity gives 0, not 1. A plain clamp would turn it into full confidence, so
        // non-finite values have to be caught before clamping.
        QTest::newRow("infinity") << kInf << 0.0;
        QTest::newRow("minus infinity") << -kInf << 0.0;
        QTest::newRow("negative") << -0.5 << 0.0;
        QTest::newRow("above one") << 1.5 << 1.0;
        QTest::newRow("inside") << 0.4 << 0.4;
    }

    void confidencesAreClamped()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        LabMarker m = marker();
        m.confidence = value;
        // The same value goes into the marker and into the report, as both confidences follow one
        // rule.
        MedicalAnalysis a = withMarkers({m});
        a.extractionConfidence = value;
        const MedicalAnalysis out = sanitize(a, 1);
        QCOMPARE(out.extractionConfidence, expected);
        QCOMPARE(out.markers.value(0).confidence, expected);
    }

    void listsKeepTheFirstItemsAndDropBlanks()
    {
        MedicalAnalysis a;
        // The cap of 20 is applied before blanks are dropped. Item 3 is blank but uses up a place,
        // so 19 items remain and the last is item 20; item 21 doesn't move up.
        for (int i = 1; i <= 25; ++i)
            a.simpleSummary.append(i == 3 ? QStringLiteral("  \n ") : QStringLiteral(" item %1 ").arg(i));
        const QStringList out = sanitize(a, 1).simpleSummary;
        QCOMPARE(out.size(), 19);
        QCOMPARE(out.first(), QStringLiteral("item 1"));
        QCOMPARE(out.last(), QStringLiteral("item 20"));
        QVERIFY(!out.contains(QStringLiteral("item 21")));
    }

    void actionsAreClampedSortedAndCut()
    {
        MedicalAnalysis a;
        // Clamping gives A1, B3, C2, D1 and E3, and the blank one is dropped. Sorting gives A, D,
        // C, B, E, of which three stay. A and D tie at 1 only after clamping and keep their input
        // order, so the sort must be stable. Cutting before sorting would lose D.
        a.actions = {action(0, "A"), action(5, "B"), action(2, "C"), action(1, "D"), action(3, "E"),
                     action(1, "   ")};
        const QList<HealthAction> out = sanitize(a, 1).actions;
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(0).action, QStringLiteral("A"));
        QCOMPARE(out.at(0).priority, 1);
        QCOMPARE(out.at(1).action, QStringLiteral("D"));
        QCOMPARE(out.at(1).priority, 1);
        QCOMPARE(out.at(2).action, QStringLiteral("C"));
        QCOMPARE(out.at(2).priority, 2);
    }

    void onlyTheFirstHundredActionsAreLookedAt()
    {
        MedicalAnalysis a;
        // The only action of priority 1 sits at index 100, just past the limit. Were the list
        // sorted before it is limited, that action would come first; instead the ties at 3 keep
        // their order and "late 0" leads.
        for (int i = 0; i < 100; ++i)
            a.actions.append(action(3, QStringLiteral("late %1").arg(i)));
        a.actions.append(action(1, QStringLiteral("beyond the first hundred")));
        const QList<HealthAction> out = sanitize(a, 1).actions;
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.first().action, QStringLiteral("late 0"));
    }

    void onlyTheFirst500MarkersAreLookedAt()
    {
        QList<LabMarker> markers;
        // The nameless markers use up the whole limit and are then dropped. The valid ones behind
        // them must not refill the list, so the result is empty.
        for (int i = 0; i < 500; ++i)
            markers.append(marker(QString(), QStringLiteral("1")));
        for (int i = 0; i < 100; ++i)
            markers.append(marker(QStringLiteral("Late %1").arg(i)));
        QVERIFY(sanitize(withMarkers(markers), 1).markers.isEmpty());
    }

    void systemsAreBounded()
    {
        MedicalAnalysis a;
        // Index 0 is blank and indexes 32 to 39 lie past the limit, so both ends of the list are
        // exercised.
        for (int i = 0; i < 40; ++i) {
            SystemInsight s;
            s.name = i == 0 ? QStringLiteral(" ") : QStringLiteral("System %1").arg(i);
            s.status = repeated(QStringLiteral("x"), 50);
            // Of 70 names the first 60 are looked at, and the empty one at index 1 is dropped,
            // which leaves 59. Each name is cut from 130 to 120 characters.
            for (int n = 0; n < 70; ++n)
                s.markerNames.append(n == 1 ? QString() : repeated(QStringLiteral("m"), 130));
            a.systems.append(s);
        }
        const QList<SystemInsight> out = sanitize(a, 1).systems;
        QCOMPARE(out.size(), 31); // the first 32, less the blank one
        QCOMPARE(out.first().name, QStringLiteral("System 1"));
        QCOMPARE(out.first().status.size(), 40);
        QCOMPARE(out.first().markerNames.size(), 59);
        QCOMPARE(out.first().markerNames.first().size(), 120);
    }

    void textsAreCutByUserPerceivedCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // A family emoji is five code points joined into one cluster.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // Two regional indicators form one flag and take four QChars. A cut by code points could
        // leave half a flag at the end.
        const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
        // A family takes eight QChars, so the 120 that are kept fill 960 of them.
        QTest::newRow("150 family emoji") << repeated(family, 150) << repeated(family, 120);
        QTest::newRow("150 flags") << repeated(flag, 150) << repeated(flag, 120);
        QTest::newRow("combining marks") << repeated(QStringLiteral("e\u0301"), 130) << repeated(QStringLiteral("e\u0301"), 120);
        // Trimming comes before the cut. The other way round, the two leading spaces would use up
        // places and only 118 letters would be left.
        QTest::newRow("exactly at the cap after trimming")
            << QStringLiteral("  ") + repeated(QStringLiteral("a"), 120) + QStringLiteral("\n")
            << repeated(QStringLiteral("a"), 120);
        // There is no second trim after the cut, so a space in the 120th place stays at the end.
        QTest::newRow("120th character is a space")
            << repeated(QStringLiteral("a"), 119) + QStringLiteral(" ") + repeated(QStringLiteral("b"), 10)
            << repeated(QStringLiteral("a"), 119) + QStringLiteral(" ");
        QTest::newRow("inner white space kept") << QStringLiteral(" LDL  chol\testerol ") << QStringLiteral("LDL  chol\testerol");
    }

    void textsAreCutByUserPerceivedCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(sanitize(withMarkers({marker(name)}), 1).markers.value(0).name, expected);
    }

    void untouchedFieldsPassThrough()
    {
        MedicalAnalysis a = withMarkers({marker()});
        a.generatedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
        a.urgencyLevel = UrgencyLevel::emergency;
        // The marker's value of 5.4 lies inside its range, yet the critical flag must survive: the
        // sanitiser doesn't work the flag out again from the numbers.
        a.markers[0].interpretedFlag = MarkerFlag::critical;
        const MedicalAnalysis out = sanitize(a, 1);
        QCOMPARE(out.generatedAt, a.generatedAt);
        QCOMPARE(out.urgencyLevel, UrgencyLevel::emergency);
        QCOMPARE(out.markers.value(0), a.markers.value(0)); // a clean marker is unchanged
    }

    // A hostile reply, decoded like any other, comes out inside every bound. Every text is a
    // little longer than its cap, wrapped in white space, and mixes multi-unit characters in.
    void hostileReplyComesOutBounded()
    {
        // One unit is three graphemes: emoji, letter and space. For a cap of 120 there are 50
        // units, 150 graphemes before trimming. The ten extra units also make up for the rounding
        // down of cap / 3.
        auto over = [](int cap) {
            return QStringLiteral(" \u00a0") + repeated(QStringLiteral("\U0001F9EAx "), cap / 3 + 10)
                + QStringLiteral("\n");
        };
        auto overList = [&](int items, int cap) {
            // Goes ten items over the limit and makes each seventh one blank, starting with the
            // first, so limiting and dropping are tested together.
            QJsonArray list;
            for (int i = 0; i < items + 10; ++i)
                list.append(i % 7 == 0 ? QStringLiteral("   ") : over(cap));
            return list;
        };

        QJsonObject reply = testing::analysisReply();
        reply = testing::withValue(reply, "report.report_date", over(80));
        reply = testing::withValue(reply, "report.laboratory", over(200));
        reply = testing::withValue(reply, "report.patient_name", over(200));
        reply = testing::withValue(reply, "report.document_type", over(120));
        reply = testing::withValue(reply, "urgency.reason", over(1200));
        reply = testing::withValue(reply, "report.page_quality_notes", overList(40, 600));
        reply = testing::withValue(reply, "simple_summary", overList(20, 1000));
        reply = testing::withValue(reply, "what_remains_unknown", overList(30, 1000));
        reply = testing::withValue(reply, "doctor_questions", overList(30, 700));
        reply = testing::withValue(reply, "limitations", overList(40, 1000));
        // Still finite, so it is clamped to 1 and not reset to 0 like infinity.
        reply = testing::withValue(reply, "report.extraction_confidence", 1e308);

        QJsonArray markers, systems, actions;
        for (int i = 0; i < 520; ++i) {
            // The bounds are flagged but inverted, and the value is flagged on even rows only, so
            // both cases of the flag occur. Pages start at -9 and jump to 999994 on the next row,
            // far outside the 12 pages passed below.
            markers.append(QJsonObject{
                {"name", over(120)}, {"result_text", over(120)}, {"numeric_value", -1.7e308},
                {"has_numeric_value", i % 2 == 0}, {"unit", over(64)}, {"reference_text", over(180)},
                {"reference_low", 1e308}, {"reference_high", -1e308}, {"has_reference_bounds", true},
                {"laboratory_flag", over(80)}, {"interpreted_flag", "critical"},
                {"explanation", over(1200)}, {"confidence", -3}, {"source_page", qint64(i) * 1000003 - 9}});
        }
        for (int i = 0; i < 40; ++i) {
            systems.append(QJsonObject{{"name", over(100)}, {"status", over(40)}, {"summary", over(1200)},
                                       {"marker_names", overList(60, 120)}});
        }
        for (int i = 0; i < 120; ++i) {
            // Priorities run from -300000 upwards and turn positive at i = 38, where the result is
            // 922, so clamping is needed at both ends.
            actions.append(QJsonObject{{"priority", qint64(i) * 7919 - 300000}, {"category", over(80)},
                                       {"action", over(600)}, {"why", over(1000)}, {"safety_note", over(1000)}});
        }
        reply = testing::withValue(reply, "markers", markers);
        reply = testing::withValue(reply, "systems", systems);
        reply = testing::withValue(reply, "actions", actions);

        const QByteArray body = testing::compact(reply);
        QVERIFY(body.size() <= 8 * 1024 * 1024); // what a provider can deliver
        // Provider and model are handed in beside the reply, so they need overlong texts of their
        // own.
        const MedicalAnalysis decoded = MedicalAnalysisPayload::decode(body).analysis(over(100), over(160));
        const MedicalAnalysis out = sanitize(decoded, 12);
        verifyBounded(out, 12);
        // verifyBounded checks upper limits, which an empty analysis would pass too. The exact
        // counts from here on show that no more was removed than the rules demand.
        QCOMPARE(out.markers.size(), 500);
        QCOMPARE(out.systems.size(), 32);
        QCOMPARE(out.actions.size(), 3);
        QCOMPARE(out.simpleSummary.size(), 20 - 3); // items 0, 7 and 14 are blank
        // Blank names sit at 0, 7 and so on up to 56, nine among the first 60.
        QCOMPARE(out.systems.first().markerNames.size(), 60 - 9);
        QCOMPARE(text::graphemeCount(out.laboratory), 200);
        QCOMPARE(text::graphemeCount(out.markers.first().explanation), 1200);
        QVERIFY(out.laboratory.startsWith(QStringLiteral("\U0001F9EAx")));
        QCOMPARE(out.extractionConfidence, 1.0);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAnalysisSanitizer)
#include "tst_analysissanitizer.moc"
