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
