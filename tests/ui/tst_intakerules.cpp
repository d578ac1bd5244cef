/*
 * Checks the rules for files and names a user offers: which import a file goes to, which files in
 * a drop are taken, when a typed name is enough to continue, and what the file filters list. The
 * table-driven tests come in pairs: a function ending in _data fills the rows, and its partner
 * runs once per row and fetches the columns by name, so names and types must agree between the
 * two. Only the coordinator test waits on the event loop; the rest compare returned values
 * directly.
 */
#include "ui/ImportRouter.h"
#include "ui/IntakeRules.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace orvu::ui;

class IntakeRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Data sheets go to the data-sheet import by their extension in any letter case; every other
    // file, a legacy workbook and a name without extension included, to the record import.
    void routing_data()
    {
        // The test creates none of these files, so the expected answers rest on the path text
        // alone.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("dataSheet");
        QTest::newRow("PDF") << "/home/ana/panel.PDF" << false;
        QTest::newRow("CSV") << "/home/ana/labs.CSV" << true;
        QTest::newRow("Tab") << "/home/ana/trend.Tab" << true;
        QTest::newRow("tsv") << "/tmp/a.tsv" << true;
        QTest::newRow("json") << "/tmp/export.json" << true;
        QTest::newRow("xlsx") << "/tmp/Workbook.XLSX" << true;
        QTest::newRow("no extension") << "/tmp/labs" << false;
        QTest::newRow("legacy workbook") << "/tmp/labs.xls" << false;
        // The only dot is the first character, so "csv" here is the name of a hidden file and not
        // its extension.
        QTest::newRow("hidden name is no extension") << "/tmp/.csv" << false;
        // Looking for ".csv" anywhere in the path would wrongly match the folder; only the last
        // component, "notes", counts.
        QTest::newRow("dot in a folder only") << "/tmp/labs.csv.d/notes" << false;
        QTest::newRow("Markdown") << "/tmp/visit.md" << false;
    }
    void routing()
    {
        QFETCH(QString, path);
        QFETCH(bool, dataSheet);
        QCOMPARE(importing::isDataSheet(QUrl::fromLocalFile(path)), dataSheet);
    }

    void localFilesOnly()
    {
        const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/a.pdf"), QUrl("https://example.com/b.pdf"),
                               QUrl::fromLocalFile("/tmp/c.csv")};
        // The web address is dropped and the two local files keep their order. The parentheses
        // around the expected list stop the QCOMPARE macro from splitting it at its commas.
        QCOMPARE(ImportRouter::localFiles(urls), (QList<QUrl>{urls[0], urls[2]}));
    }

    // Refused quietly when the object passed is not the coordinator.
    void aDropIsTakenWhenAFileIsOfAnImportableKind_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a legacy workbook") << QStringList{"old.xls"} << false;
        QTest::newRow("no extension") << QStringList{"README"} << false;
        QTest::newRow("a record") << QStringList{"scan.HEIC"} << true;
        QTest::newRow("a data sheet") << QStringList{"labs.tab"} << true;
        // The refused file comes first, so a check that stopped at the first file would fail this
        // row.
        QTest::newRow("a refused file, then a record") << QStringList{"old.xls", "panel.pdf"} << true;
    }

    void aDropIsTakenWhenAFileIsOfAnImportableKind()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, taken);
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(QUrl::fromLocalFile(QStringLiteral("/tmp/") + name));
        QCOMPARE(ImportRouter::mayImportAny(urls), taken);
    }

    void importNeedsTheCoordinator()
    {
        // A batch that imports nothing, and says so from the event loop like any other.
        QObject stranger;
        // The cast gives both list entries the type QObject *, without which the loop's list type
        // could not be deduced.
        for (QObject *model : {&stranger, static_cast<QObject *>(nullptr)}) {
            // The test owns the batch. It is declared before the spy, so the spy is destroyed
            // first.
            std::unique_ptr<ImportBatch> batch(ImportRouter::importFiles(model, {QUrl::fromLocalFile("/tmp/a.pdf")}));
            // The spy is attached after importFiles has returned, which works only because the
            // signal comes later from the event loop. A signal sent during the call would be
            // missed and the wait below would time out.
            QSignalSpy finished(batch.get(), &ImportBatch::finished);
            QVERIFY(batch->running());
            QVERIFY(finished.wait());
            QCOMPARE(finished.constFirst().constFirst().toInt(), 0);
            QVERIFY(!batch->running());
            QCOMPARE(batch->importedCount(), 0);
        }
    }

    void canContinue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        // No-break space and the Unicode line separator count as blank too, so trimming ASCII
        // spaces alone would not pass.
        QTest::newRow("line breaks and no-break space") << "\n\t\u00a0\u2028" << false;
        QTest::newRow("a name") << "Ana" << true;
        QTest::newRow("padded name") << "  Ana \n" << true;
    }
    void canContinue()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QCOMPARE(IntakeRules::canContinue(name), enabled);
    }

    // Panels list BLOOD.PDF as well as blood.pdf.
    void nameFiltersInBothCases()
    {
        // The record filter lists data sheet patterns as well, while the data sheet filter further
        // down must leave PDF out.
        const QString records = IntakeRules::recordNameFilter();
        for (const char *pattern : {"*.pdf", "*.PDF", "*.heic", "*.HEIC", "*.md", "*.MARKDOWN", "*.csv", "*.XLSX", "*.tab"})
            QVERIFY2(records.contains(QLatin1String(pattern)), pattern);
        const QString sheets = IntakeRules::dataSheetNameFilter();
        QVERIFY(sheets.contains(QLatin1String("*.TSV")));
        QVERIFY(!sheets.contains(QLatin1String("*.pdf")));
        // Each extension gives its lower-case pattern first, then the upper-case one.
        QCOMPARE(intake::nameFilter("Files", {"csv"}), QStringLiteral("Files (*.csv *.CSV)"));
    }
};

// This main creates a QCoreApplication, whose event loop support finished.wait() needs, without
// requiring a display.
QTEST_GUILESS_MAIN(IntakeRulesTest)
#include "tst_intakerules.moc"
