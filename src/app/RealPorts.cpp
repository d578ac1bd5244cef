/*
 * Binds the application's port interfaces to the desktop system, the keyring and vault factories,
 * the AI services and the document intake. makeRealPorts() builds one bundle from its options and
 * decides there whether vault, keyring and settings may be written; the classes behind the bundle
 * are hidden in this unit and reached through the factory functions. Provider calls, sleeps, the
 * save dialog and background work are coroutines, while intake and settings calls are synchronous
 * and occupy the thread that makes them. Settings, clipboard and clock waits carry state of their
 * own, so their rules about order (read before write, count before announce, finish once) matter
 * most when changing them.
 */
#include "app/RealPorts.h"

#include "ai/ClaudeAnalysisService.h"
#include "ai/GeminiAnalysisService.h"
#include "ai/LocalModelService.h"
#include "ai/OpenAIAnalysisService.h"
#include "app/SettingsFile.h"
#include "app/Suspension.h"
#include "intake/HealthDataSheetImporter.h"
#include "intake/ReportDocumentProcessor.h"
#include "vault/DeviceOwnerAuthenticator.h"
#include "vault/KeychainStore.h"
#include "vault/PrivateFiles.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

namespace orvu::app {

// Stops at the first null port in table order, so a bundle lacking both clock and executor reports
// only "missing port: clock". A port added to Ports has to be added to this table too, or its
// absence goes unnoticed here.
void Ports::requireAll() const
{
    // The ports have unrelated types, so each is reduced to a plain address that is only compared
    // with null.
    const std::pair<const void *, const char *> ports[] = {
        {vault.get(), "vault"}, {keyring.get(), "keyring"}, {ownerCheck.get(), "ownerCheck"},
        {intake.get(), "intake"}, {providers.get(), "providers"}, {settings.get(), "settings"},
        {clock.get(), "clock"}, {clipboard.get(), "clipboard"}, {urlOpener.get(), "urlOpener"},
        {saveLocation.get(), "saveLocation"}, {executor.get(), "executor"},
    };
    for (const auto &[port, name] : ports)
        if (!port)
            throw std::invalid_argument(std::string("missing port: ") + name);
}

// The generic location does not append the application's name, so the folder is spelled out here
// and the path does not depend on how the application object is named. With the usual Linux
// defaults it is .config/Orvu/Orvu.conf in the home folder.
QString defaultSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Orvu/Orvu.conf");
}

namespace {

class RealOwnerCheck final : public OwnerCheckPort
{
public:
    bool canEvaluate() override
    {
        // PAM starts for the current user and refuses an empty password (a short question that
        // never waits on a fail delay).
        return m_authenticator.canConfirmOwnerBlocking();
    }
    // There is no result value, so a refusal can reach the caller only as an exception. The
    // cancellation token is not passed on: a caller that cancels must check after the await
    // whether it still wants the outcome.
    QCoro::Task<void> authenticate(QString password, CancellationToken) override
    {
        co_await m_authenticator.authenticate(std::move(password));
    }

private:
    DeviceOwnerAuthenticator m_authenticator;
};

// --- intake and providers ----------------------------------------------------------------------

class RealIntake final : public IntakePort
{
public:
    int validate(const QByteArray &data, HealthReportSourceKind kind) override
    {
        return ReportDocumentProcessor::validate(data, kind);
    }
    // Synchronous, so cancelling works only through the token placed in the options, asked for
    // from another thread or before the call.
    ExtractedPDFText extract(const QByteArray &data, HealthReportSourceKind kind, OCRProcessingMode mode,
                             CancellationToken cancellation) override
    {
        RecognitionOptions options;
        options.cancellation = cancellation;
        return ReportDocumentProcessor::extract(data, kind, mode, options);
    }
    QByteArray analysisPDF(const QByteArray &data, HealthReportSourceKind kind) override
    {
        return ReportDocumentProcessor::analysisPDF(data, kind);
    }
    ParsedHealthDataSheet parseDataSheet(const QByteArray &data, const QString &fileName) override
    {
        return HealthDataSheetImporter::parse(data, fileName);
    }
};

// Routes a call to the service of its provider. The cloud services build a request and then
// perform it with the key, each with its own timeout for tests, analyses and chats; the three
// local runtimes share one service that is told the provider and endpoint on each call.
class RealProviders final : public ProvidersPort
{
public:
    // An empty address selects the service's own default, separately for each cloud provider, so
    // one can be redirected while the others keep theirs. The local service takes no address here
    // because its endpoint comes with the configuration.
    explicit RealProviders(const RealPortsOptions &options)
        : m_openAI(options.openAIBaseURL.isEmpty() ? OpenAIAnalysisService::defaultBaseURL() : options.openAIBaseURL)
        , m_claude(options.claudeBaseURL.isEmpty() ? ClaudeAnalysisService::defaultBaseURL() : options.claudeBaseURL)
        , m_gemini(options.geminiBaseURL.isEmpty() ? GeminiAnalysisService::defaultBaseURL() : options.geminiBaseURL)
    {
    }

