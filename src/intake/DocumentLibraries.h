#pragma once

// The PDF (Poppler), OCR (Tesseract) and HEIF (libheif) libraries, with the codecs and network
// libraries they bring, are used only by three shared modules, one per library, each linked
// against its own: orvu_pdf.so, orvu_recognition.so and orvu_heif.so (src/documents). The program
// links none of them. A module is opened the first time its feature needs it and is reached
// through the small interfaces below, so the program starts without loading any of them, and a
// machine where one library is missing or damaged loses only that library's feature (PDFs, on-device
// recognition or HEIC images): its calls report that it is unavailable, everything else works.
// A module file is looked at before the loader is given it (SharedLibraryFile.h): one cut short
// or built for another computer is refused like a missing one, where the loader would end the
// process.
//
// Where the modules are looked for: `<folder of the program>/<relative path>/`, the relative path
// being the one from the installed program's folder to the modules' (`cmake --install` puts them in
// <libdir>/orvu, e.g. /usr/bin/orvu → /usr/lib/x86_64-linux-gnu/orvu/). The folder is fixed while
// the program starts, from the program file it was started from, so replacing that file later (a
// package upgrade) does not change it. The build tree lays the modules out the same way for the
// programs it builds (src/documents/CMakeLists.txt); no build folder is compiled into a program.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <memory>

namespace orvu::documents {

// Raised whenever an interface below changes: a module of another version is not used.
constexpr int interfaceVersion = 4;

// What a PDF must stay within before anything of it is read (a file that does not is refused
// when it opens, whatever asks for it). Each bound is far above what a real report needs and far
// below what would take the reader minutes or gigabytes.
// All of the file's streams unpacked, in bytes (image pixels behind an image codec excluded).
constexpr qint64 pdfUnpackedBudget = 268'435'456; // 256 MiB
// Levels of page groups above a page, and page groups in all, in the file's page tree.
constexpr int pdfPageTreeDepth = 1'000;
constexpr int pdfPageTreeGroups = 10'000;

// What drawing a PDF may take: reading a page's text or drawing a picture of it. A drawing that
// passes one of these bounds stops at once and the document is refused from then on (every later
// drawing of it ends at once too). Real reports stay far below them; a small file can still ask
// for endless work (forms that draw each other over and over, one huge stream named by every
// page), which the bounds on the file alone do not see.
// Form XObjects drawn for one page, each time one is drawn.
constexpr int pdfFormsPerPage = 5'000;
// Operators run for one page, as the reader counts them while it draws (a character shown counts
// as ten).
constexpr qint64 pdfOperatorsPerPage = 4'000'000;
// Bytes unpacked for one page: each stream read (content, form, font, image) at what it unpacks
// to, each time it is read. Pixels behind an image codec count by their stored size, as above.
constexpr qint64 pdfDrawnPerPage = 134'217'728; // 128 MiB
// The same added up over all the drawings of a document read as a whole (PdfDocument::
// countWholeReading), so that a stream drawn on 20 pages counts 20 times.
constexpr qint64 pdfDrawnPerDocument = 268'435'456; // 256 MiB

// The bound a drawing passed.
enum class PdfDrawingLimit {
    none,
    forms,     // pdfFormsPerPage
    operators, // pdfOperatorsPerPage
    drawnData, // pdfDrawnPerPage or pdfDrawnPerDocument
};

// One page of an open PDF document. Used on one thread at a time, like its document. Once the
// document's stop flag is set, or a drawing passes a bound above, text and renderings end early
// and come back partial or empty.
class PdfPage
{
public:
    virtual ~PdfPage() = default;
    // The crop box in points, turned by the page's rotation.
    virtual QSizeF pageSizeF() const = 0;
    // The page's text layer (empty when there is none).
    virtual QString text() const = 0;
    // The page rendered at the resolutions given (dots per inch), the part at (x, y) of `size`
    // pixels, or the whole page when `size` is empty; a null image when it cannot be rendered.
    virtual QImage render(double xResolution, double yResolution, QPoint at, QSize size) const = 0;
};

// An open, unlocked PDF document.
class PdfDocument
{
public:
    virtual ~PdfDocument() = default;
    virtual int pageCount() const = 0;
    // The page at `index`, or null when the document gives none.
    virtual std::unique_ptr<PdfPage> page(int index) const = 0;
    // Antialiased shapes and text in later renderings (previews).
    virtual void setAntialiased() = 0;
    // From now on the bytes of every drawing are added up against pdfDrawnPerDocument too: the
    // document is being read as a whole, each page once (local extraction). A viewer, which draws
    // a page again whenever it is shown, bounds each drawing on its own instead.
    virtual void countWholeReading() = 0;
    // The bound a drawing of this document passed, if any: the document is refused then.
    virtual PdfDrawingLimit limitPassed() const = 0;
};

struct PdfOpening
{
    enum class Outcome {
        opened,
        unreadable,       // not a PDF document, or one locked by a password
        tooMuchData,      // its streams unpack to more than pdfUnpackedBudget
        pageTreeTooLarge, // its page tree is deeper than pdfPageTreeDepth or holds more groups
        stopped,          // the stop flag was set while it was checked
    };
    Outcome outcome = Outcome::unreadable;
    std::unique_ptr<PdfDocument> document; // when opened
};

// What the PDF module offers. Safe on any thread.
class PdfEngine
{
public:
    // Opens PDF bytes and checks them against the bounds above. `stop`, when given, may be set
    // from any thread: from then on every read of the document's bytes ends as if the file ended
    // there, so whatever the module is doing with it (the check, a page's text, a rendering)
    // winds down at once. The document keeps its own reference to the bytes.
    virtual PdfOpening openPdf(const QByteArray &data, std::shared_ptr<const std::atomic<bool>> stop) const = 0;

protected:
    ~PdfEngine() = default;
};

// What the HEIF module offers. Safe on any thread.
class HeifEngine
{
public:
    // Whether libheif takes the bytes for a HEIF file it can decode.
    virtual bool isSupportedHeif(const QByteArray &data) const = 0;
    // The pixel size of the primary image, read from the container; an invalid size when the
    // bytes do not open or hold no image.
    virtual QSize heifSize(const QByteArray &data) const = 0;
    // The primary image turned by its orientation, its longer side at most `maximumPixel`
    // (a smaller image keeps its size); null when it does not decode or is over 50 megapixels.
    virtual QImage decodeHeif(const QByteArray &data, int maximumPixel) const = 0;

protected:
    ~HeifEngine() = default;
};

struct RecognizedSymbol
{
    QString text;
    QRect box;
};

struct RecognizedWord
{
    QString text;
    QRect box;
    float confidence = 0; // of 100
    QList<RecognizedSymbol> symbols;
};

struct RecognizedLine
{
    QString text; // as the engine gave it, untrimmed
    QList<RecognizedWord> words;
};

struct Recognition
{
    // `engineUnavailable`: the library is there but its engine did not start (its English
    // language data is missing or unreadable).
    enum class Outcome { done, engineUnavailable, failed, cancelled };
    Outcome outcome = Outcome::failed;
    QList<RecognizedLine> lines; // in the engine's order
};

struct RecognitionRequest
{
    QImage grey;              // Format_Grayscale8
    int resolution = 0;       // dots per inch, or 0 to let the engine estimate it
    bool singleBlock = false; // the whole image as one block of lines instead of layout analysis
    double minimumLineHeight = 0; // lines whose box is lower than this (pixels) are left out
    // Asked while the engine works; true stops it (outcome `cancelled`).
    bool (*cancelled)(void *context) = nullptr;
    void *cancelledContext = nullptr;
};

// What the recognition module offers. Safe on any thread.
class RecognitionEngine
{
public:
    // The text lines of the request's image with their words and the words' symbols.
    virtual Recognition recognize(const RecognitionRequest &request) const = 0;

protected:
    ~RecognitionEngine() = default;
};

} // namespace orvu::documents

