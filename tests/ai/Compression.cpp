#include "Compression.h"

#include <zlib.h>

namespace orvu::test {

// `plain` packed as one gzip member.
QByteArray gzipped(const QByteArray &plain)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray packed(qsizetype(deflateBound(&stream, uLong(plain.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = uInt(packed.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    packed.resize(packed.size() - stream.avail_out);
    deflateEnd(&stream);
    return done ? packed : QByteArray();
}

// A gzip stream of `mebibytes` MiB of zero bytes: one deflated mebibyte ending in a full flush
// (so it stands on its own) repeated, then the end block and the trailer. It packs about a
// thousandfold, like the compression bombs found in the wild.
QByteArray gzipOfZeros(int mebibytes)
{
    const QByteArray zeros(1024 * 1024, '\0');
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray block(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(block.data());
    stream.avail_out = uInt(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - stream.avail_out);
    deflateEnd(&stream);

    const uLong zerosCrc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    uLong crc = crc32(0, nullptr, 0);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    gzip.reserve(10 + block.size() * mebibytes + 10);
    for (int i = 0; i < mebibytes; ++i) {
        gzip.append(block);
        crc = crc32_combine(crc, zerosCrc, z_off_t(zeros.size()));
    }
    gzip.append("\x03\x00", 2); // the final block: fixed codes, end of block at once
    const quint32 size = quint32(qint64(mebibytes) * zeros.size());
    for (const quint32 word : {quint32(crc), size}) {
        for (int shift = 0; shift < 32; shift += 8)
            gzip.append(char((word >> shift) & 0xff));
    }
    return gzip;
}

} // namespace orvu::test
