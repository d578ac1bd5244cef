// A PDF record as the intake reads it: page counting, each page's text layer, the page-linked
// text extraction and page rendering. Poppler is not instrumented, so the input is the PDF's
// structure rather than its bytes: the objects 1, 2, 3, … separated by the line "@@obj@@",
// each one's dictionary (and, after a line "stream", its unpacked stream data). The target
// writes them out as a PDF with a correct cross-reference table, stream lengths and a trailer
// whose root is the first object that names itself a catalog, so that mutations land in the
// objects and the page contents instead of breaking the file's frame. Seeds: the objects of the
// fixture PDFs with their streams unpacked (fuzz/make_seeds.py); dictionary: fuzz/pdf_document.dict.
#include "intake/PDFTextExtractor.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentError.h"
#include "intake/ReportDocumentProcessor.h"
#include "model/TextRules.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

using namespace orvu;

namespace {

constexpr int pagesLooked = 4;
constexpr double renderedSide = 160; // pixels on a rendered page's longer side

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QList<QByteArray> piecesOf(const QByteArray &input)
{
    static const QByteArray separator("\n@@obj@@\n");
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = input.indexOf(separator, from);
        pieces.append(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0 || pieces.size() >= 2000)
            break;
        from = at + separator.size();
    }
    return pieces;
}

// One object's body: the dictionary with the stream's true /Length put before its last ">>".
QByteArray objectBody(const QByteArray &piece)
{
    static const QByteArray marker("\nstream\n");
    const qsizetype at = piece.indexOf(marker);
    if (at < 0)
        return piece;
    QByteArray dictionary = piece.left(at);
    const QByteArray stream = piece.mid(at + marker.size());
    const qsizetype close = dictionary.lastIndexOf(">>");
    const QByteArray length = " /Length " + QByteArray::number(stream.size()) + " ";
    if (close >= 0)
        dictionary.insert(close, length);
    return dictionary + marker + stream + "\nendstream";
}

QByteArray assemble(const QList<QByteArray> &pieces)
{
    QByteArray file("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> offsets;
    int root = 1;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (root == 1 && pieces.at(i).contains("/Catalog"))
            root = int(i + 1);
        offsets.append(file.size());
        file += QByteArray::number(i + 1) + " 0 obj\n" + objectBody(pieces.at(i)) + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 " + QByteArray::number(pieces.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer\n<< /Size " + QByteArray::number(pieces.size() + 1) + " /Root " + QByteArray::number(root)
            + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

} // namespace

// The application lives to the end: what its font database holds (fontconfig's tables) is freed
// with it, never, and is no leak of an input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Never destroyed: tearing the application down among the exit handlers races Qt's own
    // thread-local storage (the font cache), after every input has run.
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray file = assemble(piecesOf(input));

    int pageCount = 0;
    try {
        pageCount = ReportDocumentProcessor::validate(file, HealthReportSourceKind::pdf);
        require(pageCount >= 1 && pageCount <= ReportDocumentProcessor::maximumPageCount);
    } catch (const ReportDocumentError &) {
    }

    const auto document = pdf::open(file);
    if (!document) {
        require(pageCount == 0);
        return 0;
    }
    bool everyLayerUsable = document->pageCount() >= 1 && document->pageCount() <= pagesLooked;
    for (int index = 0; index < qMin(document->pageCount(), pagesLooked); ++index) {
        const std::unique_ptr<pdf::Page> page = document->page(index);
        if (!page) {
            everyLayerUsable = false;
            continue;
        }
        const QString text = page->text();
        everyLayerUsable = everyLayerUsable
                           && text::letterOrDigitCount(text::trimmed(text)) >= PDFTextExtractor::usableTextLayer;
        const QSizeF points = page->pageSizeF();
        const QSize forRecognition = PDFTextExtractor::recognitionRenderSize(points);
        require(forRecognition.width() >= 1400 && forRecognition.width() <= 2600);
        require(forRecognition.height() >= 1800 && forRecognition.height() <= 3400);
        // Rendered small: the page's content stream, fonts and images are read all the same.
        const double longer = qMax(points.width(), points.height());
        if (longer > 0 && longer < 1e6) {
            const double dpi = qBound(0.01, 72.0 * renderedSide / longer, 72.0);
            const QImage image = page->render(dpi, dpi, {}, {});
            require(image.isNull() || (image.width() <= renderedSide + 2 && image.height() <= renderedSide + 2));
        }
    }
    // The extraction itself, when no page would go to recognition.
    if (everyLayerUsable) {
        try {
            const ExtractedPDFText extracted = PDFTextExtractor::extract(file, OCRProcessingMode::automatic);
            require(extracted.usedOCRPages.isEmpty());
            require(!text::exceeds(extracted.text, ExtractedPDFText::textBudget));
        } catch (const PDFTextExtractionError &) {
        } catch (const ReportDocumentError &) {
        }
    }
    return 0;
}
