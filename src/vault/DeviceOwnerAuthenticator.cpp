#include "vault/DeviceOwnerAuthenticator.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <openssl/crypto.h>
#include <security/pam_appl.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvu {

namespace {

struct Outcome
{
    bool succeeded = false;
    PrivacyUnlockError::Kind kind = PrivacyUnlockError::Kind::denied;
    QString reason;
};

struct Conversation
{
    const QByteArray *password = nullptr;
    QString lastErrorMessage;
};

void freeReplies(pam_response *replies, int count)
{
    for (int i = 0; i < count; ++i) {
        if (replies[i].resp) {
            OPENSSL_cleanse(replies[i].resp, std::strlen(replies[i].resp));
            std::free(replies[i].resp);
        }
    }
    std::free(replies);
}

// Answers hidden prompts with the password the lock screen collected and keeps the last error
// message a module sent. A visible prompt would show what is typed, so it is refused rather than
// answered with the password. Some modules send messages that need no answer without a place
// for answers; those are read and acknowledged.
int converse(int count, const pam_message **messages, pam_response **responses, void *data)
{
    auto *conversation = static_cast<Conversation *>(data);
    if (count <= 0 || count > PAM_MAX_NUM_MSG || !messages)
        return PAM_CONV_ERR;
    bool needsReplies = false;
    for (int i = 0; i < count; ++i) {
        const pam_message *message = messages[i];
        switch (message->msg_style) {
        case PAM_PROMPT_ECHO_OFF:
            needsReplies = true;
            break;
        case PAM_ERROR_MSG:
            if (message->msg)
                conversation->lastErrorMessage = QString::fromUtf8(message->msg).trimmed();
            break;
        case PAM_TEXT_INFO:
            break;
        default:
            return PAM_CONV_ERR;
        }
    }
    if (!responses)
        return needsReplies ? PAM_CONV_ERR : PAM_SUCCESS;
    auto *replies = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style != PAM_PROMPT_ECHO_OFF)
            continue;
        const QByteArray &password = *conversation->password;
        char *copy = static_cast<char *>(std::malloc(size_t(password.size()) + 1));
        if (!copy) {
            freeReplies(replies, count);
            return PAM_BUF_ERR;
        }
        std::memcpy(copy, password.constData(), size_t(password.size()));
        copy[password.size()] = '\0';
        replies[i].resp = copy;
    }
    *responses = replies;
    return PAM_SUCCESS;
}

QByteArray currentUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QByteArray(found->pw_name);
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

bool meansUnavailable(int status)
{
    switch (status) {
    case PAM_AUTHINFO_UNAVAIL:
    case PAM_USER_UNKNOWN:
    case PAM_SERVICE_ERR:
    case PAM_SYSTEM_ERR:
    case PAM_BUF_ERR:
    case PAM_ABORT:
    case PAM_OPEN_ERR:
    case PAM_SYMBOL_ERR:
    case PAM_MODULE_UNKNOWN:
        return true;
    default:
        return false;
    }
}

// Skips the pause some modules ask for after a failure; used only for the empty-token question,
// which can reveal nothing about a password.
void noFailDelay(int, unsigned, void *) {}

struct PamAnswer
{
    int status = PAM_ABORT;
    QString message; // a module's own error message, else PAM's text for the status
};

// One PAM authentication of `user` for `service`, answering hidden prompts with `token`.
PamAnswer pamAuthenticate(const QByteArray &service, const QByteArray &user, const QByteArray &token, int flags,
                          bool withoutFailDelay)
{
    PamAnswer answer;
    Conversation conversation;
    conversation.password = &token;
    const pam_conv conv{converse, &conversation};
    pam_handle_t *handle = nullptr;
    answer.status = pam_start(service.constData(), user.constData(), &conv, &handle);
    if (answer.status != PAM_SUCCESS) {
        if (handle)
            pam_end(handle, answer.status);
        return answer;
    }
    if (withoutFailDelay)
        pam_set_item(handle, PAM_FAIL_DELAY, reinterpret_cast<const void *>(&noFailDelay));
    answer.status = pam_authenticate(handle, flags);
    answer.message = conversation.lastErrorMessage;
    if (answer.message.isEmpty() && answer.status != PAM_SUCCESS) {
        if (const char *text = pam_strerror(handle, answer.status))
            answer.message = QString::fromUtf8(text);
    }
    pam_end(handle, answer.status);
    return answer;
}

