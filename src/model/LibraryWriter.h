#pragma once

#include <QByteArray>

namespace orvu {

struct OrvuState;

namespace json {

// Writes the library file's compact JSON straight from the records, without building a
// QJsonObject tree first (the tree and its serialisation cost several times the writing itself
// on a large library, and the library is written on every change). The bytes are those Qt's
// compact writer gives for OrvuState::toJson(): every object's keys in sorted order.
// Throws EncodingError for a non-finite number or an invalid date, as toJson() does.
QByteArray writeLibrary(const OrvuState &state);

} // namespace json
} // namespace orvu
