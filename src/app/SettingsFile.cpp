/*
 * Holds an INI settings text, in the style of QSettings, as a list of sections with their entries,
 * so that single text values of [General] can be read, replaced or removed while the rest is
 * carried along. Loading reads the file and splits it into entries, each keeping the key as
 * spelled, the decoded key for lookups and the value still escaped. Values are decoded only when
 * asked for and escaped when set, so entries nobody touches are written back with their original
 * escapes. Comments and blank lines are not kept. Nothing here writes to disk: the caller gets the
 * bytes from serialised().
 */
#include "app/SettingsFile.h"

#include "app/ChosenFile.h"
#include "vault/FileSystemError.h"

#include <QFileInfo>

#include <cerrno>

namespace orvu::app {

namespace {

// Compared byte for byte with the header, so a section spelled [general] is a different one.
const QByteArray generalName = QByteArrayLiteral("General");

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The -1 for anything but a hex digit is what ends the digit loop of a \x escape in
// unescapedValue.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Keys are %-escaped ("%20", "%U00E9"), with "\" standing for "/".
QString unescapedKey(QByteArrayView raw)
{
    const QString decoded = QString::fromUtf8(raw);
    QString key;
    key.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded.at(i);
        if (c == u'\\') {
            key += u'/';
            ++i;
            continue;
        }
        // "%20" takes two digits from i + 1 and gives a space; "%U00E9" takes four from i + 2. If
        // the digits are cut short or are not hex, ok stays false and the percent sign is kept as
        // an ordinary character.
        if (c == u'%' && i + 1 < decoded.size()) {
            const bool wide = decoded.at(i + 1) == u'U';
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = first + digits <= decoded.size()
                                    ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                                    : 0;
            if (ok) {
                key += QChar(code);
                i = first + digits;
                continue;
            }
        }
        key += c;
        ++i;
    }
    return key;
}

// Spells a key that is new to the file: a space becomes "%20", U+00E9 "%E9" and U+20AC "%U20AC".
// The padding matters, because unescapedKey takes exactly two or four digits.
QByteArray escapedKey(const QString &key)
{
    QByteArray raw;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-' || u == u'.')
            raw += char(u);
        else if (u == u'/')
            raw += '\\';
        else if (u <= 0xFF)
            raw += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        else
            raw += "%U" + QByteArray::number(u, 16).toUpper().rightJustified(4, '0');
    }
    return raw;
}

// Takes off spaces and tabs only, not line breaks. The result is a view into the caller's bytes,
// so it must be copied to outlive them.
QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// Backslashes pair up from the left: a line ending in two holds one escaped backslash and is
// complete, while one or three leave the last open to escape the line break.
bool endsInOpenEscape(QByteArrayView line)
{
    qsizetype backslashes = 0;
    while (backslashes < line.size() && line.at(line.size() - 1 - backslashes) == '\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

} // namespace

SettingsFile SettingsFile::load(const QString &path)
{
    SettingsFile file;
    ChosenFile chosen;
    try {
        chosen = readChosenFile(path, readLimit);
    } catch (const FileSystemError &error) {
        // A file that does not exist is told apart from one that could not be read, so the caller
        // can treat the two differently.
        file.m_state = error.errorNumber() == ENOENT ? State::missing : State::refused;
        return file;
    }
    switch (chosen.outcome) {
    case ChosenFile::Outcome::read:
        file = parse(chosen.bytes);
        file.m_state = State::read;
        return file;
    case ChosenFile::Outcome::empty:
        // An empty file holds no values and may be written.
        file.m_state = State::read;
        return file;
    case ChosenFile::Outcome::tooLarge:
        // An over-large one is left alone.
        file.m_state = State::refused;
        return file;
    case ChosenFile::Outcome::notRegularFile:
    case ChosenFile::Outcome::changedWhileRead:
        break;
    }
    file.m_state = State::refused;
    return file;
}

SettingsFile SettingsFile::parse(const QByteArray &text)
{
    SettingsFile file;
    file.m_state = State::read;
    // Lines before any section header belong to [General].
    Section *section = nullptr;
    // [General] is created only once an entry needs it, so a text that starts with another header
    // does not gain one here.
    const auto current = [&]() -> Section & {
        if (!section)
            section = &file.general();
        return *section;
    };

    // These views point into text, so whatever is stored in an entry has to be copied out of them.
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        lines.append(QByteArrayView(text).sliced(start, end - start));
        // "\r\n" counts as one break; a lone "\r" or "\n" also ends a line.
        if (end < text.size() && text.at(end) == '\r' && end + 1 < text.size() && text.at(end + 1) == '\n')
            ++end;
        start = end + 1;
    }

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = trimmed(lines.at(i));
        if (line.isEmpty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            // For "[abc]" close is 4, which gives the three bytes after the bracket. Without a
            // closing bracket the rest of the line is the name.
            const QByteArray name = line.sliced(1, (close < 0 ? line.size() : close) - 1).toByteArray();
            if (name == generalName) {
                section = &file.general();
            } else {
                // Appending may move the sections in memory, so the pointer is taken afresh
                // afterwards. Repeated headers of other sections stay separate, while those of
                // [General] are merged.
                file.m_sections.append({name, {}});
                section = &file.m_sections.last();
            }
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Skips lines without "=" and, as the line is already trimmed, those with nothing before
        // it.
        if (equals <= 0)
            continue;
        Entry entry;
        // The spelling is kept beside the decoded key: a key read as "%U00E9" is written back that
        // way, though escapedKey would choose "%E9".
        entry.raw = trimmed(line.first(equals)).toByteArray();
        entry.key = unescapedKey(entry.raw);
        entry.value = line.sliced(equals + 1).toByteArray();
        // A value ending in an escaping backslash goes on in the next line.
        while (endsInOpenEscape(entry.value) && i + 1 < lines.size())
            entry.value += '\n' + lines.at(++i).toByteArray();
        current().entries.append(std::move(entry));
    }
    return file;
}

