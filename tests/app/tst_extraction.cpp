// The local extraction queue: real records (the intake fixtures and texts written here) sealed in
// the real vault, read by the real processor (Poppler, Tesseract); the executor holds the work
// where the order of events matters, so the test decides what finishes when.

#include "CoordinatorTest.h"
#include "DocumentFixtures.h"
#include "HostileDocuments.h"
#include "Records.h"
#include "app/ExtractionQueue.h"
#include "app/PresentationArea.h"
#include "intake/ReportDocumentError.h"
#include "vault/SecureStoreError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

const QString oneMarker = QStringLiteral("Fasting panel\nCollected: 2024-03-02\nGlucose 5.4 mmol/L 3.9 - 5.5\n");
const QString twoMarkers =
    QStringLiteral("Fasting panel\nCollected: 2024-03-02\nGlucose 5.4 mmol/L 3.9 - 5.5\nCholesterol 4.8 mmol/L 0 - 5.2\n");
// The same results in a note that states no report date.
const QString twoUndated = QStringLiteral("Fasting panel\nGlucose 5.4 mmol/L 3.9 - 5.5\nCholesterol 4.8 mmol/L 0 - 5.2\n");
const QString noMarkers = QStringLiteral("Visit notes: feeling well, no complaints today.\n");
const QString saveFailure = QStringLiteral("Orvu could not save the encrypted library.");

QString idText(const QUuid &id) { return id.toString(QUuid::WithoutBraces); }

} // namespace

