#pragma once

#include "model/Cancellation.h"
#include "model/OrvuError.h"

#include <QImage>
#include <QString>

namespace orvu {

// The on-device engine failed (its English data is missing, or recognition reported an error).
class TextRecognitionError : public OrvuError
{
public:
    enum class Kind { engineUnavailable, recognitionFailed };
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

    // The text lines of `image` in the order the engine reports them, each trimmed, joined with
    // "\n" and trimmed; lines lower than `minimumTextHeight` × the image height are left out.
    // `resolution` is the image's dots per inch, or 0 to let the engine estimate it.
    // Cancellation stops recognition within the page and throws CancellationError.
    static QString recognize(const QImage &image, double minimumTextHeight, int resolution,
                             const CancellationToken &cancellation);
};

} // namespace orvu
