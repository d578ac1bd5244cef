// Getting records in, in the real window: the first-run name, imports by the harness's router,
// duplicates, the preview of originals, and imports while the vault is still opening.

#include "Acceptance.h"
#include "intake/DocumentLibraries.h"
#include "intake/OnDeviceTextRecognizer.h"
#include "intake/ReportDocumentError.h"

#include <link.h>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

QByteArray fixture(const QString &relativePath)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/") + relativePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first `size` bytes of the file at `path`.
QByteArray firstBytes(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The name the dynamic loader opened the first loaded library starting with `prefix` by (its
// SONAME, "libtesseract.so.5").
QString loadedLibraryName(const QByteArray &prefix)
{
    struct Search
    {
        QByteArray prefix;
        QString found;
    } search{prefix, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *search = static_cast<Search *>(data);
            const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
            if (!name.startsWith(QString::fromLatin1(search->prefix)))
                return 0;
            search->found = name;
            return 1;
        },
        &search);
    return search.found;
}

qsizetype sealedDocuments(const QString &dataFolder)
{
    return QDir(dataFolder + QStringLiteral("/Orvu/Vault")).entryList({QStringLiteral("*.orvu")}, QDir::Files).size();
}

} // namespace

class IntakeAcceptance : public QObject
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

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        // A fresh home: no vault yet.
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        QVERIFY(QDir().mkpath(m_rig.path("tmp")));
        m_rig.extraEnvironment.insert("TMPDIR", m_rig.path("tmp"));
    }

    // A newcomer names the workspace, imports a record and a sheet, and opens the original.
    void firstRunImportAndPreview()
    {
        const QString panel = source("panel.PDF", fixture("intake/text-report.pdf"));
        const QString labs = source("labs.CSV", fixture("sheets/labs_excel.csv"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "400", "--type", "firstRun.name", "Ana",
                                      "--click", "firstRun.continue", "--import", panel, labs, "--section", "Records",
                                      "--click", "reportCard.panel.original", "--settle-ms", "1500"});
        QVERIFY(dump.hasText("ENCRYPTED ORIGINAL"));
        QVERIFY(dump.has("preview.title", "panel"));
        QVERIFY(!dump.hasText("WELCOME TO ORVU"));
        QCOMPARE(sealedDocuments(m_rig.path("data")), 2);

        // The same bytes under another name are refused.
        const QString again = source("panel-copy.pdf", fixture("intake/text-report.pdf"));
        const Dump second = m_rig.runAndDump({"--wait-workspace", "--import", again, "--settle-ms", "300"});
        QVERIFY(second.hasText("This exact file is already in the private library."));
        QCOMPARE(sealedDocuments(m_rig.path("data")), 2);
    }

    // Two text records of a European laboratory, dated only by a "Date:" label with hyphens and
    // written with decimal commas, under a birth date and a record number: after the import's
    // local extraction, History charts both values as written (16,8 is 16.8, not 168) on their
    // report dates, and the record number is no marker.
    void datedDecimalCommaRecordsReachHistory()
    {
        const QString first = source("emocromo-gennaio.txt",
                                     "Laboratorio Analisi Nord\n"
                                     "Patient Name: A. Sample MRN 4829746\n"
                                     "Date of Birth: 24 May 1977\n"
                                     "Date: 15-Jan-2024\n"
                                     "Emoglobina 16,8 g/dL 13,0 - 17,0\n");
        const QString second = source("emocromo-marzo.txt",
                                      "Laboratorio Analisi Nord\n"
                                      "Patient Name: A. Sample MRN 4829746\n"
                                      "Date of Birth: 24 May 1977\n"
                                      "Date: 15-Mar-2024\n"
                                      "Emoglobina 15,9 g/dL 13,0 - 17,0\n");
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "400", "--type", "firstRun.name", "Ana",
                                            "--click", "firstRun.continue", "--import", first, second, "--settle-ms",
                                            "1500", "--section", "History", "--dump-visible-text",
                                            m_rig.path("top.txt"), "--click", "history.rowsCard"});
        const Dump top = readDump(m_rig.path("top.txt"));
        QCOMPARE(top.named("history.sourceCard.summary"),
                 QStringList{QStringLiteral("2 reports extracted \u00B7 2 numeric candidates")});
        QVERIFY2(dump.has("sectionLabel.detail", "2 OCR PREVIEW POINTS \u00B7 g/dL"),
                 qPrintable(dump.named("sectionLabel.detail").join(", ")));
        // Each row shows the number used beside the result as the record wrote it.
        QCOMPARE(dump.named("history.row.result"), (QStringList{QStringLiteral("16.8 g/dL (source: 16,8)"),
                                                                QStringLiteral("15.9 g/dL (source: 15,9)")}));
        QCOMPARE(dump.named("history.row.date"), (QStringList{QStringLiteral("Jan 15, 2024"), QStringLiteral("Mar 15, 2024")}));
        QCOMPARE(dump.named("comparison.change"), QStringList{QStringLiteral("-0.9 g/dL")});
        QVERIFY(!dump.hasText("4829746") && !top.hasText("4829746"));
        QVERIFY(dump.named("history.empty").isEmpty());
    }

    // A printed report whose results stand among an address, a telephone line, a guideline table,
    // a year reference, numbered notes, advice and prescriptions: after the import's local
    // extraction, History offers the seven results and nothing else.
    void notedReportShowsOnlyResults()
    {
        const QString report = source("lakeside.pdf", fixture("intake/noted-report.pdf"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "400", "--type", "firstRun.name", "Ana",
                                            "--click", "firstRun.continue", "--import", report, "--settle-ms", "1500",
                                            "--section", "History", "--settle-ms", "500", "--click", "history.marker",
                                            "--settle-ms", "500"});
        QCOMPARE(dump.named("history.sourceCard.summary"),
                 QStringList{QStringLiteral("1 report extracted \u00B7 7 numeric candidates")});
        // Seven candidates, and the open marker menu names the seven results: no line of the notes
        // became a marker.
        QStringList shown;
        for (const auto &[name, text] : dump.lines)
            shown.append(text);
        for (const char *marker : {"Hemoglobin", "Glucose", "Ferritin", "eGFR", "Vitamin B12", "LDL Cholesterol",
                                   "Cholesterol/HDL Ratio"})
            QVERIFY2(shown.contains(QString::fromUtf8(marker)), marker);
    }

    // An Italian laboratory's printed report, dated only by "Referto del 04/10/2022" and "Data
    // referto 05/10/2022" and written with decimal commas: after the import's local extraction,
    // History offers its six values on the report's date.
    void italianReportReachesHistory()
    {
        const QString report = source("referto.pdf", fixture("intake/italian-report.pdf"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "400", "--type", "firstRun.name", "Ana",
                                            "--click", "firstRun.continue", "--import", report, "--settle-ms", "1500",
                                            "--section", "History", "--settle-ms", "500", "--click", "history.rowsCard"});
        // The extraction may mark a reading it could take two ways (the summary then says how many).
        const QString summary = dump.named("history.sourceCard.summary").value(0);
        static const QRegularExpression form(
            QStringLiteral("^1 report extracted \u00B7 6 numeric candidates(?: \u00B7 [1-6] marked for review)?$"));
        QVERIFY2(form.match(summary).hasMatch(), qPrintable(summary));
        QVERIFY2(dump.named("history.empty").isEmpty(), qPrintable(dump.named("history.empty").join(", ")));
        QCOMPARE(dump.named("history.row.date"), QStringList{QStringLiteral("Oct 4, 2022")});
    }

    // Data sheets say what they leave out. A clinic's workbook of two patients is refused with
    // the reason, naming its sheet, and nothing is sealed; an export of 20,049 data rows says in its toast and on both
    // its cards that 19,999 were read; a wearable's weight log written month first keeps all 30 days
    // on their dates (its Id and LogId columns are no markers).
    void sheetsSayWhatTheyLeaveOut()
    {
        const QString clinic = source("clinic.xlsx", fixture("sheets/two_patients.xlsx"));
        QByteArray rows = "Date,Glucose (mg/dL)\r\n";
        for (int r = 0; r < 20'049; ++r)
            rows += QDate(2020, 1, 1).addDays(r / 24).toString(Qt::ISODate).toLatin1() + ","
                    + QByteArray::number(82 + r % 37) + "\r\n";
        const QString glucose = source("glucose-export.csv", rows);
        const QString weight = source("weightLogInfo.csv", fixture("sheets/weight_log.csv"));

        const Dump refused = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "400", "--type", "firstRun.name", "Ana",
                                               "--click", "firstRun.continue", "--import", clinic, "--wait-visible",
                                               "toast.message", "--settle-ms", "300"});
        QVERIFY2(refused.has("toast.message",
                             "Sheet \u201CResults\u201D holds values of 2 people (column Patient ID): Orvu keeps one "
                             "person's record, so import a sheet with only one person's rows."),
                 qPrintable(refused.named("toast.message").join(", ")));
        QCOMPARE(sealedDocuments(m_rig.path("data")), 0);

        const Dump capped = m_rig.runAndDump({"--wait-workspace", "--import", glucose, "--wait-visible", "toast.message",
                                              "--dump-visible-text", m_rig.path("biomarkers.txt"), "--section", "Records",
                                              "--settle-ms", "300"});
        const Dump biomarkers = readDump(m_rig.path("biomarkers.txt"));
        QVERIFY2(biomarkers.has("toast.message",
                                "Data sheet encrypted: 19,999 of 20,049 rows read (Orvu reads the first 20,000 rows of a "
                                "sheet, its header row among them: 50 rows left out). Review the detected rows before "
                                "using them in trends."),
                 qPrintable(biomarkers.named("toast.message").join(", ")));
        QCOMPARE(biomarkers.named("dataSheetCard.glucose-export.detail"),
                 QStringList{QStringLiteral("19,999 numeric biomarker rows detected locally (19,999 of 20,049 rows "
                                            "read). Blank units and dates remain blank.")});
        const QStringList recordDetail = capped.named("sheetCard.glucose-export.detail");
        QCOMPARE(recordDetail.size(), 1);
        QVERIFY2(recordDetail.first().contains(QStringLiteral(" \u00B7 19,999 of 20,049 rows read \u00B7 ")),
                 qPrintable(recordDetail.first()));

        const Dump log = m_rig.runAndDump({"--wait-workspace", "--import", weight, "--wait-visible", "toast.message",
                                           "--settle-ms", "300"});
        QVERIFY(log.has("toast.message", "Data sheet encrypted. Review the detected rows before using them in trends."));
        // Weight in kg and in pounds and the BMI of 30 days, and one fat reading.
        QCOMPARE(log.named("dataSheetCard.weightLogInfo.detail"),
                 QStringList{QStringLiteral("91 numeric biomarker rows detected locally. Blank units and dates remain "
                                            "blank.")});
        // 4/12/2016 could be read either way; the column's 4/13/2016 says month first.
        QCOMPARE(log.named("dataSheetCard.weightLogInfo.row.0.date"), QStringList{QStringLiteral("Apr 12, 2016")});
        QCOMPARE(log.named("dataSheetCard.weightLogInfo.row.4.date"), QStringList{QStringLiteral("Apr 13, 2016")});
        const OrvuState stored = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        QCOMPARE(stored.dataSheets.size(), 2);
        QList<QDate> days;
        for (const SheetBiomarker &row : stored.dataSheets.constFirst().biomarkers) {
            if (row.name == QLatin1String("WeightKg") && row.observedAt)
                days << row.observedAt->date();
        }
        QCOMPARE(days.size(), 30);
        QCOMPARE(days.constLast(), QDate(2016, 5, 11));
    }

    // A wearable's sleep export whose SleepDay column holds dates with 12-hour times imports
    // whole: every night on its date, the Id column no marker.
    void aDateTimeExportImports()
    {
        const QString sleep = source("sleepDay_merged.csv", fixture("sheets/sleep_day.csv"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "400", "--type", "firstRun.name", "Ana",
                                            "--click", "firstRun.continue", "--import", sleep, "--wait-visible",
                                            "toast.message", "--settle-ms", "300"});
        QVERIFY2(dump.has("toast.message", "Data sheet encrypted. Review the detected rows before using them in trends."),
                 qPrintable(dump.named("toast.message").join(", ")));
        // Records, minutes asleep and time in bed of 25 nights.
        QCOMPARE(dump.named("dataSheetCard.sleepDay_merged.detail"),
                 QStringList{QStringLiteral("75 numeric biomarker rows detected locally. Blank units and dates remain "
                                            "blank.")});
        QCOMPARE(dump.named("dataSheetCard.sleepDay_merged.row.0.date"), QStringList{QStringLiteral("Apr 12, 2016")});
        QCOMPARE(dump.named("dataSheetCard.sleepDay_merged.row.3.date"), QStringList{QStringLiteral("Apr 13, 2016")});
        const OrvuState stored = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        QCOMPARE(stored.dataSheets.size(), 1);
        QList<QDate> nights;
        for (const SheetBiomarker &row : stored.dataSheets.constFirst().biomarkers) {
            QVERIFY(row.name != QLatin1String("Id"));
            if (row.name == QLatin1String("TotalMinutesAsleep") && row.observedAt)
                nights << row.observedAt->date();
        }
        QCOMPARE(nights.size(), 25);
        QCOMPARE(nights.constFirst(), QDate(2016, 4, 12));
        QCOMPARE(nights.constLast(), QDate(2016, 5, 10));
    }

    // The first-run sheet stays until a name is saved: Escape does not close it.
    void firstRunSheetIgnoresEscape()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "400", "--keys", "Escape"});
        QVERIFY(dump.hasText("WELCOME TO ORVU"));
    }

    // PDF bytes that Poppler cannot open say so instead of showing an empty page.
    void damagedPdfSaysSo()
    {
        KeychainStore::setBackend(std::make_shared<harness::FileKeychainBackend>(m_rig.path("secrets.json")));
        const LocalEncryptedStore store(m_rig.path("data"));
        OrvuState state = test::sampleLibrary();
        HealthReport report = test::report(QStringLiteral("damaged.pdf"));
        report.encryptedPath = store.storeReport("%PDF-1.4 this is not a document", report.id);
        state.reports = {report};
        store.saveState(state);
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Records", "--click", "reportCard.damaged.original",
                                      "--settle-ms", "800"});
        QVERIFY(dump.hasText("The encrypted PDF could not be displayed."));
    }

    // Where the OCR library cannot be opened (an empty file of its name first on the loader's
    // path), the window opens the workspace, imports a scanned page, says on its card that
    // recognition's library could not be loaded, and keeps running past the window's background
    // opening of the document modules; standard error names the library once and nothing else
    // (the PDF and HEIF modules open).
    void scanWithoutTheOcrLibrary()
    {
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document modules at start.");
#endif
        m_rig.seedVault();
        QVERIFY(recognitionEngine());
        const QString ocrLibrary = loadedLibraryName("libtesseract.so");
        QVERIFY(!ocrLibrary.isEmpty());
        QVERIFY(QDir().mkpath(m_rig.path("damaged")));
        QVERIFY(writeFile(m_rig.path("damaged/") + ocrLibrary, QByteArray()));
        m_rig.extraEnvironment.insert("LD_LIBRARY_PATH", m_rig.path("damaged"));
        const QString scan = source("scan.png", fixture("intake/lab-page.png"));

        const Run run = m_rig.runProgram({"--wait-workspace", "--import", scan, "--settle-ms", "4000",
                                          "--dump-visible-text", m_rig.path("dump.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump dump = readDump(m_rig.path("dump.txt"));
        const QString unavailable = TextRecognitionError(TextRecognitionError::Kind::libraryUnavailable).message();
        QVERIFY2(dump.has("reportCard.scan.localScanError", QStringLiteral("Local extraction: ") + unavailable),
                 qPrintable(dump.named("reportCard.scan.localScanError").join(", ")));
        QCOMPARE(run.err.count(QStringLiteral("unavailable")), 1);
        QVERIFY2(run.err.contains(ocrLibrary), qPrintable(run.err));
    }

    // A copy of the program beside its three document modules, each cut to its first 5,000 bytes
    // (as an interrupted copy or upgrade leaves them, which the loader would map past their end
    // and die on): the window opens the workspace, lives past its background opening of the
    // modules, refuses a PDF saying PDFs cannot be read on this computer, and quits cleanly;
    // standard error names each cut module once.
    void modulesCutShort()
    {
#ifdef ORVU_DOCUMENT_MODULE_LINKED
        QSKIP("This build links the document modules at start.");
#endif
        m_rig.seedVault();
        const QString bin = m_rig.path("copy/bin");
        const QString modules = QDir::cleanPath(
            bin + QLatin1Char('/') + QDir(QCoreApplication::applicationDirPath()).relativeFilePath(documentModuleFolder()));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(modules));
        QVERIFY(QFile::copy(QStringLiteral(ORVU_DEV_PROGRAM), bin + QStringLiteral("/orvu_dev")));
        QStringList cut;
        for (const DocumentModule module : {DocumentModule::pdf, DocumentModule::recognition, DocumentModule::heif}) {
            const QString name = QFileInfo(documentModulePath(module)).fileName();
            QVERIFY(writeFile(modules + QLatin1Char('/') + name, firstBytes(documentModulePath(module), 5000)));
            cut.append(modules + QLatin1Char('/') + name);
        }
        m_rig.program = bin + QStringLiteral("/orvu_dev");
        const QString panel = source("panel.pdf", fixture("intake/text-report.pdf"));

        // Three seconds pass before the import: the window opens the modules two seconds after it is up.
        const Run run = m_rig.runProgram({"--wait-workspace", "--settle-ms", "3000", "--settle-ms", "300", "--import",
                                          panel, "--wait-visible", "toast.message", "--dump-visible-text",
                                          m_rig.path("dump.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump dump = readDump(m_rig.path("dump.txt"));
        const QString unavailable = ReportDocumentError::description(ReportDocumentError::Kind::pdfReaderUnavailable);
        QVERIFY2(dump.has("toast.message", unavailable), qPrintable(dump.named("toast.message").join(", ")));
        QCOMPARE(sealedDocuments(m_rig.path("data")), 0);
        const QStringList said = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("unavailable"));
        QCOMPARE(said.size(), cut.size());
        for (const QString &module : cut)
            QVERIFY2(said.filter(module + QStringLiteral(" is incomplete")).size() == 1, qPrintable(run.err));
    }

    // Files handed over while the vault is still opening change nothing.
    void importWhileOpeningChangesNothing()
    {
        KeychainStore::setBackend(std::make_shared<harness::FileKeychainBackend>(m_rig.path("secrets.json")));
        LocalEncryptedStore(m_rig.path("data")).saveState(test::sampleLibrary());
        QFile library(m_rig.path("data/Orvu/library.orvu"));
        QVERIFY(library.open(QIODevice::ReadOnly));
        const QByteArray before = library.readAll();
        library.close();
        const QString panel = source("panel.pdf", fixture("intake/text-report.pdf"));
        const Run run = m_rig.runProgram({"--keyring-delay-ms", "3000", "--settle-ms", "50", "--import", panel,
                                          "--wait-workspace", "--settle-ms", "300", "--quit-after", "0"});
        m_rig.expectClean(run);
        QVERIFY(library.open(QIODevice::ReadOnly));
        QCOMPARE(library.readAll(), before);
        QCOMPARE(sealedDocuments(m_rig.path("data")), 0);
    }
};

QTEST_GUILESS_MAIN(IntakeAcceptance)
#include "tst_intakeacceptance.moc"