    // Every value handed to a client is named before the co_await: GCC 12 destroys a temporary of
    // the co_await expression twice.
    QCoro::Task<void> testConnection(AIProvider provider, QString key, LocalProviderConfiguration configuration,
                                     CancellationToken cancellation) override
    {
        // Success is simply a normal return; failures of the awaited service pass through as
        // exceptions, which runModelStart() catches and turns into a message.
        switch (provider) {
        case AIProvider::openAI: {
            const auto request = m_openAI.makeConnectionTestData(configuration.model);
            co_await m_openAI.perform(request, key, OpenAIAnalysisService::connectionTestTimeout, cancellation);
            co_return;
        }
        case AIProvider::claude: {
            const auto request = m_claude.makeConnectionTestData(configuration.model);
            co_await m_claude.perform(request, key, ClaudeAnalysisService::connectionTestTimeout, cancellation);
            co_return;
        }
        case AIProvider::gemini:
            co_await m_gemini.testConnection(key, configuration.model, cancellation);
            co_return;
        case AIProvider::ollama:
        case AIProvider::llamaCpp:
        case AIProvider::lmStudio: {
            // Local runtimes may have no token. runModelStart() passes a missing token as an empty
            // key, and it becomes "none" again here, so the service can tell no token from a token
            // with text.
            const std::optional<QString> token = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
            co_await m_local.testConnection(provider, configuration, token, cancellation);
            co_return;
        }
        }
    }

    QCoro::Task<QList<LocalModelOption>> availableModels(AIProvider provider, QString endpoint,
                                                         std::optional<QString> token,
                                                         CancellationToken cancellation) override
    {
        // No switch on the provider: listing exists for local runtimes only, and discoverModels()
        // returns before this call for a cloud provider.
        co_return co_await m_local.availableModels(provider, endpoint, token, cancellation);
    }

    // Cloud providers are sent the analysis PDF itself, while local runtimes get the text
    // extracted from it. The input must therefore carry the part that the chosen provider uses.
    QCoro::Task<MedicalAnalysis> analyze(AIProvider provider, AnalysisInput input,
                                         LocalProviderConfiguration configuration, std::optional<QString> key,
                                         CancellationToken cancellation) override
    {
        // The cloud services take a plain string, so a missing key is passed as an empty one; the
        // local branch hands on the optional unchanged.
        const QString apiKey = key.value_or(QString());
        switch (provider) {
        case AIProvider::openAI: {
            const auto request = m_openAI.makeRequestData(input.analysisPDF, input.fileName, configuration.model);
            const QByteArray reply
                = co_await m_openAI.perform(request, apiKey, OpenAIAnalysisService::analysisTimeout, cancellation);
            // Two layers are unwrapped: first the model's text is taken out of the service's
            // reply, then that text, as UTF-8, is decoded into the analysis. The model name goes
            // along to the decoder.
            co_return OpenAIAnalysisService::decodeAnalysisPayload(
                OpenAIAnalysisService::extractOutputText(reply).toUtf8(), configuration.model);
        }
        case AIProvider::claude: {
            const auto request = m_claude.makeRequestData(input.analysisPDF, input.fileName, configuration.model);
            const QByteArray reply
                = co_await m_claude.perform(request, apiKey, ClaudeAnalysisService::analysisTimeout, cancellation);
            co_return ClaudeAnalysisService::decodeAnalysisPayload(
                ClaudeAnalysisService::extractOutputText(reply).toUtf8(), configuration.model);
        }
        case AIProvider::gemini: {
            const auto request = m_gemini.makeAnalysisRequest(input.analysisPDF);
            // Here the model is an argument of perform() and not of the request, unlike the two
            // providers above; changing only the request would not change the model used.
            const QByteArray reply = co_await m_gemini.perform(request, apiKey, GeminiAnalysisService::analysisTimeout,
                                                               configuration.model, cancellation);
            co_return GeminiAnalysisService::decodeAnalysisPayload(
                GeminiAnalysisService::extractText(reply).toUtf8(), configuration.model);
        }
        case AIProvider::ollama:
        case AIProvider::llamaCpp:
        case AIProvider::lmStudio: {
            // Without extracted text the local service gets an empty document and not an error
            // from here.
            const ExtractedPDFText extracted = input.extracted.value_or(ExtractedPDFText());
            co_return co_await m_local.analyze(provider, extracted, configuration, key, cancellation);
        }
        }
        // Each named provider has returned by now. A value outside the enumeration would otherwise
        // run off the end of a coroutine that must return a result, which is undefined behaviour.
        throw CancellationError();
    }

