#pragma once

#include "model/OrvuState.h"

#include <QByteArray>

namespace orvu {

// What the library's plain text holds, as this version reads it.
struct LibraryContent
{
    OrvuState state;
    // The text holds what only a later version knows: a key this version does not read, or an
    // enumeration value it has no case for (read here as the enumeration's first case, so the
    // library can be shown). Such a library is kept exactly as it is: never saved over, never
    // tidied, never taken for a damaged one.
    bool writtenByLaterVersion = false;

    // Reads the library text. Throws SecureStoreError::invalidState when the text is not a
    // library at all (not JSON, a value of the wrong type, a required key missing): the only
    // failure that a previous copy may stand in for.
    static LibraryContent read(const QByteArray &plaintext);
    // Whether every key in the text is one this version reads (`state` is its reading): the same
    // text again when this version writes the state, or only keys the written form has in the
    // same places (and the earlier forms it still reads). A key whose value is null names nothing.
    static bool holdsOnlyKnownKeys(const QByteArray &plaintext, const OrvuState &state);
};

} // namespace orvu
