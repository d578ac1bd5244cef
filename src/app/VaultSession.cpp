// The vault session: saving with its rollback, refusing changes, and the originals counts.

#include "app/VaultSession.h"

#include "app/LockArea.h"
#include "app/Suspension.h"
#include "vault/FileSystemError.h"

namespace orvu::app {

namespace {

const QString saveFailureToast = QStringLiteral("Orvu could not save the encrypted library.");
const QString outOfSpaceToast = QStringLiteral(
    "There is not enough free space to save the encrypted library. Free some disk space and try again.");

} // namespace

VaultSession::VaultSession(AreaHost &host, LockArea &lock)
    : m_host(host)
    , m_lock(lock)
    , m_writer(std::make_shared<LibraryWriter>(host.ports().vault, host.ports().keyring))
{
}

VaultSession::~VaultSession() = default;

void VaultSession::close()
{
    // The last change reaches the disk before the process ends (a write that fails now has no
    // one left to tell). This also waits for a write still running on the executor.
    (void)m_writer->writeWaiting();
    const auto waiters = std::exchange(m_waiters, {});
    // A deletion whose save has landed loses its original now: its waiting caller will not run
    // again (it is resumed as unsaved below, and ends without touching the coordinator).
    const quint64 landed = m_writer->lastSavedSequence();
    QStringList toRemove = m_removingOriginals;
    for (const auto &waiter : waiters) {
        if (waiter->originalToRemove.isEmpty() || waiter->sequence > landed || namesOriginal(waiter->originalToRemove))
            continue;
        toRemove.append(waiter->originalToRemove);
    }
    for (const QString &original : std::as_const(toRemove)) {
        try {
            m_host.ports().vault->deleteReport(original);
        } catch (const std::exception &) {
            // Left for the next start, which finishes the removals the vault recorded.
        }
    }
    for (const auto &waiter : waiters)
        waiter->done->resume();
}

// --- the library as loaded ---------------------------------------------------------------------

void VaultSession::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    Q_EMIT readOnlyChanged();
}

void VaultSession::setStatusText(std::optional<QString> message)
{
    m_statusText = std::move(message);
    Q_EMIT statusChanged();
}

void VaultSession::setOriginals(LocalEncryptedStore::OriginalsInVault originals)
{
    const QSet<QUuid> missing(originals.missing.cbegin(), originals.missing.cend());
    if (m_unnamedOriginals != originals.unnamed || m_unnamedOriginalsFolder != originals.folder) {
        m_unnamedOriginals = std::move(originals.unnamed);
        m_unnamedOriginalsFolder = std::move(originals.folder);
        Q_EMIT unnamedChanged();
    }
    if (m_missingOriginals != missing) {
        m_missingOriginals = missing;
        Q_EMIT missingChanged();
    }
}

int VaultSession::missingOriginalCount() const
{
    if (m_missingOriginals.isEmpty())
        return 0;
    // Of the records still listed: one deleted since no longer counts, one restored by a failed
    // save's rollback counts again.
    int count = 0;
    for (const HealthReport &report : m_host.reportList())
        count += m_missingOriginals.contains(report.id) ? 1 : 0;
    for (const HealthDataSheet &sheet : m_host.dataSheetList())
        count += m_missingOriginals.contains(sheet.id) ? 1 : 0;
    return count;
}

bool VaultSession::namesOriginal(const QString &path) const
{
    const auto named = [&path](const auto &record) { return record.encryptedPath == path; };
    const QList<HealthReport> &reports = m_host.reportList();
    const QList<HealthDataSheet> &sheets = m_host.dataSheetList();
    return std::any_of(reports.cbegin(), reports.cend(), named) || std::any_of(sheets.cbegin(), sheets.cend(), named);
}

// --- saving ------------------------------------------------------------------------------------

bool VaultSession::persist(bool removesRecords)
{
    // Nothing loaded: the six values are not the stored library, so saving them would replace it
    // (and could create a second vault key). Write nothing; what is published stays as it is.
    if (!m_loaded)
        return false;
    // A later version's library stays as it is: a change that reached this far is undone.
    if (m_readOnly) {
        if (m_host.currentState() == m_savedState)
            return true;
        m_host.applyState(m_savedState);
        m_host.showToast(FileSystemError::laterVersionSentence);
        return false;
    }

    const quint64 sequence = handOver(removesRecords);
    if (removesRecords)
        flush(); // the caller removes the originals next: the library must not name them
    else
        scheduleWrite();
    // False once this save (or a newer one) has failed and rolled back; true while it is written
    // or on its way.
    return sequence > m_failedSequence;
}

quint64 VaultSession::handOver(bool removesRecords, QStringList removedOriginals)
{
    m_lastSequence = m_writer->handOver(m_host.currentState(), removesRecords, m_host.generation().value(),
                                        std::move(removedOriginals));
    return m_lastSequence;
}

QCoro::Task<bool> VaultSession::persistAndWait(bool removesRecords, QString originalToRemove)
{
    if (!m_loaded)
        co_return false;
    if (m_readOnly) {
        const bool unchanged = m_host.currentState() == m_savedState;
        if (!unchanged) {
            m_host.applyState(m_savedState);
            m_host.showToast(FileSystemError::laterVersionSentence);
        }
        co_return unchanged && originalToRemove.isEmpty();
    }
    const quint64 sequence =
        handOver(removesRecords, originalToRemove.isEmpty() ? QStringList() : QStringList{originalToRemove});
    scheduleWrite();
    co_return co_await waitForSave(sequence, std::move(originalToRemove));
}

