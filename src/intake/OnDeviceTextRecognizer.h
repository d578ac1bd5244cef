#pragma once

#include "model/Cancellation.h"
#include "model/OrvuError.h"

#include <QImage>
#include <QString>

namespace orvu {

// On-device recognition could not run: its library (the recognition module or Tesseract) could not
// be loaded, its engine did not start (its English data is missing), or recognition reported an
// error.
class TextRecognitionError : public OrvuError
{
public:
    enum class Kind { libraryUnavailable, engineUnavailable, recognitionFailed };
    explicit TextRecognitionError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString message() const override;

private:
    Kind m_kind;
};

// Text recognition on this machine with Tesseract (LSTM engine, English data, dictionary
// correction on). One engine object per call; safe on any thread.
class OnDeviceTextRecognizer
{
public:
    OnDeviceTextRecognizer() = delete;

    // How the engine finds the lines of a page: its automatic layout analysis (columns and
    // blocks), or the whole image as one block of lines, which keeps every row of a table on
    // one line.
    enum class Segmentation { automatic, singleBlock };

    // The text lines of `image` in the order the engine reports them, each trimmed, joined with
    // "\n" and trimmed; lines lower than `minimumTextHeight` × the image height are left out.
    // A number the engine probably misread carries U+FFFD right after it (and its line has its
    // words joined by single spaces): one read with a confidence below 50, or a whole number
    // whose column neighbours all have a decimal point while it is wider than its digits by at
    // least half of one (the engine took the point into a digit).
    // Transparent pixels count as white paper. `resolution` is the image's dots per inch, or 0
    // to let the engine estimate it. Cancellation stops recognition within the page and throws
    // CancellationError.
    static QString recognize(const QImage &image, double minimumTextHeight, int resolution,
                             const CancellationToken &cancellation,
                             Segmentation segmentation = Segmentation::automatic);

    // The text of a photographed, scanned or screen-captured page (an image record), with the
    // same result rules as recognize(). Screen and phone images often carry text a dozen pixels
    // high, which the engine misreads (decimal points and digits lost): an image whose longer
    // side is below 2000 pixels is enlarged by the whole factor (at most 4) that brings it to
    // at least 2000, it is read as one block, and the engine is told a resolution that takes
    // the longer side as the 11 inches of a page.
    static QString recognizeRecord(const QImage &image, double minimumTextHeight,
                                   const CancellationToken &cancellation);
};

} // namespace orvu
