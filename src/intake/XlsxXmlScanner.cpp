/*
 * Turns one XML part into a stream of tokens that the caller pulls one at a time: start element,
 * text, end element, end of document. The constructor brings the part to UTF-8 in a single buffer;
 * names, attribute values and texts are then views into that buffer, decoded to QString only when
 * asked for. next() drives the scan through readMarkup() and readStartTag(), and a stack of open
 * element names ties end tags to start tags. The getters answer for what was read last, so they
 * must be called before moving on. Input the scanner refuses ends in a ReadError from fail().
 */
#include "XlsxXmlScanner.h"

#include "XlsxWorkbookReader.h"

#include <QStringDecoder>

#include <array>
#include <cstring>

namespace orvu::xlsx {

namespace {

// Being noreturn, it can end a branch of a function that returns a value, or leave a variable
// unset, without a dummy value after it.
[[noreturn]] void fail()
{
    throw ReadError(ReadError::Kind::malformed);
}

// Character classes of the bytes the scanner looks at most, one table lookup each.
enum : unsigned char { spaceClass = 1, nameEndClass = 2 };

// White space carries both bits because it also ends a name, so readName() needs a single test per
// byte.
constexpr std::array<unsigned char, 256> characterClasses = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\r'})
        table[c] = spaceClass | nameEndClass;
    for (unsigned char c : {'/', '>', '=', '<', '"', '\''})
        table[c] = nameEndClass;
    return table;
}();

inline bool isSpace(char c)
{
    // The cast matters: where char is signed, a byte from 0x80 up would be a negative index.
    return characterClasses[uchar(c)] & spaceClass;
}

inline bool isNameEnd(char c)
{
    return characterClasses[uchar(c)] & nameEndClass;
}

// The part after the last colon: "x:row" gives "row", and a name without a colon comes back whole.
// The result is a view into the same bytes.
QByteArrayView localPart(QByteArrayView qualified)
{
    for (qsizetype i = qualified.size() - 1; i >= 0; --i) {
        if (qualified[i] == ':')
            return qualified.sliced(i + 1);
    }
    return qualified;
}

// Leaves out the surrogate range 0xD800 to 0xDFFF, 0xFFFE, 0xFFFF and the control characters other
// than tab, LF and CR.
bool isXmlChar(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Reads the reference that starts at `p` (at its '&') and moves `p` past its ';'. Only the five
// predefined entities and character references exist here.
char32_t readReference(const char *&p, const char *end)
{
    const char *start = p + 1;
    const char *semicolon = start;
    // The search gives up after 32 characters, so a stray '&' does not cause a scan through the
    // rest of a long text.
    while (semicolon < end && *semicolon != ';' && semicolon - start < 32)
        ++semicolon;
    if (semicolon >= end || *semicolon != ';')
        fail();
    const QByteArrayView name(start, semicolon - start);
    p = semicolon + 1;
    if (name == "lt")
        return U'<';
    if (name == "gt")
        return U'>';
    if (name == "amp")
        return U'&';
    if (name == "quot")
        return U'"';
    if (name == "apos")
        return U'\'';
    if (name.size() < 2 || name.front() != '#')
        fail();
    // Only a lower-case x marks a hexadecimal reference. With "#x41" the digits are "41", giving 4
    // and then 4 * 16 + 1 = 65, the letter A.
    const bool hex = name.at(1) == 'x';
    const QByteArrayView digits = name.sliced(hex ? 2 : 1);
    if (digits.isEmpty())
        fail();
    char32_t code = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            fail();
        code = code * (hex ? 16 : 10) + char32_t(digit);
        // Checked after each digit, so the next multiplication starts from at most 0x10FFFF and
        // cannot overflow 32 bits.
        if (code > 0x10FFFF)
            fail();
    }
    if (!isXmlChar(code))
        fail();
    return code;
}

// Decodes each reference and drops the result. It runs while a token is read, so a bad reference
// fails the part even when the caller never asks for that text.
void checkReferences(QByteArrayView text)
{
    const char *p = text.data();
    const char *end = p + text.size();
    while (const void *amp = std::memchr(p, '&', size_t(end - p))) {
        p = static_cast<const char *>(amp);
        readReference(p, end);
    }
}

// Text with its references resolved and its line ends normalised (CR LF and CR become LF). In an
// attribute value, tabs and line ends then become spaces.
void appendDecoded(QString &out, QByteArrayView raw, bool references, bool attribute)
{
    const char *p = raw.data();
    const char *end = p + raw.size();
    const char *run = p;
    // Copies the untouched bytes since `run` in one go. Runs are cut only at ASCII characters,
    // which never occur inside a multi-byte UTF-8 sequence, so no character is split.
    auto flush = [&](const char *upTo) {
        if (upTo > run)
            out += QString::fromUtf8(run, upTo - run);
    };
    while (p < end) {
        const char c = *p;
        if (c == '&' && references) {
            flush(p);
            // The character goes straight to `out`, so a line feed written as a reference stays a
            // line feed even in an attribute value, where a raw one becomes a space.
            const char32_t code = readReference(p, end);
            if (QChar::requiresSurrogates(code)) {
                out += QChar(QChar::highSurrogate(code));
                out += QChar(QChar::lowSurrogate(code));
            } else {
                out += QChar(char16_t(code));
            }
            run = p;
        } else if (c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            flush(p);
            out += attribute ? QLatin1Char(' ') : QLatin1Char('\n');
            // CR LF is consumed as a pair and leaves one character: a line feed in text, a single
            // space in an attribute value.
            p += (c == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            run = p;
        } else {
            ++p;
        }
    }
    flush(end);
}

// Converts to UTF-8 so that the scanner deals with one encoding only. An encoding name Qt has no
// decoder for gives an invalid decoder, and bytes that do not fit the encoding set its error flag;
// both fail the part.
QByteArray fromEncoding(QStringDecoder decoder, QByteArrayView bytes)
{
    if (!decoder.isValid())
        fail();
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        fail();
    return text.toUtf8();
}

// The encoding named by an XML declaration at the start of `data`, or empty.
QByteArray declaredEncoding(const QByteArray &data)
{
    if (!data.startsWith("<?xml"))
        return QByteArray();
    const qsizetype close = data.indexOf("?>");
    if (close < 0)
        return QByteArray();
    const QByteArrayView declaration = QByteArrayView(data).first(close);
    const qsizetype key = declaration.indexOf("encoding");
    if (key < 0)
        return QByteArray();
    // 8 is the length of "encoding". White space and the equals sign are stepped over together to
    // reach the opening quote.
    qsizetype p = key + 8;
    while (p < declaration.size() && (isSpace(declaration[p]) || declaration[p] == '='))
        ++p;
    if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
        fail();
    const char quote = declaration[p];
    const qsizetype endQuote = declaration.indexOf(quote, p + 1);
    if (endQuote < 0)
        fail();
    // Lower case, so that the caller can compare names directly: "UTF-8" comes back as "utf-8".
    return declaration.sliced(p + 1, endQuote - p - 1).toByteArray().toLower();
}

} // namespace

// A byte order mark decides the encoding before any declaration is looked at. Without one, UTF-16
// is recognised by the zero bytes around the "<?" of an XML declaration, and only then does a
// declared name count. No name at all means UTF-8.
XmlScanner::XmlScanner(const QByteArray &part)
{
    qsizetype start = 0;
    if (part.startsWith("\xEF\xBB\xBF")) {
        m_data = part;
        start = 3;
    } else if (part.startsWith("\xFF\xFE") || part.startsWith(QByteArrayView("<\0?\0", 4))) {
        // The pattern needs its explicit length of 4, since it contains zero bytes. Only a byte
        // order mark is cut off (2 bytes); the "<?" found without one belongs to the document and
        // stays.
        m_data = fromEncoding(QStringDecoder(QStringConverter::Utf16LE), QByteArrayView(part).sliced(part.startsWith("\xFF\xFE") ? 2 : 0));
    } else if (part.startsWith("\xFE\xFF") || part.startsWith(QByteArrayView("\0<\0?", 4))) {
        m_data = fromEncoding(QStringDecoder(QStringConverter::Utf16BE), QByteArrayView(part).sliced(part.startsWith("\xFE\xFF") ? 2 : 0));
    } else {
        const QByteArray encoding = declaredEncoding(part);
        if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8")
            m_data = part;
        else if (encoding.startsWith("utf-16"))
            fail(); // one-byte text cannot be UTF-16
        else
            m_data = fromEncoding(QStringDecoder(encoding.constData()), part);
    }
    // Checked once for the whole part, so the scan can go byte by byte: in valid UTF-8 a byte
    // equal to '<' or '&' is always that character.
    if (!QByteArrayView(m_data).sliced(start).isValidUtf8())
        fail();
    // From here on m_data must not change, because the positions and the views handed out point
    // into it.
    m_begin = m_data.constData();
    m_pos = m_begin + start;
    m_end = m_begin + m_data.size();
}

// The two helpers below run several times for every tag: always inlined.
[[gnu::always_inline]] inline void XmlScanner::skipWhitespace()
{
    while (m_pos < m_end && isSpace(*m_pos))
        ++m_pos;
}

// Expects m_pos on the first character of the name and leaves it on the character that ended it.
// An empty name fails.
[[gnu::always_inline]] inline QByteArrayView XmlScanner::readName()
{
    const char *start = m_pos;
    while (m_pos < m_end && !isNameEnd(*m_pos))
        ++m_pos;
    if (m_pos == start)
        fail();
    return QByteArrayView(start, m_pos - start);
}

// Moves behind the next occurrence of the terminator; a construct that is never closed fails here.
void XmlScanner::skipPast(QByteArrayView terminator)
{
    const QByteArrayView rest(m_pos, m_end - m_pos);
    const qsizetype found = rest.indexOf(terminator);
    if (found < 0)
        fail();
    m_pos += found + terminator.size();
}

// Gives the next token and leaves its name or text in the members. One run of character data may
// arrive as several text tokens, since a comment or CDATA section splits it: "a", a comment and
// "b" give two. White space between tags inside the root is a text token too.
XmlScanner::Token XmlScanner::next()
{
    // An element closed in its own start tag gives a start and then an end token, so callers need
    // not treat it apart from an empty pair of tags.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_name = localPart(m_stack.back());
        m_stack.pop_back();
        return m_token = Token::endElement;
    }
    for (;;) {
        if (m_pos >= m_end) {
            // The document may end only after a root element was seen and everything opened was
            // closed.
            if (!m_stack.empty() || !m_sawRoot)
                fail();
            return m_token = Token::endOfDocument;
        }
        if (*m_pos != '<') {
            // Texts are mostly short (a cell value, the white space between tags): one pass in
            // place finds both the end and whether there is a reference to check.
            const char *stop = m_pos;
            bool references = false;
            while (stop < m_end && *stop != '<') {
                references |= *stop == '&';
                ++stop;
            }
            const QByteArrayView text(m_pos, stop - m_pos);
            m_pos = stop;
            if (m_stack.empty()) {
                for (char c : text) {
                    if (!isSpace(c))
                        fail(); // text outside the root element
                }
                continue;
            }
            if (references)
                checkReferences(text);
            // Kept raw; appendText() resolves references and line ends when the caller wants the
            // text.
            m_text = text;
            m_textIsCData = false;
            return m_token = Token::text;
        }
        const Token token = readMarkup();
        if (token != Token::endOfDocument) // endOfDocument here: markup that gives no token
            return m_token = token;
    }
}

