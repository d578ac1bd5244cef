// The settings file as the coordinator reads it at start: Qt's INI reader, then every stored
// choice (appearance, skin, recognition engine, chat scope, connected local runtimes, the
// privacy lock) read back into the coordinator, whose whole property surface is then read. The
// input is the file's text; a last line turns the privacy lock on, so that the coordinator
// reads nothing from the vault or the keyring (the keyring is a stand-in that holds nothing
// either way). Nothing in the file may stop the coordinator from starting. Seeds: settings files
// of the kinds the application writes (fuzz/make_seeds.py); dictionary: fuzz/settings.dict.
#include "app/AppModel.h"
#include "app/RealPorts.h"
#include "vault/KeychainBackend.h"
#include "vault/KeychainStore.h"

#include <QApplication>
#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace orvu;

namespace {

class EmptyKeyring final : public KeychainBackend
{
public:
    ReadResult read(const QString &, const QString &) override { return {keychainstatus::itemNotFound, std::nullopt}; }
    qint32 update(const QString &, const QString &, const QByteArray &, SecretContent) override { return keychainstatus::notAvailable; }
    qint32 add(const QString &, const QString &, const QByteArray &, SecretContent, const QString &) override
    {
        return keychainstatus::notAvailable;
    }
    qint32 remove(const QString &, const QString &) override { return keychainstatus::itemNotFound; }
};

} // namespace

// OpenSSL sets up its global tables on first use (the real ports reach it) and frees them only
// at its own exit; the leak checker would take them for a leak of the input that came first.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libcrypto.so\nleak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: tearing the application down among the exit handlers races Qt's own
    // thread-local storage (the font cache), after every input has run.
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    KeychainStore::setBackend(std::make_shared<EmptyKeyring>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static int run = 0;
    // Qt keeps parsed settings files in a process-wide cache keyed by path and modification
    // time: every run gets a file of its own.
    const QString path = folder.filePath(QStringLiteral("Orvu-%1.conf").arg(++run));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
        file.write("\n[General]\norvu.privacyLockEnabled=true\n");
    }
    {
        app::RealPortsOptions options;
        options.dataFolder = folder.filePath(QStringLiteral("data"));
        options.settingsPath = path;
        app::AppModel model(app::makeRealPorts(options));
        const QMetaObject *meta = model.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            (void)meta->property(i).read(&model);
    }
    QFile::remove(path);
    return 0;
}
