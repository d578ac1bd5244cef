#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

namespace orvu {

// Unpacks a gzip or deflate reply body as it arrives, never past a bound. The HTTP stack's own
// unpacking is not used: on a GET with a bounded read buffer it stalls on a body that unpacks
// a thousandfold instead of failing.
class BodyInflater
{
public:
    enum class Result { ok, tooLarge, broken };

    explicit BodyInflater(bool gzip) : m_gzip(gzip) {}
    ~BodyInflater();
    BodyInflater(const BodyInflater &) = delete;
    BodyInflater &operator=(const BodyInflater &) = delete;

    // Unpacks `input` onto `out`; refuses to let `out` grow past `limit`.
    Result feed(QByteArrayView input, QByteArray &out, qint64 limit);

    // Whether the body is whole: nothing came, or the stream came to its end.
    bool isComplete() const { return m_head.isEmpty() && (!m_initialised || m_ended); }

private:
    Result inflateInput(QByteArray &out, qint64 limit);

    z_stream m_stream{};
    bool m_gzip;
    bool m_initialised = false;
    bool m_ended = false;
    QByteArray m_head; // the first bytes of a deflate body, until its form is known
};

} // namespace orvu
