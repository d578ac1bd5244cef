#include "vault/LibraryContent.h"

#include "model/Json.h"
#include "vault/SecureStoreError.h"

namespace orvu {

LibraryContent LibraryContent::read(const QByteArray &plaintext)
{
    LibraryContent content;
    try {
        // Record by record: no tree of the whole library is built beside the text. The decoders
        // count the keys they do not read.
        json::UnreadKeys unreadKeys;
        content.state = OrvuState::decode(plaintext);
        content.writtenByLaterVersion = unreadKeys.count() > 0;
    } catch (const json::DecodingError &) {
        // A value this version has no case for is a later version's, not damage: read again with
        // a stand-in for each such value (one tree, on this thread, where the stand-ins apply).
        try {
            json::UnknownValueStandIns standIns;
            content.state = OrvuState::fromJson(json::parseObject(plaintext));
            if (standIns.count() == 0)
                throw SecureStoreError::invalidState();
        } catch (const json::DecodingError &) {
            throw SecureStoreError::invalidState();
        }
        content.writtenByLaterVersion = true;
        return content;
    }
    return content;
}

} // namespace orvu
