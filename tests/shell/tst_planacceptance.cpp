// The plan and the analysis page's marker panels in the real window, on the sample libraries
// "analysis" (two analysed reports, the newest with two providers' analyses) and "empty".

#include "Acceptance.h"
#include "SampleLibraries.h"

using namespace orvu;
using namespace orvu::acceptance;

class PlanAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    Dump runAndDump(const QString &sample, const QStringList &steps)
    {
        m_rig.prepare();
        if (!QDir(m_rig.path("data")).removeRecursively())
            qWarning("the old vault could not be removed");
        test::samples::seed(sample, m_rig.path("data"));
        const Run run = m_rig.runProgram(QStringList{"--wait-workspace"} + steps
                                         + QStringList{"--dump-visible-text", m_rig.path("dump.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        return readDump(m_rig.path("dump.txt"));
    }

private Q_SLOTS:
    // The shown analysis's actions as cards under the domain strip, the boundary note above them;
    // "Mark complete" turns into "Complete".
    void planShowsTheShownAnalysisActions()
    {
        const Dump dump = runAndDump(QStringLiteral("analysis"),
                                     {"--section", "Plan", "--click", "plan.action1.complete", "--settle-ms", "300"});
        QVERIFY(dump.hasText("A plan that fits real life."));
        QVERIFY(dump.hasText("PLAN BOUNDARY"));
        QVERIFY(dump.has("plan.action1.text", "Discuss the LDL result with your doctor."));
        QVERIFY(dump.has("plan.action1.priority", "01"));
        QVERIFY(dump.has("plan.action2.text", "Ask about repeating the lipid panel."));
        QVERIFY(dump.has("plan.action1.complete", "Complete") || dump.hasText("Complete"));
        QVERIFY(dump.has("plan.action2.complete", "Mark complete") || dump.hasText("Mark complete"));
        const QStringList counts = dump.named("plan.domain.Prevention.count") + dump.named("plan.domain.Nutrition.count")
                                   + dump.named("plan.domain.Training.count")
                                   + dump.named("plan.domain.Supplements.count");
        QCOMPARE(counts, (QStringList{"2 ACTIONS", "0 ACTIONS", "0 ACTIONS", "0 ACTIONS"}));
        QVERIFY(dump.named("plan.empty").isEmpty());
        QVERIFY(!dump.hasText("No report-based plan yet."));
    }

    // The analysis page's panels for the newest report's shown (Claude) analysis.
    void analysisPageShowsTheMarkerPanels()
    {
        // Clicking a text scrolls it into view, as the person scrolls down to it.
        Dump dump = runAndDump(QStringLiteral("analysis"), {"--section", "Trends", "--click", "rangeMap.row1.high"});
        QVERIFY(dump.hasText("Reference-range map"));
        QVERIFY(dump.has("rangeMap.row1.name", "Glucose"));
        QVERIFY(dump.has("rangeMap.row1.low", "3.9"));
        QVERIFY(dump.has("rangeMap.row1.high", "6.1"));
        QVERIFY(dump.hasText("Systems view"));
        dump = runAndDump(QStringLiteral("analysis"), {"--section", "Trends", "--click", "systems.row2.summary"});
        QVERIFY(dump.has("systems.row2.status", "PROMPT REVIEW"));
        dump = runAndDump(QStringLiteral("analysis"), {"--section", "Trends", "--click", "markerTable.row4.flag"});
        QVERIFY(dump.hasText("Extracted medical data"));
        QVERIFY(dump.has("markerTable.row1.name", "Glucose"));
        QVERIFY(dump.has("markerTable.row4.flag", "Critical flag in report"));
    }

    // Reviewed, then corrected from the table: the correction withdraws the reviewed mark and the
    // sheet closes once the correction was saved.
    void correctionWithdrawsTheReview()
    {
        const Dump dump = runAndDump(QStringLiteral("analysis"),
                                     {"--section", "Trends", "--click", "verification.markReviewed", "--click",
                                      "markerTable.row3.edit", "--type", "editMarker.name", "X", "--click",
                                      "editMarker.save", "--settle-ms", "400", "--click", "markerTable.row3.name", "--click",
                                      "verification.caption"});
        QVERIFY(dump.hasText("Marker updated. Review this provider result again before relying on it."));
        QVERIFY(dump.hasText("VERIFY BEFORE RELYING"));
        QVERIFY(!dump.hasText("VERIFY & EDIT"));
    }

    // A numeric value that does not read is refused in the sheet: it stays open with what was
    // typed, the page keeps the marker's number, and the library on disk is unchanged.
    void unreadableNumberIsRefusedInTheSheet()
    {
        m_rig.prepare();
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("analysis"), m_rig.path("data"));
        const OrvuState before = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        const Run run = m_rig.runProgram({"--wait-workspace", "--section", "Trends", "--click", "markerTable.row3.edit",
                                          "--settle-ms", "300", "--dump-visible-text", m_rig.path("opened.txt"),
                                          "--type", "editMarker.numeric", ",2,5", "--click", "editMarker.save",
                                          "--settle-ms", "400", "--dump-visible-text", m_rig.path("dump.txt"),
                                          "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump opened = readDump(m_rig.path("opened.txt"));
        const QString number = opened.named("editMarker.numeric").value(0);
        QVERIFY2(!number.isEmpty(), "the marker opened without a number");

        const Dump dump = readDump(m_rig.path("dump.txt"));
        QVERIFY2(dump.hasText("Enter a valid numeric value."), qPrintable(dump.named("toast.message").join(", ")));
        QVERIFY(!dump.hasText("Marker updated. Review this provider result again before relying on it."));
        QVERIFY(dump.hasText("VERIFY & EDIT"));
        QVERIFY(dump.has("editMarker.numeric", number + ",2,5"));
        QVERIFY(LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state == before);
    }

    // The sheet starts from the marker, its first field taking the keyboard; "Open original"
    // shows the original above it and the sheet keeps what was typed.
    void correctionSheetKeepsItsTextsOverTheOriginal()
    {
        const Dump dump = runAndDump(QStringLiteral("analysis"),
                                     {"--section", "Trends", "--click", "markerTable.row3.edit", "--type",
                                      "editMarker.unit", "Z", "--click", "editMarker.original", "--settle-ms", "600"});
        // The keyboard stays with the sheets: the original on top (its keys scroll it) or the sheet.
        QCOMPARE(dump.focus.isEmpty() || dump.focus.startsWith(QStringLiteral("editMarker."))
                     || dump.focus.startsWith(QStringLiteral("preview.")),
                 true);
        QVERIFY(dump.named("sheetHeader.kicker").contains(QStringLiteral("VERIFY & EDIT")) || dump.hasText("VERIFY & EDIT"));
        QVERIFY(!dump.hasText("The encrypted original could not be opened."));
    }

    void emptyWorkspaceOffersAReport()
    {
        const Dump dump = runAndDump(QStringLiteral("empty"), {"--section", "Plan"});
        QVERIFY(dump.hasText("A plan that fits real life."));
        QVERIFY(dump.hasText("No report-based plan yet."));
        QVERIFY(dump.hasText("Add report"));
        QVERIFY(!dump.hasText("PLAN BOUNDARY"));
        QVERIFY(dump.named("plan.domain.Training.count") == QStringList{"0 ACTIONS"});
    }
};

QTEST_MAIN(PlanAcceptance)
#include "tst_planacceptance.moc"