// Reads the markup at m_pos, which must be a '<'. Comments and processing instructions are
// consumed without a token.
XmlScanner::Token XmlScanner::readMarkup()
{
    const QByteArrayView rest(m_pos, m_end - m_pos);
    if (rest.size() < 2)
        fail();
    switch (rest[1]) {
    case '!':
        if (rest.startsWith("<!--")) {
            m_pos += 4;
            // XML forbids "--" inside a comment, so the first one found must be directly followed
            // by '>'.
            skipPast("--");
            if (m_pos >= m_end || *m_pos != '>')
                fail();
            ++m_pos;
            return Token::endOfDocument;
        }
        if (rest.startsWith("<![CDATA[") && !m_stack.empty()) {
            m_pos += 9;
            const char *start = m_pos;
            skipPast("]]>");
            // m_pos is already behind the terminator, hence the 3 bytes taken off.
            m_text = QByteArrayView(start, m_pos - 3 - start);
            m_textIsCData = true;
            return Token::text;
        }
        fail(); // a document type, or a section that has no place here
    case '?':
        m_pos += 2;
        skipPast("?>");
        return Token::endOfDocument;
    case '/': {
        m_pos += 2;
        if (m_stack.empty())
            fail();
        // The name must be the open element's: compared in place, it is that name exactly when
        // its bytes follow and a character that ends a name comes after them.
        const QByteArrayView open = m_stack.back();
        const qsizetype length = open.size();
        // The length test comes first because it makes m_pos[length] readable. With "v" open, an
        // end tag named "value" matches the first byte but fails on the 'a' that follows.
        if (m_end - m_pos <= length || !XmlScanner::sameBytes(QByteArrayView(m_pos, length), open)
            || !isNameEnd(m_pos[length]))
            fail();
        m_pos += length;
        skipWhitespace();
        if (m_pos >= m_end || *m_pos != '>')
            fail();
        ++m_pos;
        m_stack.pop_back();
        m_name = localPart(open);
        return Token::endElement;
    }
    default:
        readStartTag();
        return Token::startElement;
    }
}

