// Feeds arbitrary bytes to record validation as every record kind, and decodes the images whose
// header passes (small ones only, to keep each run fast). Any outcome but a ReportDocumentError
// or a page count is a fault.
#include "intake/ReportDocumentProcessor.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvu;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (auto kind : {HealthReportSourceKind::pdf, HealthReportSourceKind::image,
                      HealthReportSourceKind::markdown, HealthReportSourceKind::text}) {
        try {
            const int pages = ReportDocumentProcessor::validate(bytes, kind);
            if (pages < 1 || pages > ReportDocumentProcessor::maximumPageCount)
                std::abort();
        } catch (const ReportDocumentError &) {
        }
    }
    try {
        const ImageSource source = ReportDocumentProcessor::imageSource(bytes);
        if (qint64(source.pixelSize().width()) * source.pixelSize().height() <= 1'000'000) {
            const QImage image = source.decode(256);
            if (image.isNull() || qMax(image.width(), image.height()) > 256)
                std::abort();
        }
    } catch (const ReportDocumentError &) {
    }
    return 0;
}
