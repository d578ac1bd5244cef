// Image and text records on their way to recognition and to the cloud providers, at every size
// the intake accepts (up to 50 megapixels): the bitmap the on-device recogniser reads (at most
// 3400 pixels on the longer side), the upright PNG handed to a command-line engine, the PDF page
// an image becomes for a cloud provider, and the PDF a text record is typeset into. Input: one
// byte picking the path, then the record's bytes. Seeds: the fixture images and text records
// (fuzz/make_seeds.py).
#include "intake/ExternalOCRProcessor.h"
#include "intake/ImageSource.h"
#include "intake/PopplerDocument.h"
#include "intake/ReportDocumentError.h"
#include "intake/ReportDocumentProcessor.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

using namespace orvu;

namespace {

constexpr int recognitionSide = 3400;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

int pagesOf(const QByteArray &pdf)
{
    const auto document = pdf::open(pdf);
    require(document != nullptr);
    return document->pageCount();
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
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        switch (data[0] % 4) {
        case 0: {
            const QImage image = ReportDocumentProcessor::thumbnail(bytes, recognitionSide);
            require(!image.isNull() && qMax(image.width(), image.height()) <= recognitionSide);
            break;
        }
        case 1: {
            const QImage png = QImage::fromData(ExternalOCRProcessor::normalizedPNG(bytes), "PNG");
            require(!png.isNull() && qMax(png.width(), png.height()) <= ExternalOCRProcessor::longestImageSide);
            break;
        }
        case 2:
            require(pagesOf(ReportDocumentProcessor::analysisPDF(bytes, HealthReportSourceKind::image)) == 1);
            break;
        default: {
            // Typesetting is slow: a few thousand characters show the layout of every line.
            const std::optional<QString> text = ReportDocumentProcessor::decodeText(bytes.left(6000));
            if (!text)
                break;
            const int pages = pagesOf(ReportDocumentProcessor::textPDF(*text));
            require(pages >= 1 && pages <= 300);
            break;
        }
        }
    } catch (const ReportDocumentError &) {
    }
    return 0;
}
