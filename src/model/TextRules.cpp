#include "TextRules.h"

#include <QList>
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

qsizetype letterOrDigitCount(const QString &text)
{
    qsizetype count = 0;
    forEachCluster(text, [&](qsizetype start, qsizetype) {
        char32_t first = text.at(start).unicode();
        if (QChar::isHighSurrogate(first) && start + 1 < text.size()
            && text.at(start + 1).isLowSurrogate())
            first = QChar::surrogateToUcs4(text.at(start), text.at(start + 1));
        if (QChar::isLetterOrNumber(first))
            ++count;
        return true;
    });
    return count;
}

} // namespace orvu::text
