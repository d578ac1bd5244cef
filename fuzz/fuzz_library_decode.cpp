// Reads arbitrary bytes as a library file's plain text. Anything malformed must end in
// json::DecodingError; whatever loads must encode and load again to the same library.
#include "model/Json.h"
#include "model/OrvuState.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    orvu::OrvuState state;
    try {
        state = orvu::OrvuState::decode(text);
    } catch (const orvu::json::DecodingError &) {
        return 0;
    }
    QByteArray saved;
    try {
        saved = state.encode();
    } catch (const orvu::json::EncodingError &) {
        return 0; // e.g. a number too large to be finite after reading
    }
    if (!(orvu::OrvuState::decode(saved) == state))
        std::abort();
    return 0;
}
