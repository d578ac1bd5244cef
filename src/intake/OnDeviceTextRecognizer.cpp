#include "OnDeviceTextRecognizer.h"

#include "model/TextRules.h"

#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <memory>
#include <mutex>

// From the OpenMP runtime that Debian's Tesseract is linked with; absent when it is built
// without OpenMP.
extern "C" void omp_set_max_active_levels(int levels) __attribute__((weak));

namespace orvu {

QString TextRecognitionError::message() const
{
    switch (m_kind) {
    case Kind::engineUnavailable:
        return QStringLiteral("On-device text recognition is not available: its English language data could not be loaded.");
    case Kind::recognitionFailed:
        return QStringLiteral("On-device text recognition failed on this page.");
    }
    return QString();
}

namespace {

// Tesseract runs parts of recognition in OpenMP teams whose threads spin while they wait. On a
// machine with other work that makes one page many times slower (seconds become minutes), and
// one thread is faster even on an idle machine. With no active parallel level allowed, every
// team has one thread. The setting is process-wide; Tesseract is the only OpenMP user here.
void useOneRecognitionThread()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (omp_set_max_active_levels)
            omp_set_max_active_levels(0);
    });
}

bool cancelRequested(void *token, int /*words*/)
{
    return static_cast<const CancellationToken *>(token)->isCancelled();
}

// One grey channel as the engine reads it. An image with an alpha channel is laid over white
// first: screenshots often have a transparent background, whose pixels are black underneath.
QImage opaqueGrey(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.drawImage(0, 0, image);
    }
    return paper.convertToFormat(QImage::Format_Grayscale8);
}

// An image record whose longer side is below this is enlarged, by a whole factor of at most 4.
constexpr int kRecordTargetSide = 2000;
constexpr int kMaximumRecordScale = 4;
// Pages are taken to be 11 inches on their longer side.
constexpr double kPageInches = 11.0;
constexpr int kMinimumResolution = 70;

int recordScale(QSize size)
{
    const int longer = qMax(size.width(), size.height());
    if (longer < 1 || longer >= kRecordTargetSide)
        return 1;
    return qMin(kMaximumRecordScale, (kRecordTargetSide + longer - 1) / longer);
}

int recordResolution(QSize size)
{
    const int longer = qMax(size.width(), size.height());
    return qMax(kMinimumResolution, int(std::lround(longer / kPageInches)));
}

} // namespace

QString OnDeviceTextRecognizer::recognizeRecord(const QImage &image, double minimumTextHeight,
                                                const CancellationToken &cancellation)
{
    if (image.isNull())
        return QString();
    // Grey before enlarging: one byte a pixel to scale instead of four.
    QImage grey = opaqueGrey(image);
    const int scale = recordScale(grey.size());
    if (scale > 1)
        grey = grey.scaled(grey.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return recognize(grey, minimumTextHeight, recordResolution(grey.size()), cancellation,
                     Segmentation::singleBlock);
}

QString OnDeviceTextRecognizer::recognize(const QImage &image, double minimumTextHeight, int resolution,
                                          const CancellationToken &cancellation, Segmentation segmentation)
{
    if (image.isNull())
        return QString();
    const QImage grey = opaqueGrey(image);

    useOneRecognitionThread();
    tesseract::TessBaseAPI engine;
    // Keep the engine's diagnostics off standard error.
    engine.SetVariable("debug_file", "/dev/null");
    if (engine.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        throw TextRecognitionError(TextRecognitionError::Kind::engineUnavailable);
    engine.SetVariable("debug_file", "/dev/null");
    engine.SetPageSegMode(segmentation == Segmentation::singleBlock ? tesseract::PSM_SINGLE_BLOCK
                                                                    : tesseract::PSM_AUTO);
    engine.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    if (resolution > 0)
        engine.SetSourceResolution(resolution);

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = const_cast<CancellationToken *>(&cancellation);
    const int result = engine.Recognize(&monitor);
    cancellation.check();
    if (result != 0)
        throw TextRecognitionError(TextRecognitionError::Kind::recognitionFailed);

    const double minimumHeight = minimumTextHeight * grey.height();
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> line(engine.GetIterator());
    if (line) {
        do {
            if (line->Empty(tesseract::RIL_TEXTLINE))
                continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!line->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            if (bottom - top < minimumHeight)
                continue;
            std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString candidate = text::trimmed(QString::fromUtf8(text.get()));
            if (!candidate.isEmpty())
                lines.append(candidate);
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    engine.End();
    return text::trimmed(lines.join(QLatin1Char('\n')));
}

} // namespace orvu