// Collects the attributes and opens the element. m_attributes is replaced here only, so the
// attributes of an element are gone once the next start tag is read.
void XmlScanner::readStartTag()
{
    if (m_stack.empty() && m_sawRoot)
        fail(); // a second root
    ++m_pos;
    const QByteArrayView name = readName();
    m_attributes.clear();
    for (;;) {
        const char *before = m_pos;
        skipWhitespace();
        if (m_pos >= m_end)
            fail();
        if (*m_pos == '>') {
            ++m_pos;
            break;
        }
        if (*m_pos == '/') {
            if (m_pos + 1 >= m_end || m_pos[1] != '>')
                fail();
            m_pos += 2;
            // The name is still pushed below; next() pops it when it delivers the end token.
            m_pendingEnd = true;
            break;
        }
        if (m_pos == before)
            fail(); // attributes are separated by white space
        Attribute attribute;
        attribute.name = readName();
        skipWhitespace();
        if (m_pos >= m_end || *m_pos != '=')
            fail();
        ++m_pos;
        skipWhitespace();
        if (m_pos >= m_end || (*m_pos != '"' && *m_pos != '\''))
            fail();
        const char quote = *m_pos++;
        // One pass: the closing quote, no '<', and whether there is a reference to check.
        const char *close = m_pos;
        bool references = false;
        while (close < m_end && *close != quote) {
            if (*close == '<')
                fail();
            references |= *close == '&';
            ++close;
        }
        if (close >= m_end)
            fail();
        attribute.value = QByteArrayView(m_pos, close - m_pos);
        m_pos = close + 1;
        if (references)
            checkReferences(attribute.value);
        m_attributes.push_back(attribute);
    }
    // Tested before the push, so at most maximumDepth elements are open at once, self-closed ones
    // included.
    if (int(m_stack.size()) >= maximumDepth)
        fail();
    m_stack.push_back(name);
    m_sawRoot = true;
    m_name = localPart(name);
}

