#include "MemoryKeychainBackend.h"
#include "Records.h"
#include "TestPorts.h"
#include "ui/intake/ImportRouter.h"
#include "ui/intake/IntakeRules.h"
#include "vault/KeychainStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(orvu::ui::intake::ImportRefusal)

#include <algorithm>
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
        QTest::newRow("hidden name is no extension") << "/tmp/.csv" << false;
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
        for (QObject *model : {&stranger, static_cast<QObject *>(nullptr)}) {
            std::unique_ptr<ImportBatch> batch(ImportRouter::importFiles(model, {QUrl::fromLocalFile("/tmp/a.pdf")}));
            QSignalSpy finished(batch.get(), &ImportBatch::finished);
            QVERIFY(batch->running());
            QVERIFY(finished.wait());
            QCOMPARE(finished.constFirst().constFirst().toInt(), 0);
            QVERIFY(!batch->running());
            QCOMPARE(batch->importedCount(), 0);
        }
    }

    // What an import sheet says while files land, and the one message of a batch's refusals.
    void importProgress_data()
    {
        QTest::addColumn<int>("handled");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("one file") << 0 << 1 << "Importing\u2026";
        QTest::newRow("the first of eleven") << 0 << 11 << "Importing 1 of 11\u2026";
        QTest::newRow("the third of eleven") << 2 << 11 << "Importing 3 of 11\u2026";
        QTest::newRow("the last has landed") << 11 << 11 << "Importing 11 of 11\u2026";
        QTest::newRow("a thousand files, grouped") << 1199 << 1200 << "Importing 1,200 of 1,200\u2026";
    }
    void importProgress()
    {
        QFETCH(int, handled);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(intake::importProgress(handled, total), text);
    }

    void importRefusalSummary_data()
    {
        using Refusals = QList<intake::ImportRefusal>;
        const QString kind = QStringLiteral("Choose a supported health-record file.");
        const QString copy = QStringLiteral("This exact file is already in the private library.");
        QTest::addColumn<Refusals>("refusals");
        QTest::addColumn<QString>("summary");
        QTest::newRow("none") << Refusals() << "";
        QTest::newRow("one") << Refusals{{"old.xls", kind}}
                             << "1 file was not imported:\nold.xls: Choose a supported health-record file.";
        QTest::newRow("two") << Refusals{{"a.pdf", copy}, {"big.pdf", "Choose a health record smaller than 20 MB."}}
                             << "2 files were not imported:\na.pdf: This exact file is already in the private library.\n"
                                "big.pdf: Choose a health record smaller than 20 MB.";
        // Four still read a line each: folding one would save nothing.
        QTest::newRow("four, a line each") << Refusals{{"a.doc", kind}, {"b.doc", kind}, {"c.doc", kind}, {"d.pdf", copy}}
                                           << "4 files were not imported:\na.doc: " + kind + "\nb.doc: " + kind
                                                  + "\nc.doc: " + kind + "\nd.pdf: " + copy;
        // Past three, the rest fold into one line under their count: every file still named,
        // the files of one reason together, the reasons in the order met.
        QTest::newRow("six, folded after three")
            << Refusals{{"a.doc", kind}, {"b.pdf", copy}, {"c.doc", kind}, {"d.pdf", copy}, {"e.doc", kind},
                        {"f: notes.pdf", copy}}
            << "6 files were not imported:\na.doc: " + kind + "\nb.pdf: " + copy + "\nc.doc: " + kind
                   + "\n+ 3 more: d.pdf, f: notes.pdf (" + copy + "); e.doc (" + kind + ")";
    }
    void importRefusalSummary()
    {
        QFETCH(QList<intake::ImportRefusal>, refusals);
        QFETCH(QString, summary);
        QCOMPARE(intake::importRefusalSummary(refusals), summary);
    }

    // A batch of several files against a real coordinator: it counts the files as they land, and
    // the refusals come together after the last file as one toast, each file with its reason,
    // instead of one toast per file that the next one replaces. A single refused file keeps its
    // own toast.
    void aBatchGathersItsRefusals_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("imported");
        QTest::addColumn<QString>("toast");
        QTest::newRow("one refused file")
            << QStringList{"old.xls"} << 0 << "Choose a PDF, PNG/JPEG/HEIC/TIFF image, Markdown, or plain-text report.";
        QTest::newRow("two refused among three")
            << QStringList{"old.xls", "note.txt", "copy.txt"} << 1
            << "2 files were not imported:\nold.xls: Choose a PDF, PNG/JPEG/HEIC/TIFF image, Markdown, or plain-text report.\n"
               "copy.txt: This exact file is already in the private library.";
    }
    void aBatchGathersItsRefusals()
    {
        QFETCH(QStringList, names);
        QFETCH(int, imported);
        QFETCH(QString, toast);
        orvu::KeychainStore::setBackend(std::make_shared<MemoryKeychainBackend>());
        orvu::test::TestPorts ports;
        orvu::app::AppModel model(ports.ports());
        orvu::test::settle();
        orvu::app::AppModelTestAccess::load(model, orvu::OrvuState());

        QTemporaryDir chosen;
        QList<QUrl> urls;
        for (const QString &name : std::as_const(names)) {
            QFile file(chosen.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The two notes hold the same text: the second is the first again.
            file.write(name.endsWith(QLatin1String(".xls")) ? "not a workbook" : "Glucose 5.4 mmol/L\n");
            file.close();
            urls.append(QUrl::fromLocalFile(file.fileName()));
        }
        QStringList shown;
        QObject::connect(&model, &orvu::app::AppModel::toastChanged, &model,
                         [&] { shown.append(model.toastText().value_or(QString())); });
        // The slow steps wait for the test, so the batch is seen while its files land.
        ports.executor->setMode(orvu::test::TestExecutor::Mode::holdWork);
        std::unique_ptr<ImportBatch> batch(ImportRouter::importFiles(&model, urls));
        QCOMPARE(batch->total(), names.size());
        QCOMPARE(batch->handled(), 0);
        QVERIFY(batch->running());
        QSignalSpy progress(batch.get(), &ImportBatch::progressChanged);
        QSignalSpy finished(batch.get(), &ImportBatch::finished);
        for (int turn = 0; turn < 200 && finished.isEmpty(); ++turn) {
            ports.executor->runAll();
            QTest::qWait(10);
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(batch->importedCount(), imported);
        QCOMPARE(batch->handled(), names.size());
        QCOMPARE(progress.size(), names.size());
        // The message came after the last file had landed (a later extraction may replace it).
        QVERIFY2(shown.contains(toast), qPrintable(shown.join(" | ")));
        QCOMPARE(batch->refusalSummary(), names.size() > 1 ? toast : QString());
        // Of several files, no refusal came as a toast of its own (to be replaced by the next).
        if (names.size() > 1) {
            for (const QString &text : std::as_const(shown))
                QVERIFY2(!text.startsWith(QLatin1String("Choose a PDF")) && !text.startsWith(QLatin1String("This exact")),
                         qPrintable(text));
        }
        // The batch's own toast, which comes once the extraction of what it stored has ended and
        // stays the last, still names every refused file with its reason.
        if (imported > 0 && names.size() > 1) {
            const auto summed = [&] {
                return !shown.isEmpty() && shown.constLast().contains(QLatin1String(" imported:"));
            };
            for (int turn = 0; turn < 400 && !summed(); ++turn) {
                ports.executor->runAll();
                QTest::qWait(10);
            }
            QVERIFY2(summed(), qPrintable(shown.join(" | ")));
            QVERIFY2(shown.constLast().endsWith(QLatin1Char('\n') + toast), qPrintable(shown.constLast()));
        }
    }

    // Several records and a data sheet imported together, against a real coordinator and real
    // local extraction: no file moves the window or speaks on its own; once the last record's
    // extraction has ended, one toast sums the batch and the window opens Biomarkers once, for a
    // person still on the section the batch began on. One who moved on stays and is told where to
    // look; a batch that found nothing opens Records.
    void aBatchMovesTheWindowOnceAndSumsItself_data()
    {
        QTest::addColumn<bool>("withValues");
        QTest::addColumn<bool>("moveOn");
        // Three dated reports of two values each and a sheet of two rows, which wait for review.
        QTest::addColumn<QString>("toast");
        QTest::newRow("stays where it began") << true << false
                                              << "4 records imported: 8 values found, 2 of them to review in Review";
        QTest::newRow("moved on meanwhile")
            << true << true << "4 records imported: 8 values found, 2 of them to review in Review. Open Biomarkers to see them.";
        QTest::newRow("nothing found") << false << false << "3 records imported, no values found";
    }
    void aBatchMovesTheWindowOnceAndSumsItself()
    {
        QFETCH(bool, withValues);
        QFETCH(bool, moveOn);
        QFETCH(QString, toast);
        using orvu::app::AppModel;
        orvu::KeychainStore::setBackend(std::make_shared<MemoryKeychainBackend>());
        orvu::test::TestPorts ports;
        AppModel model(ports.ports());
        orvu::test::settle();
        orvu::app::AppModelTestAccess::load(model, orvu::OrvuState());
        model.setSelection(AppModel::Section::Today);

        QTemporaryDir chosen;
        QList<QUrl> urls;
        const auto add = [&](const QString &name, const QByteArray &text) {
            QFile file(chosen.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            urls.append(QUrl::fromLocalFile(file.fileName()));
        };
        for (int i = 1; i <= 3; ++i) {
            add(QStringLiteral("visit-%1.txt").arg(i),
                withValues ? QStringLiteral("Collected 2025-0%1-10\nGlucose %2 mmol/L\nSodium 14%1 mmol/L\n")
                                 .arg(i)
                                 .arg(5.1 + i / 10.0)
                                 .toUtf8()
                           : QStringLiteral("Visit %1: feeling well, no tests taken.\n").arg(i).toUtf8());
        }
        if (withValues)
            add(QStringLiteral("diary.csv"), "Test Name,Result,Units,Collection Date\nGlucose,5.3,mmol/L,2025-04-02\n"
                                             "Glucose,5.5,mmol/L,2025-05-02\n");

        QList<AppModel::Section> sections;
        QObject::connect(&model, &AppModel::selectionChanged, &model, [&] { sections.append(model.selection()); });
        QStringList shown;
        QObject::connect(&model, &AppModel::toastChanged, &model,
                         [&] { shown.append(model.toastText().value_or(QString())); });
        ports.executor->setMode(orvu::test::TestExecutor::Mode::holdWork);
        std::unique_ptr<ImportBatch> batch(ImportRouter::importFiles(&model, urls));
        QSignalSpy finished(batch.get(), &ImportBatch::finished);
        bool movedOn = false;
        const auto summed = [&] {
            return std::any_of(shown.cbegin(), shown.cend(),
                               [](const QString &text) { return text.contains(QLatin1String(" imported")); });
        };
        for (int turn = 0; turn < 2000 && !summed(); ++turn) {
            // One piece of work at a time, so the person can act between two of them.
            if (ports.executor->heldCount() > 0)
                ports.executor->runNext();
            QTest::qWait(5);
            // The person turns to Coach once the first record has landed.
            if (moveOn && !movedOn && !model.reportList().isEmpty()) {
                model.setSelection(AppModel::Section::Coach);
                movedOn = true;
            }
        }
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(batch->importedCount(), urls.size());

        // What the batch holds, read from the records themselves.
        qint64 values = 0;
        for (const orvu::HealthReport &report : model.reportList()) {
            QVERIFY(report.localScan.has_value());
            values += report.localScan->markers.size();
        }
        for (const orvu::HealthDataSheet &sheet : model.dataSheetList())
            values += sheet.biomarkers.size();
        QCOMPARE(values, withValues ? 8 : 0);

        // One toast for the batch, the last one shown; no file spoke on its own.
        QVERIFY2(shown.count(toast) == 1, qPrintable(shown.join(" | ")));
        QCOMPARE(shown.constLast(), toast);
        for (const QString &text : std::as_const(shown))
            QVERIFY2(text == toast, qPrintable(text));
        // The window moved once, after the batch, and only for a person still where it began.
        QList<AppModel::Section> expected;
        if (moveOn)
            expected = {AppModel::Section::Coach};
        else
            expected = {withValues ? AppModel::Section::Biomarkers : AppModel::Section::Records};
        QCOMPARE(sections, expected);
    }

    void canContinue_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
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
        const QString records = IntakeRules::recordNameFilter();
        for (const char *pattern : {"*.pdf", "*.PDF", "*.heic", "*.HEIC", "*.md", "*.MARKDOWN", "*.csv", "*.XLSX", "*.tab"})
            QVERIFY2(records.contains(QLatin1String(pattern)), pattern);
        const QString sheets = IntakeRules::dataSheetNameFilter();
        QVERIFY(sheets.contains(QLatin1String("*.TSV")));
        QVERIFY(!sheets.contains(QLatin1String("*.pdf")));
        QCOMPARE(intake::nameFilter("Files", {"csv"}), QStringLiteral("Files (*.csv *.CSV)"));
    }
};

QTEST_MAIN(IntakeRulesTest)
#include "tst_intakerules.moc"