SettingsFile::Section &SettingsFile::general()
{
    for (Section &section : m_sections)
        if (section.rawName == generalName)
            return section;
    m_sections.prepend({generalName, {}});
    return m_sections.first();
}

const SettingsFile::Section *SettingsFile::findGeneral() const
{
    for (const Section &section : m_sections)
        if (section.rawName == generalName)
            return &section;
    return nullptr;
}

// Looks in [General] only. Besides a missing key, a list or a typed value also gives nullopt,
// since neither is a plain text.
std::optional<QString> SettingsFile::text(const QString &key) const
{
    const Section *section = findGeneral();
    if (!section)
        return std::nullopt;
    // The last of repeated keys counts.
    for (auto it = section->entries.crbegin(); it != section->entries.crend(); ++it)
        if (it->key == key)
            return unescapedValue(trimmed(it->value));
    return std::nullopt;
}

// The first entry with the key keeps its place and spelling and takes the new value. Later repeats
// have to go, because text() would otherwise return the last of them instead of the value just
// set.
void SettingsFile::setText(const QString &key, const QString &text)
{
    Section &section = general();
    const QByteArray value = escapedValue(text);
    bool found = false;
    for (qsizetype i = 0; i < section.entries.size();) {
        Entry &entry = section.entries[i];
        if (entry.key != key) {
            ++i;
        } else if (found) {
            section.entries.removeAt(i); // a repeated key goes
        } else {
            found = true;
            entry.value = value;
            ++i;
        }
    }
    if (!found)
        section.entries.append({key, escapedKey(key), value});
}

void SettingsFile::remove(const QString &key)
{
    // This may add an empty [General], which serialised() leaves out.
    Section &section = general();
    section.entries.removeIf([&](const Entry &entry) { return entry.key == key; });
}

QByteArray SettingsFile::serialised() const
{
    QByteArray text;
    const auto write = [&text](const Section &section) {
        if (section.entries.isEmpty())
            return;
        if (!text.isEmpty())
            text += '\n';
        text += '[' + section.rawName + "]\n";
        for (const Entry &entry : section.entries)
            text += entry.raw + '=' + entry.value + '\n';
    };
    // [General] comes first wherever it stood in the text read; the others follow in their order.
    if (const Section *section = findGeneral())
        write(*section);
    for (const Section &section : m_sections)
        if (section.rawName != generalName)
            write(section);
    return text;
}