// Each module's one exported function: its engine, or null when `version` is not its
// interfaceVersion.
extern "C" {
using OrvuPdfEngineEntry = const orvu::documents::PdfEngine *(*)(int version);
using OrvuHeifEngineEntry = const orvu::documents::HeifEngine *(*)(int version);
using OrvuRecognitionEngineEntry = const orvu::documents::RecognitionEngine *(*)(int version);
}
#define ORVU_PDF_ENGINE_ENTRY "orvu_pdf_engine"
#define ORVU_HEIF_ENGINE_ENTRY "orvu_heif_engine"
#define ORVU_RECOGNITION_ENGINE_ENTRY "orvu_recognition_engine"

namespace orvu {

// The three modules.
enum class DocumentModule { pdf, recognition, heif };

// Each module's engine, the module opened on the first call from any thread (later calls wait for
// the first). Null when the module or its library cannot be opened: the reason, naming the file,
// is written to standard error once, and every later call returns null at once. The other
// modules are not touched.
const documents::PdfEngine *pdfEngine();
const documents::RecognitionEngine *recognitionEngine();
const documents::HeifEngine *heifEngine();

// Whether the module has been opened in this process (without opening it).
bool documentModuleOpened(DocumentModule module);

// The folder the modules are opened from, fixed when the program started.
QString documentModuleFolder();

// The path a module is opened from.
QString documentModulePath(DocumentModule module);

// Opens each module not tried yet on a thread of the global pool, so that the first page read,
// preview or recognition does not pay for it. Each module is tried once in the process: one that
// could not be opened is not tried again, here or at its first use.
void openDocumentLibrariesInBackground();

} // namespace orvu
