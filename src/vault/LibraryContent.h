#pragma once

#include "model/OrvuState.h"

#include <QByteArray>

namespace orvu {

// What the library's plain text holds, as this version reads it.
struct LibraryContent
{
    OrvuState state;
    // The text holds what only a later version knows: a key this version does not read (a key
    // whose value is null names nothing), or an enumeration value it has no case for (read here
    // as the enumeration's first case, so the library can be shown). Such a library is kept exactly as it is: never saved over, never
    // tidied, never taken for a damaged one.
    bool writtenByLaterVersion = false;

    // Reads the library text. Throws SecureStoreError::invalidState when the text is not a
    // library at all (not JSON, a value of the wrong type, a required key missing): the only
    // failure that a previous copy may stand in for.
    static LibraryContent read(const QByteArray &plaintext);
};

} // namespace orvu
