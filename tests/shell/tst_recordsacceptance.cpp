// The records library in the real window, on the sample library "records": the ready banner, the
// report and data-sheet cards, the name filter, and deleting a report through its question (also
// when the program is closed right after).

#include "Acceptance.h"
#include "SampleLibraries.h"

using namespace orvu;
using namespace orvu::acceptance;

namespace {

qsizetype sealedDocuments(const QString &dataFolder)
{
    return QDir(dataFolder + QStringLiteral("/Orvu/Vault")).entryList({QStringLiteral("*.orvu")}, QDir::Files).size();
}

} // namespace

class RecordsAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("records"), m_rig.path("data"));
    }

    void libraryShowsEveryRecord()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Records"});
        QCOMPARE(dump.named("banner.kicker"), QStringList{"YOUR REPORT IS READY"});
        QVERIFY(dump.named("banner.body").value(0).startsWith(QStringLiteral("panel \u00b7 1 page.")));
        QVERIFY2(dump.named("reportCard.panel.meta").value(0).startsWith(QStringLiteral("PDF \u00b7 1 page \u00b7 ")),
                 qPrintable(dump.named("reportCard.panel.meta").join(", ")));
        QVERIFY(dump.has("reportCard.panel.pill.text", "READY TO ANALYZE"));
        // An analysis cannot outlive the program: the image left under analysis is ready again.
        QVERIFY(dump.has("reportCard.lab-photo.pill.text", "READY TO ANALYZE"));
        QVERIFY(dump.hasText("AUTO"));
        QVERIFY(dump.named("records.noMatch").isEmpty());
    }

    // At the window's minimum size every control of the page is on screen and the cards' lines
    // are whole: the toolbar and the cards' steps wrap rather than running past the window.
    void minimumWindowShowsEveryControl()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--resize", "1080x726", "--section", "Records"});
        QCOMPARE(dump.windowSize, QSize(1080, 726));
        for (const char *control : {"Add report", "Add health record", "Add data sheet", "Add measurement",
                                    "Scan with OCR \u00b7 no AI", "Connect AI later", "Original", "Scan OCR",
                                    "Analyze AI", "Delete"})
            QVERIFY2(dump.hasText(control), qPrintable(control));
        for (const auto &line : dump.lines)
            QVERIFY2(!line.second.endsWith(QStringLiteral("[elided]")), qPrintable(line.first + ": " + line.second));
        QVERIFY(dump.named("reportCard.panel.meta").value(0).contains(QStringLiteral(" \u00b7 added ")));
    }

    void deleteThroughTheQuestion()
    {
        const qsizetype before = sealedDocuments(m_rig.path("data"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Records", "--click", "reportCard.panel.delete",
                                      "--click", "alert.delete", "--settle-ms", "600"});
        QVERIFY(dump.hasText("Report and all provider analyses deleted from this computer."));
        QVERIFY(dump.named("reportCard.panel.title").isEmpty());
        QCOMPARE(sealedDocuments(m_rig.path("data")), before - 1);
    }

    // Closing the program 100 ms after pressing "Delete" (less than the question takes to close)
    // leaves neither the report nor its sealed original.
    void quittingRightAfterDeletingLeavesNothing()
    {
        const LocalEncryptedStore store(m_rig.path("data"));
        const OrvuState before = store.loadStateWithRecovery().state;
        const auto panel = std::find_if(before.reports.cbegin(), before.reports.cend(), [](const HealthReport &report) {
            return report.fileName.startsWith(QLatin1String("panel."));
        });
        QVERIFY(panel != before.reports.cend());
        QVERIFY(QFile::exists(panel->encryptedPath));
        const qsizetype documents = sealedDocuments(m_rig.path("data"));

        const Run run = m_rig.runProgram({"--wait-workspace", "--section", "Records", "--click", "reportCard.panel.delete",
                                          "--click", "alert.delete", "--quit-after", "100"});
        m_rig.expectClean(run);

        const OrvuState after = store.loadStateWithRecovery().state;
        QCOMPARE(after.reports.size(), before.reports.size() - 1);
        QVERIFY(std::none_of(after.reports.cbegin(), after.reports.cend(),
                             [&](const HealthReport &report) { return report.id == panel->id; }));
        QVERIFY(!QFile::exists(panel->encryptedPath));
        QCOMPARE(sealedDocuments(m_rig.path("data")), documents - 1);
    }
};

QTEST_GUILESS_MAIN(RecordsAcceptance)
#include "tst_recordsacceptance.moc"
