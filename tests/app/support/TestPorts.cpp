/*
 * Wires the vault, keyring and settings to one temporary folder and hands them out with the fakes;
 * ports() copies shared pointers, so the test and the coordinator act on the same objects.
 */
#include "TestPorts.h"

#include "app/RealPorts.h"
#include "vault/LocalEncryptedStore.h"

namespace orvu::test {

TestPorts::TestPorts()
{
    // Wrapped and kept as members, so a test can make chosen calls fail.
    vault = std::make_shared<FailingVault>(app::makeRealVault(folder.path()));
    keyring = std::make_shared<FailingKeyring>(app::makeRealKeyring(folder.path()));
    settings = app::makeRealSettings(settingsPath());
    intake = app::makeRealIntake();
}

QString TestPorts::libraryPath() const
{
    return folder.filePath(LocalEncryptedStore::folderName + QLatin1Char('/') + LocalEncryptedStore::libraryFileName);
}

app::Ports TestPorts::ports() const
{
    app::Ports ports;
    ports.vault = vault;
    ports.keyring = keyring;
    ports.ownerCheck = ownerCheck;
    ports.intake = intake;
    ports.providers = providers;
    ports.settings = settings;
    ports.clock = clock;
    ports.clipboard = clipboard;
    ports.urlOpener = urlOpener;
    ports.saveLocation = saveLocation;
    ports.executor = executor;
    return ports;
}

} // namespace orvu::test
