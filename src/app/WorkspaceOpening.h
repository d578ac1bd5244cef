#pragma once

// WorkspaceOpening: opening the workspace at start-up and after an unlock. Owns the load (one at
// a time: starting one cancels the one still running), whether it runs, the vault's refusal to
// be opened by this window (its data folder could not be locked), deleting everything as an
// earlier run left it (finished before anything else is read), the keyring probe raced against
// an 8-second timer, reading the library off the GUI thread (the stored-data check, the key
// check, recovery, settled reports, the legacy profile name, the photo) and publishing it in
// one step, or publishing the vault as blocked with the reason. What it publishes goes to the
// coordinator (the six saved values, through AreaHost), to the vault session (loaded, read-only,
// the saved state, the status, the originals), to the settings (the photo), to the providers (the
// saved credentials) and to the presentation (the profile sheet).

#include "app/AreaHost.h"
#include "app/Operations.h"
#include "model/OrvuState.h"
#include "vault/LocalEncryptedStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace orvu::app {

class PresentationArea;
class ProviderArea;
class SettingsArea;
class VaultSession;

// How the start-up's question "is the vault key there" was answered.
struct VaultKeyProbeResult
{
    enum class Kind { unavailable, available, missing, timedOut };
    Kind kind = Kind::timedOut;
    // The keyring's failure sentence (unavailable only).
    QString detail;
};

class WorkspaceOpening : public QObject
{
    Q_OBJECT

public:
    // Reads whether the vault refuses this window and, if not, what deleting everything an earlier
    // run left unfinished; the settings that deletion removes go at once, before any are read
    // (so the privacy lock it turned off does not hold the finishing back).
    WorkspaceOpening(AreaHost &host, VaultSession &vault, SettingsArea &settings, ProviderArea &providers,
                     PresentationArea &presentation);

    // Why this window does not open the vault at all (its data folder could not be locked), or
    // empty. Set once, at construction.
    const QString &refusal() const { return m_refusal; }
    // A load is running.
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);

    // Starts (or restarts) the load; nothing when the vault refused this window.
    void begin();
    // Cancels the load that runs (a lock, deleting everything).
    void cancel() { m_loadOperation.cancel(); }
    // The whole load: the unfinished deletion, the stored-data check, the keyring probe, then the
    // library. Stops without publishing anything once `operation` is cancelled or the generation
    // moved on (it checks isLive(), so the owner check's operation may run it too).
    QCoro::Task<void> open(Operation operation);
    // Publishes a blocked vault: not ready, `message`, no profile sheet, nothing loaded.
    void block(const QString &message);

    // Races the keyring against an 8-second timer; the first answer wins, a cancelled wait reads
    // as timed out. The keyring call runs on the executor and is never waited for past the timer.
    static QCoro::Task<VaultKeyProbeResult> probeVaultKey(Ports ports, bool createIfMissing,
                                                          CancellationToken cancellation);

    // What one load read from the vault, off the GUI thread, for publish().
    struct OpenedLibrary
    {
        // blocked: blockedText says why; fresh: no stored data (the state is the empty library
        // under the legacy name); stored: the library as it is to be published.
        enum class Outcome { blocked, fresh, stored };
        Outcome outcome = Outcome::blocked;
        QString blockedText;
        OrvuState state;
        bool recovered = false;
        // The name under which the unreadable library the copy replaced was kept aside; empty
        // when none was.
        QString keptDamaged;
        // A report left analysing was settled (the library is saved after publishing).
        bool resetReports = false;
        // A later version's library: published as it is, and nothing is saved.
        bool readOnly = false;
        // What the start could not finish, for the vault's status (an unreadable journal).
        QString journalNotice;
        // The recovered library could not be written back (why), for the vault's status.
        QString writeBackFailure;
        LocalEncryptedStore::OriginalsInVault originals;
        std::optional<QByteArray> photo;
        bool photoFailed = false;
    };
    // The stored-data check, the key check, the library with recovery, its settled reports and
    // chosen profile name, and the photo. With `finishIntents`, what earlier runs recorded and
    // did not finish (LocalEncryptedStore::finishRecordedIntents) is finished once the library
    // has loaded. Blocking; runs on the executor.
    static OpenedLibrary readLibrary(VaultPort &vault, KeyringPort &keyring, const QString &legacyName,
                                     bool finishIntents = false);

Q_SIGNALS:
    void loadingChanged();

private:
    QCoro::Task<void> run(Operation operation);
    // Reads the library on the executor and publishes it in one step. False when nothing was
    // published because the coordinator is gone or `operation` is no longer live (the loading
    // flag is then cleared when the coordinator is still there).
    QCoro::Task<bool> loadLibrary(Operation operation);
    // Publishes what readLibrary() found; saves when a report was settled or the legacy name
    // was adopted, and then forgets the legacy name.
    void publish(OpenedLibrary opened, const QString &legacyName);
    // The legacy profile name of older versions, cleaned; empty when none is stored.
    QString legacyProfileName() const;

    AreaHost &m_host;
    VaultSession &m_vault;
    SettingsArea &m_settings;
    ProviderArea &m_providers;
    PresentationArea &m_presentation;
    QString m_refusal;
    bool m_loading = false;
    // Set once a load has published a library (or the empty start): only the first load of a
    // process, before any import or deletion of this process can have started, finishes what
    // earlier runs recorded.
    bool m_publishedALibrary = false;
    // Deleting everything as an earlier run left it, finished by the first load.
    LocalEncryptedStore::UnfinishedDeletion m_unfinishedDeletion = LocalEncryptedStore::UnfinishedDeletion::none;
    OperationSlot m_loadOperation; // checked by generation only
};

} // namespace orvu::app
