// Opening the workspace: the vault behind the keyring probe, and the library published.

#include "app/WorkspaceOpening.h"

#include "app/AnalysisArea.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/SettingsArea.h"
#include "app/VaultSession.h"

#include "app/Suspension.h"
#include "model/OrvuError.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"
#include "vault/FileSystemError.h"

namespace orvu::app {

namespace {

using namespace std::chrono_literals;

constexpr auto keyringProbeTimeout = 8s;

QString openingText() { return QStringLiteral("Opening the encrypted local vault\u2026"); }

QString missingKeyText()
{
    return QStringLiteral("Encrypted Orvu data exists, but its original %1 key is unavailable. "
                          "No replacement key was created.")
        .arg(wording::keyringNoun());
}

QString timedOutText()
{
    return QStringLiteral("%1 did not respond within 8 seconds. Unlock the %2 if needed, then "
                          "retry. No data was overwritten.")
        .arg(wording::keyringCapitalised(), wording::loginKeyring());
}

QString unavailableText(const QString &detail)
{
    return QStringLiteral("%1 could not release the existing Orvu %2. ").arg(wording::theSystem(), wording::keyringItem())
           + detail + QStringLiteral(" No data was overwritten.");
}

QString loadFailureText(const QString &description)
{
    if (description.isEmpty())
        return QStringLiteral("The encrypted Orvu library could not be opened. No data was overwritten.");
    return description + QStringLiteral(" No data was overwritten.");
}

const QString recoveredText =
    QStringLiteral("Orvu recovered the encrypted library from its last known-good local state.");
// Names the file as it stands in the vault folder, so that it can be found and handed on.
QString keptDamagedText(const QString &fileName)
{
    return QStringLiteral(" The library that could not be opened was kept as ") + fileName + QLatin1Char('.');
}
// A recovery that could not put the recovered library back in place, and why.
QString notWrittenBackText(const QString &reason)
{
    return QStringLiteral("The recovered library could not be written back: ") + reason
           + QStringLiteral(" Orvu tries again at the next save.");
}
// Where the journal that could not be read was kept, so that it can be found and handed on.
QString unreadableJournalText(const QString &keptAs, VaultPort &vault)
{
    QString root;
    try {
        root = vault.rootDirectory();
    } catch (const std::exception &) {
    }
    const QString where = keptAs.isEmpty() ? QStringLiteral("It is still there as journal.orvu")
                                           : QStringLiteral("It was kept as ") + keptAs;
    return QStringLiteral("Orvu could not read its record of removals under way, so some removals could not be "
                          "finished. ")
           + where + (root.isEmpty() ? QString() : QStringLiteral(" in ") + root) + QLatin1Char('.');
}

const QString photoErrorText =
    QStringLiteral("The encrypted profile photo could not be opened. Your health library is still available.");

// Our own errors' sentences; nothing for any other exception, whose text is not for the user
// (the load then says the library could not be opened).
QString describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const OrvuError *>(&error))
        return own->message();
    return QString();
}

// What the two sides of the probe share: the first answer and the waiting load.
struct ProbeRace
{
    std::optional<VaultKeyProbeResult> result;
    std::shared_ptr<Suspension> answered = Suspension::make();
    CancellationToken timer;

    void answer(VaultKeyProbeResult value)
    {
        if (result)
            return; // the loser: its answer is never read
        result = std::move(value);
        answered->resume();
    }
};

// Both run to their own end; neither is awaited by the load.
QCoro::Task<void> askKeyring(std::shared_ptr<ProbeRace> race, Ports ports, bool createIfMissing)
{
    using Kind = VaultKeyProbeResult::Kind;
    std::shared_ptr<KeyringPort> keyring = ports.keyring;
    VaultKeyProbeResult answer;
    try {
        // Named, not a temporary of the co_await expression (GCC 12 destroys those twice).
        auto work = [keyring, createIfMissing] {
            if (createIfMissing) {
                keyring->ensureVaultKey();
                return true;
            }
            return keyring->hasExistingVaultKey();
        };
        const bool found = co_await runDetached(*ports.executor, work);
        answer.kind = found ? Kind::available : Kind::missing;
    } catch (const CancellationError &) {
        co_return; // the executor shut down: no answer
    } catch (const std::exception &error) {
        answer = {Kind::unavailable, describe(error)};
    }
    race->answer(std::move(answer));
    race->timer.cancel(); // nothing left to time
}

QCoro::Task<void> runTimer(std::shared_ptr<ProbeRace> race, std::shared_ptr<ClockPort> clock)
{
    // An interrupted sleep counts as elapsed: a cancelled load reads the probe as timed out.
    (void)co_await clock->sleep(keyringProbeTimeout, race->timer);
    race->answer({VaultKeyProbeResult::Kind::timedOut, {}});
}

} // namespace

