#pragma once

#include <QByteArray>

namespace orvu {

struct OrvuState;

namespace json {

// Reads the library file's plain text with the result and the errors of
// OrvuState::fromJson(parseObject(text)), but without a tree of the whole library: the reports,
// data sheets and measurements are each parsed and decoded from their own stretch of the text,
// in parallel on the global thread pool, and kept in the file's order. (One tree of a large
// library costs more than all the small ones together, and a single thread decodes it slowly.)
//
// Only the outline of the document is checked here: where each top-level member and each record
// begins and ends. Anything out of the ordinary in it (a byte-order mark, a top-level key that is
// escaped or repeated, very deep nesting) and any record that fails to parse or decode sends the
// whole text through the one-tree reading, so an error is always the one that reading gives.
// Under a json::UnreadKeys on the calling thread, the records read on pool threads are checked
// for unread keys as well, and counted in it.
OrvuState readLibrary(const QByteArray &text);

} // namespace json
} // namespace orvu
