#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class QTextBoundaryFinder;
struct UBreakIterator;

// Text rules shared by every subsystem. Every character bound counts user-perceived characters
// (extended grapheme clusters); a cut never splits one.
namespace orvu::text {

// Number of user-perceived characters. "\r\n" is one.
qsizetype graphemeCount(const QString &text);

// The first `count` user-perceived characters of `text`; a shorter text is returned whole.
// No ellipsis is added. A negative count gives an empty text.
QString prefix(const QString &text, qsizetype count);

// True when `text` has more than `count` user-perceived characters.
bool exceeds(const QString &text, qsizetype count);

// Steps through the user-perceived characters of one text, for a caller that walks it
// character by character. The text must outlive the cursor and stay unchanged meanwhile.
class GraphemeCursor
{
public:
    explicit GraphemeCursor(const QString &text);
    ~GraphemeCursor();
    GraphemeCursor(const GraphemeCursor &) = delete;
    GraphemeCursor &operator=(const GraphemeCursor &) = delete;

    // The end of the user-perceived character that starts at `start`, which must be the start
    // of one (0, or an end given before).
    qsizetype endOf(qsizetype start);

    // Whether a user-perceived character starts (or the text ends) at `position`, which may be
    // any position in the text.
    bool isBoundary(qsizetype position);

private:
    void ensureSegmenter();

    const QString &m_text;
    UBreakIterator *m_iterator = nullptr;
    std::unique_ptr<QTextBoundaryFinder> m_fallback;
};

// Whether `ch` is white space or a line break: Unicode category Z, U+0009 to U+000D, U+0085.
bool isWhitespaceOrNewline(char32_t ch);

// Removes white space and line breaks (as above) from both ends.
QString trimmed(const QString &text);
QStringView trimmedView(QStringView text);

// True when the text is empty after trimming.
inline bool isBlank(const QString &text) { return trimmed(text).isEmpty(); }

// Number of user-perceived characters that are letters or numbers in the Unicode sense
// (a cluster counts when its first code point is a letter or a number).
qsizetype letterOrDigitCount(const QString &text);

// Number of user-perceived characters that are letters of any script (by the first code point).
qsizetype letterCount(const QString &text);

// Text of a Markdown, plain-text or delimited file: strict UTF-8, else strict UTF-16 (a leading
// byte-order mark selects the byte order; without one, little-endian when more zero bytes
// stand at odd offsets than at even ones, else big-endian, the Unicode default), with every
// U+FEFF removed wherever it stands. None when the bytes are neither (invalid UTF-8, and an
// odd length or an unpaired surrogate as UTF-16).
std::optional<QString> decodeUnicodeText(const QByteArray &data);

} // namespace orvu::text
