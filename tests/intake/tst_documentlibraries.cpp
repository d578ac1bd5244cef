// The PDF, OCR and HEIF libraries are not loaded when the program starts; the first call into one
// opens it, from whichever thread makes it, with its arguments (integers, pointers, floating-point
// numbers, a returned structure) arriving as they were passed.

#include "DocumentFixtures.h"
#include "intake/DocumentLibraries.h"
#include "intake/ImageSource.h"
#include "intake/OnDeviceTextRecognizer.h"
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentProcessor.h"
#include "model/Cancellation.h"

#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>

#include <poppler-qt6.h>

#include <latch>
#include <thread>
#include <vector>

#include <dlfcn.h>

using namespace orvu;

namespace {

constexpr DocumentLibrary allLibraries[] = {DocumentLibrary::poppler, DocumentLibrary::tesseract, DocumentLibrary::heif};

bool isLoaded(DocumentLibrary library)
{
    void *handle = dlopen(documentLibraryFile(library), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

struct FirstCalls
{
    QImage pdfPage;
    QImage heifThumbnail;
    QSize heifSize;
    ExtractedPDFText pdfText;
};

} // namespace

class DocumentLibrariesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs first: nothing in this process has called into the libraries yet.
    void noLibraryIsLoadedBeforeItsFirstCall()
    {
#ifdef ORVU_DOCUMENT_LIBRARIES_LINKED
        QSKIP("This build links the document libraries at start.");
#endif
        for (DocumentLibrary library : allLibraries)
            QVERIFY2(!isLoaded(library), documentLibraryFile(library));
    }

    // Eight threads make their first calls at once; every stub is bound while others wait on it or
    // race it, and every thread gets the same, right results.
    void firstCallsFromSeveralThreadsAtOnce()
    {
        const QByteArray pdf = fixtures::read("text-report.pdf");
        const QByteArray heif = fixtures::read("lab-small.heic");
        constexpr int threadCount = 8;
        std::vector<FirstCalls> results(threadCount);
        std::latch start(threadCount);
        {
            std::vector<std::jthread> threads;
            for (int i = 0; i < threadCount; ++i) {
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    FirstCalls &mine = results[std::size_t(i)];
                    // Rendered at resolutions passed in floating-point registers, unlike each other.
                    const std::unique_ptr<Poppler::Document> document = pdf::open(pdf);
                    const std::unique_ptr<Poppler::Page> first = document->page(0);
                    mine.pdfPage = first->renderToImage(36, 54);
                    mine.heifSize = ImageSource::open(heif).pixelSize();
                    mine.heifThumbnail = ReportDocumentProcessor::thumbnail(heif, 400);
                    mine.pdfText = PDFTextExtractor::extract(pdf, OCRProcessingMode::appleVision);
                });
            }
        }

        // What independent tools read from the same files.
        const QImage page = fixtures::renderPage(pdf, 1, 72);
        QVERIFY(!page.isNull());
        const QString text = fixtures::pdfText(pdf);
        for (const FirstCalls &each : results) {
            QVERIFY(qAbs(each.pdfPage.width() - page.width() / 2) <= 1);
            QVERIFY(qAbs(each.pdfPage.height() - page.height() * 3 / 4) <= 1);
            QCOMPARE(each.pdfPage, results.front().pdfPage);
            QCOMPARE(each.heifSize, QSize(600, 800));
            QCOMPARE(each.heifThumbnail.size(), QSize(300, 400));
            QCOMPARE(each.heifThumbnail, results.front().heifThumbnail);
            QCOMPARE(each.pdfText, results.front().pdfText);
        }
        const QString extracted = results.front().pdfText.text;
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            QVERIFY2(extracted.contains(word), qPrintable(word));

        QVERIFY(isLoaded(DocumentLibrary::poppler));
        QVERIFY(isLoaded(DocumentLibrary::heif));
#ifndef ORVU_DOCUMENT_LIBRARIES_LINKED
        QVERIFY(!isLoaded(DocumentLibrary::tesseract));
#endif
    }

    // Recognition opens the OCR library and reads the words of a rendered lab page.
    void recognitionOpensTheOcrLibrary()
    {
        const QImage page = ImageSource::open(fixtures::read("lab-small.png")).decode(4096);
        const QString text = OnDeviceTextRecognizer::recognize(page, 0, 0, CancellationToken());
        QVERIFY(isLoaded(DocumentLibrary::tesseract));
        QVERIFY2(text.contains(QStringLiteral("Glucose"), Qt::CaseInsensitive), qPrintable(text));
    }

    void backgroundOpeningLoadsEveryLibrary()
    {
        openDocumentLibrariesInBackground();
        QThreadPool::globalInstance()->waitForDone();
        for (DocumentLibrary library : allLibraries)
            QVERIFY2(isLoaded(library), documentLibraryFile(library));
    }
};

QTEST_GUILESS_MAIN(DocumentLibrariesTest)
#include "tst_documentlibraries.moc"
