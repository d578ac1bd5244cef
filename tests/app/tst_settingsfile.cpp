// The settings file read and written without QSettings, against QSettings itself: what either
// writes, the other reads back the same; typed values read as absent and survive a rewrite.

#include "app/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvu::app;

// Compares SettingsFile with QSettings in its INI format over one file in a temporary directory. A
// text goes through both directions: set and serialised here then read by QSettings, and set by
// QSettings then loaded here. Further tests mix values SettingsFile reads as absent with an edit,
// and load paths that are missing, empty or refused. The tests share that one path, so each
// depends on cleanup() having removed what the one before left there.
class SettingsFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Orvu.conf")); }

    // A failing QVERIFY returns from this helper alone, so the calling test carries on. The file
    // is closed when the function ends, which flushes the text before a caller reads it back.
    void writeText(const QByteArray &text)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private Q_SLOTS:
    // Runs after each data row, and is also called in the middle of a test to start over without a
    // file. QFile::remove does not remove a directory.
    void cleanup() { QFile::remove(path()); }

    void textsAsQSettingsHasThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Liquid Glass");
        // A null string compares equal to an empty one, so this row asks for a value that is
        // present and empty, not for a particular kind of emptiness.
        QTest::newRow("empty") << QString();
        QTest::newRow("address") << QStringLiteral("http://127.0.0.1:11434/v1?a=b;c");
        QTest::newRow("comma") << QStringLiteral("one, two");
        QTest::newRow("leading and trailing spaces") << QStringLiteral("  spaced  ");
        QTest::newRow("quotes and backslashes") << QStringLiteral("say \"hi\" \\ there\\");
        QTest::newRow("line breaks and tabs") << QStringLiteral("a\nb\r\nc\td");
        // The literals are split so that the compiler ends each hex escape there. The file format
        // has the same trap: an escaped control character followed by "1" or "f" could be read
        // back as one longer hex number.
        QTest::newRow("control characters before digits") << QStringLiteral("x\x01" "1\x1f" "f");
        // QSettings marks typed values with a leading at sign and doubles the sign in a text that
        // starts with one. A text that merely looks like a variant therefore has to come back as
        // text.
        QTest::newRow("leading at sign") << QStringLiteral("@Variant(not really)");
        QTest::newRow("two at signs") << QStringLiteral("@@x");
        QTest::newRow("non-ASCII") << QStringLiteral("Zoë – 名前");
        QTest::newRow("semicolon and hash") << QStringLiteral("# not ; a comment");
    }

    void textsAsQSettingsHasThem()
    {
        QFETCH(QString, text);
        const QString key = QStringLiteral("orvu.ollama.endpoint");

        // Written here, read by QSettings.
        SettingsFile file = SettingsFile::load(path());
        QCOMPARE(file.state(), SettingsFile::State::missing);
        file.setText(key, text);
        writeText(file.serialised());
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value(key).toString(), text);
        QCOMPARE(SettingsFile::load(path()).text(key), std::optional<QString>(text));

        // Written by QSettings, read here.
        cleanup();
        {
            // The inner scope matters: the QSettings destructor writes pending changes to disk,
            // and the load below needs them there.
            QSettings settings(path(), QSettings::IniFormat);
            settings.setValue(key, text);
            settings.setValue(QStringLiteral("orvu.privacyLockEnabled"), true);
        }
        const SettingsFile read = SettingsFile::load(path());
        QCOMPARE(read.state(), SettingsFile::State::read);
        QCOMPARE(read.text(key), std::optional<QString>(text));
        // A boolean has no type mark in the file, so it reads as the plain text "true" and not as
        // absent.
        QCOMPARE(read.text(QStringLiteral("orvu.privacyLockEnabled")), std::optional<QString>(QStringLiteral("true")));
    }

    // Anything QSettings would turn into another type reads as absent, and is written back as it
    // stood when other keys change.
    void typedValuesAreUnreadableAndKept()
    {
        {
            QSettings settings(path(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("orvu.skin"), QPoint(3, 4));
            settings.setValue(QStringLiteral("orvu.appearance"), QByteArray("dark"));
            settings.setValue(QStringLiteral("orvu.ocrMode"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
            // An invalid QVariant still makes an entry in the file, so this key exists although it
            // has no usable value.
            settings.setValue(QStringLiteral("orvu.chatContextScope"), QVariant());
            // The slash puts this entry in a group of its own. It is plain text, yet it is
            // expected to read as absent below and still be kept.
            settings.setValue(QStringLiteral("Other/entry"), QStringLiteral("kept"));
        }
        SettingsFile file = SettingsFile::load(path());
        for (const char *key : {"orvu.skin", "orvu.appearance", "orvu.ocrMode", "orvu.chatContextScope", "Other/entry"})
            QCOMPARE(file.text(QString::fromLatin1(key)), std::nullopt);

        // One key is added and one unreadable key removed, so the rewrite has to change the file
        // while carrying over the entries it could not read.
        file.setText(QStringLiteral("orvu.model"), QStringLiteral("llama3.2"));
        file.remove(QStringLiteral("orvu.chatContextScope"));
        writeText(file.serialised());
        QSettings settings(path(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("orvu.skin")).toPoint(), QPoint(3, 4));
        QCOMPARE(settings.value(QStringLiteral("orvu.appearance")).toByteArray(), QByteArray("dark"));
        QCOMPARE(settings.value(QStringLiteral("orvu.ocrMode")).toStringList(),
                 QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(settings.value(QStringLiteral("Other/entry")).toString(), QStringLiteral("kept"));
        QCOMPARE(settings.value(QStringLiteral("orvu.model")).toString(), QStringLiteral("llama3.2"));
        // Asks contains() because an entry holding an invalid value would look the same as a
        // missing one through value().
        QVERIFY(!settings.contains(QStringLiteral("orvu.chatContextScope")));
    }

    void filesThatAreNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<SettingsFile::State>("state");
        QTest::newRow("missing") << "missing" << SettingsFile::State::missing;
        // An empty file is a valid file without settings, so its state is read, unlike that of a
        // missing file.
        QTest::newRow("empty") << "empty" << SettingsFile::State::read;
        // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
        // load that blocked would hang the test.
        QTest::newRow("FIFO") << "fifo" << SettingsFile::State::refused;
        QTest::newRow("folder") << "folder" << SettingsFile::State::refused;
        QTest::newRow("over the limit") << "large" << SettingsFile::State::refused;
    }

    void filesThatAreNotRead()
    {
        QFETCH(QString, kind);
        QFETCH(SettingsFile::State, state);
        if (kind == QLatin1String("empty"))
            writeText({});
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path()));
        else if (kind == QLatin1String("large"))
            writeText("[General]\norvu.skin=Notion\n" + QByteArray(SettingsFile::readLimit, ';'));
        const SettingsFile file = SettingsFile::load(path());
        QCOMPARE(file.state(), state);
        // In the oversized file this key stands in front of the filler, 27 bytes in all with its
        // section line, so the file is over the limit by that much. Absence here shows that no
        // part of a refused file is used.
        QCOMPARE(file.text(QStringLiteral("orvu.skin")), std::nullopt);
        // cleanup() cannot remove a directory, and one left behind would break the next test's use
        // of the path.
        if (kind == QLatin1String("folder"))
            QDir().rmdir(path());
    }
};

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
