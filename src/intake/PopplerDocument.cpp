#include "PopplerDocument.h"

#include <poppler-qt6.h>

#include <mutex>

namespace orvu::pdf {

std::unique_ptr<Poppler::Document> open(const QByteArray &data)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    });
    if (data.isEmpty())
        return nullptr;
    auto document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

} // namespace orvu::pdf
