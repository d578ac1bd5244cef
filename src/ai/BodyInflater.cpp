#include "ai/BodyInflater.h"

namespace orvu {

BodyInflater::~BodyInflater()
{
    if (m_initialised)
        inflateEnd(&m_stream);
}

BodyInflater::Result BodyInflater::feed(QByteArrayView input, QByteArray &out, qint64 limit)
{
    if (input.isEmpty())
        return Result::ok;
    if (!m_initialised) {
        // "deflate" is meant to be a zlib stream, but some servers send it raw; the first two
        // bytes tell them apart.
        m_head.append(input);
        if (!m_gzip && m_head.size() < 2)
            return Result::ok;
        const auto first = uchar(m_head.at(0));
        const bool zlibHeader = m_head.size() >= 2 && (first & 0x0f) == Z_DEFLATED
            && ((first << 8) | uchar(m_head.at(1))) % 31 == 0;
        const int windowBits = m_gzip ? MAX_WBITS + 16 : (zlibHeader ? MAX_WBITS : -MAX_WBITS);
        if (inflateInit2(&m_stream, windowBits) != Z_OK)
            return Result::broken;
        m_initialised = true;
        input = m_head;
    }
    m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
    m_stream.avail_in = uInt(input.size());
    const Result result = inflateInput(out, limit);
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    m_head.clear();
    return result;
}

BodyInflater::Result BodyInflater::inflateInput(QByteArray &out, qint64 limit)
{
    char chunk[16 * 1024];
    for (;;) {
        if (m_ended) {
            if (m_stream.avail_in == 0)
                return Result::ok;
            // Several gzip members in a row unpack to their texts one after the other.
            if (!m_gzip || inflateReset(&m_stream) != Z_OK)
                return Result::broken;
            m_ended = false;
        }
        m_stream.next_out = reinterpret_cast<Bytef *>(chunk);
        m_stream.avail_out = sizeof chunk;
        const int status = inflate(&m_stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - m_stream.avail_out);
        if (out.size() + produced > limit)
            return Result::tooLarge;
        out.append(chunk, produced);
        if (status == Z_STREAM_END) {
            m_ended = true;
        } else if (status == Z_BUF_ERROR) {
            return Result::ok; // everything taken; the rest needs more input
        } else if (status != Z_OK) {
            return Result::broken;
        } else if (m_stream.avail_in == 0 && m_stream.avail_out != 0) {
            return Result::ok;
        }
    }
}

} // namespace orvu
