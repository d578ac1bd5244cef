// The settings file, the provider configuration, the profile name and the profile photo, with
// the real settings file, the real vault and the test session's keyring.

#include "CoordinatorTest.h"
#include "Records.h"
#include "app/SettingsArea.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// A single flat colour keeps the PNG small. photoChoices() relies on that when it pads the bytes
// up to the size limit.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Tests that need stored values or files put them in place around start(), which brings up the
// model: settings go in before it, photos after it. Results are then read from the model and,
// where something is saved, again from the settings file or through a second LocalEncryptedStore,
// so that a value held only in memory doesn't pass.
class TestSettings : public QObject, CoordinatorTest
{
    Q_OBJECT

    void start()
    {
        startModel();
    }
    // Returns the path even if the file could not be opened for writing; the import then meets a
    // missing file and the row fails on its toast.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_ports->folder.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    // The file as another program reads it.
    QVariant stored(const QString &key)
    {
        // A key that isn't there gives an invalid QVariant, which is how theLegacyDarkModeFlag()
        // tells that the old key is gone.
        return QSettings(m_ports->settingsPath(), QSettings::IniFormat).value(key);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
    }

    void storedSettingsAreReadBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // The property's name and the enumerator as an int let one test body serve four different
        // enums.
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("expected");
        QTest::newRow("appearance") << "orvu.appearance" << QVariant("dark") << "appearance" << int(AppModel::Appearance::Dark);
        // Each setting has a row with a text the model doesn't know. It must fall back to a fixed
        // choice: System, Glass, Automatic or CurrentReport.
        QTest::newRow("unknown appearance") << "orvu.appearance" << QVariant("sepia") << "appearance" << int(AppModel::Appearance::System);
        // The stored text is the skin's title, which need not resemble the enumerator: "Windows 95
        // Zen" stands for Windows95.
        QTest::newRow("skin by its title") << "orvu.skin" << QVariant("Windows 95 Zen") << "skin" << int(AppModel::Skin::Windows95);
        QTest::newRow("unknown skin title") << "orvu.skin" << QVariant("Aqua") << "skin" << int(AppModel::Skin::Glass);
        QTest::newRow("OCR engine") << "orvu.ocrMode" << QVariant("paddleOCR") << "ocrMode" << int(AppModel::OCRMode::PaddleOCR);
        QTest::newRow("unknown OCR engine") << "orvu.ocrMode" << QVariant("vision") << "ocrMode" << int(AppModel::OCRMode::Automatic);
        QTest::newRow("chat scope") << "orvu.chatContextScope" << QVariant("none") << "chatContextScope" << int(AppModel::ChatScope::None);
        QTest::newRow("unknown chat scope") << "orvu.chatContextScope" << QVariant("all") << "chatContextScope" << int(AppModel::ChatScope::CurrentReport);
    }

    void storedSettingsAreReadBack()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, property);
        QFETCH(int, expected);
        // Has to come before start(), as the test is about what the model takes from the settings
        // when it comes up.
        m_ports->settings->setValue(key, value);
        start();
        // Looked up by name at run time. A name that is no property would give an invalid
        // QVariant, whose toInt() is 0, so a new row must spell it exactly.
        QCOMPARE(model().property(property.toLatin1().constData()).toInt(), expected);
    }

    void theLegacyDarkModeFlag_data()
    {
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<int>("expected");
        QTest::newRow("true") << QVariant(true) << int(AppModel::Appearance::Dark);
        QTest::newRow("false") << QVariant(false) << int(AppModel::Appearance::Light);
    }

    void theLegacyDarkModeFlag()
    {
        QFETCH(QVariant, flag);
        QFETCH(int, expected);
        // Only the old flag is set and no orvu.appearance, so the flag alone decides the
        // appearance at start.
        m_ports->settings->setValue(QStringLiteral("orvu.darkMode"), flag);
        start();
        QCOMPARE(int(model().appearance()), expected);
        // Read, not removed, at start; the next appearance change removes it.
        QVERIFY(stored(QStringLiteral("orvu.darkMode")).isValid());
        model().toggleDarkMode();
        // The toggle starts from what the flag gave: true starts Dark and ends Light, false starts
        // Light and ends Dark.
        QCOMPARE(int(model().appearance()),
                 int(expected == int(AppModel::Appearance::Dark) ? AppModel::Appearance::Light : AppModel::Appearance::Dark));
        QVERIFY(!stored(QStringLiteral("orvu.darkMode")).isValid());
    }

    void settersWriteTheirKeysVerbatim()
    {
        start();
        model().setAppearance(AppModel::Appearance::Light);
        model().setSkin(AppModel::Skin::MacOS9);
        model().setOCRMode(AppModel::OCRMode::AppleVision);
        // Called after setOCRMode(), whose toast is still expected below, so changing the chat
        // scope must not replace it.
        model().setChatContextScope(AppModel::ChatScope::VerifiedHistory);
        // These texts are the stored format. storedSettingsAreReadBack() reads texts of the same
        // kind, so changing one would leave values already in users' files unrecognised.
        QCOMPARE(stored(QStringLiteral("orvu.appearance")).toString(), QStringLiteral("light"));
        QCOMPARE(stored(QStringLiteral("orvu.skin")).toString(), QStringLiteral("Mac OS 9"));
        QCOMPARE(stored(QStringLiteral("orvu.ocrMode")).toString(), QStringLiteral("appleVision"));
        QCOMPARE(stored(QStringLiteral("orvu.chatContextScope")).toString(), QStringLiteral("verifiedHistory"));
        QCOMPARE(model().toastText(), QStringLiteral("On-device selected for local extraction."));
        // The file sits where the settings of the user live, under the keys as they are.
        QFile file(m_ports->settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Searched in the raw bytes, since reading through QSettings would hide an escaped key or
        // a quoted value.
        QVERIFY(file.readAll().contains("orvu.skin=Mac OS 9"));
    }

    // A skin or appearance is stored before it is announced: whatever follows the announcement
    // finds the new value in the settings too.
    void storedBeforeAnnounced()
    {
        start();
        QString skinAtSignal, appearanceAtSignal;
        // The slot runs inside the emit, on the same thread, so it catches what is stored at that
        // very moment. Were the signal sent first, the string would hold the earlier value.
        connect(&model(), &AppModel::skinChanged, this,
                [&] { skinAtSignal = stored(QStringLiteral("orvu.skin")).toString(); });
        connect(&model(), &AppModel::appearanceChanged, this,
                [&] { appearanceAtSignal = stored(QStringLiteral("orvu.appearance")).toString(); });
        model().setSkin(AppModel::Skin::Notion);
        model().setAppearance(AppModel::Appearance::Dark);
        QCOMPARE(skinAtSignal, QStringLiteral("Notion"));
        QCOMPARE(appearanceAtSignal, QStringLiteral("dark"));
    }

    void providerConfiguration_data()
    {
        QTest::addColumn<AppModel::Provider>("provider");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("model");
        // With nothing stored, these are the defaults. The first three providers have an empty
        // endpoint; the three local runtimes each get a loopback address with a port of its own.
        QTest::newRow("openai") << AppModel::Provider::OpenAI << QString() << "gpt-5.6-sol";
        QTest::newRow("claude") << AppModel::Provider::Claude << QString() << "claude-sonnet-5";
        QTest::newRow("gemini") << AppModel::Provider::Gemini << QString() << "gemini-2.5-pro";
        QTest::newRow("ollama") << AppModel::Provider::Ollama << "http://127.0.0.1:11434" << "llama3.2";
        QTest::newRow("llama.cpp") << AppModel::Provider::LlamaCpp << "http://127.0.0.1:8080" << "local-model";
        QTest::newRow("lm studio") << AppModel::Provider::LMStudio << "http://127.0.0.1:1234" << "local-model";
    }

    void providerConfiguration()
    {
        QFETCH(AppModel::Provider, provider);
        QFETCH(QString, endpoint);
        QFETCH(QString, model);
        start();
        // The fetched column "model" hides the function of that name here, hence this->.
        const QVariantMap configuration = this->model().configuration(provider);
        QCOMPARE(configuration.value(QStringLiteral("endpoint")).toString(), endpoint);
        QCOMPARE(configuration.value(QStringLiteral("model")).toString(), model);
    }

    void storedConfigurationIsCutNotChecked()
    {
        m_ports->settings->setValue(QStringLiteral("orvu.ollama.endpoint"), QString(3000, QLatin1Char('e')));
        // The leading space counts: 301 characters are cut to 256, the space and 255 letters.
        // Nothing is trimmed, and an endpoint of 3000 letters that is no URL is still kept, as its
        // first 2048.
        m_ports->settings->setValue(QStringLiteral("orvu.ollama.model"), QStringLiteral(" ") + QString(300, QLatin1Char('m')));
        start();
        const QVariantMap configuration = model().configuration(AppModel::Provider::Ollama);
        QCOMPARE(configuration.value(QStringLiteral("endpoint")).toString(), QString(2048, QLatin1Char('e')));
        QCOMPARE(configuration.value(QStringLiteral("model")).toString(),
                 QStringLiteral(" ") + QString(255, QLatin1Char('m')));
    }

    void remoteModelFlagOnlyForLocalRuntimes()
    {
        // The flag is stored as true for OpenAI as well, and must be ignored there. LM Studio has
        // no stored flag and so reads as false.
        m_ports->settings->setValue(QStringLiteral("orvu.openai.modelIsRemote"), true);
        m_ports->settings->setValue(QStringLiteral("orvu.ollama.modelIsRemote"), true);
        start();
        QVERIFY(!model().isRemoteLocalModel(AppModel::Provider::OpenAI));
        QVERIFY(model().isRemoteLocalModel(AppModel::Provider::Ollama));
        QVERIFY(!model().isRemoteLocalModel(AppModel::Provider::LMStudio));
    }

    void profileNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<QString>("initials");
        // The pair \r\n becomes one space, not two, and the ends are trimmed. Initials come from
        // the first and last words, so Byron gives none.
        QTest::newRow("line breaks become spaces") << " Ada\nByron\r\nLovelace \n" << "Ada Byron Lovelace" << "AL";
        QTest::newRow("two words") << "grace hopper" << "grace hopper" << "GH";
        // A single word gives its first two letters.
        QTest::newRow("one word") << "ada" << "ada" << "AD";
        QTest::newRow("150 characters keep 120") << QString(150, QLatin1Char('x')) << QString(120, QLatin1Char('x')) << "XX";
        // Here the é is an e followed by a combining accent, two code units but one letter. The
        // initial must keep both, so the result is three code units long for two letters.
        QTest::newRow("accented letters count once") << QStringLiteral("e\u0301mile zola") << QStringLiteral("e\u0301mile zola") << QStringLiteral("E\u0301Z");
    }

    void profileNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, savedName);
        QFETCH(QString, initials);
        start();
        // Before a name is saved the setup is showing and placeholders stand in for the initials
        // and the name; the checks after the save are thus seen to change something.
        QVERIFY(model().showingProfileSetup());
        QCOMPARE(model().initials(), QStringLiteral("OR"));
        QCOMPARE(model().displayName(), QStringLiteral("Your profile"));

        model().saveProfileName(typed);

        QCOMPARE(model().clientName(), savedName);
        QCOMPARE(model().initials(), initials);
        QCOMPARE(model().displayName(), savedName);
        QVERIFY(!model().showingProfileSetup());
        QCOMPARE(model().toastText(), QStringLiteral("Profile saved in the encrypted vault."));
        // Read by a separate store with no wait before it, so the save must be finished by the
        // time saveProfileName() returns.
        QCOMPARE(LocalEncryptedStore(m_ports->dataFolder()).loadStateWithRecovery().state.profileName, savedName);
    }

    void aBlankNameChangesNothing()
    {
        start();
        // Nothing is left once the whitespace is trimmed. The name is refused silently: no toast,
        // the setup stays open and no library file is created.
        model().saveProfileName(QStringLiteral(" \n\t "));
        QCOMPARE(model().clientName(), QString());
        QVERIFY(model().showingProfileSetup());
        QCOMPARE(model().toastText(), std::nullopt);
        QVERIFY(!QFile::exists(m_ports->libraryPath()));
    }

    void photoChoices_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("toast");
        // This text answers more than size: an empty file, a directory and a FIFO get it too. The
        // next one covers a missing file, a wrong container and too many pixels, while a PNG that
        // fails to decode has a message of its own.
        const QString tooLarge = QStringLiteral("Choose a profile image smaller than 5 MB.");
        const QString notSaved = QStringLiteral("The profile photo could not be saved.");
        QTest::newRow("a real PNG") << "png" << "Profile photo encrypted on this computer.";
        QTest::newRow("exactly 5 MiB") << "exact" << "Profile photo encrypted on this computer.";
        QTest::newRow("one byte more") << "over" << tooLarge;
        QTest::newRow("empty") << "empty" << tooLarge;
        QTest::newRow("a 2 GB file") << "huge" << tooLarge;
        QTest::newRow("a directory") << "directory" << tooLarge;
        // A plain open of a FIFO for reading waits for a writer, and none comes here. The kind of
        // file has to be checked first, or the test would hang.
        QTest::newRow("a FIFO") << "fifo" << tooLarge;
        QTest::newRow("missing") << "missing" << notSaved;
        QTest::newRow("a PDF named .png") << "pdf" << notSaved;
        QTest::newRow("a PNG named .jpg") << "pngAsJpg" << "Profile photo encrypted on this computer.";
        QTest::newRow("over 50 megapixels") << "megapixels" << notSaved;
        QTest::newRow("a PNG cut short") << "truncated" << QStringLiteral("That image could not be read.");
    }

    void photoChoices()
    {
        QFETCH(QString, kind);
        QFETCH(QString, toast);
        start();
        const QByteArray png = pngBytes(40, 30);
        // The path for every kind but "pngAsJpg". "missing" has no branch below, so nothing is
        // created there.
        QString path = m_ports->folder.filePath(QStringLiteral("photo.png"));
        if (kind == QLatin1String("png")) {
            writeFile(QStringLiteral("photo.png"), png);
        } else if (kind == QLatin1String("exact") || kind == QLatin1String("over")) {
            // Bytes after the image's end are ignored by decoders; they set the size.
            const qsizetype size = 5'242'880 + (kind == QLatin1String("over") ? 1 : 0);
            // The limit is 5 × 1024 × 1024 = 5,242,880 bytes and is itself allowed; 5,242,881 is
            // refused.
            writeFile(QStringLiteral("photo.png"), png + QByteArray(size - png.size(), '\0'));
        } else if (kind == QLatin1String("empty")) {
            writeFile(QStringLiteral("photo.png"), {});
        } else if (kind == QLatin1String("huge")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The cast comes first because 2 × 1024 × 1024 × 1024 is 2^31, one more than a 32-bit
            // int can hold.
            QVERIFY(file.resize(qint64(2) * 1024 * 1024 * 1024)); // sparse: nothing is written
        } else if (kind == QLatin1String("directory")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("pdf")) {
            QFile pdf(QStringLiteral(ORVU_FIXTURES_DIR "/intake/text-report.pdf"));
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            writeFile(QStringLiteral("photo.png"), pdf.readAll());
        } else if (kind == QLatin1String("pngAsJpg")) {
            // The container is read from the bytes, not from the name.
            path = writeFile(QStringLiteral("photo.jpg"), png);
        } else if (kind == QLatin1String("megapixels")) {
            // 8000 × 7000 pixels in a small file: one bit a pixel, one colour.
            QImage image(8000, 7000, QImage::Format_Mono);
            // 8000 × 7000 is 56 million pixels, over the 50 million allowed. A new QImage's pixels
            // are uninitialised, so the fill is what makes them uniform and the PNG small.
            image.fill(0);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(image.save(&buffer, "PNG"));
            // Makes sure the byte limit isn't what refuses this image; that would give the other
            // toast and leave the pixel limit untested.
            QVERIFY(bytes.size() < 5'242'880);
            writeFile(QStringLiteral("photo.png"), bytes);
        } else if (kind == QLatin1String("truncated")) {
            // The cut takes the 12-byte end chunk and 8 bytes before it. The signature and header
            // stay whole, so the file still passes for a PNG and fails only when decoded.
            writeFile(QStringLiteral("photo.png"), png.left(png.size() - 20));
        }

        const bool stored = model().importProfilePhoto(QUrl::fromLocalFile(path));

        QCOMPARE(model().toastText(), toast);
        // Derived from the toast's opening words, so a new row for an accepted photo needs a toast
        // that starts the same way.
        const bool expectStored = toast.startsWith(QLatin1String("Profile photo encrypted"));
        QCOMPARE(stored, expectStored);
        // The return value, the bytes in memory and the sealed file must agree: a refused photo
        // leaves none of them behind.
        QCOMPARE(model().settingsArea().profilePhotoBytes().has_value(), expectStored);
        const QString sealed = m_ports->folder.filePath(QStringLiteral("Orvu/profile-photo.orvu"));
        QCOMPARE(QFile::exists(sealed), expectStored);
        if (expectStored) {
            // Sealed, not the picture itself.
            QFile file(sealed);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // These 16 bytes are the PNG signature and the length and type of the header chunk,
            // the same in every PNG, so even a re-encoded picture stored in the clear would be
            // found.
            QVERIFY(!file.readAll().contains(png.left(16)));
            // The sealed file must open again, through a separate store, to the same bytes the
            // model holds.
            QCOMPARE(LocalEncryptedStore(m_ports->dataFolder()).loadProfilePhoto(),
                     model().settingsArea().profilePhotoBytes());
        }
    }

    void removingThePhoto()
    {
        start();
        writeFile(QStringLiteral("photo.png"), pngBytes(10, 10));
        QVERIFY(model().importProfilePhoto(QUrl::fromLocalFile(m_ports->folder.filePath(QStringLiteral("photo.png")))));
        // Only the first deletion is made to fail, so the same call can succeed when it is
        // repeated below.
        m_ports->vault->failNth(FailingVault::Operation::deleteProfilePhoto, 1);
        model().removeProfilePhoto();
        QCOMPARE(model().toastText(), QStringLiteral("The profile photo could not be removed."));
        // After a failed deletion the photo stays in memory too, in step with the file that is
        // still on disk.
        QVERIFY(model().settingsArea().profilePhotoBytes().has_value());

        model().removeProfilePhoto();
        QCOMPARE(model().toastText(), QStringLiteral("Profile photo removed."));
        QVERIFY(!model().settingsArea().profilePhotoBytes().has_value());
        // Removal has to reach the disk as well; a sealed file left behind would still hold the
        // picture.
        QVERIFY(!QFile::exists(m_ports->folder.filePath(QStringLiteral("Orvu/profile-photo.orvu"))));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