WorkspaceOpening::WorkspaceOpening(AreaHost &host, VaultSession &vault, SettingsArea &settings,
                                   ProviderArea &providers, PresentationArea &presentation)
    : m_host(host)
    , m_vault(vault)
    , m_settings(settings)
    , m_providers(providers)
    , m_presentation(presentation)
{
    // A window that could not lock its data folder opens nothing and changes nothing.
    m_refusal = host.ports().vault->refusal().value_or(QString());
    if (m_refusal.isEmpty())
        m_unfinishedDeletion = host.ports().vault->unfinishedDeletion();
    // Deleting everything that an earlier run did not finish: the settings it removes go before
    // they are read (so the privacy lock it turned off does not hold the finishing back); the
    // first load finishes the rest.
    if (m_unfinishedDeletion == LocalEncryptedStore::UnfinishedDeletion::keyringPending)
        m_vault.removeDeletedDataSettings();
}

void WorkspaceOpening::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void WorkspaceOpening::begin()
{
    // A window that could not lock its data folder never opens the vault.
    if (!m_refusal.isEmpty())
        return;
    // Starting cancels a load that still runs.
    run(m_loadOperation.start(m_host.generation()));
}

QCoro::Task<void> WorkspaceOpening::run(Operation operation)
{
    co_await open(operation);
    operation.finish();
}

QString WorkspaceOpening::legacyProfileName() const
{
    const std::optional<QVariant> stored = m_host.ports().settings->value(SettingsArea::legacyProfileNameKey);
    return SettingsArea::sanitizedProfileName(stored ? stored->toString() : QString());
}

QCoro::Task<VaultKeyProbeResult> WorkspaceOpening::probeVaultKey(Ports ports, bool createIfMissing,
                                                                   CancellationToken cancellation)
{
    auto race = std::make_shared<ProbeRace>();
    // A cancelled load ends the timer at once, which answers "timed out".
    const CancellationToken timer = race->timer;
    const int forward = cancellation.onCancel([timer] { timer.cancel(); });

    askKeyring(race, ports, createIfMissing);
    if (!race->result)
        runTimer(race, ports.clock);
    co_await *race->answered;
    cancellation.removeCallback(forward);
    co_return *race->result;
}

QCoro::Task<void> WorkspaceOpening::open(Operation operation)
{
    const QString legacyName = legacyProfileName();
    setLoading(true);
    m_vault.setStatusText(openingText());

    // Anything coming back after the coordinator (and with it this area) is gone must not touch it.
    const std::weak_ptr<const bool> alive = m_host.lifetime();
    std::shared_ptr<VaultPort> vault = m_host.ports().vault;
    std::shared_ptr<KeyringPort> keyring = m_host.ports().keyring;
    // Deleting everything that a run did not finish is finished before anything else: its keyring
    // items go before any key could be made for a new vault (only while no vault stands in the
    // place of the one it moved aside), the step is recorded as over, and the folders it moved
    // aside go.
    using Unfinished = LocalEncryptedStore::UnfinishedDeletion;
    const Unfinished unfinished = std::exchange(m_unfinishedDeletion, Unfinished::none);
    bool hasData = false;
    // What the unfinished deletion's steps gave (set on the executor, read once the work is back):
    // whether the keyring step cleared every item, and what could not be removed.
    auto keyringCleared = std::make_shared<bool>(true);
    auto leftovers = std::make_shared<QStringList>();
    bool checked = true;
    std::optional<QString> lookFailure;
    try {
        auto work = [vault, keyring, unfinished, keyringCleared, leftovers] {
            if (unfinished == Unfinished::keyringPending)
                *keyringCleared = VaultSession::deleteKeyringItems(*keyring);
            if (unfinished != Unfinished::none) {
                vault->keyringStepDone();
                *leftovers = vault->finishDeletingAll();
            }
            return vault->hasStoredData();
        };
        hasData = co_await runDetached(*m_host.ports().executor, work);
    } catch (const CancellationError &) {
        checked = false; // the executor shut down
    } catch (const std::exception &error) {
        // The vault folder could not be looked into: what it holds is unknown, not absent.
        lookFailure = loadFailureText(describe(error));
    }
    if (alive.expired())
        co_return;
    // Said when the deletion finishes now, and for as long as something it moved aside is left.
    if (checked && (unfinished == Unfinished::keyringPending || !leftovers->isEmpty()))
        m_vault.announceErased(*keyringCleared, *leftovers);
    if (!checked || !operation.isLive()) {
        setLoading(false);
        co_return;
    }
    if (lookFailure) {
        setLoading(false);
        block(*lookFailure);
        co_return;
    }

    // A new, empty vault: the keyring is not touched at all. Only a provider that passed a
    // connection test can have left a credential behind, and it also left its flag: without any
    // flag there is nothing to look for.
    if (!hasData && legacyName.isEmpty()) {
        if (!co_await loadLibrary(operation))
            co_return;
        setLoading(false);
        if (m_providers.anyConnectionFlagStored())
            m_providers.refreshSavedCredentialProviders();
        else
            m_providers.applySavedCredentials({});
        co_return;
    }

    // With stored data the existing key must be found, never replaced; a legacy name alone must
    // be saved into a new vault, so its key may be made.
    const VaultKeyProbeResult probe = co_await probeVaultKey(m_host.ports(), !hasData, operation.cancellation());
    if (alive.expired())
        co_return;
    if (!operation.isLive()) {
        setLoading(false);
        co_return;
    }

    switch (probe.kind) {
    case VaultKeyProbeResult::Kind::available:
        if (!co_await loadLibrary(operation))
            co_return;
        setLoading(false);
        m_providers.refreshSavedCredentialProviders();
        break;
    case VaultKeyProbeResult::Kind::missing:
        setLoading(false);
        block(missingKeyText());
        break;
    case VaultKeyProbeResult::Kind::timedOut:
        setLoading(false);
        block(timedOutText());
        break;
    case VaultKeyProbeResult::Kind::unavailable:
        setLoading(false);
        block(unavailableText(probe.detail));
        break;
    }
}

