// The History and Health Timeline screens in the real window, on the sample library
// "longitudinal": the local trend it opens on, the original of the selected report, another
// source picked, and the timeline.

#include "Acceptance.h"
#include "SampleLibraries.h"

using namespace orvu;
using namespace orvu::acceptance;

class HistoryAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    static bool anyLineContains(const Dump &dump, const QString &part)
    {
        for (const auto &line : dump.lines) {
            if (line.second.contains(part))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("longitudinal"), m_rig.path("data"));
    }

    // Local extraction has dated candidates, so the screen stays on it: the OCR card, the first
    // marker's comparison, chart and rows.
    void historyOpensOnTheLocalTrend()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "History"});
        QVERIFY(dump.has("pageHeader.title", "Compare what changed."));
        QVERIFY(dump.has("pageHeader.kicker", "PRIVATE LOCAL PREVIEW"));
        // The picker's caption stands beside the field, which shows the whole source label.
        QVERIFY(dump.has("history.sourceCaption", "History source"));
        QVERIFY2(dump.has("menuPicker.value", "Local extraction \u00B7 no AI"), qPrintable(dump.named("menuPicker.value").join(", ")));
        QVERIFY2(anyLineContains(dump, QStringLiteral("OCR PREVIEW POINTS \u00B7 ")),
                 qPrintable(dump.named("sectionLabel.detail").join(", ")));
        QVERIFY(dump.has("history.sourceCard.kicker", "LOCAL EXTRACTION \u00B7 NO AI CONNECTION"));
        QVERIFY(dump.named("history.sourceCard.summary").value(0).startsWith(QStringLiteral("3 reports extracted \u00B7 ")));
        QVERIFY(dump.hasText("View original"));
        // The first marker by name is Ferritin (total cholesterol files under its full name):
        // 18 ng/mL in the laboratory PDF, 26 ng/mL in the later recheck.
        QVERIFY2(dump.has("menuPicker.value", "Ferritin"), qPrintable(dump.named("menuPicker.value").join(", ")));
        QVERIFY(dump.has("comparison.direction", "Higher"));
        QVERIFY(dump.named("history.empty").isEmpty());

        // Further down: the values with their page.
        const Dump rows = m_rig.runAndDump({"--wait-workspace", "--section", "History", "--click", "history.rowsCard"});
        QCOMPARE(rows.named("history.rows.lastHeader"), QStringList{"PAGE"});
        QVERIFY(rows.named("history.row.source").contains(QStringLiteral("lipid-recheck")));
    }

    // The selected report has a local scan; its original opens in the preview (or, should the
    // vault not give it up, the coordinator says so).
    void viewOriginalOpensThePreview()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "History", "--click", "history.viewOriginal",
                                      "--settle-ms", "600"});
        QVERIFY2(!dump.named("preview.title").isEmpty()
                     || dump.hasText(QStringLiteral("The encrypted original could not be opened.")),
                 qPrintable(dump.named("toast.message").join(", ")));
    }

    // Picking the measurements in the source picker shows their table.
    void pickingAnotherSource()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "History", "--click", "history.source",
                                      "--click", "menuPicker.entry.2", "--click", "history.rowsCard"});
        QVERIFY(dump.has("history.rows.lastHeader", "TYPE"));
        QVERIFY(dump.named("history.row.page").contains(QStringLiteral("ENTRY")));
        QVERIFY(dump.named("history.row.source").contains(QStringLiteral("Manual entry")));
        QVERIFY(dump.named("history.row.result").contains(QStringLiteral("86 mmHg")));
    }

    // Check-ups are dated by their source, so in this library they lie below the measurements of
    // the last year: the window is made tall enough to show the whole timeline.
    void timelineTellsTheStory()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--resize", "1320x6000", "--section", "Health Timeline"});
        QVERIFY(dump.has("pageHeader.title", "Your health timeline."));
        QVERIFY(dump.has("pageHeader.kicker", "THE STORY BEHIND THE NUMBERS"));
        QVERIFY(dump.named("timeline.kind").contains(QStringLiteral("CHECK-UP")));
        QVERIFY(dump.named("timeline.empty").isEmpty());
    }
};

QTEST_GUILESS_MAIN(HistoryAcceptance)
#include "tst_historyacceptance.moc"