QCoro::Task<bool> VaultSession::waitForSave(quint64 sequence, QString originalToRemove)
{
    if (sequence <= m_savedSequence)
        co_return true;
    if (sequence <= m_failedSequence)
        co_return false;
    auto waiter = std::make_shared<SaveWaiter>();
    waiter->sequence = sequence;
    waiter->done = Suspension::make();
    waiter->originalToRemove = std::move(originalToRemove);
    m_waiters.append(waiter);
    co_await *waiter->done;
    co_return waiter->saved;
}

bool VaultSession::persistThenSay(QString savedToast, std::function<void()> afterSave, bool removesRecords)
{
    if (!persist(removesRecords))
        return false;
    // Said once the write has landed: a toast never reports a change the disk may still refuse.
    sayOnceSaved(m_host.lifetime(), m_lastSequence, m_host.generation().value(), std::move(savedToast),
                 std::move(afterSave));
    return true;
}

QCoro::Task<void> VaultSession::sayOnceSaved(std::weak_ptr<const bool> alive, quint64 sequence, qint64 generation,
                                             QString savedToast, std::function<void()> afterSave)
{
    const bool saved = co_await waitForSave(sequence);
    // A failed save has put up its own banner; a lock or deleting everything meanwhile leaves
    // nothing to report.
    if (alive.expired() || !saved || generation != m_host.generation().value() || !m_loaded)
        co_return;
    if (afterSave)
        afterSave();
    if (!savedToast.isEmpty())
        m_host.showToast(savedToast);
}

void VaultSession::scheduleWrite()
{
    // A write already on its way takes the newest state when it runs.
    if (m_writeQueued)
        return;
    m_writeQueued = true;
    runWrite(m_host.lifetime(), m_writer, *m_host.ports().executor);
}

QCoro::Task<void> VaultSession::runWrite(std::weak_ptr<const bool> alive, std::shared_ptr<LibraryWriter> writer,
                                         ExecutorPort &executor)
{
    std::optional<LibraryWriter::Outcome> outcome;
    bool ran = true;
    try {
        auto work = [writer] { return writer->writeWaiting(); };
        outcome = co_await runDetached(executor, work);
    } catch (...) {
        ran = false; // the executor stopped first: what waits is written when the coordinator ends
    }
    if (alive.expired())
        co_return;
    m_writeQueued = false;
    if (outcome)
        handleOutcome(*outcome);
    // Handed over while this write ran.
    if (ran && m_writer->hasWaiting())
        scheduleWrite();
}

void VaultSession::flush()
{
    if (std::optional<LibraryWriter::Outcome> outcome = m_writer->writeWaiting())
        handleOutcome(*outcome);
}

void VaultSession::handleOutcome(const LibraryWriter::Outcome &outcome)
{
    // A newer state is on disk already: this outcome changes nothing.
    if (outcome.sequence <= m_savedSequence || outcome.sequence <= m_failedSequence)
        return;
    // Saved or failed in a workspace that was locked or deleted since: nothing to publish (a lock
    // keeps the saved state, deleting everything has reset it).
    const bool current = outcome.generation == m_host.generation().value() && m_loaded;

    if (outcome.saved) {
        m_savedSequence = outcome.sequence;
        if (current) {
            m_savedState = outcome.state;
            m_host.setVaultReady(true);
        }
        resolveWaiters(outcome.sequence, true);
        return;
    }

    m_lastFailureOutOfSpace = outcome.outOfSpace;
    if (!current) {
        m_failedSequence = outcome.sequence;
        resolveWaiters(outcome.sequence, false);
        return;
    }
    // Every change since the last successful save is undone, including those handed over after
    // the failed state: the state still waiting holds them too and is never written.
    m_failedSequence = m_lastSequence;
    m_writer->discardWaiting();
    m_host.applyState(m_savedState);
    m_host.setVaultReady(!outcome.hasStoredData || outcome.hasVaultKey);
    setStatusText(outcome.failure);
    // A banner that stays until another toast replaces it. A full disk is a cause the user can
    // remedy at once, so the banner names it; so is a library another program changed, which
    // this run must not overwrite.
    m_lastFailureBanner =
        outcome.outOfSpace ? outOfSpaceToast : outcome.changedElsewhere ? outcome.failure : saveFailureToast;
    m_host.showBanner(m_lastFailureBanner);
    resolveWaiters(m_failedSequence, false);
}

void VaultSession::resolveWaiters(quint64 upTo, bool saved)
{
    QList<std::shared_ptr<SaveWaiter>> resolved;
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if ((*it)->sequence <= upTo) {
            resolved.append(*it);
            it = m_waiters.erase(it);
        } else {
            ++it;
        }
    }
    // Resumed last: a waiting import goes on inside this call and may save again.
    for (const auto &waiter : resolved) {
        waiter->saved = saved;
        waiter->done->resume();
    }
}

void VaultSession::dropWaiting()
{
    m_writer->discardWaiting();
    m_failedSequence = std::max(m_failedSequence, m_lastSequence);
    resolveWaiters(m_lastSequence, false);
}

// --- refusing ----------------------------------------------------------------------------------

std::optional<QString> VaultSession::changeRefusal() const
{
    if (m_loaded)
        return m_readOnly ? std::optional(FileSystemError::laterVersionSentence) : std::nullopt;
    // Locked: the call is refused, nothing failed.
    if (m_lock.isLocked())
        return QString();
    return m_statusText.value_or(saveFailureToast);
}

bool VaultSession::requireLoaded()
{
    const std::optional<QString> refusal = changeRefusal();
    if (refusal && !refusal->isEmpty())
        m_host.showToast(*refusal);
    return !refusal;
}

bool VaultSession::refuseWhileReadOnly()
{
    if (!m_readOnly)
        return false;
    m_host.showToast(FileSystemError::laterVersionSentence);
    return true;
}

} // namespace orvu::app
