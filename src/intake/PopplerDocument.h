#pragma once

#include <QByteArray>

#include <memory>

namespace Poppler {
class Document;
}

namespace orvu::pdf {

// Opens PDF bytes with Poppler, or returns null when they do not open as a document or the
// document is locked by a password (nothing of it can be read then). Poppler's own diagnostics
// are silenced: a damaged file is reported by the caller's error, not on standard error.
std::unique_ptr<Poppler::Document> open(const QByteArray &data);

} // namespace orvu::pdf
