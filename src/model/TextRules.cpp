#include "TextRules.h"

#include <QList>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace orvu::text {

namespace {

// Calls `visit(start, end)` for every grapheme cluster until it returns false.
template<typename Visit>
void forEachCluster(const QString &text, Visit visit)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        if (end <= start || end > text.size())
            end = text.size();
        if (!visit(start, end))
            return;
        start = end;
    }
}

} // namespace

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
    if ((ch >= 0x09 && ch <= 0x0D) || ch == 0x85)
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

QString trimmed(const QString &text)
{
    const auto codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && isWhitespaceOrNewline(codePoints[first]))
        ++first;
    while (last > first && isWhitespaceOrNewline(codePoints[last - 1]))
        --last;
    if (first == 0 && last == codePoints.size())
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()) + first, last - first);
}

namespace {

// Number of clusters whose first code point satisfies `test`.
template<typename Test>
qsizetype countClusters(const QString &text, Test test)
{
    qsizetype count = 0;
    forEachCluster(text, [&](qsizetype start, qsizetype) {
        char32_t first = text.at(start).unicode();
        if (QChar::isHighSurrogate(first) && start + 1 < text.size()
            && text.at(start + 1).isLowSurrogate())
            first = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
        if (test(first))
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
