// Toasts and the sensitive clipboard.

#include "app/AppModel.h"

namespace orvu::app {

namespace {
constexpr std::chrono::milliseconds toastDuration(2600);
constexpr std::chrono::milliseconds sensitiveClipboardDuration(60'000);
} // namespace

void AppModel::showToast(const QString &message)
{
    setToastText(message);
    // Each toast has its own timer; none is ever cancelled. A timer only clears the text it put
    // up, so a newer message keeps its own full time.
    clearToastLater(message, m_alive);
}

QCoro::Task<void> AppModel::clearToastLater(QString message, std::weak_ptr<const bool> alive)
{
    co_await m_ports.clock->sleep(toastDuration, CancellationToken::none());
    if (alive.expired())
        co_return;
    if (m_toast == message)
        setToastText(std::nullopt);
}

void AppModel::copySensitiveTextToClipboard(const QString &text)
{
    // A pending clear of an earlier copy is cancelled: the time runs from this copy.
    const Operation operation = m_clipboardClearOperation.start(m_generation);
    m_ports.clipboard->setText(text, /*sensitive=*/true);
    const qint64 changeCount = m_ports.clipboard->changeCount();
    m_sensitiveClipboardChangeCount = changeCount;
    clearClipboardLater(operation, changeCount, text, m_alive);
}

void AppModel::clearSensitiveClipboardNow()
{
    // Sensitive text still on the clipboard goes at once; anything copied since stays.
    if (m_sensitiveClipboardChangeCount && *m_sensitiveClipboardChangeCount == m_ports.clipboard->changeCount())
        m_ports.clipboard->clear();
    m_sensitiveClipboardChangeCount.reset();
}

QCoro::Task<void> AppModel::clearClipboardLater(Operation operation, qint64 changeCount, QString text,
                                                std::weak_ptr<const bool> alive)
{
    co_await m_ports.clock->sleep(sensitiveClipboardDuration, operation.cancellation());
    // A cancelled clear (a newer copy, a lock, deleting all data) touches nothing: the one that
    // cancelled it owns the clipboard bookkeeping now.
    if (operation.isCancelled() || alive.expired())
        co_return;
    // Cleared only when the clipboard still holds exactly what we put there: nothing was copied
    // since (the change count) and the text is ours.
    if (m_ports.clipboard->changeCount() == changeCount && m_ports.clipboard->text() == text)
        m_ports.clipboard->clear();
    m_sensitiveClipboardChangeCount.reset();
    operation.finish();
}

} // namespace orvu::app
