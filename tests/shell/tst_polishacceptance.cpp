// The records library's no-match state, the import sheet's open panel and the window's drop
// target driven as a person drives them, what a preview leaves behind on disk, and the quick
// measurement sheet's refusal of a number it cannot read.

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QDirIterator>
#include <QImage>

#include <algorithm>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

QByteArray fixture(const QString &relativePath)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

qsizetype sealedDocuments(const QString &dataFolder)
{
    return QDir(dataFolder + QStringLiteral("/Orvu/Vault")).entryList({QStringLiteral("*.orvu")}, QDir::Files).size();
}

// The files under `folder` whose bytes contain any of `needles`.
QStringList filesHolding(const QString &folder, const QList<QByteArray> &needles)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray &needle : needles) {
            if (bytes.contains(needle)) {
                found.append(path);
                break;
            }
        }
    }
    return found;
}

} // namespace

class PolishAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;
    QTemporaryDir m_sources; // the person's own files, outside the program's home

    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_sources.filePath(name);
        [&] { QVERIFY(writeFile(path, bytes)); }();
        return path;
    }

    Run runAndDump(const QStringList &steps, Dump &dump)
    {
        const Run run = m_rig.runProgram(steps + QStringList{"--dump-visible-text", m_rig.path("dump.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        dump = readDump(m_rig.path("dump.txt"));
        return run;
    }

    void seedSample(const QString &name)
    {
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(name, m_rig.path("data"));
    }

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        QVERIFY(QDir().mkpath(m_rig.path("tmp")));
        m_rig.extraEnvironment.insert("TMPDIR", m_rig.path("tmp"));
        m_rig.extraEnvironment.insert("HOME", m_rig.path("home"));
        QVERIFY(QDir().mkpath(m_rig.path("home")));
    }

    // Under "Reports" a name that matches nothing leaves the no-match state, and its button
    // brings every card back. (Under "All" the sample's measurements keep the state away.)
    void recordsNoMatchAndClearFilter()
    {
        seedSample(QStringLiteral("records"));
        Dump dump;
        runAndDump({"--wait-workspace", "--section", "Records", "--click", "records.filter.Reports", "--type",
                    "records.query", "zzz", "--dump-visible-text", m_rig.path("nomatch.txt"), "--click",
                    "emptyState.action"},
                   dump);
        const Dump noMatch = readDump(m_rig.path("nomatch.txt"));
        QVERIFY2(noMatch.hasText("No matching records."), "no no-match state");
        QVERIFY(noMatch.hasText("Clear filter"));
        QVERIFY(noMatch.named("reportCard.panel.title").isEmpty());
        QVERIFY(!dump.hasText("No matching records."));
        QVERIFY(!dump.named("reportCard.panel.title").isEmpty());
    }

    // A record over 20 MB picked in the add-record sheet's open panel is refused with its
    // message, and the sheet stays open for another choice.
    void oversizedRecordKeepsTheSheetOpen()
    {
        QByteArray big("%PDF-1.4\n");
        big.append(QByteArray(21 * 1024 * 1024 - big.size(), ' '));
        const QString path = source(QStringLiteral("big.pdf"), big);
        const qsizetype before = sealedDocuments(m_rig.path("data"));
        Dump dump;
        runAndDump({"--wait-workspace", "--section", "Records", "--click", "records.addRecord", "--click",
                    "addReport.choose", "--pick-files", path, "--wait-visible", "toast.message", "--settle-ms", "300"},
                   dump);
        QVERIFY2(dump.hasText("Choose a health record smaller than 20 MB."), "no refusal");
        QVERIFY(!dump.named("addReport.intro").isEmpty());
        QCOMPARE(sealedDocuments(m_rig.path("data")), before);
    }

    // A toast raised by a sheet's action draws above the sheet and its dim: the refusal's white
    // letters keep their full strength (under the dim no pixel there is nearly white).
    void toastDrawsAboveTheSheet()
    {
        QByteArray big("%PDF-1.4\n");
        big.append(QByteArray(21 * 1024 * 1024 - big.size(), ' '));
        const QString path = source(QStringLiteral("big.pdf"), big);
        Dump dump;
        runAndDump({"--wait-workspace", "--section", "Records", "--click", "records.addRecord", "--click",
                    "addReport.choose", "--pick-files", path, "--wait-visible", "toast.message", "--settle-ms", "400",
                    "--screenshot", m_rig.path("shown.png"), "--settle-ms", "0"},
                   dump);
        QVERIFY(!dump.named("addReport.intro").isEmpty());
        QVERIFY(dump.hasText("Choose a health record smaller than 20 MB."));
        const QImage shown(m_rig.path("shown.png"));
        QVERIFY(!shown.isNull());
        // The toast stands 34 points above the bottom edge, centred: its band of the picture.
        int brightest = 0;
        for (int y = shown.height() - 34 - 50; y < shown.height() - 34; ++y) {
            for (int x = shown.width() / 2 - 240; x < shown.width() / 2 + 240; ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                brightest = std::max(brightest, std::min({pixel.red(), pixel.green(), pixel.blue()}));
            }
        }
        QVERIFY2(brightest >= 245, qPrintable(QStringLiteral("brightest toast pixel %1").arg(brightest)));
    }

    // Several files picked at once: those that can be are imported; the refused ones are listed
    // together with their reasons in the sheet, which stays open for another choice.
    void severalFilesReportTheirRefusalsTogether()
    {
        QByteArray big("%PDF-1.4\n");
        big.append(QByteArray(21 * 1024 * 1024 - big.size(), ' '));
        const QString refused = source(QStringLiteral("old.xls"), "not a workbook");
        const QString large = source(QStringLiteral("big.pdf"), big);
        const QString note = source(QStringLiteral("visit.txt"), "Visit note\nGlucose 5.4 mmol/L\n");
        const qsizetype before = sealedDocuments(m_rig.path("data"));
        Dump dump;
        runAndDump({"--wait-workspace", "--section", "Records", "--click", "records.addRecord", "--click",
                    "addReport.choose", "--pick-files", refused, note, large, "--settle-ms", "900"},
                   dump);
        QCOMPARE(sealedDocuments(m_rig.path("data")), before + 1);
        QVERIFY(!dump.named("addReport.intro").isEmpty());
        QCOMPARE(dump.named("addReport.refusals"),
                 QStringList{"2 files were not imported: old.xls: Choose a PDF, PNG/JPEG/HEIC/TIFF image, Markdown, or "
                             "plain-text report. big.pdf: Choose a health record smaller than 20 MB."});
        QVERIFY(dump.named("addReport.progress").isEmpty());
    }

    // A tall screenshot of a report shows at its own pixels, not a small copy stretched to its
    // width: its one-pixel lines stay black. Page Down scrolls it.
    void tallImagePreviewIsLegibleAndScrolls()
    {
        // 400 × 6000: a one-pixel black line every 16 rows on a background that darkens downwards.
        QImage picture(400, 6000, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            const QColor row = y % 16 == 8 ? QColor(Qt::black) : QColor(255, 255, 255 - y * 200 / picture.height());
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, row);
        }
        const QString path = m_sources.filePath(QStringLiteral("tall.png"));
        QVERIFY(picture.save(path, "PNG"));
        Dump dump;
        runAndDump({"--wait-workspace", "--import", path, "--settle-ms", "600", "--section", "Records", "--click",
                    "reportCard.tall.original", "--settle-ms", "1500", "--screenshot", m_rig.path("top.png"), "--keys",
                    "PgDown", "--settle-ms", "800", "--screenshot", m_rig.path("down.png")},
                   dump);
        QVERIFY(dump.hasText("ENCRYPTED ORIGINAL"));
        // The middle of the window's centre column, inside the shown image.
        const auto column = [](const QImage &image) {
            QList<QColor> pixels;
            for (int y = image.height() / 2 - 150; y < image.height() / 2 + 150; ++y)
                pixels.append(image.pixelColor(image.width() / 2, y));
            return pixels;
        };
        const QList<QColor> top = column(QImage(m_rig.path("top.png")));
        const QList<QColor> down = column(QImage(m_rig.path("down.png")));
        QCOMPARE(top.size(), 300);
        QCOMPARE(down.size(), 300);
        const auto blackRows = [](const QList<QColor> &pixels) {
            return std::count_if(pixels.cbegin(), pixels.cend(), [](const QColor &pixel) {
                return std::max({pixel.red(), pixel.green(), pixel.blue()}) < 60;
            });
        };
        QVERIFY2(blackRows(top) >= 15, qPrintable(QString::number(blackRows(top))));
        // Further down the background is darker: the view moved.
        const auto meanBlue = [](const QList<QColor> &pixels) {
            double sum = 0;
            int count = 0;
            for (const QColor &pixel : pixels) {
                if (pixel.red() > 200) {
                    sum += pixel.blue();
                    ++count;
                }
            }
            return count > 0 ? sum / count : 0.0;
        };
        QVERIFY2(meanBlue(down) < meanBlue(top) - 5,
                 qPrintable(QStringLiteral("%1 then %2").arg(meanBlue(top)).arg(meanBlue(down))));
    }

    // A file picked in the add-data-sheet sheet's panel is imported and the sheet closes.
    void pickedSheetIsImported()
    {
        const QString path = source(QStringLiteral("labs.CSV"), fixture("sheets/labs_excel.csv"));
        const qsizetype before = sealedDocuments(m_rig.path("data"));
        Dump dump;
        runAndDump({"--wait-workspace", "--section", "Records", "--click", "records.addDataSheet", "--click",
                    "addDataSheet.choose", "--pick-files", path, "--settle-ms", "800"},
                   dump);
        QCOMPARE(sealedDocuments(m_rig.path("data")), before + 1);
        QVERIFY(dump.named("addDataSheet.intro").isEmpty());
    }

    // Files dragged from a file manager are imported in their order; the drop is taken as a copy
    // when one of them was imported, and refused when none could be.
    void droppedFilesAreImportedInOrder()
    {
        const QString refused = source(QStringLiteral("old.xls"), "not a workbook");
        const QString panel = source(QStringLiteral("panel.pdf"), fixture("intake/text-report.pdf"));
        const QString labs = source(QStringLiteral("labs.csv"), fixture("sheets/labs_excel.csv"));
        const qsizetype before = sealedDocuments(m_rig.path("data"));

        Dump dump;
        Run run = runAndDump({"--wait-workspace", "--section", "Records", "--drop", refused, "--settle-ms", "300"}, dump);
        QVERIFY2(run.out.contains("drop refused"), qPrintable(run.out));
        QCOMPARE(sealedDocuments(m_rig.path("data")), before);

        run = runAndDump({"--wait-workspace", "--section", "Records", "--drop", refused, panel, labs, "--settle-ms",
                          "800"},
                         dump);
        QVERIFY2(run.out.contains("drop accepted copy"), qPrintable(run.out));
        QCOMPARE(sealedDocuments(m_rig.path("data")), before + 2);
    }

    // Previewing an original decrypts it in memory only: afterwards no file in the program's home
    // or temporary folder holds its text or a run of its bytes.
    void previewLeavesNoPlaintext()
    {
        const QByteArray canary("Ferritin canary 5a1c9e7d stays in memory");
        const QString note = source(QStringLiteral("note.txt"), "Visit note\n" + canary + "\n");
        const QByteArray pdf = fixture("intake/text-report.pdf");
        QVERIFY(pdf.size() > 4096);
        const QString panel = source(QStringLiteral("panel.pdf"), pdf);
        Dump dump;
        runAndDump({"--wait-workspace", "--import", panel, note, "--settle-ms", "600", "--section", "Records",
                    "--click", "reportCard.note.original", "--settle-ms", "800", "--dump-visible-text",
                    m_sources.filePath("shown.txt"), "--keys", "Escape", "--click", "reportCard.panel.original",
                    "--settle-ms", "1200", "--keys", "Escape"},
                   dump);
        const Dump shown = readDump(m_sources.filePath("shown.txt"));
        QVERIFY2(shown.hasText("ENCRYPTED ORIGINAL"), "the preview did not show");
        bool canaryShown = false;
        for (const QString &text : shown.named("preview.text"))
            canaryShown = canaryShown || text.contains(QString::fromUtf8(canary));
        QVERIFY2(canaryShown, "the note's text was not shown");
        const QStringList leftovers = filesHolding(
            m_rig.path("."), {canary, QByteArray("NORTHWIND CLINICAL LABORATORY"), pdf.mid(pdf.size() / 2, 64)});
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(", ")));
    }

    // "7,2,5" fits no comma rule (neither 725 nor 7.25): the sheet says so and stays open.
    void measurementWithACommaIsRefused()
    {
        seedSample(QStringLiteral("records"));
        Dump dump;
        runAndDump({"--wait-workspace", "--keys", "Ctrl+Shift+M", "--settle-ms", "400", "--type", "measure.value",
                    "7,2,5", "--click", "measure.add", "--settle-ms", "300"},
                   dump);
        QVERIFY2(dump.hasText("Enter a valid numeric value."), "no refusal");
        QVERIFY(!dump.named("measure.disclaimer").isEmpty());
    }
};

QTEST_GUILESS_MAIN(PolishAcceptance)
#include "tst_polishacceptance.moc"
