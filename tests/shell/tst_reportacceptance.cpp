// The report intelligence page (the Trends section) in the real window: marking the shown
// analysis reviewed, the local trend preview, the empty page, and the exports through the save
// panel answered by the harness.

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QFileInfo>
#include <QImage>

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

    // At the minimum size, scrolling the page to its end leaves everything outside the screen
    // area as it was: the menu bar, the window's margin round the panel, the top bar and the
    // sidebar. Nothing of the page is drawn over them.
    void scrolledPageStaysInItsArea()
    {
        seed(QStringLiteral("analysis"));
        const Run run = m_rig.runProgram({"--wait-workspace", "--resize", "1080x726", "--section", "Trends",
                                          "--settle-ms", "400", "--screenshot", m_rig.path("top.png"),
                                          "--dump-geometry", m_rig.path("top.geometry"),
                                          "--click", "provenance", "--settle-ms", "400",
                                          "--screenshot", m_rig.path("end.png"),
                                          "--dump-visible-text", m_rig.path("end.txt"),
                                          "--dump-geometry", m_rig.path("end.geometry"), "--quit-after", "0"});
        m_rig.expectClean(run);
        // The page did scroll: its header is gone, its last card shows.
        const Dump end = readDump(m_rig.path("end.txt"));
        QVERIFY(!end.hasText("See the facts clearly."));
        QVERIFY(end.hasText("Provenance & limits"));

        // What scrolled (every item not where it was at the top of the page) shows only inside the
        // screen area: below the menu bar, the margin and the top bar, beside the sidebar, inside
        // the panel.
        const Geometry atTop = readGeometry(m_rig.path("top.geometry"));
        const Geometry geometry = readGeometry(m_rig.path("end.geometry"));
        QCOMPARE(geometry.windowSize, QSize(1080, 726));
        const int menuBar = 26, margin = 22, topBar = 58, sidebar = 225;
        const QRect screenArea(QPoint(margin + sidebar, menuBar + margin + topBar), QPoint(1080 - margin, 726 - margin));
        int moved = 0;
        for (auto it = geometry.items.cbegin(); it != geometry.items.cend(); ++it) {
            bool stayed = false;
            for (const Geometry::Item &before : atTop.named(it.key()))
                stayed = stayed || before.box == it.value().box;
            if (stayed)
                continue;
            ++moved;
            const QRect shown = it.value().shown;
            QVERIFY2(shown.isEmpty() || screenArea.adjusted(-1, -1, 1, 1).contains(shown),
                     qPrintable(it.key() + QStringLiteral(" shows at %1,%2 %3x%4")
                                              .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        }
        QVERIFY(moved > 10);

        const QImage top(m_rig.path("top.png")), scrolled(m_rig.path("end.png"));
        QVERIFY(!top.isNull());
        QCOMPARE(scrolled.size(), top.size());
        const qreal scale = top.width() / 1080.0;
        // The window's parts around the screen area are as they were, pixel for pixel.
        const QList<QRect> outside{
            QRect(0, 0, 1080, menuBar + margin + topBar),   // menu bar, margin, top bar
            QRect(0, 0, margin + sidebar, 726),             // margin and sidebar
            QRect(1080 - margin, 0, margin, 726),           // the trailing margin
            QRect(0, 726 - margin, 1080, margin),           // the bottom margin
        };
        for (const QRect &area : outside) {
            const QRect pixels(int(area.x() * scale), int(area.y() * scale), int(area.width() * scale),
                               int(area.height() * scale));
            for (int y = pixels.top(); y <= pixels.bottom() && y < top.height(); ++y) {
                for (int x = pixels.left(); x <= pixels.right() && x < top.width(); ++x) {
                    if (top.pixel(x, y) != scrolled.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("the scrolled page changed the pixel at %1,%2").arg(x).arg(y)));
                }
            }
        }
    }

    // The marker table is wider than the page at the default size: while its rows show, its
    // sideways scroll bar shows with them (not only below the last row), and one drag of the bar
    // brings the last columns, Source, Confidence and Edit, into view.
    void markerTableScrollsSidewaysInSight()
    {
        seed(QStringLiteral("analysis"));
        const Run run = m_rig.runProgram({"--wait-workspace", "--section", "Trends", "--click", "markerTable.row1.name",
                                          "--wait-visible", "markerTable.scrollBar",
                                          "--dump-visible-text", m_rig.path("before.txt"),
                                          "--drag", "markerTable.scrollBar", "400", "0", "--settle-ms", "300",
                                          "--dump-visible-text", m_rig.path("after.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump before = readDump(m_rig.path("before.txt"));
        QCOMPARE(before.windowSize, QSize(1320, 860));
        QVERIFY(!before.named("markerTable.row1.name").isEmpty());
        // The last columns are beyond the card's edge: no Edit button shows.
        QVERIFY(!before.hasText("Edit"));
        const Dump after = readDump(m_rig.path("after.txt"));
        for (const char *cell : {"markerTable.row1.source", "markerTable.row1.confidence"}) {
            const QStringList texts = after.named(QString::fromLatin1(cell));
            QVERIFY2(texts.size() == 1 && !texts.constFirst().endsWith(QStringLiteral("[elided]")), cell);
        }
        QVERIFY(after.hasText("Edit"));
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