class TestExtraction : public QObject, CoordinatorTest
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_chosen;
    // Every report that started extraction, in order.
    QList<QUuid> m_started;

    // A coordinator with `library` loaded; from then on the executor holds work when `hold`.
    void start(const OrvuState &library = OrvuState(), bool hold = true)
    {
        startModel();
        loadLibrary(library);
        if (hold)
            m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        connect(m_model.get(), &AppModel::scanningReportIDChanged, this, [this] {
            if (const auto id = model().extractionQueue().scanningReport())
                m_started.append(*id);
        });
    }
    // Imports a file made from `bytes` under `name`; its report.
    HealthReport import(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_chosen->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        file.close();
        // The import's own work runs; extraction work held before it stays held.
        const qsizetype held = m_ports->executor->heldCount();
        if (!m_ports->executor->runUntilDone(model().importHealthRecord(QUrl::fromLocalFile(path)), held))
            qFatal("import of %s refused: %s", qPrintable(name), qPrintable(model().toastText().value_or(QString())));
        return model().reportList().constFirst();
    }
    HealthReport importText(const QString &name, const QString &text) { return import(name, text.toUtf8()); }
    // A report of the library whose original is sealed in the vault.
    HealthReport sealed(const QString &name, const QByteArray &bytes, HealthReportSourceKind kind)
    {
        HealthReport record = report(name);
        record.sourceKind = kind;
        record.encryptedPath = m_ports->vault->storeReport(bytes, record.id);
        return record;
    }
    std::optional<HealthReport> current(const QUuid &id) const
    {
        for (const HealthReport &report : m_model->reportList())
            if (report.id == id)
                return report;
        return std::nullopt;
    }
    std::optional<HealthReport> saved(const QUuid &id) const
    {
        for (const HealthReport &report : m_ports->vault->loadStateWithRecovery().state.reports)
            if (report.id == id)
                return report;
        return std::nullopt;
    }
    static QString foundToast(qsizetype rows)
    {
        if (rows == 0)
            return QStringLiteral("Local extraction saved. No reliable numeric rows were detected automatically.");
        return QStringLiteral("Local extraction found %1 numeric row%2. Review them before relying on the preview.")
            .arg(rows)
            .arg(rows == 1 ? "" : "s");
    }
    QString toast() const { return m_model->toastText().value_or(QString()); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
        m_chosen = std::make_unique<QTemporaryDir>();
        m_started.clear();
        QVERIFY(m_chosen->isValid());
    }

    void cleanup()
    {
        closePorts();
        m_chosen.reset();
    }

    // Each kind of record through the real processor, from import to the saved scan.
    void anImportedRecordIsExtractedAndSaved_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("recognised");
        QTest::addColumn<QString>("word"); // a word the record shows
        // The values as the report's card counts them (a value its summary page repeats, once),
        // and where they are seen: Biomarkers, or the report's page without a report date.
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("shown");
        using S = AppModel::Section;
        QTest::newRow("text PDF") << "text-report.pdf" << false << "Glucose" << 5 << int(S::Biomarkers);
        QTest::newRow("scanned PDF") << "scanned-report.pdf" << true << "Glucose" << 5 << int(S::Biomarkers);
        QTest::newRow("image") << "lab-small.png" << true << "Glucose" << 5 << int(S::Biomarkers);
        QTest::newRow("UTF-16 text") << "lab-utf16le.txt" << false << "Leukocytes" << 2 << int(S::Trends);
        QTest::newRow("a visit summary's vital signs") << "vital-signs-record.txt" << false << "Temperature" << 4
                                                       << int(S::Biomarkers);
    }

    void anImportedRecordIsExtractedAndSaved()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, recognised);
        QFETCH(QString, word);
        QFETCH(int, values);
        QFETCH(int, shown);
        start();
        const HealthReport imported = import(fixture, fixtures::read(fixture));
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>(imported.id));

        m_ports->executor->runAll();
        settle();

        const HealthReport report = *current(imported.id);
        QVERIFY(report.localScan);
        const LocalOCRScan &scan = *report.localScan;
        QVERIFY2(scan.extractedText.contains(word, Qt::CaseInsensitive), qPrintable(scan.extractedText));
        QVERIFY(!scan.markers.isEmpty());
        QCOMPARE(!scan.usedOCRPages.isEmpty(), recognised);
        QCOMPARE(scan.scannedAt, m_ports->clock->now());
        QVERIFY(!report.localScanError && !report.errorMessage);
        QCOMPARE(saved(imported.id), std::optional<HealthReport>(report));
        if (shown == int(AppModel::Section::Trends))
            QCOMPARE(toast(), QStringLiteral("Local extraction found %1 numeric rows but no report date: they are listed "
                                             "on the report's page and stay out of History and trends.")
                                  .arg(values));
        else
            QCOMPARE(toast(), foundToast(values));
        QCOMPARE(model().selection(), AppModel::Section(shown));
        QCOMPARE(model().selectedReportUuid(), std::optional<QUuid>(imported.id));
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>());
        QCOMPARE(model().scanProgress(), QString());
    }

    // The toast counts the rows as the report's card does and says where they can be seen: in
    // Biomarkers and History with a report date, on the report's page (Trends) without one.
    void theToastCountsTheRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("said");
        using S = AppModel::Section;
        QTest::newRow("none") << noMarkers << 0 << int(S::Biomarkers) << foundToast(0);
        QTest::newRow("one") << oneMarker << 1 << int(S::Biomarkers) << foundToast(1);
        QTest::newRow("two") << twoMarkers << 2 << int(S::Biomarkers) << foundToast(2);
        QTest::newRow("two without a report date")
            << twoUndated << 2 << int(S::Trends)
            << "Local extraction found 2 numeric rows but no report date: they are listed on the report's page and "
               "stay out of History and trends.";
    }

    void theToastCountsTheRows()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(int, shown);
        QFETCH(QString, said);
        start(OrvuState(), /*hold=*/false);
        const HealthReport report = importText(QStringLiteral("labs.md"), text);
        QCOMPARE(current(report.id)->localScan->markers.size(), rows);
        QCOMPARE(toast(), said);
        QCOMPARE(model().selection(), AppModel::Section(shown));
        QCOMPARE(model().selectedReportUuid(), std::optional<QUuid>(report.id));
    }

    void theProgressLineNamesWhatRuns_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("progress");
        const QString document = QStringLiteral("Reading report text and scanning image content on this computer…");
        QTest::newRow("image, Tesseract") << "lab-small.png" << int(AppModel::OCRMode::Tesseract)
                                          << "Reading this report image with Tesseract on this computer…";
        QTest::newRow("image, on-device") << "lab-small.png" << int(AppModel::OCRMode::AppleVision)
                                          << "Reading this report image with On-device on this computer…";
        QTest::newRow("image, automatic") << "lab-small.png" << int(AppModel::OCRMode::Automatic)
                                          << "Reading this report image with Auto on this computer…";
        QTest::newRow("PDF") << "text-report.pdf" << int(AppModel::OCRMode::Tesseract) << document;
        QTest::newRow("text") << "lab-utf16le.txt" << int(AppModel::OCRMode::PaddleOCR) << document;
    }

    void theProgressLineNamesWhatRuns()
    {
        QFETCH(QString, fixture);
        QFETCH(int, mode);
        QFETCH(QString, progress);
        start();
        model().setOCRMode(AppModel::OCRMode(mode));
        (void)import(fixture, fixtures::read(fixture));
        QCOMPARE(model().scanProgress(), progress);
        QVERIFY(progress.endsWith(QChar(0x2026)));
    }

    // Records imported while another is extracted wait, each with its toast, and run one after
    // another in the order they came, each opening the section it asked for.
    void requestsRunOneAtATimeInOrder()
    {
        start();
        const HealthReport first = importText(QStringLiteral("first.md"), oneMarker);
        QList<QUuid> expected{first.id};
        for (const QString &name : {QStringLiteral("second.txt"), QStringLiteral("third.lab.md"), QStringLiteral("fourth.md")}) {
            const HealthReport next = importText(name, twoMarkers + name);
            expected.append(next.id);
            QCOMPARE(toast(), name.left(name.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(" queued for local extraction."));
            QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>(first.id));
        }

        // The first report's work is the only work so far: nothing of the others runs meanwhile.
        QCOMPARE(m_ports->executor->heldCount(), 1);
        m_ports->executor->runAll();
        settle();

        QCOMPARE(m_started, expected);
        for (const QUuid &id : expected)
            QVERIFY(saved(id)->localScan);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::biomarkers);
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>());
    }

    // When the extraction is saved, the window opens Biomarkers only for a user still on the
    // screen the import left them on (or already there); one who moved on stays where they are
    // and the toast says where the rows are.
    void theWindowMovesOnlyForAUserStillWhereTheImportBegan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("visited"); // sections the user opens while the extraction runs
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("said");
        using S = AppModel::Section;
        QTest::newRow("stayed on Records") << twoMarkers << QList<int>{} << int(S::Biomarkers) << foundToast(2);
        QTest::newRow("typing in Coach")
            << twoMarkers << QList<int>{int(S::Coach)} << int(S::Coach)
            << "Local extraction of labs found 2 numeric rows. Open Biomarkers to review them before relying on "
               "the preview.";
        QTest::newRow("one row, reading the plan")
            << oneMarker << QList<int>{int(S::Plan)} << int(S::Plan)
            << "Local extraction of labs found 1 numeric row. Open Biomarkers to review it before relying on "
               "the preview.";
        QTest::newRow("nothing found, in Coach")
            << noMarkers << QList<int>{int(S::Coach)} << int(S::Coach) << foundToast(0);
        QTest::newRow("back on Records") << twoMarkers << QList<int>{int(S::Coach), int(S::Records)}
                                         << int(S::Biomarkers) << foundToast(2);
        QTest::newRow("went to Biomarkers") << twoMarkers << QList<int>{int(S::Biomarkers)} << int(S::Biomarkers)
                                            << foundToast(2);
        QTest::newRow("no report date, stayed on Records")
            << twoUndated << QList<int>{} << int(S::Trends)
            << "Local extraction found 2 numeric rows but no report date: they are listed on the report's page and "
               "stay out of History and trends.";
        QTest::newRow("no report date, typing in Coach")
            << twoUndated << QList<int>{int(S::Coach)} << int(S::Coach)
            << "Local extraction of labs found 2 numeric rows but no report date. Open Trends to see them; they stay "
               "out of History and trends.";
    }

    void theWindowMovesOnlyForAUserStillWhereTheImportBegan()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, visited);
        QFETCH(int, shown);
        QFETCH(QString, said);
        start();
        const HealthReport record = importText(QStringLiteral("labs.md"), text);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::records);
        for (int section : visited)
            model().setSelection(AppModel::Section(section));

        m_ports->executor->runAll();
        settle();
        QVERIFY(saved(record.id)->localScan);
        QCOMPARE(model().selection(), AppModel::Section(shown));
        QCOMPARE(toast(), said);
    }

    void repeatedRequests()
    {
        OrvuState library;
        start(library);
        const HealthReport first = importText(QStringLiteral("first.md"), oneMarker);
        const HealthReport second = importText(QStringLiteral("second.md"), twoMarkers);

        // A request for a waiting report is ignored, whatever section it asks for.
        model().showToast(QStringLiteral("marker"));
        model().scanReport(idText(second.id), AppModel::Section::Review);
        QCOMPARE(toast(), QStringLiteral("marker"));

        // A request for the running report waits its turn and runs again.
        model().scanReport(idText(first.id), AppModel::Section::History);
        QCOMPARE(toast(), QStringLiteral("first queued for local extraction."));

        // Unknown reports are no request at all.
        model().showToast(QStringLiteral("marker"));
        model().scanReport(idText(QUuid::createUuid()), AppModel::Section::History);
        model().scanReport(QStringLiteral("not an identifier"), AppModel::Section::History);
        QCOMPARE(toast(), QStringLiteral("marker"));

        // Run the first and the second; the second opens the section of its first request.
        while (m_started.size() < 3)
            m_ports->executor->runNext();
        QCOMPARE(model().presentationArea().selection(), OrvuSection::biomarkers);
        m_ports->executor->runAll();
        settle();
        QCOMPARE(m_started, (QList<QUuid>{first.id, second.id, first.id}));
        QCOMPARE(model().presentationArea().selection(), OrvuSection::history);
    }

    // Deleting the running report stops it without a word and starts the next at once; a
    // deleted waiting report never runs.
    void deletionStopsTheRunAndStartsTheNext()
    {
        start();
        const HealthReport first = importText(QStringLiteral("first.md"), oneMarker);
        const HealthReport second = importText(QStringLiteral("second.md"), twoMarkers);
        const HealthReport third = importText(QStringLiteral("third.md"), twoMarkers + QStringLiteral("third"));

        // Let the first report's original be opened; its extraction is next.
        m_ports->executor->runNext();
        QCOMPARE(m_ports->executor->heldCount(), 1);

        Access::stopScanningForDeletion(model(), third.id);
        model().showToast(QStringLiteral("marker"));
        Access::stopScanningForDeletion(model(), first.id);
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>(second.id));

        // The stopped extraction is told so: the processor stops before its next page, and its
        // result, had it one, would go nowhere.
        m_ports->executor->runAll();
        settle();
        QCOMPARE(m_started, (QList<QUuid>{first.id, second.id}));
        QVERIFY(!current(first.id)->localScan && !current(first.id)->localScanError);
        QVERIFY(!saved(first.id)->localScan && !saved(first.id)->localScanError);
        QVERIFY(!current(third.id)->localScan);
        QVERIFY(current(second.id)->localScan);
        QCOMPARE(toast(), foundToast(2));
    }

    // A lock (or deleting all data) drops the run and the whole queue, silently; nothing resumes.
    void aLockDropsTheRunAndTheQueue()
    {
        start();
        const HealthReport first = importText(QStringLiteral("first.md"), oneMarker);
        (void)importText(QStringLiteral("second.md"), twoMarkers);
        model().showToast(QStringLiteral("marker"));
        const OrvuState before = Access::currentState(model());

        Access::cancelInFlightOperations(model());
        Access::bumpGeneration(model());
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>());
        QCOMPARE(model().scanProgress(), QString());

        m_ports->executor->runAll();
        settle();
        QCOMPARE(m_started, QList<QUuid>{first.id});
        QCOMPARE(Access::currentState(model()).reports, before.reports);
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.reports, before.reports);
        QCOMPARE(toast(), QStringLiteral("marker"));
        // Only the review inbox's rebuild for the cancelled scan waits; no extraction.
        QCOMPARE(m_ports->executor->heldCount(), 1);
    }

    // Records imported together wait for each other: the batch's one toast and its one move come
    // once the extraction of every record has ended, whatever became of it. A record whose
    // original could not be read is counted as such; one deleted meanwhile is no longer awaited;
    // a lock drops the batch without a word.
    void aBatchEndsOnceItsRecordsAreDone_data()
    {
        QTest::addColumn<QString>("fate"); // of the second record
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("said");
        using S = AppModel::Section;
        QTest::newRow("every record read") << "read" << int(S::Biomarkers) << "3 records imported: 5 values found";
        QTest::newRow("one original unreadable")
            << "unreadable" << int(S::Biomarkers)
            << "3 records imported: 3 values found. Local extraction failed for 1 record.";
        QTest::newRow("one deleted meanwhile") << "deleted" << int(S::Biomarkers) << "3 records imported: 3 values found";
        QTest::newRow("one without a report date")
            << "undated" << int(S::Biomarkers)
            << "3 records imported: 5 values found. 1 record has no report date: its 2 values are listed on its card "
               "in Records and stay out of History.";
        QTest::newRow("locked meanwhile") << "locked" << int(S::Today) << "marker";
    }

    void aBatchEndsOnceItsRecordsAreDone()
    {
        QFETCH(QString, fate);
        QFETCH(int, shown);
        QFETCH(QString, said);
        start();
        const auto batch = model().beginImportBatch();
        const auto add = [&](const QString &name, const QString &text) {
            const QString path = m_chosen->filePath(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
            file.close();
            const qsizetype held = m_ports->executor->heldCount();
            QVERIFY(m_ports->executor
                        ->runUntilDone(model().importForBatch(QUrl::fromLocalFile(path), false, batch), held)
                        .imported);
        };
        add(QStringLiteral("first.md"), oneMarker);
        add(QStringLiteral("second.md"), fate == QLatin1String("undated") ? twoUndated : twoMarkers);
        add(QStringLiteral("third.md"), twoMarkers + QStringLiteral("third"));
        // Nothing moved or spoke while the files landed.
        QCOMPARE(model().presentationArea().selection(), OrvuSection::today);
        QCOMPARE(toast(), QString());
        const HealthReport second = model().reportList().at(1);
        QCOMPARE(second.fileName, QStringLiteral("second.md"));
        if (fate == QLatin1String("unreadable"))
            QVERIFY(QFile::remove(second.encryptedPath));
        else if (fate == QLatin1String("deleted"))
            Access::stopScanningForDeletion(model(), second.id);
        model().endImportBatch(batch, 0, QString());
        if (fate == QLatin1String("locked")) {
            model().showToast(QStringLiteral("marker"));
            Access::cancelInFlightOperations(model());
            Access::bumpGeneration(model());
        }
        // Nothing is said before the last record is done.
        QVERIFY(!toast().contains(QLatin1String("imported")));

        m_ports->executor->runAll();
        settle();
        QCOMPARE(model().selection(), AppModel::Section(shown));
        QCOMPARE(toast(), said);
    }

    // A PDF small but endless to draw is imported (its file is within the reader's bounds), and
    // its automatic extraction is refused with the sentence of the drawing bound it passes: on
    // its card, in the toast and in the saved library.
    void anEndlessPdfIsRefusedByItsExtraction_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sentence");
        for (const test::hostile::EndlessPdf &pdf : test::hostile::endlessPdfs())
            QTest::newRow(pdf.name) << pdf.bytes << ReportDocumentError::description(pdf.refusal);
    }
    void anEndlessPdfIsRefusedByItsExtraction()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sentence);
        start();
        const HealthReport imported = import(QStringLiteral("endless.pdf"), bytes);
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>(imported.id));

        m_ports->executor->runAll();
        settle();

        const HealthReport report = *current(imported.id);
        QVERIFY(!report.localScan);
        QCOMPARE(report.localScanError, std::optional<QString>(sentence));
        QCOMPARE(toast(), sentence);
        QCOMPARE(saved(imported.id), std::optional<HealthReport>(report));
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>());
    }

    void aFailedRunKeepsTheEarlierScan_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("a box that does not open") << "corrupt" << SecureStoreError::invalidCiphertext().message();
        QTest::newRow("a missing original") << "missing" << QString();
        QTest::newRow("a path outside the vault") << "outside" << SecureStoreError::invalidState().message();
        QTest::newRow("a PDF without any text") << "blank" << QString();
    }

    void aFailedRunKeepsTheEarlierScan()
    {
        QFETCH(QString, fault);
        QFETCH(QString, sentence);
        start(OrvuState(), /*hold=*/false);
        const bool blank = fault == QLatin1String("blank");
        HealthReport record = blank ? sealed(QStringLiteral("blank.pdf"), fixtures::blankPdf(1), HealthReportSourceKind::pdf)
                                    : sealed(QStringLiteral("labs.md"), oneMarker.toUtf8(), HealthReportSourceKind::markdown);
        LocalOCRScan earlier;
        earlier.scannedAt = QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
        earlier.extractedText = QStringLiteral("earlier text");
        record.localScan = earlier;
        if (fault == QLatin1String("corrupt")) {
            QFile box(record.encryptedPath);
            QVERIFY(box.open(QIODevice::ReadWrite));
            box.seek(20);
            box.write("tampered");
        } else if (fault == QLatin1String("missing")) {
            QVERIFY(QFile::remove(record.encryptedPath));
        } else if (fault == QLatin1String("outside")) {
            record.encryptedPath = m_chosen->filePath(QStringLiteral("elsewhere.orvu"));
        }
        OrvuState library;
        library.reports = {record};
        loadLibrary(library);

        model().scanReport(idText(record.id), AppModel::Section::History);
        settle();

        const HealthReport after = *current(record.id);
        QCOMPARE(after.localScan, std::optional<LocalOCRScan>(earlier));
        QVERIFY(after.localScanError);
        if (!sentence.isEmpty())
            QCOMPARE(*after.localScanError, sentence);
        QCOMPARE(toast(), *after.localScanError);
        QCOMPARE(saved(record.id), std::optional<HealthReport>(after));
        QCOMPARE(model().presentationArea().selection(), OrvuSection::today);
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>());
    }

    void theNextStartsAfterAFailure()
    {
        start();
        const HealthReport first = importText(QStringLiteral("first.md"), oneMarker);
        const HealthReport second = importText(QStringLiteral("second.md"), twoMarkers);
        QVERIFY(QFile::remove(first.encryptedPath));
        m_ports->executor->runAll();
        settle();
        QCOMPARE(m_started, (QList<QUuid>{first.id, second.id}));
        QVERIFY(saved(first.id)->localScanError);
        QVERIFY(saved(second.id)->localScan);
    }

    void aSuccessfulRunClearsEarlierErrors()
    {
        start(OrvuState(), /*hold=*/false);
        HealthReport record = sealed(QStringLiteral("labs.md"), twoMarkers.toUtf8(), HealthReportSourceKind::markdown);
        record.errorMessage = QStringLiteral("OpenAI: The request timed out.");
        record.localScanError = QStringLiteral("The file could not be read.");
        OrvuState library;
        library.reports = {record};
        loadLibrary(library);

        model().scanReport(idText(record.id), AppModel::Section::Review);
        settle();
        const HealthReport after = *saved(record.id);
        QVERIFY(after.localScan);
        QVERIFY(!after.errorMessage && !after.localScanError);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::review);
    }

    // The report went away while it was read (not through deletion): nothing is stored, no toast,
    // and the queue goes on.
    void aReportGoneBeforeItsResultStoresNothing()
    {
        start();
        const HealthReport first = importText(QStringLiteral("first.md"), oneMarker);
        const HealthReport second = importText(QStringLiteral("second.md"), twoMarkers);
        m_ports->executor->runNext(); // the first original is open
        m_ports->executor->runNext(); // and read
        Access::setReports(model(), {*current(second.id)});
        model().showToast(QStringLiteral("marker"));

        m_ports->executor->runNext(); // the first scan is built: its report is gone
        QCOMPARE(toast(), QStringLiteral("marker"));
        QVERIFY(!current(first.id));
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>(second.id));
        m_ports->executor->runAll();
        settle();
        QVERIFY(current(second.id)->localScan);
    }

    void aFailedSaveLosesTheScanOnly()
    {
        start();
        const HealthReport first = importText(QStringLiteral("first.md"), oneMarker);
        const HealthReport second = importText(QStringLiteral("second.md"), twoMarkers);
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        while (m_started.size() < 2)
            m_ports->executor->runNext();

        QVERIFY(!current(first.id)->localScan);
        QVERIFY(!saved(first.id)->localScan);
        QCOMPARE(toast(), saveFailure);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::records);
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>(second.id));
    }
};

QTEST_MAIN(TestExtraction)
#include "tst_extraction.moc"
