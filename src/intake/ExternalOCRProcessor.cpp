#include "ExternalOCRProcessor.h"

#include "ReportDocumentProcessor.h"
#include "model/PlatformWording.h"
#include "model/TextRules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvu {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file descriptor closed on destruction.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() { reset(); }
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// The bytes of one output stream, never more than the limit, and whether more arrived.
struct CappedOutput
{
    Descriptor fd;
    QByteArray storage;
    bool overflow = false;

    void append(const char *chunk, qsizetype length)
    {
        const qsizetype remaining = ExternalOCRProcessor::outputLimit - storage.size();
        if (length > qMax<qsizetype>(remaining, 0))
            overflow = true;
        if (remaining > 0)
            storage.append(chunk, qMin(length, remaining));
    }
};

// One running engine: its process, the three pipes and the exit status. Every wait pumps the
// pipes, so the child never blocks on a full output pipe; excess output is read and dropped.
class ChildProcess
{
public:
    ChildProcess(const QString &executable, const QStringList &arguments, const std::optional<QByteArray> &input,
                 const QString &workingDirectory)
        : m_chunk(size_t(ExternalOCRProcessor::readSize))
    {
        int outPipe[2], errPipe[2], inPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        Descriptor outRead(outPipe[0]), outWrite(outPipe[1]);
        if (::pipe2(errPipe, O_CLOEXEC) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        Descriptor errRead(errPipe[0]), errWrite(errPipe[1]);
        Descriptor inRead, inWrite;
        if (input) {
            if (::pipe2(inPipe, O_CLOEXEC) != 0)
                throw ExternalOCRProcessor::SystemError(systemText(errno));
            inRead.reset(inPipe[0]);
            inWrite.reset(inPipe[1]);
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input)
            posix_spawn_file_actions_adddup2(&actions, inRead.get(), STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
        const QByteArray directory = QFile::encodeName(workingDirectory);
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
        // Nothing else of this process (vault files, sockets) reaches the engine.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        const QByteArray path = QFile::encodeName(executable);
        std::vector<QByteArray> argumentBytes{path};
        for (const QString &argument : arguments)
            argumentBytes.push_back(argument.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &argument : argumentBytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> environmentBytes;
        for (const QString &entry : ExternalOCRProcessor::childEnvironment())
            environmentBytes.push_back(entry.toUtf8());
        std::vector<char *> envp;
        for (QByteArray &entry : environmentBytes)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        const int spawned = ::posix_spawn(&m_pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            throw ExternalOCRProcessor::SystemError(systemText(spawned));
        m_running = true;

        // The child's ends are closed here, so the readers see the end of each stream.
        outWrite.reset();
        errWrite.reset();
        inRead.reset();
        for (Descriptor *fd : {&outRead, &errRead, &inWrite})
            if (fd->isOpen())
                ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
        m_out.fd.reset(outRead.release());
        m_err.fd.reset(errRead.release());
        if (input) {
            m_input = *input;
            m_in.reset(inWrite.release());
        }
#ifdef SYS_pidfd_open
        const long pidfd = ::syscall(SYS_pidfd_open, m_pid, 0);
        if (pidfd >= 0)
            m_pidfd.reset(int(pidfd));
#endif
    }

    ~ChildProcess()
    {
        if (m_running) {
            // Only reached when even SIGKILL left it running for a while: reap it elsewhere.
            ::kill(m_pid, SIGKILL);
            const pid_t pid = m_pid;
            std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        }
    }

    bool hasExited() { return reap(); }
    int status() const { return m_status; }
    const CappedOutput &standardOutput() const { return m_out; }
    const CappedOutput &standardError() const { return m_err; }

    // Services the pipes for at most `timeout`, then checks whether the child has ended.
    void pump(milliseconds timeout)
    {
        pollfd fds[4];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (m_out.fd.isOpen()) {
            outIndex = int(count);
            fds[count++] = {m_out.fd.get(), POLLIN, 0};
        }
        if (m_err.fd.isOpen()) {
            errIndex = int(count);
            fds[count++] = {m_err.fd.get(), POLLIN, 0};
        }
        if (m_in.isOpen()) {
            inIndex = int(count);
            fds[count++] = {m_in.get(), POLLOUT, 0};
        }
        if (m_pidfd.isOpen() && m_running)
            fds[count++] = {m_pidfd.get(), POLLIN, 0};
        qint64 wait = qMax<qint64>(timeout.count(), 0);
        if (!m_pidfd.isOpen() && m_running)
            wait = qMin<qint64>(wait, 50); // no exit notification: look again soon
        const int ready = ::poll(fds, count, int(wait));
        if (ready > 0) {
            if (outIndex >= 0 && fds[outIndex].revents)
                drain(m_out);
            if (errIndex >= 0 && fds[errIndex].revents)
                drain(m_err);
            if (inIndex >= 0 && fds[inIndex].revents)
                feed(fds[inIndex].revents);
        }
        reap();
    }

    // Pumps until the child ends or `until` passes; true when it ended.
    bool waitForExit(Clock::time_point until)
    {
        while (!reap()) {
            const auto now = Clock::now();
            if (now >= until)
                return false;
            pump(std::chrono::duration_cast<milliseconds>(until - now) + milliseconds(1));
        }
        return true;
    }

    // Reads both outputs until they end or `until` passes.
    void drainOutputs(Clock::time_point until)
    {
        while (m_out.fd.isOpen() || m_err.fd.isOpen()) {
            const auto now = Clock::now();
            if (now >= until)
                break;
            pump(std::chrono::duration_cast<milliseconds>(until - now) + milliseconds(1));
        }
    }

    void closeInput() { m_in.reset(); }

    void signal(int number)
    {
        if (m_running)
            ::kill(m_pid, number);
    }

private:
    bool reap()
    {
        if (!m_running)
            return true;
        int status = 0;
        const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
        if (result == m_pid || (result < 0 && errno == ECHILD)) {
            m_running = false;
            m_status = result == m_pid ? status : -1;
            m_pidfd.reset();
        }
        return !m_running;
    }

    void drain(CappedOutput &output)
    {
        while (output.fd.isOpen()) {
            const ssize_t length = ::read(output.fd.get(), m_chunk.data(), m_chunk.size());
            if (length > 0) {
                output.append(m_chunk.data(), qsizetype(length));
                continue;
            }
            if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (length < 0 && errno == EINTR)
                continue;
            output.fd.reset(); // end of stream, or an error that ends it
        }
    }

    void feed(short events)
    {
        if (!(events & POLLOUT)) {
            closeInput();
            return;
        }
        // A child that stops reading makes the write fail with EPIPE; keep its SIGPIPE away from
        // this process.
        sigset_t pipeSignal, previous;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        const ssize_t written = ::write(m_in.get(), m_input.constData() + m_written, size_t(m_input.size() - m_written));
        const int error = errno;
        if (written < 0 && error == EPIPE) {
            const timespec zero{0, 0};
            sigtimedwait(&pipeSignal, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (written > 0)
            m_written += written;
        else if (!(written < 0 && (error == EAGAIN || error == EINTR)))
            closeInput(); // failures of the writer are ignored
        if (m_written >= m_input.size())
            closeInput();
    }

    std::vector<char> m_chunk;
    pid_t m_pid = -1;
    bool m_running = false;
    int m_status = -1;
    Descriptor m_pidfd;
    CappedOutput m_out;
    CappedOutput m_err;
    Descriptor m_in;
    QByteArray m_input;
    qsizetype m_written = 0;
};

// A private folder holding the page image of one PaddleOCR run; removed on destruction.
class PrivateInputFolder
{
public:
    PrivateInputFolder(const QByteArray &png, const QString &temporaryFolder)
    {
        const QString parent = temporaryFolder.isEmpty() ? QDir::tempPath() : temporaryFolder;
        const QString folder = QDir(parent).filePath(
            QStringLiteral("orvu-ocr-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        const QByteArray folderPath = QFile::encodeName(folder);
        if (::mkdir(folderPath.constData(), 0700) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        m_folder = folder;
        // The destructor does not run when the constructor throws: remove the folder here, so
        // that no part of the page is left behind.
        try {
            fill(png);
        } catch (...) {
            QDir(m_folder).removeRecursively();
            throw;
        }
    }

    ~PrivateInputFolder()
    {
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively(); // a failure to remove is ignored
    }

    const QString &folder() const { return m_folder; }
    const QString &file() const { return m_file; }

private:
    void fill(const QByteArray &png)
    {
        const QByteArray folderPath = QFile::encodeName(m_folder);
        if (::chmod(folderPath.constData(), 0700) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        m_file = QDir(m_folder).filePath(QStringLiteral("input.png"));
        // Owner-only from its creation: the page of a decrypted record never sits readable.
        const int fd = ::open(QFile::encodeName(m_file).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        Descriptor file(fd);
        if (::fchmod(fd, 0600) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        qsizetype done = 0;
        while (done < png.size()) {
            const ssize_t written = ::write(fd, png.constData() + done, size_t(png.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw ExternalOCRProcessor::SystemError(systemText(errno));
            done += written;
        }
        if (::close(file.release()) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
    }

    QString m_folder;
    QString m_file;
};

} // namespace

QString ExternalOCRProcessor::Error::message() const
{
    switch (m_kind) {
    case Kind::unavailable:
        return QStringLiteral("The selected OCR engine is not installed on ") + wording::thisComputer()
            + QLatin1Char('.');
    case Kind::failed:
        return QStringLiteral("The selected OCR engine did not return readable text.");
    case Kind::timedOut:
        return QStringLiteral("The selected OCR engine exceeded the 90-second safety limit.");
    case Kind::outputTooLarge:
        return QStringLiteral("The selected OCR engine returned more text than Orvu can review safely.");
    }
    return QString();
}

QString ExternalOCRProcessor::executableName(OCRProcessingMode mode)
{
    switch (mode) {
    case OCRProcessingMode::automatic:
    case OCRProcessingMode::appleVision:
        return QString();
    case OCRProcessingMode::tesseract:
        return QStringLiteral("tesseract");
    case OCRProcessingMode::pythonTesseract:
        return QStringLiteral("python3");
    case OCRProcessingMode::paddleOCR:
        return QStringLiteral("paddleocr");
    }
    return QString();
}

QString ExternalOCRProcessor::pythonScript()
{
    return QStringLiteral("from PIL import Image\n"
                          "import io, pytesseract, sys\n"
                          "print(pytesseract.image_to_string(Image.open(io.BytesIO(sys.stdin.buffer.read()))))");
}

QStringList ExternalOCRProcessor::childEnvironment()
{
    // C.UTF-8 is the UTF-8 locale every Debian system has; others exist only when generated.
    // tesseract is built with OpenMP here; its threads spin while they wait, which makes a
    // recognition many times slower (and on a busy machine run past the deadline), so the
    // engine runs with one thread.
    QStringList environment = {QStringLiteral("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"),
                               QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8"),
                               QStringLiteral("OMP_THREAD_LIMIT=1")};
    if (qEnvironmentVariableIsSet("HOME"))
        environment.append(QStringLiteral("HOME=") + qEnvironmentVariable("HOME"));
    return environment;
}

std::optional<QString> ExternalOCRProcessor::executable(const QString &name, const Configuration &configuration)
{
    if (name.isEmpty())
        return std::nullopt;
    for (const QString &folder : configuration.searchFolders) {
        const QString candidate = folder + name;
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

bool ExternalOCRProcessor::isAvailable(OCRProcessingMode mode, const Configuration &configuration)
{
    const QString name = executableName(mode);
    if (name.isEmpty())
        return true;
    return executable(name, configuration).has_value();
}

QByteArray ExternalOCRProcessor::normalizedPNG(const QByteArray &data)
{
    const QImage image = ReportDocumentProcessor::thumbnail(data, longestImageSide);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || png.isEmpty())
        throw ReportDocumentError(ReportDocumentError::Kind::unreadableImage);
    return png;
}

QString ExternalOCRProcessor::recognizeImage(const QByteArray &data, OCRProcessingMode mode,
                                             const CancellationToken &cancellation,
                                             const Configuration &configuration)
{
    const QByteArray png = normalizedPNG(data);
    const QString name = executableName(mode);
    if (name.isEmpty())
        throw Error(Error::Kind::unavailable);
    const auto path = executable(name, configuration);
    if (!path)
        throw Error(Error::Kind::unavailable);

    // An explicit working folder: python puts the current folder first on its module path.
    const QString root = QStringLiteral("/");
    switch (mode) {
    case OCRProcessingMode::tesseract:
        return run(*path, {QStringLiteral("stdin"), QStringLiteral("stdout"), QStringLiteral("--psm"), QStringLiteral("6")},
                   png, root, cancellation, configuration);
    case OCRProcessingMode::pythonTesseract:
        return run(*path, {QStringLiteral("-c"), pythonScript()}, png, root, cancellation, configuration);
    case OCRProcessingMode::paddleOCR: {
        const PrivateInputFolder input(png, configuration.temporaryFolder);
        return run(*path, {QStringLiteral("ocr"), QStringLiteral("-i"), input.file()}, std::nullopt, input.folder(),
                   cancellation, configuration);
    }
    case OCRProcessingMode::automatic:
    case OCRProcessingMode::appleVision:
        break;
    }
    throw Error(Error::Kind::unavailable);
}

QString ExternalOCRProcessor::run(const QString &executable, const QStringList &arguments,
                                  const std::optional<QByteArray> &input, const QString &workingDirectory,
                                  const CancellationToken &cancellation, const Configuration &configuration)
{
    ChildProcess child(executable, arguments, input, workingDirectory);

    auto stop = [&] {
        child.closeInput();
        if (!child.hasExited()) {
            child.signal(SIGTERM);
            if (!child.waitForExit(Clock::now() + terminateWait)) {
                child.signal(SIGKILL);
                child.waitForExit(Clock::now() + killWait);
            }
        }
        child.drainOutputs(Clock::now() + readerWait);
    };

    const auto deadline = Clock::now() + configuration.deadline;
    while (!child.hasExited()) {
        const auto now = Clock::now();
        if (now >= deadline) {
            stop();
            throw Error(Error::Kind::timedOut);
        }
        child.pump(qMin(pollInterval, std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1)));
        if (!child.hasExited() && cancellation.isCancelled()) {
            stop();
            throw CancellationError();
        }
    }
    // The writer never blocks (the pipe is non-blocking); what the child did not read is dropped.
    child.closeInput();
    child.drainOutputs(Clock::now() + readerWait);

    const int status = child.status();
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Error(Error::Kind::failed);
    if (child.standardOutput().overflow || child.standardError().overflow)
        throw Error(Error::Kind::outputTooLarge);

    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(child.standardOutput().storage);
    if (decoder.hasError())
        text.clear();
    text = text::trimmed(text);
    if (text::letterOrDigitCount(text) < minimumLetterOrDigitCount)
        throw Error(Error::Kind::failed);
    return text::prefix(text, longestText);
}

} // namespace orvu
