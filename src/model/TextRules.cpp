#include "TextRules.h"

#include <QList>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <unicode/ubrk.h>

#include <limits>
#include <memory>

namespace orvu::text {

namespace {

struct IteratorCloser
{
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};
using IteratorHandle = std::unique_ptr<UBreakIterator, IteratorCloser>;

// ICU's character break iterator of this thread, or null when ICU cannot open one. Opening builds
// the rule tables; pointing an open iterator at another text is cheap.
UBreakIterator *threadIterator()
{
    thread_local const IteratorHandle iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        IteratorHandle opened(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        return U_SUCCESS(status) ? std::move(opened) : IteratorHandle();
    }();
    return iterator.get();
}

bool fitsICU(const QString &text)
{
    return text.size() <= std::numeric_limits<int32_t>::max();
}

// Below U+0300 there are no combining marks, joiners, regional indicators or Hangul jamo: two
// such code units never form one character, except CR LF.
constexpr char16_t firstJoiningUnit = 0x300;

bool isSimple(const QString &text)
{
    for (const QChar unit : text) {
        if (unit.unicode() >= firstJoiningUnit)
            return false;
    }
    return true;
}

// Calls `visit(start, end)` for every grapheme cluster until it returns false. `visit` must not
// segment another text (the thread's iterator is pointed at this one meanwhile).
template<typename Visit>
void forEachCluster(const QString &text, Visit visit)
{
    const qsizetype size = text.size();
    if (size == 0)
        return;
    if (isSimple(text)) {
        for (qsizetype start = 0; start < size;) {
            qsizetype end = start + 1;
            if (text.at(start) == u'\r' && end < size && text.at(end) == u'\n')
                ++end;
            if (!visit(start, end))
                return;
            start = end;
        }
        return;
    }
    if (UBreakIterator *iterator = threadIterator(); iterator && fitsICU(text)) {
        UErrorCode status = U_ZERO_ERROR;
        ubrk_setText(iterator, reinterpret_cast<const UChar *>(text.utf16()), int32_t(size), &status);
        if (U_SUCCESS(status)) {
            // Leave nothing pointing into `text` once it is done with.
            const auto detach = qScopeGuard([iterator] {
                UErrorCode ignored = U_ZERO_ERROR;
                ubrk_setText(iterator, u"", 0, &ignored);
            });
            qsizetype start = 0;
            for (int32_t end = ubrk_next(iterator); end != UBRK_DONE && start < size; end = ubrk_next(iterator)) {
                if (!visit(start, qsizetype(end)))
                    return;
                start = end;
            }
            return;
        }
    }
    // ICU without its data: Qt's own segmentation, which is right for all but a few emoji
    // sequences.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < size) {
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        if (end <= start || end > size)
            end = size;
        if (!visit(start, end))
            return;
        start = end;
    }
}

// The code point that starts at `index`; a lone surrogate stands for itself.
char32_t codePointAt(QStringView text, qsizetype index)
{
    const QChar unit = text.at(index);
    if (unit.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(index + 1));
    return unit.unicode();
}

// The code point that ends just before `index`; a lone surrogate stands for itself.
char32_t codePointBefore(QStringView text, qsizetype index)
{
    const QChar unit = text.at(index - 1);
    if (unit.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 2), unit);
    return unit.unicode();
}

qsizetype unitsOf(char32_t codePoint)
{
    return QChar::requiresSurrogates(codePoint) ? 2 : 1;
}

} // namespace

GraphemeCursor::GraphemeCursor(const QString &text) : m_text(text) {}

GraphemeCursor::~GraphemeCursor()
{
    if (m_iterator)
        ubrk_close(m_iterator);
}

void GraphemeCursor::ensureSegmenter()
{
    if (m_iterator || m_fallback)
        return;
    UErrorCode status = U_ZERO_ERROR;
    if (UBreakIterator *prototype = threadIterator(); prototype && fitsICU(m_text)) {
        IteratorHandle own(ubrk_clone(prototype, &status));
        if (U_SUCCESS(status))
            ubrk_setText(own.get(), reinterpret_cast<const UChar *>(m_text.utf16()), int32_t(m_text.size()), &status);
        if (U_SUCCESS(status))
            m_iterator = own.release();
    }
    if (!m_iterator)
        m_fallback = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, m_text);
}

qsizetype GraphemeCursor::endOf(qsizetype start)
{
    const qsizetype size = m_text.size();
    if (start >= size - 1)
        return size;
    const char16_t unit = m_text.at(start).unicode();
    const char16_t next = m_text.at(start + 1).unicode();
    if (unit < firstJoiningUnit && next < firstJoiningUnit)
        return (unit == u'\r' && next == u'\n') ? start + 2 : start + 1;
    ensureSegmenter();
    qsizetype end = -1;
    if (m_iterator) {
        const int32_t following = ubrk_following(m_iterator, int32_t(start));
        end = following == UBRK_DONE ? size : following;
    } else {
        m_fallback->setPosition(start);
        end = m_fallback->toNextBoundary();
    }
    return (end <= start || end > size) ? size : end;
}

