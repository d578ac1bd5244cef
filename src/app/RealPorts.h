#pragma once

#include "app/Ports.h"

#include <QUrl>

namespace orvu::app {

// Where the real ports reach out. The defaults are the application's; tests point the vault,
// the settings file and the provider hosts elsewhere.
struct RealPortsOptions
{
    // The data folder holding the "Orvu" vault folder; empty for $XDG_DATA_HOME.
    QString dataFolder;
    // The settings file; empty for $XDG_CONFIG_HOME/Orvu/Orvu.conf.
    QString settingsPath;
    // Only look: the vault, the keyring and the settings file are read and never changed (no
    // start-up finishing, no recovery written back, no key made, no setting removed). What would
    // change them succeeds without doing anything. For a run that reports the vault's state.
    bool readOnly = false;
    // Not empty: the window could not lock its data folder and must not open the vault (the
    // sentence to show, see lockRefusalText). The vault then refuses every call, and nothing of
    // the vault, the keyring or the settings is changed.
    QString refusal;
    QUrl openAIBaseURL;  // empty for each client's public host
    QUrl claudeBaseURL;
    QUrl geminiBaseURL;
};

// The settings file the application uses: $XDG_CONFIG_HOME/Orvu/Orvu.conf (INI).
QString defaultSettingsPath();

// The ports over the real libraries and the platform: LocalEncryptedStore, KeychainStore,
// DeviceOwnerAuthenticator, ReportDocumentProcessor and HealthDataSheetImporter, the provider
// clients, the settings file (SettingsFile.h), a boot-time clock, QClipboard, QDesktopServices, a file dialog and
// QtConcurrent. The clipboard, URL and file-dialog ports need a QApplication.
Ports makeRealPorts(const RealPortsOptions &options = {});

// The pieces, for tests that pair a real port with fakes.
std::shared_ptr<VaultPort> makeRealVault(const QString &dataFolder = {});
// The vault of a run that only looks (RealPortsOptions::readOnly), and the one of a window that
// could not lock its data folder (RealPortsOptions::refusal).
std::shared_ptr<VaultPort> makeReadOnlyVault(const QString &dataFolder = {});
std::shared_ptr<VaultPort> makeRefusingVault(const QString &reason);
// The keyring of such runs: reads pass through; nothing is made, saved or deleted.
std::shared_ptr<KeyringPort> makeReadOnlyKeyring(std::shared_ptr<KeyringPort> inner);
// `dataFolder`: the vault whose lock serialises creating the key (empty for $XDG_DATA_HOME).
std::shared_ptr<KeyringPort> makeRealKeyring(const QString &dataFolder = {});
std::shared_ptr<SettingsPort> makeRealSettings(const QString &path);
std::shared_ptr<OwnerCheckPort> makeRealOwnerCheck();
std::shared_ptr<ClockPort> makeRealClock();
std::shared_ptr<ClipboardPort> makeRealClipboard();
std::shared_ptr<IntakePort> makeRealIntake();
std::shared_ptr<ProvidersPort> makeRealProviders(const RealPortsOptions &options = {});
std::shared_ptr<ExecutorPort> makeRealExecutor();

// The MIME entry that tells clipboard managers to keep a copied text out of their history.
inline constexpr const char *passwordManagerHintFormat = "x-kde-passwordManagerHint";

} // namespace orvu::app
