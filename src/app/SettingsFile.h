#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The settings file ($XDG_CONFIG_HOME/Orvu/Orvu.conf): INI text in the form QSettings reads and
// writes, read and written here without QSettings. QSettings turns a value written as
// "@Variant(…)" into a QVariant by deserialising it, without bound on how deeply lists nest, and
// it does so for every key of a section as soon as one key of it is read; a hostile file could
// exhaust the stack before the first setting is known. Here every value is only ever text: the
// keys Orvu uses hold strings and flags, and a value written in any of QSettings' typed forms
// ("@Variant(…)", "@ByteArray(…)", a list) reads as unreadable, the same as absent. Whatever the
// file holds besides the keys that are set or removed is written back as it stood.
namespace orvu::app {

class SettingsFile
{
public:
    // Orvu's own file holds a few hundred bytes; anything over this is not read.
    static constexpr qint64 readLimit = 1024 * 1024;

    enum class State {
        missing, // nothing at the path: no values, and the first change creates the file
        read,    // the file's values
        refused, // not a regular file, over the limit, or unreadable: no values, and the file is
                 // never written (changes last for this run only)
    };

    // Reads the file at `path` (links followed) without ever waiting on it: a FIFO or a device in
    // its place is refused, as is a file over the read limit.
    static SettingsFile load(const QString &path);
    // Parses INI text.
    static SettingsFile parse(const QByteArray &text);

    State state() const { return m_state; }
    // The text of a top-level key ([General] section); none when it is absent or its value is not
    // plain text.
    std::optional<QString> text(const QString &key) const;
    // Sets a top-level key to `text` (written as QSettings writes a string).
    void setText(const QString &key, const QString &text);
    // Removes a top-level key.
    void remove(const QString &key);
    // The INI text: the [General] section first, then every other section as it was read.
    QByteArray serialised() const;

    // The value as QSettings writes a string in INI text, and its reading back.
    static QByteArray escapedValue(const QString &text);
    static std::optional<QString> unescapedValue(QByteArrayView raw);

private:
    struct Entry
    {
        QString key;     // unescaped
        QByteArray raw;  // the key as written
        QByteArray value; // as written
    };
    struct Section
    {
        QByteArray rawName;
        QList<Entry> entries;
    };
    Section &general();
    const Section *findGeneral() const;

    State m_state = State::missing;
    QList<Section> m_sections;
};

} // namespace orvu::app
