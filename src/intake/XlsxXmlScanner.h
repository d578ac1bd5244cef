#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// A pull scanner for the XML parts of a workbook package: elements, attributes and text, read
// straight from the part's UTF-8 bytes. It checks what the reader relies on (matching tags, one
// root, well-formed attributes, references) and refuses what a package part never needs: a
// document type (and with it any entity beyond the five predefined ones) and nesting deeper
// than maximumDepth. Comments and processing instructions are skipped. Names are compared by
// their local part; namespaces are not resolved.
//
// Every fault throws ReadError(malformed).
namespace orvu::xlsx {

class XmlScanner
{
public:
    enum class Token { startElement, endElement, text, endOfDocument };

    static constexpr int maximumDepth = 256;

    // The bytes of a part: UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order
    // mark, or an encoding its declaration names. Other encodings are converted up front.
    explicit XmlScanner(const QByteArray &part);

    Token next();
    Token token() const { return m_token; }

    // Local name of the current start or end element ("c" of "x:c").
    QByteArrayView name() const { return m_name; }
    // Whether the local name is `localName` (compared in place: names are short, and a library
    // call per comparison would cost more than the comparison).
    bool nameIs(QByteArrayView localName) const { return sameBytes(m_name, localName); }
    bool isStart(QByteArrayView localName) const { return m_token == Token::startElement && nameIs(localName); }

    static bool sameBytes(QByteArrayView a, QByteArrayView b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
    // Depth of the current element: 1 for the root.
    int depth() const { return int(m_stack.size()); }

    // An unprefixed attribute of the current start element, its references resolved; none when
    // it is absent.
    std::optional<QString> attribute(QByteArrayView qualifiedName) const;
    // The raw bytes of an unprefixed attribute (references not resolved), for values that are
    // known to be plain, such as a cell reference; none when absent.
    std::optional<QByteArrayView> rawAttribute(QByteArrayView qualifiedName) const;
    // A prefixed attribute with this local name ("r:id" for "id"), the namespace declarations
    // aside; none when absent.
    std::optional<QString> prefixedAttribute(QByteArrayView localName) const;

    // Appends the current text token to `out`, references resolved and line ends normalised.
    void appendText(QString &out) const;

    // After a start element: reads up to and including its end element.
    void skipElement();
    // After a start element of a text-only element: its text up to the end element. An element
    // inside it is refused.
    QString readPlainText();

private:
    struct Attribute
    {
        QByteArrayView name;
        QByteArrayView value;
    };

    // The text of a plain run of bytes (no reference, no CR), short ones shared from a cache.
    QString plainText(QByteArrayView text);

    Token readMarkup();
    void readStartTag();
    void skipPast(QByteArrayView terminator);
    void skipWhitespace();
    QByteArrayView readName();

    QByteArray m_data;
    const char *m_begin = nullptr;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;

    Token m_token = Token::endOfDocument;
    QByteArrayView m_name;
    QByteArrayView m_text;    // raw text of the current text token
    bool m_textIsCData = false;
    bool m_pendingEnd = false; // an empty-element tag: its end comes next
    bool m_sawRoot = false;
    std::vector<QByteArrayView> m_stack; // qualified names of the open elements
    std::vector<Attribute> m_attributes;

    // Short texts repeat (shared-string indexes, common values): one copy of each of the
    // recent ones, by a hash of their bytes, so that each repeat costs no allocation.
    struct CachedText
    {
        quint64 key = 0;
        qsizetype size = -1;
        QString text;
    };
    static constexpr int cachedTextBits = 9;
    std::unique_ptr<std::array<CachedText, 1 << cachedTextBits>> m_textCache;
};

} // namespace orvu::xlsx
