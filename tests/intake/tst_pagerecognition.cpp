#include "DocumentFixtures.h"
#include "FakeEngines.h"
#include "intake/OCRScanParser.h"
#include "intake/OnDeviceTextRecognizer.h"
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentProcessor.h"

#include <QPainter>
#include <QTest>

#include <thread>

using namespace orvu;

Q_DECLARE_METATYPE(orvu::OCRProcessingMode)

namespace {

std::unique_ptr<pdf::Page> scannedPage(std::unique_ptr<pdf::Document> &document)
{
    document = pdf::open(fixtures::read("scanned-report.pdf"));
    return document ? document->page(0) : nullptr;
}

RecognitionOptions withEngines(const FakeEngines &engines)
{
    RecognitionOptions options;
    options.engines = engines.configuration();
    return options;
}

void verifyLabText(const QString &text)
{
    for (const char *word : {"Hemoglobin", "Glucose", "Cholesterol", "Ferritin"})
        QVERIFY2(text.contains(QLatin1String(word)), qPrintable(text));
}

void verifyTableText(const QString &text)
{
    for (const char *word : {"Hemoglobin", "Potassium", "Urea nitrogen", "Ferritin"})
        QVERIFY2(text.contains(QLatin1String(word)), qPrintable(text));
}

// The table that the fixture generator draws into lab-screen*.png and lab-screen-q60.jpg.
struct TableRow
{
    QString name;
    QString result;
    QString unit;
};
const QList<TableRow> &screenTable()
{
    static const QList<TableRow> rows{
        {QStringLiteral("Hemoglobin"), QStringLiteral("12.8"), QStringLiteral("g/dL")},
        {QStringLiteral("Hematocrit"), QStringLiteral("38.6"), QStringLiteral("%")},
        {QStringLiteral("Leukocytes"), QStringLiteral("4.7"), QStringLiteral("10^3/\u00b5L")},
        {QStringLiteral("Platelets"), QStringLiteral("231"), QStringLiteral("10^3/\u00b5L")},
        {QStringLiteral("Potassium"), QStringLiteral("3.2"), QStringLiteral("mmol/L")},
        {QStringLiteral("Sodium"), QStringLiteral("141"), QStringLiteral("mmol/L")},
        {QStringLiteral("Creatinine"), QStringLiteral("0.92"), QStringLiteral("mg/dL")},
        {QStringLiteral("Urea nitrogen"), QStringLiteral("17"), QStringLiteral("mg/dL")},
        {QStringLiteral("Glucose"), QStringLiteral("104"), QStringLiteral("mg/dL")},
        {QStringLiteral("Ferritin"), QStringLiteral("18"), QStringLiteral("ng/mL")},
    };
    return rows;
}

// The English model's alphabet has neither "^" nor "µ": it writes 10^3/µL in the ASCII form
// that laboratory systems use (10*3/uL), which names the same unit.
QString engineSpelling(QString unit)
{
    return unit.replace(QLatin1Char('^'), QLatin1Char('*')).replace(QChar(0x00B5), QLatin1Char('u'));
}

QList<OCRMarkerCandidate> candidatesOf(const QByteArray &image)
{
    return OCRScanParser::extractMarkers(
        ReportDocumentProcessor::extract(image, HealthReportSourceKind::image, OCRProcessingMode::onDevice));
}

} // namespace

class PageRecognitionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renderSize_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("US Letter raised to the minimum") << QSizeF(612, 792) << QSize(1400, 1800);
        QTest::newRow("A3 at twice its size") << QSizeF(842, 1191) << QSize(1684, 2382);
        QTest::newRow("large page lowered to the maximum") << QSizeF(2000, 3000) << QSize(2600, 3400);
        QTest::newRow("sides clamped independently") << QSizeF(2000, 500) << QSize(2600, 1800);
        QTest::newRow("exactly at the bounds") << QSizeF(700, 900) << QSize(1400, 1800);
    }

    void renderSize()
    {
        QFETCH(QSizeF, points);
        QFETCH(QSize, pixels);
        QCOMPARE(PDFTextExtractor::recognitionRenderSize(points), pixels);
    }

    // The on-device engine reads a rendered page and the image records of each container.
    void onDeviceRecognition()
    {
        std::unique_ptr<pdf::Document> document;
        const auto page = scannedPage(document);
        QVERIFY(page);
        const QString pageText = PDFTextExtractor::recognize(*page, OCRProcessingMode::onDevice);
        verifyLabText(pageText);
        // Observations are lines in reading order.
        QVERIFY(pageText.indexOf(QStringLiteral("Hemoglobin")) < pageText.indexOf(QStringLiteral("Vitamin")));
        QCOMPARE(pageText.count(u'\n') + 1, 7);

        for (const char *fixture : {"lab-small-oriented.jpg", "lab-small.heic", "lab-page.png"})
            verifyLabText(ReportDocumentProcessor::recognizeImage(fixtures::read(QLatin1String(fixture)),
                                                                  OCRProcessingMode::automatic));
    }

    // Screenshots and low-quality photos at screen resolution: text about 13 pixels high in a
    // table with wide gaps between its columns. Every row comes out with its name, its number
    // and its unit on one line, and no candidate carries a number the table does not show.
    void screenResolutionTable_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("png") << QStringLiteral("lab-screen.png");
        QTest::newRow("png, transparent background") << QStringLiteral("lab-screen-transparent.png");
        QTest::newRow("jpeg, quality 60") << QStringLiteral("lab-screen-q60.jpg");
    }

    void screenResolutionTable()
    {
        QFETCH(QString, fixture);
        const QList<OCRMarkerCandidate> candidates = candidatesOf(fixtures::read(fixture));
        QStringList found;
        for (const OCRMarkerCandidate &candidate : candidates)
            found.append(candidate.rawLine);
        const QString seen = found.join(QLatin1Char('\n'));

        for (const TableRow &row : screenTable()) {
            const auto match = std::find_if(candidates.begin(), candidates.end(),
                                            [&](const OCRMarkerCandidate &c) { return c.name == row.name; });
            QVERIFY2(match != candidates.end(), qPrintable(row.name + QStringLiteral(" missing in:\n") + seen));
            QCOMPARE(match->resultText, row.result);
            const QString unit = engineSpelling(row.unit);
            if (unit != row.unit && fixture.endsWith(QLatin1String(".jpg")))
                QEXPECT_FAIL("jpeg, quality 60", "JPEG noise around the small µ: the engine reads 10*3/pL", Continue);
            QCOMPARE(match->unit, unit);
        }
        for (const OCRMarkerCandidate &candidate : candidates) {
            const auto row = std::find_if(screenTable().begin(), screenTable().end(),
                                          [&](const TableRow &r) { return r.name == candidate.name; });
            QVERIFY2(row != screenTable().end(), qPrintable(candidate.rawLine));
            QCOMPARE(candidate.resultText, row->result);
        }
    }

    // A complete blood count rendered as a Markdown table at about 100 dpi, where the engine
    // reads "RBC 4.7" as "RBC 47" (and "42.1" as "421"): a wrong number is worse than none, so
    // a number that probably lost its decimal point gives no candidate, and its line keeps it
    // marked in the text. The other rows still come out.
    void markdownTableGivesNoWrongNumber_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Noto Sans, grid") << QStringLiteral("lab-markdown-table.png");
        QTest::newRow("Inter, no grid") << QStringLiteral("lab-markdown-table-inter.png");
    }

    void markdownTableGivesNoWrongNumber()
    {
        QFETCH(QString, fixture);
        const QHash<QString, QString> shown{
            {"WBC", "6.1"},  {"RBC", "4.7"},  {"Hemoglobin", "14.2"}, {"Hematocrit", "42.1"}, {"MCV", "89.5"},
            {"MCH", "30.2"}, {"RDW", "13.1"}, {"Platelets", "250"},   {"Glucose", "5.4"},     {"Creatinine", "0.98"}};
        const ExtractedPDFText text = ReportDocumentProcessor::extract(fixtures::read(fixture), HealthReportSourceKind::image,
                                                                       OCRProcessingMode::onDevice);
        const QList<OCRMarkerCandidate> candidates = OCRScanParser::extractMarkers(text);
        int right = 0;
        for (const OCRMarkerCandidate &candidate : candidates) {
            QVERIFY2(shown.contains(candidate.name), qPrintable(candidate.rawLine));
            QCOMPARE(candidate.resultText, shown.value(candidate.name));
            ++right;
        }
        QVERIFY2(right >= 7, qPrintable(text.text));
        // The doubtful reading stays in the text, marked.
        QVERIFY2(text.text.contains(QStringLiteral("RBC 47\uFFFD")) || text.text.contains(QStringLiteral("RBC 4.7")),
                 qPrintable(text.text));
    }

    // A transparent background is white paper, not black: the screenshot saved with an alpha
    // channel reads exactly like the same screenshot saved opaque.
    void transparentImageReadsLikeOpaque()
    {
        const QString opaque = ReportDocumentProcessor::recognizeImage(fixtures::read("lab-screen.png"),
                                                                       OCRProcessingMode::onDevice);
        verifyTableText(opaque);
        QCOMPARE(ReportDocumentProcessor::recognizeImage(fixtures::read("lab-screen-transparent.png"),
                                                         OCRProcessingMode::onDevice),
                 opaque);
    }

    void blankImageGivesEmptyText()
    {
        QImage blank(800, 1000, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QCOMPARE(ReportDocumentProcessor::recognizeImage(fixtures::encode(blank, "png"), OCRProcessingMode::onDevice),
                 QString());
    }

    // Text lower than the minimum height (a fraction of the image height) is left out.
    void minimumTextHeight()
    {
        QImage image(2000, 2000, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(60);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(100, 300, QStringLiteral("Potassium 4.2 mmol/L"));
            font.setPixelSize(9); // a line about 11 pixels high: under 0.006 of 2000
            painter.setFont(font);
            painter.drawText(100, 600, QStringLiteral("Sodium 140 mmol/L reference"));
        }
        const QString text = OnDeviceTextRecognizer::recognize(image, 0.006, 0, CancellationToken());
        QVERIFY2(text.contains(QStringLiteral("Potassium")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Sodium")), qPrintable(text));
    }

    // A command-line engine's text is the result as it stands; the on-device engine then does
    // not run. Without an engine, or when it fails, the result is the on-device one.
    void engineFirstThenOnDevice_data()
    {
        QTest::addColumn<QString>("engineBody"); // empty: no engine installed
        QTest::addColumn<bool>("engineTextWins");
        QTest::newRow("engine text") << QStringLiteral("echo '  ENGINE PAGE TEXT 42  '") << true;
        QTest::newRow("no engine installed") << QString() << false;
        QTest::newRow("engine fails") << QStringLiteral("echo 'ENGINE PAGE TEXT 42'; exit 1") << false;
        QTest::newRow("engine prints nothing") << QStringLiteral("exit 0") << false;
        QTest::newRow("engine times out") << QStringLiteral("exec sleep 30") << false;
    }

    void engineFirstThenOnDevice()
    {
        QFETCH(QString, engineBody);
        QFETCH(bool, engineTextWins);
        FakeEngines engines;
        if (!engineBody.isEmpty())
            engines.install(QStringLiteral("tesseract"), engineBody);
        RecognitionOptions options = withEngines(engines);
        options.engines.deadline = std::chrono::milliseconds(500);

        std::unique_ptr<pdf::Document> document;
        const auto page = scannedPage(document);
        const QString pageText = PDFTextExtractor::recognize(*page, OCRProcessingMode::tesseract, options);
        const QString imageText = ReportDocumentProcessor::recognizeImage(fixtures::read("lab-small.png"),
                                                                          OCRProcessingMode::tesseract, options);
        if (engineTextWins) {
            QCOMPARE(pageText, QStringLiteral("ENGINE PAGE TEXT 42"));
            QCOMPARE(imageText, QStringLiteral("ENGINE PAGE TEXT 42"));
        } else {
            QCOMPARE(pageText, PDFTextExtractor::recognize(*page, OCRProcessingMode::onDevice));
            verifyLabText(pageText);
            verifyLabText(imageText);
        }
    }

    // The on-device modes never start a command-line engine, even an installed one.
    void onDeviceModesStartNoEngine_data()
    {
        QTest::addColumn<OCRProcessingMode>("mode");
        QTest::newRow("automatic") << OCRProcessingMode::automatic;
        QTest::newRow("appleVision") << OCRProcessingMode::onDevice;
    }

    void onDeviceModesStartNoEngine()
    {
        QFETCH(OCRProcessingMode, mode);
        FakeEngines engines;
        for (const char *name : {"tesseract", "python3", "paddleocr"})
            engines.install(QString::fromLatin1(name), QStringLiteral("touch \"$RECORD/started\"; echo ENGINE TEXT 1234"));
        const QString text = ReportDocumentProcessor::recognizeImage(fixtures::read("lab-small.png"), mode,
                                                                     withEngines(engines));
        verifyLabText(text);
        QVERIFY(!engines.hasRecord(QStringLiteral("started")));
    }

    void imageErrorsOnlyOnTheOnDevicePath()
    {
        // The engine reads the image itself; only the on-device path decodes it here.
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo ENGINE TEXT 1234"));
        try {
            ReportDocumentProcessor::recognizeImage(fixtures::pngHeader(20000, 20000), OCRProcessingMode::tesseract,
                                                    withEngines(engines));
            QFAIL("an oversized image was recognised");
        } catch (const ReportDocumentError &error) {
            QCOMPARE(error.kind(), ReportDocumentError::Kind::imageTooLarge);
        }
    }

    void cancelledBeforeStart()
    {
        RecognitionOptions options;
        options.cancellation.cancel();
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 ReportDocumentProcessor::recognizeImage(fixtures::read("lab-small.png"),
                                                                         OCRProcessingMode::onDevice, options));
        std::unique_ptr<pdf::Document> document;
        const auto page = scannedPage(document);
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 PDFTextExtractor::recognize(*page, OCRProcessingMode::onDevice, options));
    }

    // Cancelled while the command-line engine runs: the engine's cancellation is dropped with its
    // other errors, and the check after on-device recognition reports it.
    void cancelledWhileTheEngineRuns()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), QStringLiteral("exec sleep 30"));
        RecognitionOptions options = withEngines(engines);
        std::thread canceller([token = options.cancellation] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            token.cancel();
        });
        bool cancelled = false;
        try {
            ReportDocumentProcessor::recognizeImage(fixtures::read("lab-small.png"), OCRProcessingMode::tesseract, options);
        } catch (const CancellationError &) {
            cancelled = true;
        }
        canceller.join();
        QVERIFY(cancelled);
    }

    // Cancelled during on-device recognition of a page: recognition stops and reports it.
    void cancelledDuringOnDeviceRecognition()
    {
        const QImage page = QImage(fixtures::path(QStringLiteral("lab-page.png")));
        CancellationToken token;
        std::thread canceller([token] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            token.cancel();
        });
        bool cancelled = false;
        try {
            OnDeviceTextRecognizer::recognize(page, 0.005, 150, token);
        } catch (const CancellationError &) {
            cancelled = true;
        }
        canceller.join();
        QVERIFY(cancelled);
    }
};

QTEST_MAIN(PageRecognitionTest)
#include "tst_pagerecognition.moc"