bool GraphemeCursor::isBoundary(qsizetype position)
{
    const qsizetype size = m_text.size();
    if (position <= 0 || position >= size)
        return true;
    const char16_t before = m_text.at(position - 1).unicode();
    const char16_t after = m_text.at(position).unicode();
    if (before < firstJoiningUnit && after < firstJoiningUnit)
        return !(before == u'\r' && after == u'\n');
    ensureSegmenter();
    if (m_iterator)
        return ubrk_isBoundary(m_iterator, int32_t(position)) != 0;
    m_fallback->setPosition(position);
    return m_fallback->isAtBoundary();
}

qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    forEachCluster(text, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString prefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    // Fast path: a text with no more UTF-16 units than the bound cannot exceed it.
    if (text.size() <= count)
        return text;
    qsizetype seen = 0;
    qsizetype cut = text.size();
    forEachCluster(text, [&](qsizetype start, qsizetype) {
        if (seen == count) {
            cut = start;
            return false;
        }
        ++seen;
        return true;
    });
    return text.left(cut);
}

bool exceeds(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return false;
    return prefix(text, count).size() < text.size();
}

bool isWhitespaceOrNewline(char32_t ch)
{
    if (ch < 0x80)
        return (ch >= 0x09 && ch <= 0x0D) || ch == 0x20; // the only ASCII space separator
    if (ch == 0x85)
        return true;
    switch (QChar::category(ch)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QStringView trimmedView(QStringView text)
{
    // Cut the text itself: a round trip through UCS-4 would take a leading U+FEFF for a
    // byte-order mark and drop it, and turn a lone surrogate into U+FFFD.
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size) {
        const char32_t ch = codePointAt(text, first);
        if (!isWhitespaceOrNewline(ch))
            break;
        first += unitsOf(ch);
    }
    qsizetype last = size;
    while (last > first) {
        const char32_t ch = codePointBefore(text, last);
        if (!isWhitespaceOrNewline(ch))
            break;
        last -= unitsOf(ch);
    }
    return text.sliced(first, last - first);
}

QString trimmed(const QString &text)
{
    const QStringView cut = trimmedView(text);
    if (cut.size() == text.size())
        return text;
    return cut.toString();
}

namespace {

// Number of clusters whose first code point satisfies `test`.
template<typename Test>
qsizetype countClusters(const QString &text, Test test)
{
    qsizetype count = 0;
    forEachCluster(text, [&](qsizetype start, qsizetype) {
        if (test(codePointAt(text, start)))
            ++count;
        return true;
    });
    return count;
}

std::optional<QString> decodeUtf8(const QByteArray &data)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Without a byte-order mark: text in Latin scripts has a zero byte in most code units, in the
// high half. More zero bytes at odd offsets than at even ones means the high half comes second.
// A tie (no zero bytes at all, as in most CJK text) keeps big-endian, the Unicode default.
bool zeroBytesSayLittleEndian(const QByteArray &data)
{
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        evenZeros += data.at(i) == '\0';
        oddZeros += data.at(i + 1) == '\0';
    }
    return oddZeros > evenZeros;
}

// Strict UTF-16: an even number of bytes and every surrogate in a well-formed pair. A leading
// byte-order mark decides the byte order; without one the zero bytes do.
std::optional<QString> decodeUtf16(const QByteArray &data)
{
    if (data.size() % 2 != 0)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const bool littleEndian = data.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE)
                                                   || (!(bytes[0] == 0xFE && bytes[1] == 0xFF)
                                                       && zeroBytesSayLittleEndian(data)));
    QString text;
    text.reserve(data.size() / 2);
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = littleEndian ? char16_t(bytes[i] | (bytes[i + 1] << 8))
                                           : char16_t((bytes[i] << 8) | bytes[i + 1]);
        text.append(QChar(unit));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return std::nullopt;
            ++i;
        } else if (unit.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

} // namespace

qsizetype letterOrDigitCount(const QString &text)
{
    return countClusters(text, [](char32_t ch) { return QChar::isLetterOrNumber(ch); });
}

qsizetype letterCount(const QString &text)
{
    return countClusters(text, [](char32_t ch) { return QChar::isLetter(ch); });
}

std::optional<QString> decodeUnicodeText(const QByteArray &data)
{
    std::optional<QString> text = decodeUtf8(data);
    if (!text)
        text = decodeUtf16(data);
    if (text)
        text->remove(QChar(0xFEFF));
    return text;
}

} // namespace orvu::text