// Whether the stack lets `user` in without a password: asked with an empty token and without
// PAM_DISALLOW_NULL_AUTHTOK. pam_unix answers it for an account whose password field is empty
// (with nullok, through its unprivileged helper), pam_matrix for an empty stored password, and
// a stack that admits anyone says yes too. Nothing is unlocked by the answer; it only tells
// that the password of this account confirms nobody.
enum class EmptyPassword { refused, accepted, unknown };

EmptyPassword emptyPasswordAnswer(const QByteArray &service, const QByteArray &user)
{
    const QByteArray empty;
    const PamAnswer answer = pamAuthenticate(service, user, empty, PAM_SILENT, true);
    if (answer.status == PAM_SUCCESS)
        return EmptyPassword::accepted;
    return meansUnavailable(answer.status) ? EmptyPassword::unknown : EmptyPassword::refused;
}

Outcome runPam(const QByteArray &service, QByteArray &password)
{
    Outcome outcome;
    // An empty field never unlocks, whatever the modules would make of it: PAM is not asked.
    if (password.isEmpty())
        return outcome;
    const QByteArray user = currentUserName();
    if (user.isEmpty()) {
        wipe(password);
        outcome.kind = PrivacyUnlockError::Kind::unavailable;
        return outcome;
    }

    // The password as typed. A successful unlock costs one PAM transaction, as any login does.
    const PamAnswer answer = pamAuthenticate(service, user, password, PAM_DISALLOW_NULL_AUTHTOK, false);
    wipe(password);
    if (answer.status == PAM_SUCCESS) {
        outcome.succeeded = true;
        return outcome;
    }
    if (meansUnavailable(answer.status)) {
        outcome.kind = PrivacyUnlockError::Kind::unavailable;
        return outcome;
    }
    // A failure from an account without a password is no wrong guess: nothing typed could
    // confirm its owner.
    if (emptyPasswordAnswer(service, user) != EmptyPassword::refused) {
        outcome.kind = PrivacyUnlockError::Kind::unavailable;
        return outcome;
    }
    outcome.kind = PrivacyUnlockError::Kind::denied;
    // A module's own message says more than the generic one ("Account locked …").
    outcome.reason = answer.message;
    return outcome;
}

bool ownerCanBeConfirmed(const QByteArray &service)
{
    const QByteArray user = currentUserName();
    return !user.isEmpty() && emptyPasswordAnswer(service, user) == EmptyPassword::refused;
}

// Kept out of the coroutine: the password moves into the worker's task and nowhere else.
QFuture<Outcome> runPamOnWorker(QByteArray service, QByteArray password)
{
    return QtConcurrent::run([service = std::move(service), password = std::move(password)]() mutable {
        return runPam(service, password);
    });
}

// Kept out of the coroutine as well: with the worker's lambda made inside the coroutine, the
// build with GCC 12 corrupted the heap.
QFuture<bool> askOnWorker(QByteArray service)
{
    return QtConcurrent::run([service = std::move(service)] { return ownerCanBeConfirmed(service); });
}

[[noreturn]] void throwFor(const Outcome &outcome)
{
    if (outcome.kind == PrivacyUnlockError::Kind::unavailable)
        throw PrivacyUnlockError::unavailable();
    throw PrivacyUnlockError::denied(outcome.reason);
}

} // namespace

bool DeviceOwnerAuthenticator::canConfirmOwnerBlocking() const
{
    return ownerCanBeConfirmed(serviceName().toUtf8());
}

QCoro::Task<bool> DeviceOwnerAuthenticator::canConfirmOwner() const
{
    const bool confirmable = co_await askOnWorker(serviceName().toUtf8());
    co_return confirmable;
}

void DeviceOwnerAuthenticator::authenticateBlocking(QByteArray &password) const
{
    const Outcome outcome = runPam(serviceName().toUtf8(), password);
    if (!outcome.succeeded)
        throwFor(outcome);
}

QCoro::Task<void> DeviceOwnerAuthenticator::authenticate(QString password) const
{
    QByteArray bytes = password.toUtf8();
    if (!password.isEmpty() && password.isDetached())
        std::fill(password.begin(), password.end(), QChar(0));
    password.clear();

    const Outcome outcome = co_await runPamOnWorker(serviceName().toUtf8(), std::move(bytes));
    if (!outcome.succeeded)
        throwFor(outcome);
}

} // namespace orvu
