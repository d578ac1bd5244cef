#include "ExternalOCRProcessor.h"

#include "ReportDocumentProcessor.h"
#include "model/PlatformWording.h"
#include "model/TextRules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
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
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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
// The engine leads a process group of its own: signals go to the whole group, and whatever
// is left of the group when the engine ends is killed before the engine is reaped (while the
// unreaped engine keeps the group's id from being reused).
class ChildProcess
{
public:
    ChildProcess(const QString &executable, const QStringList &arguments, const std::optional<QByteArray> &input,
                 const QString &workingDirectory, const QString &runFolder)
        : m_chunk(size_t(ExternalOCRProcessor::readSize))
    {
        int outPipe[2], errPipe[2], inPipe[2], execPipe[2];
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
        // Tells why the engine could not be started; closed unread when exec succeeds.
        if (::pipe2(execPipe, O_CLOEXEC) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        Descriptor execRead(execPipe[0]), execWrite(execPipe[1]);

        // Everything the child needs is made here: between fork and exec it may only make
        // system calls (other threads of this process may hold the allocator's locks).
        const QByteArray path = QFile::encodeName(executable);
        std::vector<QByteArray> argumentBytes{path};
        for (const QString &argument : arguments)
            argumentBytes.push_back(argument.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &argument : argumentBytes)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> environmentBytes;
        for (const QString &entry : ExternalOCRProcessor::childEnvironment(runFolder))
            environmentBytes.push_back(entry.toUtf8());
        std::vector<char *> envp;
        for (QByteArray &entry : environmentBytes)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const QByteArray directory = QFile::encodeName(workingDirectory);
        const int stdinSource = input ? inRead.get() : -1;
        const pid_t parent = ::getpid();

        const pid_t pid = ::fork();
        if (pid < 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        if (pid == 0) {
            startChild(path.constData(), argv.data(), envp.data(), directory.constData(), stdinSource,
                       outWrite.get(), errWrite.get(), execWrite.get(), parent);
        }
        m_pid = pid;
        m_running = true;
        // Also here, so that a stop request made before the child got to it reaches the group.
        ::setpgid(pid, pid);

        execWrite.reset();
        int childError = 0;
        ssize_t got;
        do
            got = ::read(execRead.get(), &childError, sizeof childError);
        while (got < 0 && errno == EINTR);
        if (got == ssize_t(sizeof childError)) {
            // exec failed: the child has ended (or is about to) on its own.
            waitForExit(Clock::now() + ExternalOCRProcessor::killWait);
            throw ExternalOCRProcessor::SystemError(systemText(childError));
        }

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
            ::kill(-m_pid, SIGKILL);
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

    // Sends `number` to the engine's whole process group.
    void signal(int number)
    {
        if (m_running)
            ::kill(-m_pid, number);
    }

private:
    // In the child, between fork and exec: only async-signal-safe calls. Never returns.
    [[noreturn]] static void startChild(const char *path, char *const argv[], char *const envp[], const char *directory,
                                        int stdinSource, int stdoutTarget, int stderrTarget, int execPipe,
                                        pid_t parent)
    {
        auto fail = [execPipe] {
            const int error = errno;
            (void)!::write(execPipe, &error, sizeof error);
            ::_exit(127);
        };
        // Its own process group, so that a stop reaches everything the engine started.
        ::setpgid(0, 0);
        // Nothing the engine writes is readable by anyone else.
        ::umask(077);
        // An engine does not outlive the thread that runs it if this process dies.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // Default signal handling and no blocked signals, whatever this process set up.
        struct sigaction defaultAction = {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        for (int number = 1; number < NSIG; ++number)
            ::sigaction(number, &defaultAction, nullptr); // fails harmlessly for SIGKILL, SIGSTOP
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);

        const int in = stdinSource >= 0 ? stdinSource : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(stdoutTarget, STDOUT_FILENO) < 0
            || ::dup2(stderrTarget, STDERR_FILENO) < 0)
            fail();
        if (::chdir(directory) != 0)
            fail();
        // Nothing else of this process (vault files, sockets) reaches the engine.
        if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            rlimit files = {};
            const rlim_t highest = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                ? files.rlim_cur
                : 65536;
            for (rlim_t fd = STDERR_FILENO + 1; fd < highest; ++fd)
                ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        }
        ::execve(path, argv, envp);
        fail();
        ::_exit(127);
    }

    bool reap()
    {
        if (!m_running)
            return true;
        // Looked at without reaping first: while the engine is a zombie its id still names its
        // process group, and nothing it left behind in the group may run on. Only an engine seen
        // ended here is reaped: one that ends between a look and a reap would be reaped with its
        // group still running.
        siginfo_t info = {};
        if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == ECHILD)
                finish(-1); // reaped elsewhere: its status is lost
            return !m_running;
        }
        if (info.si_pid != m_pid)
            return false;
        ::kill(-m_pid, SIGKILL);
        int status = 0;
        pid_t result;
        do
            result = ::waitpid(m_pid, &status, 0);
        while (result < 0 && errno == EINTR);
        finish(result == m_pid ? status : -1);
        return true;
    }

    void finish(int status)
    {
        m_running = false;
        m_status = status;
        m_pidfd.reset();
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

QString runFolderPrefix()
{
    return QStringLiteral("orvu-ocr-");
}

// The private folder of one engine run: made owner-only, locked while the run lasts, and
// removed with everything in it on destruction.
class RunFolder
{
public:
    explicit RunFolder(const QString &temporaryFolder)
    {
        const QString parent =
            temporaryFolder.isEmpty() ? ExternalOCRProcessor::defaultTemporaryFolder() : temporaryFolder;
        const QString folder = QDir(parent).filePath(
            runFolderPrefix() + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        const QByteArray folderPath = QFile::encodeName(folder);
        if (::mkdir(folderPath.constData(), 0700) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        m_folder = folder;
        // The destructor does not run when the constructor throws: remove the folder here, so
        // that nothing is left behind.
        try {
            claim(folderPath);
        } catch (...) {
            QDir(m_folder).removeRecursively();
            throw;
        }
    }

    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    ~RunFolder()
    {
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively(); // a failure to remove is ignored
    }

    const QString &path() const { return m_folder; }

    // Writes `png` to "input.png" in the folder, owner-only from its creation; returns its path.
    QString writeInput(const QByteArray &png) const
    {
        const QString file = QDir(m_folder).filePath(QStringLiteral("input.png"));
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd < 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        Descriptor descriptor(fd);
        if (::fchmod(fd, 0600) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        qsizetype done = 0;
        while (done < png.size()) {
            const ssize_t written = ::write(fd, png.constData() + done, size_t(png.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw ExternalOCRProcessor::SystemError(systemText(errno ? errno : EIO));
            done += written;
        }
        if (::close(descriptor.release()) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        return file;
    }

private:
    void claim(const QByteArray &folderPath)
    {
        // mkdir's mode is reduced by the umask; the folder is owner-only whatever it is.
        if (::chmod(folderPath.constData(), 0700) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        m_lock.reset(::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!m_lock.isOpen() || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0)
            throw ExternalOCRProcessor::SystemError(systemText(errno));
        // A sweep of another process may have taken the folder between mkdir and flock.
        struct stat locked = {}, named = {};
        if (::fstat(m_lock.get(), &locked) != 0 || ::stat(folderPath.constData(), &named) != 0
            || locked.st_ino != named.st_ino || locked.st_dev != named.st_dev)
            throw ExternalOCRProcessor::SystemError(systemText(ENOENT));
    }

    QString m_folder;
    Descriptor m_lock;
};

// Runs the engine with `runFolder` as its TMPDIR. See ExternalOCRProcessor::run().
QString runEngine(const QString &runFolder, const QString &executable, const QStringList &arguments,
                  const std::optional<QByteArray> &input, const QString &workingDirectory,
                  const CancellationToken &cancellation, const ExternalOCRProcessor::Configuration &configuration);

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
    case OCRProcessingMode::onDevice:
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

QStringList ExternalOCRProcessor::childEnvironment(const QString &runFolder)
{
    // C.UTF-8 is the UTF-8 locale every Debian system has; others exist only when generated.
    // tesseract is built with OpenMP here; its threads spin while they wait, which makes a
    // recognition many times slower (and on a busy machine run past the deadline), so the
    // engine runs with one thread.
    QStringList environment = {QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                               QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8"),
                               QStringLiteral("OMP_THREAD_LIMIT=1")};
    if (qEnvironmentVariableIsSet("HOME"))
        environment.append(QStringLiteral("HOME=") + qEnvironmentVariable("HOME"));
    // Temporary files of the engine (pytesseract's page image and text) stay in the run folder.
    environment.append(QStringLiteral("TMPDIR=") + runFolder);
    return environment;
}

namespace {

// The default folder of run folders; the cache one is made (owner-only) only when `create`.
QString temporaryRoot(bool create)
{
    // The runtime folder lives in memory and only its owner may enter it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        struct stat info = {};
        if (::stat(QFile::encodeName(runtime).constData(), &info) == 0 && S_ISDIR(info.st_mode)
            && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0)
            return runtime;
    }
    const QString cache =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Orvu");
    const QByteArray cachePath = QFile::encodeName(cache);
    if (create && ::mkdir(cachePath.constData(), 0700) != 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(cache).path());
        ::mkdir(cachePath.constData(), 0700);
    }
    return cache;
}

} // namespace

QString ExternalOCRProcessor::defaultTemporaryFolder()
{
    return temporaryRoot(/*create=*/true);
}

int ExternalOCRProcessor::removeLeftoverFolders(const Configuration &configuration)
{
    // Nothing is made here: a folder that does not exist holds nothing to remove.
    const QString parent =
        configuration.temporaryFolder.isEmpty() ? temporaryRoot(/*create=*/false) : configuration.temporaryFolder;
    int removed = 0;
    const QStringList names =
        QDir(parent).entryList({runFolderPrefix() + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString folder = QDir(parent).filePath(name);
        Descriptor lock(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // A folder whose run still holds its lock is left alone.
        if (!lock.isOpen() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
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
        const RunFolder folder(configuration.temporaryFolder);
        const QString input = folder.writeInput(png);
        return runEngine(folder.path(), *path, {QStringLiteral("ocr"), QStringLiteral("-i"), input}, std::nullopt,
                         folder.path(), cancellation, configuration);
    }
    case OCRProcessingMode::automatic:
    case OCRProcessingMode::onDevice:
        break;
    }
    throw Error(Error::Kind::unavailable);
}

QString ExternalOCRProcessor::run(const QString &executable, const QStringList &arguments,
                                  const std::optional<QByteArray> &input, const QString &workingDirectory,
                                  const CancellationToken &cancellation, const Configuration &configuration)
{
    const RunFolder folder(configuration.temporaryFolder);
    return runEngine(folder.path(), executable, arguments, input, workingDirectory, cancellation, configuration);
}

namespace {

QString runEngine(const QString &runFolder, const QString &executable, const QStringList &arguments,
                  const std::optional<QByteArray> &input, const QString &workingDirectory,
                  const CancellationToken &cancellation, const ExternalOCRProcessor::Configuration &configuration)
{
    using Error = ExternalOCRProcessor::Error;
    ChildProcess child(executable, arguments, input, workingDirectory, runFolder);

    auto stop = [&] {
        child.closeInput();
        if (!child.hasExited()) {
            child.signal(SIGTERM);
            if (!child.waitForExit(Clock::now() + ExternalOCRProcessor::terminateWait)) {
                child.signal(SIGKILL);
                child.waitForExit(Clock::now() + ExternalOCRProcessor::killWait);
            }
        }
        child.drainOutputs(Clock::now() + ExternalOCRProcessor::readerWait);
    };

    const auto deadline = Clock::now() + configuration.deadline;
    while (!child.hasExited()) {
        const auto now = Clock::now();
        if (now >= deadline) {
            stop();
            throw Error(Error::Kind::timedOut);
        }
        child.pump(qMin(ExternalOCRProcessor::pollInterval, std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1)));
        if (!child.hasExited() && cancellation.isCancelled()) {
            stop();
            throw CancellationError();
        }
    }
    // The writer never blocks (the pipe is non-blocking); what the child did not read is dropped.
    child.closeInput();
    child.drainOutputs(Clock::now() + ExternalOCRProcessor::readerWait);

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
    if (text::letterOrDigitCount(text) < ExternalOCRProcessor::minimumLetterOrDigitCount)
        throw Error(Error::Kind::failed);
    return text::prefix(text, ExternalOCRProcessor::longestText);
}

} // namespace

} // namespace orvu