QByteArray SettingsFile::escapedValue(const QString &text)
{
    // A leading "@" marks a typed value; a string that begins with one doubles it.
    const QString source = text.startsWith(u'@') ? QLatin1Char('@') + text : text;
    QByteArray raw;
    bool quoted = false;
    bool escapeNextHexDigit = false; // after a numeric escape, a following hex digit is escaped too
    for (const QChar c : source) {
        const char16_t u = c.unicode();
        // Unquoted, a comma would make unescapedValue take the value for a list.
        if (u == u';' || u == u',' || u == u'=')
            quoted = true;
        // The reader takes every hex digit after \x, so U+0001 followed by "a" must become
        // "\x1\x61"; "\x1a" would read back as U+001A. The flag stays set here because the new
        // escape is numeric too.
        if (escapeNextHexDigit && isHexDigit(u)) {
            raw += "\\x" + QByteArray::number(u, 16);
            continue;
        }
        escapeNextHexDigit = false;
        switch (u) {
        case u'\0': raw += "\\0"; escapeNextHexDigit = true; break;
        case u'\a': raw += "\\a"; break;
        case u'\b': raw += "\\b"; break;
        case u'\f': raw += "\\f"; break;
        case u'\n': raw += "\\n"; break;
        case u'\r': raw += "\\r"; break;
        case u'\t': raw += "\\t"; break;
        case u'\v': raw += "\\v"; break;
        case u'"': raw += "\\\""; break;
        case u'\\': raw += "\\\\"; break;
        default:
            if (u <= 0x1F) {
                raw += "\\x" + QByteArray::number(u, 16);
                escapeNextHexDigit = true;
            } else {
                raw += QStringView(&c, 1).toUtf8();
            }
        }
    }
    // Outer spaces would be trimmed on reading unless quoted. Tabs need no check, as they are
    // already written as \t.
    if (quoted || (!raw.isEmpty() && (raw.front() == ' ' || raw.back() == ' ')))
        raw = '"' + raw + '"';
    return raw;
}

// Walks the raw value once, gathering plain bytes and appending escapes directly as UTF-16. The
// pending bytes are flushed before each escape to keep the order. Returns nullopt for a list or a
// typed value; an empty value gives an empty text.
std::optional<QString> SettingsFile::unescapedValue(QByteArrayView raw)
{
    QByteArray bytes; // UTF-8 of the text, decoded once at the end
    QString text;
    const auto flush = [&] {
        text += QString::fromUtf8(bytes);
        bytes.clear();
    };
    bool inQuotes = false;
    bool quoted = false;
    // Trailing spaces of an unquoted value go, but none that an escape produced.
    qsizetype keep = 0;
    qsizetype i = 0;
    const auto skipSpaces = [&] {
        while (i < raw.size() && (raw.at(i) == ' ' || raw.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    while (i < raw.size()) {
        const char c = raw.at(i);
        if (c == '\\') {
            ++i;
            if (i >= raw.size())
                break;
            const char e = raw.at(i++);
            flush();
            switch (e) {
            case 'a': text += u'\a'; break;
            case 'b': text += u'\b'; break;
            case 'f': text += u'\f'; break;
            case 'n': text += u'\n'; break;
            case 'r': text += u'\r'; break;
            case 't': text += u'\t'; break;
            case 'v': text += u'\v'; break;
            case '"': case '?': case '\'': case '\\': text += QLatin1Char(e); break;
            case 'x': {
                char16_t value = 0;
                bool any = false;
                while (i < raw.size() && hexValue(raw.at(i)) >= 0) {
                    // Takes as many digits as follow; the cast keeps the low 16 bits, so "\x12345"
                    // gives U+2345.
                    value = char16_t((value << 4) + hexValue(raw.at(i++)));
                    any = true;
                }
                if (any)
                    text += QChar(value);
                break;
            }
            case '\n':
            case '\r':
                // A line continuation.
                if (i < raw.size() && (raw.at(i) == '\n' || raw.at(i) == '\r') && raw.at(i) != e)
                    ++i;
                break;
            default:
                if (e >= '0' && e <= '7') {
                    char16_t value = char16_t(e - '0');
                    // Octal, also of open length: "\101" gives 65, the letter A.
                    while (i < raw.size() && raw.at(i) >= '0' && raw.at(i) <= '7')
                        value = char16_t((value << 3) + (raw.at(i++) - '0'));
                    text += QChar(value);
                }
                break; // any other escaped character is dropped
            }
            // Everything up to here is protected from the final trim: in a value "a\t" followed by
            // two spaces, keep is 2, so the spaces go and the tab stays.
            keep = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // Blanks after a closing quote are not part of the text.
            if (!inQuotes)
                skipSpaces();
            continue;
        }
        if (c == ',' && !inQuotes)
            return std::nullopt; // a list, not one text
        bytes += c;
        ++i;
    }
    flush();
    if (!quoted) {
        while (text.size() > keep && (text.back() == u' ' || text.back() == u'\t'))
            text.chop(1);
    }
    // Undoes the doubling of escapedValue: "@@home" gives "@home".
    if (text.startsWith(u'@')) {
        if (text.startsWith(QStringLiteral("@@")))
            return text.mid(1);
        return std::nullopt; // "@Variant(…)", "@ByteArray(…)", "@Invalid()" and the like
    }
    return text;
}

} // namespace orvu::app