    // Follows the same routes as analyze(), but the model's text is returned as it is, with no
    // decoding into a structure. The local runtimes and Gemini have an answer() of their own that
    // takes question, context and history directly.
    QCoro::Task<QString> answer(AIProvider provider, QString question, std::optional<QString> verifiedContext,
                                QList<ChatMessage> history, LocalProviderConfiguration configuration,
                                std::optional<QString> key, CancellationToken cancellation) override
    {
        const QString apiKey = key.value_or(QString());
        switch (provider) {
        case AIProvider::openAI: {
            const auto request = m_openAI.makeChatRequestData(question, verifiedContext, history, configuration.model);
            const QByteArray reply
                = co_await m_openAI.perform(request, apiKey, OpenAIAnalysisService::chatTimeout, cancellation);
            co_return OpenAIAnalysisService::extractOutputText(reply);
        }
        case AIProvider::claude: {
            const auto request = m_claude.makeChatRequestData(question, verifiedContext, history, configuration.model);
            const QByteArray reply
                = co_await m_claude.perform(request, apiKey, ClaudeAnalysisService::chatTimeout, cancellation);
            co_return ClaudeAnalysisService::extractOutputText(reply);
        }
        case AIProvider::gemini:
            co_return co_await m_gemini.answer(question, verifiedContext, history, apiKey, configuration.model,
                                               cancellation);
        case AIProvider::ollama:
        case AIProvider::llamaCpp:
        case AIProvider::lmStudio:
            co_return co_await m_local.answer(provider, question, verifiedContext, history, configuration, key,
                                              cancellation);
        }
        throw CancellationError();
    }

private:
    OpenAIAnalysisService m_openAI;
    ClaudeAnalysisService m_claude;
    GeminiAnalysisService m_gemini;
    LocalModelService m_local;
};

// --- settings, clock, clipboard, browser, save panel, executor ---------------------------------

class RealSettings final : public SettingsPort
{
public:
    // The file is read once here; value() answers from that copy, and another program's edit is
    // seen only after the next setValue() or remove() has read the file again.
    explicit RealSettings(const QString &path) : m_path(path), m_file(SettingsFile::load(path)) {}
    std::optional<QVariant> value(const QString &key) override
    {
        const std::optional<QString> text = m_file.text(key);
        // An absent key gives no value, which callers can tell from a stored empty text.
        if (!text)
            return std::nullopt;
        // A value set by this run reads back as it was set (a flag as a flag), as long as the
        // file still holds it.
        if (const auto set = m_setThisRun.constFind(key); set != m_setThisRun.cend() && textOf(*set) == *text)
            return *set;
        // Text from the file has no type any more: a flag stored by an earlier run comes back as
        // the string "true", not as a bool. Likewise, if this run set true and a reload then finds
        // "false", the texts differ and the string "false" is returned.
        return QVariant(*text);
    }
    void setValue(const QString &key, const QVariant &value) override
    {
        m_setThisRun.insert(key, value);
        change([&](SettingsFile &file) { file.setText(key, textOf(value)); });
    }
    void remove(const QString &key) override
    {
        // The remembered typed value goes together with the stored text, so the two do not drift
        // apart.
        m_setThisRun.remove(key);
        change([&](SettingsFile &file) { file.remove(key); });
    }

private:
    // Changes made by others since are kept: the file is read again before each change.
    template<typename Change>
    void change(Change apply)
    {
        // The reload must come before apply(): applied first, the new change would be lost when
        // the fresh copy replaces m_file. A file refused at the start stays refused, since it is
        // not loaded again.
        if (m_file.state() != SettingsFile::State::refused) {
            SettingsFile current = SettingsFile::load(m_path);
            if (current.state() != SettingsFile::State::refused)
                m_file = std::move(current);
        }
        apply(m_file);
        // A file that was refused (a FIFO, a device, an oversized file) is never replaced: the
        // change lasts for this run. Writing settings is best effort.
        if (m_file.state() == SettingsFile::State::refused)
            return;
        try {
            // A linked settings file (kept with other dotfiles) stays a link: its target is written.
            const QFileInfo info(m_path);
            // An atomic write puts a new file in the place of the old one, so writing to the
            // link's own path would replace the link with a regular file.
            const QString target = info.isSymLink() ? info.symLinkTarget() : m_path;
            QDir().mkpath(QFileInfo(target).absolutePath());
            privatefiles::writeAtomically(target, m_file.serialised());
        } catch (const std::exception &) {
        }
    }

