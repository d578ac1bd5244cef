#pragma once

// The PDF (Poppler), OCR (Tesseract) and HEIF (libheif) libraries, with the codecs and network
// libraries they bring, are used only by the shared module orvu_documents, which is linked against
// them; the program links none of them. The module is opened the first time a PDF, a HEIF image or
// recognition needs it and is reached through the small interface below, so the program starts
// without loading them, and a machine where one of them is missing or damaged loses only what
// needs it: those calls report that it is unavailable, everything else keeps working.
//
// Where the module is looked for: an executable that lives inside the build folder it was built
// in opens the module that folder holds (src/documents/orvu_documents.so); any other executable
// opens `<folder of the executable>/<relative path>/orvu_documents.so`, the relative path being the
// one from the installed program's folder to the module's (`cmake --install` puts the module in
// <libdir>/orvu, e.g. /usr/bin/orvu → /usr/lib/x86_64-linux-gnu/orvu/orvu_documents.so).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

namespace orvu::documents {

// Raised whenever the interface changes: a module of another version is not used.
constexpr int interfaceVersion = 1;

// One page of an open PDF document. Used on one thread at a time, like its document.
class PdfPage
{
public:
    virtual ~PdfPage() = default;
    // The media box in points.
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

// What the module offers. Every function is safe on any thread.
class Engines
{
public:
    // Opens PDF bytes: null when they do not open as a document or it is locked by a password.
    virtual std::unique_ptr<PdfDocument> openPdf(const QByteArray &data) const = 0;
    // Whether libheif takes the bytes for a HEIF file it can decode.
    virtual bool isSupportedHeif(const QByteArray &data) const = 0;
    // The pixel size of the primary image, read from the container; an invalid size when the
    // bytes do not open or hold no image.
    virtual QSize heifSize(const QByteArray &data) const = 0;
    // The primary image turned by its orientation, its longer side at most `maximumPixel`
    // (a smaller image keeps its size); null when it does not decode or is over 50 megapixels.
    virtual QImage decodeHeif(const QByteArray &data, int maximumPixel) const = 0;
    // The text lines of the request's image with their words and the words' symbols.
    virtual Recognition recognize(const RecognitionRequest &request) const = 0;

protected:
    ~Engines() = default;
};

} // namespace orvu::documents

// The module's one exported function: its engines, or null when `version` is not its
// interfaceVersion.
extern "C" {
using OrvuDocumentEnginesEntry = const orvu::documents::Engines *(*)(int version);
}
#define ORVU_DOCUMENT_ENGINES_ENTRY "orvu_document_engines"

namespace orvu {

// The module's engines, opened on the first call from any thread (later calls wait for the
// first). Null when the module or one of its libraries cannot be opened: the reason, with the
// library's name, is written to standard error once, and every later call returns null at once.
const documents::Engines *documentEngines();

// Whether the module has been opened in this process (without opening it).
bool documentEnginesOpened();

// The path the module is opened from.
QString documentModulePath();

// Opens the module on a thread of the global pool, so that the first page read, preview or
// recognition does not pay for it. Costs nothing when it is open already or could not be opened.
void openDocumentLibrariesInBackground();

} // namespace orvu
