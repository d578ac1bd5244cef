// The report intelligence page (the Trends section) in the real window: marking the shown
// analysis reviewed, the local trend preview, the empty page, and the exports through the save
// panel answered by the harness.

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QFileInfo>

using namespace orvu;
using namespace orvu::acceptance;

class ReportAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    void seed(const QString &sample)
    {
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(sample, m_rig.path("data"));
    }

private Q_SLOTS:
    void init() { m_rig.prepare(); }

    void markingTheShownAnalysisReviewed()
    {
        seed(QStringLiteral("analysis"));
        const Dump before = m_rig.runAndDump({"--wait-workspace", "--section", "Trends"});
        QVERIFY(before.hasText("See the facts clearly."));
        QVERIFY(before.has("exportBar.note",
                           "Export is available, but verification is still recommended before sharing."));
        // Two analysed reports: the picker shows the selected one by its name.
        QVERIFY(before.has("reportPicker.value", "blood-panel"));
        // The comparison lists OpenAI before Claude; Claude is the selected provider.
        QVERIFY(before.has("comparison.openai.name", "OpenAI"));
        QVERIFY(before.has("comparison.claude.confidence", "87%"));

        const Dump after = m_rig.runAndDump({"--wait-workspace", "--section", "Trends", "--click", "verification.markReviewed"});
        QVERIFY(after.hasText("See the facts clearly."));
        QVERIFY(after.hasText("Claude values marked as reviewed against the original."));
        QVERIFY(after.hasText("Reviewed values are ready to export."));
        QVERIFY(after.has("verification.caption", "VALUES REVIEWED BY USER"));
        QVERIFY(after.named("verification.markReviewed").isEmpty());
        QVERIFY(after.has("providerBar.claude.status", "USER REVIEWED"));
        QVERIFY(after.has("providerBar.openai.status", "VERIFY"));
    }

    void localCandidatesBeforeAnyAnalysis()
    {
        seed(QStringLiteral("local-only"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Trends"});
        QVERIFY(dump.hasText("Biomarkers appear before AI."));
        QVERIFY(!dump.hasText("See the facts clearly."));
        const QString marker = dump.named("menuPicker.value").value(0);
        QVERIFY(!marker.isEmpty());
        // The chart card under the controls is the chosen candidate's series.
        QVERIFY(dump.has("sectionLabel.title", marker));
        QVERIFY(dump.named("sectionLabel.detail").filter(QStringLiteral(" POINT")).size() == 1);
    }

    void nothingToShow()
    {
        seed(QStringLiteral("empty"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Trends"});
        QVERIFY(dump.hasText("Trends appear here."));
        QVERIFY(dump.hasText("No trend data yet."));
        QVERIFY(dump.hasText("Add report"));
    }

    void excelExportThroughTheSavePanel()
    {
        seed(QStringLiteral("analysis"));
        const QString target = m_rig.path("export.xlsx");
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Trends", "--save-to", target, "--click",
                                      "exportBar.excel", "--settle-ms", "600"});
        QVERIFY(dump.hasText("Excel biomarker export saved."));
        QVERIFY(QFileInfo(target).size() > 0);
        // A workbook is a ZIP archive.
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK"));
    }

    void cancelledSavePanelWritesNothing()
    {
        seed(QStringLiteral("analysis"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Trends", "--save-to", "", "--click",
                                      "exportBar.png", "--settle-ms", "600"});
        QVERIFY(!dump.hasText("PNG trend export saved."));
        QVERIFY(QDir(m_rig.path("")).entryList({"*.png", "*.xlsx"}, QDir::Files).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ReportAcceptance)
#include "tst_reportacceptance.moc"