    // The one text form used both for storing and for the comparison in value(). If the two
    // differed, values set in this run would no longer be recognised and would lose their type. A
    // type that QVariant cannot turn into a string is stored as empty text.
    static QString textOf(const QVariant &value)
    {
        if (value.typeId() == QMetaType::Bool)
            return QString::fromLatin1(value.toBool() ? "true" : "false");
        return value.toString();
    }

    QString m_path;
    SettingsFile m_file;
    QHash<QString, QVariant> m_setThisRun;
};

// One wait on a timer descriptor of CLOCK_BOOTTIME, which keeps counting while the computer is
// suspended (a monotonic QTimer would not).
// Settings for a run that only looks: the file is read; what the run sets or removes is kept in
// memory (so it reads back as set) and never written.
class ReadOnlySettings final : public SettingsPort
{
public:
    explicit ReadOnlySettings(std::shared_ptr<SettingsPort> inner) : m_inner(std::move(inner)) {}
    std::optional<QVariant> value(const QString &key) override
    {
        // An entry without a value marks a key removed in this run. It has to be returned as it
        // is: falling through to the inner settings would bring the removed value back from the
        // file.
        if (const auto changed = m_changed.constFind(key); changed != m_changed.cend())
            return *changed;
        return m_inner->value(key);
    }
    void setValue(const QString &key, const QVariant &value) override { m_changed.insert(key, value); }
    void remove(const QString &key) override { m_changed.insert(key, std::nullopt); }

private:
    std::shared_ptr<SettingsPort> m_inner;
    // Changes laid over the inner settings: a value for a key that was set, none for one that was
    // removed, and no entry for one left untouched.
    QHash<QString, std::optional<QVariant>> m_changed;
};

// A single wait that resumes its Suspension once, either when the time is up or when finish(false)
// is called early. The outcome stays readable in elapsed() until the object is deleted, so the
// owner reads it first.
class BootTimeWait : public QObject
{
public:
    BootTimeWait(std::chrono::milliseconds duration, std::shared_ptr<Suspension> done)
        : m_done(std::move(done))
    {
        m_fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        // With no descriptor there is no notifier either, and m_fd stays negative, which finish()
        // and the destructor both check for. A negative duration counts as zero.
        if (m_fd < 0) {
            // No boot-time timer on this system: fall back to the monotonic one.
            QTimer::singleShot(std::max(duration, std::chrono::milliseconds(0)), this, [this] { finish(true); });
            return;
        }
        const auto total = std::chrono::nanoseconds(std::max(duration, std::chrono::milliseconds(0)));
        itimerspec spec{};
        // Seconds and the remaining nanoseconds are set apart because tv_nsec must stay below one
        // billion: 1500 ms is 1,500,000,000 ns, giving 1 s and 500,000,000 ns. A duration of 0
        // becomes 1 ns and fires almost at once.
        const auto nanos = std::max<qint64>(total.count(), 1); // a zero time would disarm the timer
        spec.it_value.tv_sec = time_t(nanos / 1'000'000'000);
        spec.it_value.tv_nsec = long(nanos % 1'000'000'000);
        ::timerfd_settime(m_fd, 0, &spec, nullptr);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { finish(true); });
    }
    ~BootTimeWait() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void finish(bool elapsed)
    {
        // Expiry and cancellation can both arrive. The first one decides elapsed(), and the second
        // must not resume the waiting coroutine again.
        if (m_finished)
            return;
        m_finished = true;
        m_elapsed = elapsed;
        // The expired timer is not read, so its descriptor stays readable and the notifier would
        // keep firing from the event loop if it were left enabled.
        if (m_notifier)
            m_notifier->setEnabled(false);
        // Comes last, after the outcome is recorded, because the resumed coroutine reads
        // elapsed().
        m_done->resume();
    }
    bool elapsed() const { return m_elapsed; }

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::shared_ptr<Suspension> m_done;
    bool m_finished = false;
    bool m_elapsed = false;
};

class RealClock final : public ClockPort
{
public:
    // Wall-clock time in UTC, which jumps when the system clock is set. Measure durations with
    // sinceBoot() instead.
    QDateTime now() override { return QDateTime::currentDateTimeUtc(); }
    std::chrono::milliseconds sinceBoot() override
    {
        // Uses the same clock as BootTimeWait, so time spent suspended counts in both. Parts of a
        // millisecond are dropped: 12 s and 345,678,901 ns give 12345 ms.
        timespec ts{};
        ::clock_gettime(CLOCK_BOOTTIME, &ts);
        return std::chrono::milliseconds(qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
    }
    // Returns true when the full time passed and false when the wait was cancelled, so
    // cancellation is not an exception here. A token cancelled beforehand returns at once without
    // creating a timer.
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) override
    {
        if (cancellation.isCancelled())
            co_return false;
        auto done = Suspension::make();
        auto *wait = new BootTimeWait(duration, done);
        // A cancellation may be queued just before the timer fires, and its call then runs after
        // the wait is deleted. The guard is null by that time and the call does nothing.
        QPointer<BootTimeWait> guard(wait);
        const int callback = cancellation.onCancel([guard] {
            // Cancellation is asked on the GUI thread; the wait ends from the event loop.
            QMetaObject::invokeMethod(
                qApp, [guard] { if (guard) guard->finish(false); }, Qt::QueuedConnection);
        });
        co_await *done;
        // The callback is taken back on both outcomes; a long-lived token would otherwise collect
        // one for each finished sleep.
        cancellation.removeCallback(callback);
        // Read before the deletion is requested. The deletion is deferred because this code may be
        // running inside finish(), a method of the very object being removed.
        const bool elapsed = wait->elapsed();
        wait->deleteLater();
        co_return elapsed;
    }
};

// Keeps a counter by which a caller can tell whether the clipboard still holds what it put there:
// remember changeCount() after setText(), and clear later only if it is unchanged. The counter
// says that something changed, not how many copies were made, since one foreign copy can be
// noticed both by changeCount() and by its later event.
class RealClipboard final : public ClipboardPort
{
public:
    RealClipboard()
    {
        // m_context is the receiver of this connection, so destroying the clipboard port also ends
        // it and the captured pointer is not used afterwards.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &m_context, [this] {
            // Our own writes are counted when we make them; a platform that announces them late
            // finds the clipboard still holding our data, and that is no change.
            if (m_writing)
                return;
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (m_ownData && clipboard->ownsClipboard() && clipboard->mimeData() == m_ownData)
                return;
            m_ownData = nullptr;
            ++m_changeCount;
        });
    }
    qint64 changeCount() override
    {
        // The platform tells of another program's copy by an event that may still wait in the
        // queue (a busy or quitting program has not read it yet). The clipboard's owner is asked
        // now instead: data of ours that it no longer serves was replaced.
        if (m_ownData && QGuiApplication::instance() && QGuiApplication::clipboard()->mimeData() != m_ownData) {
            // Forgetting the pointer keeps repeated calls from counting the same replacement again
            // and again.
            m_ownData = nullptr;
            ++m_changeCount;
        }
        return m_changeCount;
    }
    std::optional<QString> text() override
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // No text, for example with only an image copied, gives no value, which differs from an
        // empty text.
        if (!data || !data->hasText())
            return std::nullopt;
        return data->text();
    }
    void clear() override { write(nullptr); }
    void setText(const QString &text, bool sensitive) override
    {
        // Clearing first is a write of its own, so one setText() raises the counter by two: from 0
        // to 2. Take the count to compare with after this method returns, not before.
        clear();
        auto *data = new QMimeData;
        data->setText(text);
        // An additional format next to the plain text, for clipboard managers that honour such a
        // hint. Other programs can still paste the text as usual.
        if (sensitive)
            data->setData(QString::fromLatin1(passwordManagerHintFormat), QByteArrayLiteral("secret"));
        write(data);
    }