// Matches the name as written, prefix included, and returns the undecoded bytes; references in
// them are still unresolved.
std::optional<QByteArrayView> XmlScanner::rawAttribute(QByteArrayView qualifiedName) const
{
    for (const Attribute &attribute : m_attributes) {
        if (sameBytes(attribute.name, qualifiedName))
            return attribute.value;
    }
    return std::nullopt;
}

// An absent attribute gives none, whereas one with an empty value gives an empty string.
std::optional<QString> XmlScanner::attribute(QByteArrayView qualifiedName) const
{
    const auto raw = rawAttribute(qualifiedName);
    if (!raw)
        return std::nullopt;
    QString value;
    appendDecoded(value, *raw, true, true);
    return value;
}

// Finds an attribute by local name under whatever prefix the file chose: "id" matches "r:id", but
// neither a plain "id" nor the namespace declaration "xmlns:id". The first match in the tag is
// taken.
std::optional<QString> XmlScanner::prefixedAttribute(QByteArrayView localName) const
{
    for (const Attribute &attribute : m_attributes) {
        const qsizetype colon = attribute.name.indexOf(':');
        if (colon <= 0 || attribute.name.first(colon) == "xmlns" || attribute.name.sliced(colon + 1) != localName)
            continue;
        QString value;
        appendDecoded(value, attribute.value, true, true);
        return value;
    }
    return std::nullopt;
}