void WorkspaceOpening::block(const QString &message)
{
    m_vault.setLoaded(false);
    m_host.setVaultReady(false);
    m_vault.setStatusText(message);
    m_presentation.setShowingProfileSetup(false);
}

// Reads what the load publishes: runs on the executor, touches nothing of the coordinator.
WorkspaceOpening::OpenedLibrary WorkspaceOpening::readLibrary(VaultPort &vault, KeyringPort &keyring,
                                                               const QString &legacyName, bool finishIntents)
{
    OpenedLibrary opened;
    bool hasData = false;
    try {
        hasData = vault.hasStoredData();
    } catch (const std::exception &error) {
        opened.blockedText = loadFailureText(describe(error));
        return opened;
    }
    if (!hasData) {
        opened.outcome = OpenedLibrary::Outcome::fresh;
        opened.state = OrvuState::empty();
        opened.state.profileName = legacyName;
        // No library: the first save writes one only while there is still none.
        vault.rememberNoLibrary();
        // Whatever the Vault folder holds besides (nothing sealed) is counted.
        try {
            opened.originals = vault.originalsInVault(opened.state);
        } catch (const std::exception &) {
        }
        return opened;
    }

    LocalEncryptedStore::StateLoadResult loaded;
    try {
        // Normally answered from the copy the probe left in memory.
        if (!keyring.hasExistingVaultKey()) {
            opened.blockedText = missingKeyText();
            return opened;
        }
        loaded = vault.loadStateWithRecovery();
    } catch (const std::exception &error) {
        opened.blockedText = loadFailureText(describe(error));
        return opened;
    }

    opened.readOnly = loaded.writtenByLaterVersion;
    // What an earlier run recorded and did not finish: an import never saved, a removal whose
    // save landed. Nothing else is removed, whatever the library names. A later version's
    // library is left as it is, with its journal.
    if (finishIntents && !opened.readOnly) {
        const LocalEncryptedStore::Finishing finished = vault.finishRecordedIntents();
        if (finished.outcome == LocalEncryptedStore::Finishing::Outcome::unreadableJournal)
            opened.journalNotice = unreadableJournalText(finished.keptJournal, vault);
    }
    // What no record names is kept, and what the library names may be missing; the vault card
    // says how many there are, and where. (A later version's library may name files in ways
    // this version does not know.)
    if (!opened.readOnly) {
        try {
            opened.originals = vault.originalsInVault(loaded.state);
        } catch (const std::exception &) {
            // Not counted: the card then says nothing of them.
        }
    }

    opened.outcome = OpenedLibrary::Outcome::stored;
    opened.recovered = loaded.recoveredFromBackup;
    opened.keptDamaged = loaded.keptDamagedLibrary;
    opened.writeBackFailure = loaded.writeBackFailure;
    OrvuState &state = opened.state;
    state = std::move(loaded.state);
    state.profileName = SettingsArea::sanitizedProfileName(state.profileName);
    // A report that was being analysed when the last run ended is no longer analysing.
    opened.resetReports = AnalysisArea::settleInterruptedAnalyses(state.reports);
    if (state.profileName.isEmpty() && !legacyName.isEmpty())
        state.profileName = legacyName;

    // A photo that cannot be opened does not block the library.
    try {
        opened.photo = vault.loadProfilePhoto();
    } catch (const std::exception &) {
        opened.photoFailed = true;
    }
    return opened;
}