private:
    // Takes ownership of data: it goes to the clipboard, or is deleted when there is no
    // application any more. Null means clear.
    void write(QMimeData *data)
    {
        if (!QGuiApplication::instance()) {
            delete data; // the application is gone, and with it the clipboard
            return;
        }
        ++m_changeCount;
        // The flag and pointer are set before the clipboard is touched because dataChanged may be
        // emitted during the call itself; the handler would then count our own write a second
        // time.
        m_writing = true;
        m_ownData = data;
        if (data)
            QGuiApplication::clipboard()->setMimeData(data);
        else
            QGuiApplication::clipboard()->clear();
        m_writing = false;
    }

    QObject m_context;
    qint64 m_changeCount = 0;
    bool m_writing = false;
    // Not owned: the clipboard deletes the data when it is replaced. The pointer serves for
    // comparison only and must not be dereferenced.
    const QMimeData *m_ownData = nullptr;
};

class RealUrlOpener final : public UrlOpenerPort
{
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

class RealSaveLocation final : public SaveLocationPort
{
public:
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedFileName,
                                                           QString nameFilter) override
    {
        // The dialog can be destroyed while the coroutine waits, so it is held by a guarded
        // pointer and checked again before use.
        QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
        // The selection is read after the dialog has closed, so closing must not delete it;
        // deleteLater() below does that instead.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(nameFilter);
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        dialog->selectFile(suggestedFileName);
        // Shows the dialog without a nested event loop. The coroutine is suspended until finished
        // is emitted, and a dismissed dialog gives no path.
        dialog->open();
        const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
        std::optional<QString> chosen;
        if (dialog) {
            if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                chosen = dialog->selectedFiles().constFirst();
            dialog->deleteLater();
        }
        co_return chosen;
    }
};

