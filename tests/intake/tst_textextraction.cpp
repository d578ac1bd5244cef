#include "DocumentFixtures.h"
#include "FakeEngines.h"
#include "HostileDocuments.h"
#include "intake/OCRScanParser.h"
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentError.h"
#include "intake/ReportDocumentProcessor.h"
#include "model/TextRules.h"

#include <QTest>

#include <thread>

using namespace orvu;

Q_DECLARE_METATYPE(orvu::HealthReportSourceKind)
Q_DECLARE_METATYPE(std::optional<orvu::ReportDocumentError::Kind>)

namespace {

QString header(qint64 page)
{
    return ExtractedPDFText::pageHeader(page);
}

// The trimmed text layer of one page, as Poppler reads it.
QString textLayer(const QByteArray &pdf, int index)
{
    const auto document = pdf::open(pdf);
    return text::trimmed(document->page(index)->text());
}

void verifyLabText(const QString &text)
{
    for (const char *word : {"Hemoglobin", "Glucose", "Cholesterol", "Ferritin"})
        QVERIFY2(text.contains(QLatin1String(word)), qPrintable(text));
}

RecognitionOptions withEngines(const FakeEngines &engines)
{
    RecognitionOptions options;
    options.engines = engines.configuration();
    return options;
}

template<typename Error>
std::optional<typename Error::Kind> failure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &error) {
        return error.kind();
    }
    return std::nullopt;
}

} // namespace

class TextExtractionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A digital PDF: every page from its own text layer, nothing recognised.
    void textLayerPdf()
    {
        const QByteArray pdf = fixtures::read("text-report.pdf");
        const ExtractedPDFText result = PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice);
        QCOMPARE(result.text, header(1) + textLayer(pdf, 0) + header(2) + textLayer(pdf, 1));
        QVERIFY(result.usedOCRPages.isEmpty());
        QVERIFY(!result.truncated);
        QVERIFY(result.text.contains(QStringLiteral("Page 2 of the metabolic panel")));
        // A PDF record is extracted the same way through the record entry point.
        QCOMPARE(ReportDocumentProcessor::extract(pdf, HealthReportSourceKind::pdf, OCRProcessingMode::onDevice),
                 result);
    }

    // Printed reports whose numbers read two ways, through their text layer and the report
    // parser: each value as its line means it, the ones a line leaves open marked for review, and
    // the report's date.
    void reportNumbersThroughTheTextLayer_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QDate>("reportDate");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<bool>>("marked");
        QTest::newRow("US report with one stray decimal comma")
            << "stray-comma-report.pdf" << QDate(2026, 3, 14)
            << QStringList{"Hemoglobin", "Platelets", "Absolute Neutrophils", "Specific Gravity", "Ferritin",
                           "Urine Creatinine"}
            << QList<double>{13.5, 250000, 4500, 1.015, 1100, 1050}
            << QList<bool>{false, false, true, false, false, true};
        QTest::newRow("lakh grouping") << "lakh-report.pdf" << QDate(2026, 2, 14)
                                       << QStringList{"Hemoglobin (Photometry)", "Total Leucocyte Count (Electrical Impedence)",
                                                      "Platelet Count"}
                                       << QList<double>{13.2, 7500, 150000} << QList<bool>{false, false, false};
        QTest::newRow("Italian specific gravity")
            << "italian-report.pdf" << QDate(2022, 10, 4)
            << QStringList{"Emoglobina", "Globuli bianchi", "Creatinina", "Glicemia", "Peso specifico", "pH"}
            << QList<double>{14.8, 6.8, 0.98, 94, 1.02, 6.0} << QList<bool>{false, false, false, false, false, false};
    }

    void reportNumbersThroughTheTextLayer()
    {
        QFETCH(QString, fixture);
        QFETCH(QDate, reportDate);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, values);
        QFETCH(QList<bool>, marked);
        const ExtractedPDFText extracted = ReportDocumentProcessor::extract(fixtures::read(fixture), HealthReportSourceKind::pdf,
                                                                            OCRProcessingMode::onDevice);
        QVERIFY(extracted.usedOCRPages.isEmpty());
        const LocalOCRScan scan = OCRScanParser::makeScan(extracted, QDateTime::currentDateTimeUtc());
        QVERIFY(scan.reportDate.has_value());
        QCOMPARE(scan.reportDate->date(), reportDate);
        QStringList actualNames;
        QList<double> actualValues;
        QList<bool> actualMarks;
        for (const OCRMarkerCandidate &candidate : scan.markers) {
            actualNames << candidate.name;
            actualValues << candidate.numericValue;
            actualMarks << candidate.needsReview;
        }
        QCOMPARE(actualNames, names);
        QCOMPARE(actualValues, values);
        QCOMPARE(actualMarks, marked);
    }

    // Documents that group the digits of their counts as their country prints them, written by
    // a PDF writer and read back through the text layer: every count read whole, none marked.
    void groupedCountsThroughTheTextLayer_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("French: blanks, no-break and narrow no-break spaces")
            << QStringList{QStringLiteral("LABORATOIRE DE BIOLOGIE M\u00c9DICALE"), QStringLiteral("Pr\u00e9lev\u00e9 le 14/01/2026"),
                           QStringLiteral("Analyse    R\u00e9sultat    Unit\u00e9    Valeurs de r\u00e9f\u00e9rence"),
                           QStringLiteral("H\u00e9maties    4 520 000    /mm3    4 000 000 \u00e0 5 400 000"),
                           QStringLiteral("Leucocytes    6\u00a0800    /mm3    4\u00a0000 \u00e0 10\u00a0000"),
                           QStringLiteral("Plaquettes    250\u202f000    /mm3    150\u202f000 \u00e0 400\u202f000"),
                           QStringLiteral("Ferritine    1 250    \u00b5g/L    20 - 300"),
                           QStringLiteral("H\u00e9moglobine    13,8    g/dL    12,0 - 16,0")}
            << QStringList{QStringLiteral("H\u00e9maties"), QStringLiteral("Leucocytes"), QStringLiteral("Plaquettes"),
                           QStringLiteral("Ferritine"), QStringLiteral("H\u00e9moglobine")}
            << QList<double>{4520000, 6800, 250000, 1250, 13.8};
        QTest::newRow("Swiss: apostrophes and right single quotes")
            << QStringList{QStringLiteral("Medizinisches Labor am See AG"), QStringLiteral("Eingang 03.02.2026 08:12"),
                           QStringLiteral("Analyse    Resultat    Einheit    Referenzbereich"),
                           QStringLiteral("Leukozyten    6.8    G/l    3.5 - 10.0"),
                           QStringLiteral("Thrombozyten    250'000    /\u00b5l    150'000 - 400'000"),
                           QStringLiteral("Ferritin    1\u2019250    \u00b5g/l    30 - 400"),
                           QStringLiteral("NT-proBNP    1'320.5    ng/l    < 125")}
            << QStringList{QStringLiteral("Leukozyten"), QStringLiteral("Thrombozyten"), QStringLiteral("Ferritin"),
                           QStringLiteral("NT-proBNP")}
            << QList<double>{6.8, 250000, 1250, 1320.5};
        QTest::newRow("Italian: points grouping counts per cubic millimetre")
            << QStringList{QStringLiteral("LABORATORIO ANALISI CLINICHE"), QStringLiteral("Data prelievo 04/10/2022"),
                           QStringLiteral("Esame    Risultato    Unit\u00e0 di misura    Valori di riferimento"),
                           QStringLiteral("Emoglobina    14,1    g/dL    13,0 - 17,0"),
                           QStringLiteral("Globuli rossi    4.520.000    /mmc    4.500.000 - 5.900.000"),
                           QStringLiteral("Globuli bianchi    6.800    /mmc    4.000 - 10.000"),
                           QStringLiteral("Piastrine    250.000    /mmc    150.000 - 450.000")}
            << QStringList{QStringLiteral("Emoglobina"), QStringLiteral("Globuli rossi"), QStringLiteral("Globuli bianchi"),
                           QStringLiteral("Piastrine")}
            << QList<double>{14.1, 4520000, 6800, 250000};
    }

    void groupedCountsThroughTheTextLayer()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, values);
        const ExtractedPDFText extracted = ReportDocumentProcessor::extract(fixtures::textPdf({lines}, 10),
                                                                            HealthReportSourceKind::pdf, OCRProcessingMode::onDevice);
        QVERIFY(extracted.usedOCRPages.isEmpty());
        const LocalOCRScan scan = OCRScanParser::makeScan(extracted, QDateTime::currentDateTimeUtc());
        QStringList actualNames;
        QList<double> actualValues;
        for (const OCRMarkerCandidate &candidate : scan.markers) {
            actualNames << candidate.name;
            actualValues << candidate.numericValue;
            QVERIFY2(!candidate.needsReview, qPrintable(candidate.rawLine));
        }
        QCOMPARE(actualNames, names);
        QCOMPARE(actualValues, values);
    }

    void scannedPdf()
    {
        const ExtractedPDFText result = PDFTextExtractor::extract(fixtures::read("scanned-report.pdf"),
                                                                  OCRProcessingMode::automatic);
        QVERIFY(result.text.startsWith(header(1)));
        QCOMPARE(result.text.count(QStringLiteral("--- SOURCE PAGE")), 1);
        verifyLabText(result.text);
        QCOMPARE(result.usedOCRPages, QList<qint64>{1});
        QVERIFY(!result.truncated);
    }

    // Text page, scanned page, empty page: the empty page is neither headed nor listed.
    void mixedPdf()
    {
        const QByteArray pdf = fixtures::read("mixed-report.pdf");
        const ExtractedPDFText result = PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice);
        QVERIFY(result.text.startsWith(header(1) + textLayer(pdf, 0) + header(2)));
        QVERIFY(!result.text.contains(header(3)));
        verifyLabText(result.text.mid(result.text.indexOf(header(2))));
        QCOMPARE(result.usedOCRPages, QList<qint64>{2});
        QVERIFY(!result.truncated);
    }

    // In a command-line mode the engine's text stands for the page.
    void scannedPdfThroughAnEngine()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo 'Creatinine 0.9 mg/dL from the engine'"));
        const ExtractedPDFText result = PDFTextExtractor::extract(fixtures::read("mixed-report.pdf"),
                                                                  OCRProcessingMode::tesseract, withEngines(engines));
        // Page 2 (the scan) and page 3 (empty) both reach the engine.
        QVERIFY(result.text.endsWith(header(2) + QStringLiteral("Creatinine 0.9 mg/dL from the engine") + header(3)
                                     + QStringLiteral("Creatinine 0.9 mg/dL from the engine")));
        QCOMPARE(result.usedOCRPages, (QList<qint64>{2, 3}));
    }

    // The budget covers headers and page text; it runs out in the middle of page 7.
    void budgetRunsOutMidPage()
    {
        QList<QStringList> pages;
        for (int page = 1; page <= 9; ++page) {
            QStringList lines;
            for (int line = 0; line < 120; ++line)
                lines << QStringLiteral("p%1l%2 ").arg(page).arg(line, 3, 10, QLatin1Char('0'))
                             + QStringLiteral("abcdefghi ").repeated(14);
            pages << lines;
        }
        const QByteArray pdf = fixtures::textPdf(pages, 4);
        qsizetype beforeSeven = 0;
        for (int index = 0; index < 6; ++index)
            beforeSeven += header(index + 1).size() + text::graphemeCount(textLayer(pdf, index));
        const QString seventh = textLayer(pdf, 6);
        QVERIFY2(beforeSeven + header(7).size() < ExtractedPDFText::textBudget
                     && beforeSeven + header(7).size() + text::graphemeCount(seventh) > ExtractedPDFText::textBudget,
                 "the generated pages do not put the end of the budget inside page 7");

        const ExtractedPDFText result = PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice);
        QCOMPARE(text::graphemeCount(result.text), ExtractedPDFText::textBudget);
        QVERIFY(result.truncated);
        QVERIFY(result.usedOCRPages.isEmpty());
        const qsizetype seventhAt = result.text.indexOf(header(7));
        QVERIFY(seventhAt > 0);
        QVERIFY(!result.text.contains(header(8)));
        const QString taken = result.text.mid(seventhAt + header(7).size());
        QVERIFY(!taken.isEmpty());
        QVERIFY(seventh.startsWith(taken));
    }

    // Two recognised pages fill the budget exactly. Whether that truncates depends on whether a
    // later page has text; a page read before the stop is listed though none of it is taken.
    void budgetEndsExactlyAtAPageEnd_data()
    {
        QTest::addColumn<int>("pagesWithText");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<QList<qint64>>("ocrPages");
        QTest::newRow("a later page has text") << 3 << true << QList<qint64>{1, 2, 3};
        QTest::newRow("later pages are empty") << 2 << false << QList<qint64>{1, 2};
    }

    void budgetEndsExactlyAtAPageEnd()
    {
        QFETCH(int, pagesWithText);
        QFETCH(bool, truncated);
        QFETCH(QList<qint64>, ocrPages);
        // Each page: a 23-character header and 59977 letters; two pages make 120000.
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"),
                        QStringLiteral("n=$(cat \"$RECORD/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$RECORD/count\"\n"
                                       "if [ $n -le %1 ]; then head -c 59977 /dev/zero | tr '\\0' 'a'; fi")
                            .arg(pagesWithText));
        const ExtractedPDFText result = PDFTextExtractor::extract(fixtures::blankPdf(3), OCRProcessingMode::tesseract,
                                                                  withEngines(engines));
        QCOMPARE(text::graphemeCount(result.text), ExtractedPDFText::textBudget);
        QCOMPARE(result.text, header(1) + QString(59977, u'a') + header(2) + QString(59977, u'a'));
        QCOMPARE(result.truncated, truncated);
        QCOMPARE(result.usedOCRPages, ocrPages);
    }

    void pdfFailures()
    {
        QCOMPARE(failure<PDFTextExtractionError>(
                     [] { PDFTextExtractor::extract("not a pdf", OCRProcessingMode::onDevice); }),
                 std::optional(PDFTextExtractionError::Kind::unreadable));
        QCOMPARE(failure<ReportDocumentError>(
                     [] { PDFTextExtractor::extract(fixtures::joinedBlankPdf(501), OCRProcessingMode::onDevice); }),
                 std::optional(ReportDocumentError::Kind::tooManyPages));
        // Empty pages only: nothing readable.
        QCOMPARE(failure<PDFTextExtractionError>(
                     [] { PDFTextExtractor::extract(fixtures::blankPdf(2), OCRProcessingMode::onDevice); }),
                 std::optional(PDFTextExtractionError::Kind::noReadableText));
        // Beyond the reader's bounds: refused before any page is read.
        QCOMPARE(failure<ReportDocumentError>([] {
                     PDFTextExtractor::extract(test::hostile::inflatingPdf(qint64(1) << 30), OCRProcessingMode::onDevice);
                 }),
                 std::optional(ReportDocumentError::Kind::pdfTooMuchData));
        QCOMPARE(failure<ReportDocumentError>([] {
                     PDFTextExtractor::extract(test::hostile::deepPageTreePdf(100'000), OCRProcessingMode::onDevice);
                 }),
                 std::optional(ReportDocumentError::Kind::pdfPageTreeTooLarge));
        QCOMPARE(PDFTextExtractionError(PDFTextExtractionError::Kind::noReadableText).message(),
                 QStringLiteral("No readable text could be extracted. Try a clearer scan or a cloud model with PDF vision support."));
    }

    // A page whose text layer is short is recognised; its own few characters are dropped.
    void shortTextLayerIsReplaced()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo 'RECOGNISED PAGE TEXT'"));
        const QByteArray pdf = fixtures::textPdf({{QStringLiteral("Only 12 chars")},
                                                  {QStringLiteral("Sodium 140 mmol/L, potassium 4.2 mmol/L, chloride 101")}});
        const ExtractedPDFText result = PDFTextExtractor::extract(pdf, OCRProcessingMode::tesseract, withEngines(engines));
        QCOMPARE(result.text, header(1) + QStringLiteral("RECOGNISED PAGE TEXT") + header(2) + textLayer(pdf, 1));
        QCOMPARE(result.usedOCRPages, QList<qint64>{1});
    }

    void cancellation()
    {
        RecognitionOptions cancelled;
        cancelled.cancellation.cancel();
        for (auto kind : allCases<HealthReportSourceKind>())
            QVERIFY_THROWS_EXCEPTION(CancellationError,
                                     ReportDocumentProcessor::extract(fixtures::read("text-report.pdf"), kind,
                                                                      OCRProcessingMode::onDevice, cancelled));

        // Cancelled while a scanned page is being recognised.
        RecognitionOptions options;
        std::thread canceller([token = options.cancellation] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            token.cancel();
        });
        bool stopped = false;
        try {
            PDFTextExtractor::extract(fixtures::read("mixed-report.pdf"), OCRProcessingMode::onDevice, options);
        } catch (const CancellationError &) {
            stopped = true;
        }
        canceller.join();
        QVERIFY(stopped);
    }

    // A document opened for a cancellable reading reads nothing more once it is cancelled: its
    // pages give no text and no rendering, though they gave both before.
    void aCancelledDocumentReadsNoFurther()
    {
        CancellationToken cancellation;
        const auto document = pdf::open(fixtures::read("text-report.pdf"), cancellation);
        QVERIFY(document);
        const auto first = document->page(0);
        QVERIFY(text::letterOrDigitCount(first->text()) >= PDFTextExtractor::usableTextLayer);
        QVERIFY(!first->render(72, 72, QPoint(), QSize()).isNull());

        cancellation.cancel();
        QCOMPARE(first->text(), QString());
        QVERIFY(first->render(72, 72, QPoint(), QSize()).isNull());
        const auto second = document->page(1);
        QVERIFY(!second || second->text().isEmpty());
        // Opening again with the cancelled token stops at once.
        QVERIFY_THROWS_EXCEPTION(CancellationError, pdf::open(fixtures::read("text-report.pdf"), cancellation));
    }

    // PDFs a few kilobytes small that ask for endless drawing are refused by the drawing bounds
    // with the bound's sentence, and those just within the bounds are read whole. How fast and
    // how cheaply the refusals come is measured by bench_hostile_documents.
    void endlessDrawingIsRefused_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<std::optional<ReportDocumentError::Kind>>("refusal"); // none: read
        using Kind = ReportDocumentError::Kind;
        const qint64 mebibyte = 1 << 20;
        // Forms each drawing the next twice: 2^depth - 1 forms drawn.
        QTest::newRow("forms 12 deep: 4,095 drawn") << test::hostile::nestedFormsPdf(12) << std::optional<Kind>();
        QTest::newRow("forms 13 deep: 8,191 drawn") << test::hostile::nestedFormsPdf(13)
                                                    << std::optional(Kind::pdfTooManyForms);
        // One stream named as the contents of every page: each page draws it again.
        QTest::newRow("100 MiB stream on 2 pages") << test::hostile::sharedContentsPdf(100 * mebibyte, 2)
                                                   << std::optional<Kind>();
        QTest::newRow("100 MiB stream on 20 pages: 256 MiB passed on page 3")
            << test::hostile::sharedContentsPdf(100 * mebibyte, 20) << std::optional(Kind::pdfTooMuchDrawnData);
        QTest::newRow("1 million operators") << test::hostile::manyOperatorsPdf(1'000'000) << std::optional<Kind>();
        // The endless ones (200 MiB passed on page 1 of 20 for the shared stream).
        for (const test::hostile::EndlessPdf &pdf : test::hostile::endlessPdfs())
            QTest::newRow(pdf.name) << pdf.bytes << std::optional(pdf.refusal);
    }
    void endlessDrawingIsRefused()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(std::optional<ReportDocumentError::Kind>, refusal);
        // The file itself is within the bounds on the file: it validates (and so is imported).
        QVERIFY(ReportDocumentProcessor::validate(pdf, HealthReportSourceKind::pdf) >= 1);
        if (refusal) {
            QCOMPARE(failure<ReportDocumentError>([&] { PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice); }),
                     refusal);
            return;
        }
        const ExtractedPDFText result = PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice);
        QVERIFY2(result.text.contains(QStringLiteral("Glucose 5.4 mmol/L, fasting, reference 3.9 - 5.5")),
                 qPrintable(result.text.left(300)));
        QVERIFY(result.usedOCRPages.isEmpty());
    }

    // The sentences say which bound was passed, with the bound's own figure.
    void drawingBoundSentences()
    {
        using Kind = ReportDocumentError::Kind;
        QCOMPARE(ReportDocumentError(Kind::pdfTooManyForms).message(),
                 QStringLiteral("A page of this PDF draws its stored drawings (form objects) more than 5,000 times, more "
                                "than Orvu reads safely."));
        QCOMPARE(documents::pdfFormsPerPage, 5'000);
        QCOMPARE(ReportDocumentError(Kind::pdfTooManyOperators).message(),
                 QStringLiteral("A page of this PDF takes more than 4,000,000 drawing steps, more than Orvu reads safely."));
        QCOMPARE(documents::pdfOperatorsPerPage, 4'000'000);
        QCOMPARE(ReportDocumentError(Kind::pdfTooMuchDrawnData).message(),
                 QStringLiteral("Drawing this PDF unpacks more data than Orvu reads safely: more than 128 MB for one page, "
                                "or 256 MB for all its pages, counting each part as often as it is drawn."));
        QCOMPARE(documents::pdfDrawnPerPage, qint64(128) << 20);
        QCOMPARE(documents::pdfDrawnPerDocument, qint64(256) << 20);
    }

    // A document past a drawing bound is refused for good: every later drawing of it, of any
    // page, ends at once with nothing, though the same page drew before.
    void aDocumentPastABoundDrawsNoFurther()
    {
        const auto document = pdf::open(test::hostile::sharedContentsPdf(100 << 20, 3));
        document->countWholeReading();
        const auto first = document->page(0);
        QVERIFY(first->text().contains(QStringLiteral("Glucose")));
        QCOMPARE(document->limitPassed(), documents::PdfDrawingLimit::none);
        QVERIFY(document->page(1)->text().contains(QStringLiteral("Glucose")));
        QCOMPARE(document->page(2)->text(), QString());
        QCOMPARE(document->limitPassed(), documents::PdfDrawingLimit::drawnData);
        QCOMPARE(first->text(), QString());
        QVERIFY(first->render(36, 36, QPoint(), QSize()).isNull());
        QVERIFY_THROWS_EXCEPTION(ReportDocumentError, pdf::checkDrawing(*document));
    }

    // A viewer bounds each drawing on its own: a page drawn again and again is not refused for
    // what the drawings add up to.
    void drawingsAreBoundedOneByOneUnlessReadWhole()
    {
        const auto document = pdf::open(test::hostile::sharedContentsPdf(100 << 20, 1));
        const auto page = document->page(0);
        for (int drawing = 0; drawing < 3; ++drawing)
            QVERIFY(page->text().contains(QStringLiteral("Glucose")));
        QCOMPARE(document->limitPassed(), documents::PdfDrawingLimit::none);
    }

    // A cancelled extraction ends as cancelled, never with the part of a page read before the
    // cancellation: a one-page PDF whose text layer takes long to read (96 lines of text, each
    // followed by a mebibyte of spaces) is cancelled at several moments of its reading; each
    // extraction either read the page whole or threw the cancellation.
    void aCancelledExtractionIsNeverAShortResult()
    {
        const QByteArray pdf = test::hostile::longPagePdf(96);
        for (const int delay : {100, 300, 600, 900, 1300, 2000}) {
            RecognitionOptions options;
            std::thread canceller([token = options.cancellation, delay] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                token.cancel();
            });
            std::optional<ExtractedPDFText> result;
            bool cancelled = false;
            try {
                result = PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice, options);
            } catch (const CancellationError &) {
                cancelled = true;
            }
            canceller.join();
            QVERIFY(cancelled || result);
            if (result) {
                QCOMPARE(result->text.count(QStringLiteral("Glucose 5.4 mmol/L")), 96);
                QVERIFY(result->text.contains(QStringLiteral("Line 96: Glucose")));
            }
        }
    }

    // A page whose content takes long to read (128 MiB of it, within the budget) is stopped in
    // the middle of its text layer or its rendering when the extraction is cancelled: the
    // extraction ends with the cancellation. How soon is measured by bench_hostile_documents.
    void cancellingStopsALongPage()
    {
        const QByteArray pdf = test::hostile::inflatingPdf(qint64(128) << 20);
        RecognitionOptions options;
        std::thread canceller([token = options.cancellation] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            token.cancel();
        });
        bool stopped = false;
        try {
            PDFTextExtractor::extract(pdf, OCRProcessingMode::onDevice, options);
        } catch (const CancellationError &) {
            stopped = true;
        }
        canceller.join();
        QVERIFY(stopped);
    }

    // Text and Markdown records.
    void textRecords_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<QString>("body");
        QTest::newRow("trimmed") << QByteArray("\n\n \t\nabc12345   \n") << HealthReportSourceKind::text
                                 << QStringLiteral("abc12345");
        QTest::newRow("byte-order marks removed") << QByteArray("\xEF\xBB\xBF" "Ferritin\xEF\xBB\xBF 18")
                                                  << HealthReportSourceKind::text << QStringLiteral("Ferritin 18");
        // Written by a Windows-style tool: UTF-16 little-endian, no byte-order mark, CR LF.
        QTest::newRow("utf-16 little-endian without mark") << fixtures::read("lab-utf16le.txt")
                                                           << HealthReportSourceKind::text
                                                           << QStringLiteral("Complete blood count\r\n"
                                                                             "Leukocytes 6.4 10^3/\u00b5L 4.0 - 10.0\r\n"
                                                                             "Vitamin B12 412 pg/mL 200 - 900");
        QTest::newRow("markdown keeps its markup") << QByteArray("# Panel\n\n* **LDL** 130 mg/dL\n")
                                                   << HealthReportSourceKind::markdown
                                                   << QStringLiteral("# Panel\n\n* **LDL** 130 mg/dL");
    }

    void textRecords()
    {
        QFETCH(QByteArray, data);
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(QString, body);
        const ExtractedPDFText result = ReportDocumentProcessor::extract(data, kind, OCRProcessingMode::onDevice);
        QCOMPARE(result.text, QStringLiteral("\n--- SOURCE PAGE 1 ---\n") + body);
        QVERIFY(result.usedOCRPages.isEmpty());
        QVERIFY(!result.truncated);
    }

    void textBudgetOfTextRecords_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("150000 characters") << 150000 << true;
        QTest::newRow("exactly 120000") << 120000 << false;
    }

    void textBudgetOfTextRecords()
    {
        QFETCH(int, length);
        QFETCH(bool, truncated);
        // Two-unit characters, so that UTF-16 units and characters differ.
        const QString text = QString::fromUtf8("\xF0\x9F\xA9\xB8").repeated(length / 2)
                             + QStringLiteral("ab").repeated(length / 4);
        QCOMPARE(text::graphemeCount(text), qsizetype(length / 2 + length / 2));
        const ExtractedPDFText result = ReportDocumentProcessor::extract(text.toUtf8(), HealthReportSourceKind::text,
                                                                         OCRProcessingMode::onDevice);
        QCOMPARE(result.truncated, truncated);
        QCOMPARE(text::graphemeCount(result.text), qsizetype(23 + qMin(length, 120000)));
        QVERIFY(text.startsWith(result.text.mid(23)));
    }

    void textRecordFailures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<ReportDocumentError::Kind>("error");
        QTest::newRow("seven letters among punctuation") << QByteArray("--- a.b.c ... 1-2-3-4 !!! ---")
                                                         << ReportDocumentError::Kind::noReadableText;
        QTest::newRow("not utf-8 or utf-16") << QByteArray("\xFF\xFE\x00\xDC\x41", 5)
                                             << ReportDocumentError::Kind::unreadableText;
    }

    void textRecordFailures()
    {
        QFETCH(QByteArray, data);
        QFETCH(ReportDocumentError::Kind, error);
        QCOMPARE(failure<ReportDocumentError>([&] {
                     ReportDocumentProcessor::extract(data, HealthReportSourceKind::markdown, OCRProcessingMode::onDevice);
                 }),
                 std::optional(error));
    }

    void imageRecordOnDevice()
    {
        const ExtractedPDFText result = ReportDocumentProcessor::extract(fixtures::read("lab-small-oriented.jpg"),
                                                                         HealthReportSourceKind::image,
                                                                         OCRProcessingMode::onDevice);
        QVERIFY(result.text.startsWith(header(1)));
        verifyLabText(result.text);
        QCOMPARE(result.usedOCRPages, QList<qint64>{1});
        QVERIFY(!result.truncated);
    }

    // Recognised image text needs 24 letters or digits, also when an engine read it; an engine's
    // text arrives capped, so the record is never truncated.
    void imageRecordThroughAnEngine_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("23 letters or digits") << QStringLiteral("ABCDEFGHIJ KLMNOPQRST 123") << false;
        QTest::newRow("24 letters or digits") << QStringLiteral("ABCDEFGHIJ KLMNOPQRST 1234") << true;
    }

    void imageRecordThroughAnEngine()
    {
        QFETCH(QString, printed);
        QFETCH(bool, accepted);
        FakeEngines engines;
        engines.install(QStringLiteral("python3"), QStringLiteral("echo '%1'").arg(printed));
        const QByteArray image = fixtures::read("lab-small.heic");
        if (!accepted) {
            QCOMPARE(failure<ReportDocumentError>([&] {
                         ReportDocumentProcessor::extract(image, HealthReportSourceKind::image,
                                                          OCRProcessingMode::pythonTesseract, withEngines(engines));
                     }),
                     std::optional(ReportDocumentError::Kind::noReadableText));
            return;
        }
        const ExtractedPDFText result = ReportDocumentProcessor::extract(
            image, HealthReportSourceKind::image, OCRProcessingMode::pythonTesseract, withEngines(engines));
        QCOMPARE(result.text, header(1) + printed);
        QCOMPARE(result.usedOCRPages, QList<qint64>{1});
        QVERIFY(!result.truncated);
    }

    void engineTextIsNeverTruncated()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"),
                        QStringLiteral("i=0; line=$(head -c 99 /dev/zero | tr '\\0' 'x'); "
                                       "while [ $i -lt 1300 ]; do echo \"y$line\"; i=$((i+1)); done"));
        const ExtractedPDFText result = ReportDocumentProcessor::extract(
            fixtures::read("lab-small.png"), HealthReportSourceKind::image, OCRProcessingMode::tesseract,
            withEngines(engines));
        QVERIFY(!result.truncated);
        QCOMPARE(text::graphemeCount(result.text), qsizetype(23 + 120000));
    }

    void unreadableImageRecord()
    {
        QCOMPARE(failure<ReportDocumentError>([] {
                     ReportDocumentProcessor::extract("garbage", HealthReportSourceKind::image,
                                                      OCRProcessingMode::onDevice);
                 }),
                 std::optional(ReportDocumentError::Kind::unreadableImage));
    }
};

QTEST_MAIN(TextExtractionTest)
#include "tst_textextraction.moc"