QCoro::Task<bool> WorkspaceOpening::loadLibrary(Operation operation)
{
    const QString legacyName = legacyProfileName();
    const std::weak_ptr<const bool> alive = m_host.lifetime();
    std::shared_ptr<VaultPort> vault = m_host.ports().vault;
    std::shared_ptr<KeyringPort> keyring = m_host.ports().keyring;
    // Only the first load of a run finishes what earlier runs recorded: no import or deletion of
    // this run can have started before its first library was published.
    const bool finishIntents = !m_publishedALibrary;
    // Decrypting and decoding the library (and the photo) is the long part of the load: it runs
    // on the executor while the opening cover shows, and only its result is published here.
    std::optional<OpenedLibrary> opened;
    try {
        auto work = [vault, keyring, legacyName, finishIntents] {
            return readLibrary(*vault, *keyring, legacyName, finishIntents);
        };
        opened = co_await runDetached(*m_host.ports().executor, work);
    } catch (const CancellationError &) {
        // the executor shut down: nothing was read
    } catch (const std::exception &error) {
        opened.emplace();
        opened->blockedText = loadFailureText(describe(error));
    }
    if (alive.expired())
        co_return false;
    // A lock or deleting everything while the library was read: the result belongs to a
    // workspace that is gone.
    if (!opened || !operation.isLive()) {
        setLoading(false);
        co_return false;
    }
    publish(std::move(*opened), legacyName);
    co_return true;
}

void WorkspaceOpening::publish(OpenedLibrary opened, const QString &legacyName)
{
    // The name kept in the settings by older versions goes only once the library holding it is
    // on disk.
    const auto forgetLegacyName = [settings = m_host.ports().settings] {
        settings->remove(SettingsArea::legacyProfileNameKey);
    };
    switch (opened.outcome) {
    case OpenedLibrary::Outcome::blocked:
        block(opened.blockedText);
        return;
    case OpenedLibrary::Outcome::fresh:
        m_publishedALibrary = true;
        m_vault.setLoaded(true);
        m_vault.setReadOnly(false);
        m_vault.setOriginals(std::move(opened.originals));
        m_host.applyState(opened.state);
        m_vault.setSavedState(opened.state);
        m_settings.setProfilePhotoBytes(std::nullopt);
        m_settings.setProfilePhotoErrorText(std::nullopt);
        m_host.setVaultReady(true);
        m_vault.setStatusText(std::nullopt);
        m_presentation.setShowingProfileSetup(legacyName.isEmpty());
        // The first library: written with the key the probe made.
        if (!legacyName.isEmpty())
            (void)m_vault.persistThenSay(QString(), forgetLegacyName);
        return;
    case OpenedLibrary::Outcome::stored:
        break;
    }

    const OrvuState &state = opened.state;
    m_publishedALibrary = true;
    m_vault.setLoaded(true);
    m_vault.setReadOnly(opened.readOnly);
    m_host.applyState(state);
    m_vault.setSavedState(state);
    m_vault.setOriginals(std::move(opened.originals));

    m_settings.setProfilePhotoBytes(opened.photoFailed ? std::nullopt : std::move(opened.photo));
    m_settings.setProfilePhotoErrorText(opened.photoFailed ? std::optional<QString>(photoErrorText) : std::nullopt);

    m_host.setVaultReady(true);
    QStringList status;
    if (opened.recovered)
        status.append(opened.keptDamaged.isEmpty() ? recoveredText : recoveredText + keptDamagedText(opened.keptDamaged));
    if (!opened.writeBackFailure.isEmpty())
        status.append(notWrittenBackText(opened.writeBackFailure));
    if (opened.readOnly)
        status.append(FileSystemError::laterVersionSentence);
    if (!opened.journalNotice.isEmpty())
        status.append(opened.journalNotice);
    m_vault.setStatusText(status.isEmpty() ? std::nullopt : std::optional<QString>(status.join(QLatin1Char(' '))));
    // A later version's library has no profile sheet either: its name cannot be saved.
    m_presentation.setShowingProfileSetup(!opened.readOnly && text::isBlank(state.profileName));

    const bool adoptsLegacyName = !legacyName.isEmpty() && legacyName == state.profileName;
    if (!opened.readOnly && (opened.resetReports || adoptsLegacyName))
        (void)m_vault.persistThenSay(QString(), forgetLegacyName);
}

} // namespace orvu::app