class RealExecutor final : public ExecutorPort
{
public:
    QCoro::Task<void> run(std::function<void()> work) override
    {
        // The work is moved into the thread pool's job together with what it captured, so it does
        // not depend on the caller's copy. Anything captured by reference must still outlive the
        // await.
        co_await QtConcurrent::run(std::move(work));
    }
};

} // namespace

std::shared_ptr<SettingsPort> makeRealSettings(const QString &path) { return std::make_shared<RealSettings>(path); }
std::shared_ptr<OwnerCheckPort> makeRealOwnerCheck() { return std::make_shared<RealOwnerCheck>(); }
std::shared_ptr<ClockPort> makeRealClock() { return std::make_shared<RealClock>(); }
std::shared_ptr<ClipboardPort> makeRealClipboard() { return std::make_shared<RealClipboard>(); }
std::shared_ptr<IntakePort> makeRealIntake() { return std::make_shared<RealIntake>(); }
std::shared_ptr<ProvidersPort> makeRealProviders(const RealPortsOptions &options)
{
    return std::make_shared<RealProviders>(options);
}
std::shared_ptr<ExecutorPort> makeRealExecutor() { return std::make_shared<RealExecutor>(); }

// A refusal is tested before readOnly, so with both set the refusing vault is used. Both modes
// wrap keyring and settings so that they can be read but not written; only the last branch gives
// ports that write.
Ports makeRealPorts(const RealPortsOptions &options)
{
    Ports ports;
    const QString settingsPath = options.settingsPath.isEmpty() ? defaultSettingsPath() : options.settingsPath;
    if (!options.refusal.isEmpty()) {
        // Nothing of the vault, the keyring or the settings is changed by a window that could
        // not lock its data folder.
        ports.vault = makeRefusingVault(options.refusal);
        ports.keyring = makeReadOnlyKeyring(makeRealKeyring(options.dataFolder));
        ports.settings = std::make_shared<ReadOnlySettings>(makeRealSettings(settingsPath));
    } else if (options.readOnly) {
        ports.vault = makeReadOnlyVault(options.dataFolder);
        ports.keyring = makeReadOnlyKeyring(makeRealKeyring(options.dataFolder));
        ports.settings = std::make_shared<ReadOnlySettings>(makeRealSettings(settingsPath));
    } else {
        ports.vault = makeRealVault(options.dataFolder);
        ports.keyring = makeRealKeyring(options.dataFolder);
        ports.settings = makeRealSettings(settingsPath);
    }
    // From here on the ports are the same in all three modes: a read-only window can still use
    // providers, the clipboard and the save dialog.
    ports.ownerCheck = makeRealOwnerCheck();
    ports.intake = makeRealIntake();
    ports.providers = makeRealProviders(options);
    ports.clock = makeRealClock();
    ports.clipboard = makeRealClipboard();
    ports.urlOpener = std::make_shared<RealUrlOpener>();
    ports.saveLocation = std::make_shared<RealSaveLocation>();
    ports.executor = makeRealExecutor();
    return ports;
}

} // namespace orvu::app
