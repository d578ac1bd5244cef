#include "ReportDocumentProcessor.h"

#include "PopplerDocument.h"
#include "model/TextRules.h"

#include <QStringDecoder>

#include <poppler-qt6.h>

namespace orvu {

namespace {

using Kind = ReportDocumentError::Kind;

std::optional<QString> decodeUtf8(const QByteArray &data)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Strict UTF-16: an even number of bytes and every surrogate in a well-formed pair.
std::optional<QString> decodeUtf16(const QByteArray &data)
{
    if (data.size() % 2 != 0)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    bool littleEndian = false;
    if (data.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        littleEndian = true;
    QString text;
    text.reserve(data.size() / 2);
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = littleEndian ? char16_t(bytes[i] | (bytes[i + 1] << 8))
                                           : char16_t((bytes[i] << 8) | bytes[i + 1]);
        text.append(QChar(unit));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return std::nullopt;
            ++i;
        } else if (unit.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

std::optional<QString> ReportDocumentProcessor::decodeText(const QByteArray &data)
{
    std::optional<QString> text = decodeUtf8(data);
    if (!text)
        text = decodeUtf16(data);
    if (!text)
        return std::nullopt;
    text->remove(QChar(0xFEFF));
    return text;
}

int ReportDocumentProcessor::validate(const QByteArray &data, HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: {
        const auto document = pdf::open(data);
        if (!document)
            throw ReportDocumentError(Kind::unreadablePDF);
        const int pages = document->numPages();
        if (pages < 1)
            throw ReportDocumentError(Kind::unreadablePDF);
        if (pages > maximumPageCount)
            throw ReportDocumentError(Kind::tooManyPages);
        return pages;
    }
    case HealthReportSourceKind::image:
        imageSource(data);
        return 1;
    case HealthReportSourceKind::markdown:
    case HealthReportSourceKind::text: {
        const auto text = decodeText(data);
        if (!text)
            throw ReportDocumentError(Kind::unreadableText);
        if (text::letterOrDigitCount(*text) > 7)
            return 1;
        throw ReportDocumentError(Kind::noReadableText);
    }
    }
    throw ReportDocumentError(Kind::unsupported);
}

ImageSource ReportDocumentProcessor::imageSource(const QByteArray &data)
{
    return ImageSource::open(data);
}

QImage ReportDocumentProcessor::thumbnail(const QByteArray &data, int maximumPixel)
{
    return imageSource(data).decode(maximumPixel);
}

} // namespace orvu
