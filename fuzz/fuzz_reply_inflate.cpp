// A compressed reply body as the transport unpacks it while it arrives: gzip (members one after
// the other) or deflate (zlib-wrapped or raw), cut into pieces of any size, under a size limit.
// Input: one byte picking the coding and the piece size, two bytes for the limit, then the body.
// Whatever arrives, the unpacked text never passes the limit, and how the body was cut changes
// nothing: fed whole, it gives the same text and the same verdict. Seeds: gzip, zlib and raw
// deflate bodies of the recorded replies (fuzz/make_seeds.py).
#include "ai/BodyInflater.h"

#include <cstdint>
#include <cstdlib>

using namespace orvu;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Outcome
{
    BodyInflater::Result result = BodyInflater::Result::ok;
    bool complete = false;
    QByteArray text;
};

Outcome unpack(bool gzip, const QByteArray &body, qsizetype piece, qint64 limit)
{
    BodyInflater inflater(gzip);
    Outcome outcome;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        outcome.result = inflater.feed(QByteArrayView(body).sliced(at, qMin(piece, body.size() - at)), outcome.text, limit);
        require(outcome.text.size() <= limit);
        if (outcome.result != BodyInflater::Result::ok)
            return outcome;
    }
    outcome.complete = inflater.isComplete();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const bool gzip = data[0] & 1;
    const qsizetype piece = 1 + (data[0] >> 1);
    const qint64 limit = ((data[1] << 8) | data[2]) * 16;
    const QByteArray body(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    const Outcome pieces = unpack(gzip, body, piece, limit);
    const Outcome whole = unpack(gzip, body, qMax<qsizetype>(body.size(), 1), limit);
    // Stopped early for size, a cut body may stop on an earlier piece than the whole one.
    if (pieces.result == BodyInflater::Result::tooLarge || whole.result == BodyInflater::Result::tooLarge)
        return 0;
    // A deflate body's form is known only from its first two bytes: a one-byte body waits.
    if (pieces.result == BodyInflater::Result::ok && whole.result == BodyInflater::Result::ok) {
        require(pieces.complete == whole.complete);
        require(pieces.text == whole.text);
    } else {
        require(pieces.result == whole.result);
    }
    return 0;
}