void XmlScanner::appendText(QString &out) const
{
    // In a CDATA section '&' is an ordinary character, so only line ends are normalised there.
    const bool references = !m_textIsCData && m_text.contains('&');
    if (!references && !m_text.contains('\r')) {
        if (out.isEmpty())
            out = QString::fromUtf8(m_text);
        else
            out += QString::fromUtf8(m_text);
        return;
    }
    appendDecoded(out, m_text, references, false);
}

// To be called while the element to skip is open. With it at depth 3, a child's end tag brings the
// stack back to 3 and the loop goes on; its own end tag leaves 2 and stops it. The skipped content
// is still checked as XML.
void XmlScanner::skipElement()
{
    const size_t level = m_stack.size();
    for (;;) {
        if (next() == Token::endElement && m_stack.size() < level)
            return;
    }
}

// Texts of up to 8 bytes go through a small cache, as short cell values tend to repeat: a hit
// returns a QString that shares the cached characters instead of converting again. A text that
// lands on an occupied slot replaces what was there.
QString XmlScanner::plainText(QByteArrayView text)
{
    if (text.isEmpty())
        return QString();
    if (text.size() > qsizetype(sizeof(quint64)))
        return QString::fromUtf8(text);
    quint64 key = 0;
    // Shorter texts leave the remaining key bytes zero. The size is compared as well, so a text
    // ending in zero bytes is not taken for a shorter one.
    std::memcpy(&key, text.data(), size_t(text.size()));
    if (!m_textCache)
        m_textCache = std::make_unique<std::array<CachedText, 1 << cachedTextBits>>();
    // The top bits of the product pick the slot, because they depend on all bytes of the key.
    CachedText &slot = (*m_textCache)[size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - cachedTextBits))];
    if (slot.size != text.size() || slot.key != key) {
        slot.key = key;
        slot.size = text.size();
        slot.text = QString::fromUtf8(text);
    }
    return slot.text;
}

// To be called right after a start element; it consumes the end tag as well. Text split by
// comments or CDATA sections is joined, and a child element fails.
QString XmlScanner::readPlainText()
{
    // The usual case, an element with plain text and its end tag right after ("<v>12</v>"), read
    // in one step; everything else takes the general way below.
    if (!m_pendingEnd && !m_stack.empty()) {
        // A '&' or CR needs decoding, so either one stops the scan, fails the end tag test below
        // and leads to the general way. m_pos has not moved by then.
        const char *stop = m_pos;
        while (stop < m_end && *stop != '<' && *stop != '&' && *stop != '\r')
            ++stop;
        const QByteArrayView open = m_stack.back();
        const char *name = stop + 2;
        // The bound covers the "</", the name and the '>': for "v" at least 4 bytes must remain.
        // An end tag with white space before its '>' is left to the general way.
        if (m_end - stop > open.size() + 2 && stop[0] == '<' && stop[1] == '/'
            && sameBytes(QByteArrayView(name, open.size()), open) && name[open.size()] == '>') {
            const QByteArrayView text(m_pos, stop - m_pos);
            // Leaves position, stack, name and token as next() would after delivering this end
            // tag, so the caller can carry on with next() either way.
            m_pos = name + open.size() + 1;
            m_stack.pop_back();
            m_name = localPart(open);
            m_token = Token::endElement;
            return plainText(text);
        }
    }
    QString text;
    for (;;) {
        switch (next()) {
        case Token::text:
            appendText(text);
            break;
        case Token::endElement:
            return text;
        case Token::startElement:
        case Token::endOfDocument:
            fail();
        }
    }
}

} // namespace orvu::xlsx
