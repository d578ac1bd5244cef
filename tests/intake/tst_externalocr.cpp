/*
 * Runs small shell scripts in the place of OCR programs and checks how the engine runner starts
 * them, feeds them, judges what they print and cleans up afterwards. A test installs a script
 * through FakeEngines, calls recognizeImage with the matching configuration, and then compares the
 * returned text or the exception with what the script noted in its record folder. The records
 * matter because the run's own folder is gone by the time the call returns. Tests of cancelling
 * and sweeping use a second thread and wait for a record before they act, so that the engine is
 * known to be running. Tests that change the environment, a signal action or a resource limit
 * change it for the whole process, so their order of saving, changing and restoring counts.
 */
#include "DocumentFixtures.h"
#include "FakeEngines.h"
#include "intake/ExternalOCRProcessor.h"
#include "intake/ReportDocumentError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvu;
using Engine = ExternalOCRProcessor;
using EngineKind = ExternalOCRProcessor::Error::Kind;

namespace {
// How a run that threw ended, named as the rows name it.
QString kindName(EngineKind kind)
{
    // The strings must match the outcome column of temporaryFilesArePrivateAndRemoved_data, which
    // compares them as text. The switch has no default, so a compiler that warns about unhandled
    // enumerators can point out a newly added kind; the return after it covers a value outside the
    // enumeration.
    switch (kind) {
    case EngineKind::unavailable: return QStringLiteral("unavailable");
    case EngineKind::failed: return QStringLiteral("failed");
    case EngineKind::timedOut: return QStringLiteral("timedOut");
    case EngineKind::outputTooLarge: return QStringLiteral("outputTooLarge");
    }
    return QStringLiteral("unknown");
}
} // namespace

// QFETCH and addColumn need these types known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespaces, and before the
// first use of the type in a test.
Q_DECLARE_METATYPE(orvu::OCRProcessingMode)
Q_DECLARE_METATYPE(orvu::ExternalOCRProcessor::Error::Kind)

namespace {

// The fixture is read on the first call and then shared by reference for the rest of the program,
// so callers must not expect a fresh copy.
const QByteArray &smallPng()
{
    static const QByteArray png = fixtures::read("lab-small.png");
    return png;
}

// An empty result means that the call returned normally. Only ExternalOCRProcessor::Error is
// turned into a value; an exception of an unrelated type, such as a cancellation, passes through
// and ends the test as an unexpected exception.
std::optional<EngineKind> engineFailure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ExternalOCRProcessor::Error &error) {
        return error.kind();
    }
    return std::nullopt;
}

// True when no process with `pid` exists any more.
bool processGone(const QByteArray &pidText)
{
    // An empty or non-numeric record converts to 0, and the pid > 0 check then answers false. It
    // also keeps 0 and negative numbers away from kill, where they would address process groups.
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still exists,
    // so this is true only after the process has been reaped.
    const int pid = pidText.trimmed().toInt();
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Waits (bounded) until the fake engine has written its process id, so that a stop request
// reaches the engine itself rather than a shell that has not started it yet.
void waitForRecord(const FakeEngines &engines, const QString &name)
{
    // At most 400 waits of 25 ms, about 10 seconds. It returns without a sign when the time is up,
    // so a missing record shows only in the checks the caller makes later.
    for (int i = 0; i < 400 && engines.record(name).trimmed().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

QStringList leftoverInputFolders(const QString &temporaryFolder)
{
    // The pattern is the name prefix of run folders. A temporary folder that does not exist also
    // gives an empty list.
    return QDir(temporaryFolder).entryList({QStringLiteral("orvu-ocr-*")}, QDir::Dirs | QDir::Hidden);
}

std::optional<QByteArray> environmentValue(const char *name)
{
    // Keeps a variable that is unset apart from one that is set but empty, so that
    // restoreEnvironment can bring back either state.
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

void restoreEnvironment(const char *name, const std::optional<QByteArray> &value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// True once the process `pidText` names has ended: gone, or a zombie that its new parent has not
// reaped yet (it runs no more).
bool processEnded(const QByteArray &pidText)
{
    // Looser than processGone, for processes that are not direct children of this one: a helper
    // whose parent died is reaped by another process, at a time the test does not control.
    const int pid = pidText.trimmed().toInt();
    if (pid <= 0)
        return false;
    // errno is meaningful only after kill has failed, so the order of the two conditions matters.
    // Another failure, such as missing permission, means that the process exists.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process can vanish between the kill above and this open, so a stat file that cannot be
    // opened counts as ended.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or a closing parenthesis,
    // so the last one is searched for. The state letter follows after one space: in "123 (sh) Z 1"
    // the parenthesis is at index 7 and the Z at 9.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

// The part of a fake engine that does what pytesseract does: writes the page and the text to
// $TMPDIR and leaves the work to a helper process (tesseract) that ignores the terminate request.
// It notes its folder, the folder's mode, its umask, the mode of what it wrote and the process
// ids of itself and the helper.
const QString temporaryFileEngine = QStringLiteral(
    "echo \"$TMPDIR\" > \"$RECORD/tmpdir\"\n"
    "stat -c '%a' \"$TMPDIR\" > \"$RECORD/tmpdir-mode\"\n"
    "umask > \"$RECORD/umask\"\n"
    "cat > \"$TMPDIR/tess_page_input.PNG\" || true\n"
    "echo 'Hemoglobin 13.8 g/dL' > \"$TMPDIR/tess_page.txt\"\n"
    "stat -c '%a' \"$TMPDIR/tess_page.txt\" > \"$RECORD/file-mode\"\n"
    "sh -c 'trap \"\" TERM; echo $$ > \"$0/helper.tmp\"; mv \"$0/helper.tmp\" \"$0/helper\"; exec sleep 30' \"$RECORD\" &\n"
    "while [ ! -s \"$RECORD/helper\" ]; do sleep 0.05; done\n"
    "echo $$ > \"$RECORD/pid\"\n");

} // namespace

// Qt Test calls each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. Tests that run a fake engine create their own
// FakeEngines, so the records of one test or row do not reach another.
class ExternalOcrTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The checks build on one another: each step adds one near miss to the same engine root, and
    // only the last install puts a usable tesseract in the configured folder.
    void availability()
    {
        FakeEngines engines;
        const auto configuration = engines.configuration();
        QVERIFY(Engine::isAvailable(OCRProcessingMode::automatic, configuration));
        QVERIFY(Engine::isAvailable(OCRProcessingMode::onDevice, configuration));
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::tesseract, configuration));

        // Found on the user's PATH only: not available.
        engines.install(QStringLiteral("tesseract"), QStringLiteral("exit 0"), QStringLiteral("elsewhere"));
        // The folder goes to the front of PATH, so a lookup that consulted PATH would find this
        // tesseract first. The answer must still be no, because only the configured folders count.
        qputenv("PATH", (engines.root() + QStringLiteral("/elsewhere:") + qEnvironmentVariable("PATH")).toUtf8());
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::tesseract, configuration));

        // A directory or a file without the executable bit is not an engine.
        QDir(engines.root()).mkpath(QStringLiteral("bin/paddleocr"));
        // A directory normally carries the execute bits too, as search permission, so a test of
        // the permission alone would accept it.
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::paddleOCR, configuration));
        // Opening for writing creates the file without execute bits, which makes it a regular file
        // that cannot be run.
        QFile plain(engines.root() + QStringLiteral("/bin/python3"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::pythonTesseract, configuration));

        engines.install(QStringLiteral("tesseract"), QStringLiteral("exit 0"));
        // The same configuration object gave false before the install, so availability has to be
        // looked up at each call and not remembered.
        QVERIFY(Engine::isAvailable(OCRProcessingMode::tesseract, configuration));
    }

    void searchOrderFirstFolderWins()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo FIRST FOLDER ENGINE"), QStringLiteral("one"));
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo SECOND FOLDER ENGINE"), QStringLiteral("two"));
        // No engine is installed in the folder named "missing", which stands first: the search has
        // to move on past it. Both later folders hold a working engine, so the printed text tells
        // which one ran.
        const auto configuration = engines.configuration({QStringLiteral("missing"), QStringLiteral("one"), QStringLiteral("two")});
        QCOMPARE(Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(), configuration),
                 QStringLiteral("FIRST FOLDER ENGINE"));
    }

    void onDeviceModesHaveNoEngine_data()
    {
        QTest::addColumn<OCRProcessingMode>("mode");
        QTest::newRow("automatic") << OCRProcessingMode::automatic;
        QTest::newRow("appleVision") << OCRProcessingMode::onDevice;
    }

    // All three programs are installed and would leave a "started" record. The unavailable error
    // therefore comes from the mode itself and not from a program that could not be found.
    void onDeviceModesHaveNoEngine()
    {
        QFETCH(OCRProcessingMode, mode);
        FakeEngines engines;
        for (const char *name : {"tesseract", "python3", "paddleocr"})
            engines.install(QString::fromLatin1(name), QStringLiteral("touch \"$RECORD/started\"; echo ENGINE TEXT HERE"));
        const auto failure = engineFailure(
            [&] { Engine::recognizeImage(smallPng(), mode, CancellationToken(), engines.configuration()); });
        QCOMPARE(failure, std::optional(EngineKind::unavailable));
        QVERIFY(!engines.hasRecord(QStringLiteral("started")));
    }

    void undecodableImageInEveryMode_data()
    {
        QTest::addColumn<OCRProcessingMode>("mode");
        // The rows come from the enumeration's own list of cases, so a mode added to that list is
        // tested without a change here.
        for (auto mode : allCases<OCRProcessingMode>())
            QTest::newRow(rawValue(mode).toLatin1()) << mode;
    }

    void undecodableImageInEveryMode()
    {
        QFETCH(OCRProcessingMode, mode);
        FakeEngines engines;
        // Modes without an engine have an empty executable name, which cannot name a file, so the
        // script is then installed under a name nobody looks up.
        engines.install(Engine::executableName(mode).isEmpty() ? QStringLiteral("unused") : Engine::executableName(mode),
                        QStringLiteral("echo ENGINE TEXT HERE"));
        try {
            Engine::recognizeImage("not an image", mode, CancellationToken(), engines.configuration());
            QFAIL("an undecodable image reached an engine");
        } catch (const ReportDocumentError &error) {
            // This holds for the modes without an engine as well, where a good image gives
            // unavailable. So the image has to be decoded before the mode or the program is looked
            // at.
            QCOMPARE(error.kind(), ReportDocumentError::Kind::unreadableImage);
        }
    }

    // Command lines, environment, working folder and input of each engine.
    void commandLines()
    {
        FakeEngines engines;
        // Each argument is followed by a line with two dashes, so that an argument that spans
        // several lines can still be told from several arguments. /proc/$$/environ shows the
        // environment as it was handed over at the start, without variables the shell adds for
        // itself; its NUL separators become line breaks.
        const QString recorder = QStringLiteral(
            "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$RECORD/args\"\n"
            "tr '\\0' '\\n' < /proc/$$/environ > \"$RECORD/env\"\n"
            "pwd > \"$RECORD/cwd\"\n"
            "cat > \"$RECORD/stdin\"\n"
            "echo 'Recorded the request 12345'");
        engines.install(QStringLiteral("tesseract"), recorder);
        engines.install(QStringLiteral("python3"), recorder);
        const auto configuration = engines.configuration();

        QCOMPARE(Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(), configuration),
                 QStringLiteral("Recorded the request 12345"));
        QCOMPARE(engines.record(QStringLiteral("args")), QByteArray("stdin\n--\nstdout\n--\n--psm\n--\n6\n--\n"));
        QCOMPARE(engines.record(QStringLiteral("cwd")).trimmed(), QByteArray("/"));
        QStringList environment = QString::fromUtf8(engines.record(QStringLiteral("env"))).split(u'\n', Qt::SkipEmptyParts);
        // The order of environment entries carries no meaning, so both lists are sorted before
        // they are compared.
        environment.sort();
        // TMPDIR names the run's own folder, gone once the run ended.
        const qsizetype tmpdir = environment.indexOf(QRegularExpression(QStringLiteral("^TMPDIR=.*")));
        QVERIFY(tmpdir >= 0);
        // Takes the entry out of the list, because its value differs from run to run, and drops
        // the seven characters of "TMPDIR=". What is left can be compared with a fixed list.
        const QString runFolder = environment.takeAt(tmpdir).mid(7);
        QCOMPARE(QFileInfo(runFolder).absolutePath(), QDir(configuration.temporaryFolder).absolutePath());
        QVERIFY2(runFolder.contains(QStringLiteral("/orvu-ocr-")), qPrintable(runFolder));
        QVERIFY(!QFileInfo::exists(runFolder));
        // The comparison is for the whole list, so a variable of the test process that leaked
        // through to the engine fails the test just as a missing one does.
        QStringList expected = {QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8"),
                                QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                                QStringLiteral("OMP_THREAD_LIMIT=1")};
        // HOME is passed on only when the test process has it, so the expectation has to follow
        // the machine the test runs on.
        if (qEnvironmentVariableIsSet("HOME"))
            expected.append(QStringLiteral("HOME=") + qEnvironmentVariable("HOME"));
        expected.sort();
        QCOMPARE(environment, expected);
        // The engine reads a PNG of the image.
        const QImage received = QImage::fromData(engines.record(QStringLiteral("stdin")), "png");
        // Decoding the recorded bytes and checking the size shows that the complete image arrived
        // through standard input, not merely that something did.
        QCOMPARE(received.size(), QSize(600, 800));

        QCOMPARE(Engine::recognizeImage(smallPng(), OCRProcessingMode::pythonTesseract, CancellationToken(), configuration),
                 QStringLiteral("Recorded the request 12345"));
        // Pins the length of the script, so that an accidental change to it is noticed. The
        // comparison below cannot do that, since it takes its expectation from the same function.
        QCOMPARE(Engine::pythonScript().size(), 133);
        // The script must arrive as one argument after -c. The records were overwritten by this
        // second run, so they no longer describe tesseract.
        QCOMPARE(QString::fromUtf8(engines.record(QStringLiteral("args"))),
                 QStringLiteral("-c\n--\n") + Engine::pythonScript() + QStringLiteral("\n--\n"));
        QCOMPARE(engines.record(QStringLiteral("cwd")).trimmed(), QByteArray("/"));
        QVERIFY(!engines.record(QStringLiteral("stdin")).isEmpty());
    }

    // PaddleOCR reads a private file that exists only while it runs.
    void paddleInputIsPrivateAndRemoved_data()
    {
        // The ending is appended to the recording script. The third row exits with status 0 but
        // prints too little text, which the runner must treat as a failure, with the same cleaning
        // up as after a bad exit status.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("success") << QStringLiteral("echo 'PADDLE RECOGNISED TEXT'") << true;
        QTest::newRow("engine fails") << QStringLiteral("exit 3") << false;
        QTest::newRow("too little text") << QStringLiteral("echo 'ab 12'") << false;
    }

    void paddleInputIsPrivateAndRemoved()
    {
        QFETCH(QString, ending);
        QFETCH(bool, succeeds);
        FakeEngines engines;
        // The script notes modes and copies the image while it runs, because the input file and
        // its folder no longer exist once recognizeImage is back. The third argument is the path
        // of the image.
        engines.install(QStringLiteral("paddleocr"),
                        QStringLiteral("printf '%s\\n' \"$@\" > \"$RECORD/args\"\n"
                                       "pwd > \"$RECORD/cwd\"\n"
                                       "stat -c '%a' \"$3\" > \"$RECORD/file-mode\"\n"
                                       "stat -c '%a' \"$(dirname \"$3\")\" > \"$RECORD/folder-mode\"\n"
                                       "cp \"$3\" \"$RECORD/input.png\"\n")
                            + ending);
        const auto configuration = engines.configuration();
        const auto failure = engineFailure(
            [&] { Engine::recognizeImage(smallPng(), OCRProcessingMode::paddleOCR, CancellationToken(), configuration); });
        QCOMPARE(failure.has_value(), !succeeds);

        const QStringList args = QString::fromUtf8(engines.record(QStringLiteral("args"))).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(args.size(), 3);
        QCOMPARE(args.at(0), QStringLiteral("ocr"));
        QCOMPARE(args.at(1), QStringLiteral("-i"));
        const QFileInfo input(args.at(2));
        QCOMPARE(input.fileName(), QStringLiteral("input.png"));
        // The input lies in a folder of its own directly below the configured temporary folder,
        // not deeper and not beside other files.
        QCOMPARE(input.absolutePath(), QDir(configuration.temporaryFolder).absolutePath() + QLatin1Char('/') + input.dir().dirName());
        // The folder name is the prefix and a UUID in upper-case hexadecimal without braces, the
        // same form that leftoverRunFoldersAreRemoved uses for its stale folder.
        QVERIFY(QRegularExpression(QStringLiteral("^orvu-ocr-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(input.dir().dirName()).hasMatch());
        // PaddleOCR works inside the run's folder, unlike the other two engines, which are started
        // in the root folder.
        QCOMPARE(QString::fromUtf8(engines.record(QStringLiteral("cwd")).trimmed()), input.absolutePath());
        QCOMPARE(engines.record(QStringLiteral("file-mode")).trimmed(), QByteArray("600"));
        QCOMPARE(engines.record(QStringLiteral("folder-mode")).trimmed(), QByteArray("700"));
        QCOMPARE(QImage::fromData(engines.record(QStringLiteral("input.png")), "png").size(), QSize(600, 800));
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());
    }

    void paddleInputRemovedAfterTimeoutAndCancellation()
    {
        FakeEngines engines;
        // exec replaces the shell by sleep, so there is one process to stop and no child that
        // would outlive the shell.
        engines.install(QStringLiteral("paddleocr"), QStringLiteral("exec sleep 30"));
        auto configuration = engines.configuration();
        configuration.deadline = std::chrono::milliseconds(300);
        QCOMPARE(engineFailure([&] {
                     Engine::recognizeImage(smallPng(), OCRProcessingMode::paddleOCR, CancellationToken(), configuration);
                 }),
                 std::optional(EngineKind::timedOut));
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());

        // The deadline is moved far beyond the 300 ms after which the other thread cancels, so the
        // second run can only end in time through the token.
        configuration.deadline = std::chrono::seconds(60);
        CancellationToken token;
        // The lambda holds a copy of the token, and cancelling that copy has to stop the run that
        // was given the original: copies share one state.
        std::thread canceller([token] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            token.cancel();
        });
        bool cancelled = false;
        try {
            Engine::recognizeImage(smallPng(), OCRProcessingMode::paddleOCR, token, configuration);
        } catch (const CancellationError &) {
            cancelled = true;
        }
        // The join comes before the checks. A failing QVERIFY returns from the function, and
        // destroying a thread that is still joinable ends the whole program.
        canceller.join();
        QVERIFY(cancelled);
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());
    }

    void paddleInputFolderCannotBeMade()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("paddleocr"), QStringLiteral("touch \"$RECORD/started\"; echo PADDLE TEXT HERE"));
        auto configuration = engines.configuration();
        // The parent folders are missing too. The runner must report a system error before it
        // starts the engine, and not create the path.
        configuration.temporaryFolder = engines.root() + QStringLiteral("/no/such/folder");
        QVERIFY_THROWS_EXCEPTION(ExternalOCRProcessor::SystemError,
                                 Engine::recognizeImage(smallPng(), OCRProcessingMode::paddleOCR, CancellationToken(),
                                                        configuration));
        QVERIFY(!engines.hasRecord(QStringLiteral("started")));
    }

    // The page image cannot be written in full (this process may write no more than 100 bytes
    // to a file): nothing of it stays in the temporary folder, and the engine is not started.
    void paddleInputRemovedWhenItCannotBeWritten()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("paddleocr"), QStringLiteral("touch \"$RECORD/started\"; echo PADDLE TEXT HERE"));
        const auto configuration = engines.configuration();
        QVERIFY(smallPng().size() > 100);

        // A write beyond the file size limit raises SIGXFSZ, whose default action ends the
        // process. With the signal ignored the write fails with an error instead, which the runner
        // can report.
        struct sigaction ignore = {}, previousAction = {};
        ignore.sa_handler = SIG_IGN;
        QCOMPARE(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
        rlimit previousLimit = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit smallFiles = previousLimit;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        smallFiles.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &smallFiles), 0);
        // The outcome is kept in a flag instead of being checked on the spot, because a failing
        // check would return with the limit and the signal action still changed for the tests that
        // follow.
        bool refused = false;
        try {
            Engine::recognizeImage(smallPng(), OCRProcessingMode::paddleOCR, CancellationToken(), configuration);
        } catch (const ExternalOCRProcessor::SystemError &) {
            refused = true;
        }
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);

        QVERIFY(refused);
        QVERIFY(!engines.hasRecord(QStringLiteral("started")));
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());
    }

    // Whatever an engine writes to its temporary folder stays private and is gone when the run
    // ends, however it ends, together with every process the engine started.
    void temporaryFilesArePrivateAndRemoved_data()
    {
        QTest::addColumn<OCRProcessingMode>("mode");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("outcome");
        // exec keeps the process id, so the id the script recorded before this line is also that
        // of the waiting sleep.
        const QString waits = QStringLiteral("exec sleep 30");
        QTest::newRow("python3 succeeds") << OCRProcessingMode::pythonTesseract
                                          << QStringLiteral("cat \"$TMPDIR/tess_page.txt\"") << "text";
        QTest::newRow("python3 fails") << OCRProcessingMode::pythonTesseract << QStringLiteral("exit 1") << "failed";
        QTest::newRow("python3 timed out") << OCRProcessingMode::pythonTesseract << waits << "timedOut";
        QTest::newRow("python3 cancelled") << OCRProcessingMode::pythonTesseract << waits << "cancelled";
        // An ignored signal stays ignored in child processes, so neither the shell nor its sleep
        // reacts to the terminate request and the run has to end by force.
        QTest::newRow("tesseract timed out, ignoring terminate")
            << OCRProcessingMode::tesseract << QStringLiteral("trap '' TERM; sleep 30") << "timedOut";
        QTest::newRow("paddleocr cancelled") << OCRProcessingMode::paddleOCR << waits << "cancelled";
    }

    void temporaryFilesArePrivateAndRemoved()
    {
        QFETCH(OCRProcessingMode, mode);
        QFETCH(QString, ending);
        QFETCH(QString, outcome);
        FakeEngines engines;
        // The shared part runs first and the row's ending last, so the files, the records and the
        // helper exist before the engine succeeds, fails or waits.
        engines.install(Engine::executableName(mode), temporaryFileEngine + ending);
        auto configuration = engines.configuration();
        // Long enough for the script to start even on a loaded machine.
        configuration.deadline = std::chrono::milliseconds(outcome == QLatin1String("timedOut") ? 4000 : 60000);

        CancellationToken token;
        // The thread is started for each row but returns at once unless the row cancels. The "pid"
        // record is the last thing the shared part writes, so when it appears the helper is
        // running and the temporary files have been written.
        std::thread canceller([&] {
            if (outcome != QLatin1String("cancelled"))
                return;
            waitForRecord(engines, QStringLiteral("pid"));
            token.cancel();
        });
        QString result;
        try {
            result = Engine::recognizeImage(smallPng(), mode, token, configuration);
            // The recognised words do not matter here. Reaching this line means that nothing was
            // thrown, and the fixed word lets success be compared like the other outcomes.
            result = QStringLiteral("text");
        } catch (const ExternalOCRProcessor::Error &error) {
            result = kindName(error.kind());
        } catch (const CancellationError &) {
            result = QStringLiteral("cancelled");
        }
        canceller.join();
        QCOMPARE(result, outcome);

        const QString runFolder = QString::fromUtf8(engines.record(QStringLiteral("tmpdir")).trimmed());
        QCOMPARE(QFileInfo(runFolder).absolutePath(), QDir(configuration.temporaryFolder).absolutePath());
        QCOMPARE(engines.record(QStringLiteral("tmpdir-mode")).trimmed(), QByteArray("700"));
        // This mask is why the engine's own files are private: a file asked for with mode 666
        // loses the bits in 077 and ends up as 600, as the next check confirms.
        QCOMPARE(engines.record(QStringLiteral("umask")).trimmed(), QByteArray("0077"));
        QCOMPARE(engines.record(QStringLiteral("file-mode")).trimmed(), QByteArray("600"));
        QVERIFY(!QFileInfo::exists(runFolder));
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());
        QVERIFY(processEnded(engines.record(QStringLiteral("pid"))));
        // The helper goes with the engine's process group.
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(engines.record(QStringLiteral("helper"))), 5000);
    }

    // Run folders that a process which died mid-run left behind are removed; the folder of a run
    // in progress, and anything else in the temporary folder, stay.
    void leftoverRunFoldersAreRemoved()
    {
        FakeEngines engines;
        // The script holds its run open until a file named "go" appears, so the sweep takes place
        // while the run folder is certainly in use.
        engines.install(QStringLiteral("tesseract"),
                        QStringLiteral("echo \"$TMPDIR\" > \"$RECORD/tmpdir\"\n"
                                       "while [ ! -e \"$RECORD/go\" ]; do sleep 0.05; done\n"
                                       "echo 'Recognised after the sweep'"));
        const auto configuration = engines.configuration();
        const QDir temporary(configuration.temporaryFolder);
        const QString stale = QStringLiteral("orvu-ocr-0F2B6A4C-1D3E-4F5A-8B7C-9D0E1F2A3B4C");
        // The nested folder and the file below make the stale folder non-empty, so removing it has
        // to work through its contents.
        QVERIFY(temporary.mkpath(stale + QStringLiteral("/nested")));
        QFile page(temporary.filePath(stale + QStringLiteral("/tess_page_input.PNG")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(smallPng());
        page.close();
        QVERIFY(temporary.mkpath(QStringLiteral("someone-elses")));

        QString text;
        // An exception that left the thread function would end the program. The message of an
        // OrvuError is therefore stored as the text, and the comparison after the join shows it.
        std::thread run([&] {
            try {
                text = Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(), configuration);
            } catch (const OrvuError &error) {
                text = error.message();
            }
        });
        // The record proves that the run has its folder before the sweep starts.
        waitForRecord(engines, QStringLiteral("tmpdir"));
        const QString live = QString::fromUtf8(engines.record(QStringLiteral("tmpdir")).trimmed());
        // The result is the number of folders removed: the stale one counts, the live one and the
        // unrelated one do not.
        QCOMPARE(Engine::removeLeftoverFolders(configuration), 1);
        QVERIFY(!temporary.exists(stale));
        QVERIFY(QFileInfo(live).isDir());
        QVERIFY(temporary.exists(QStringLiteral("someone-elses")));

        QFile go(engines.recordPath(QStringLiteral("go")));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        // The text is written by the other thread, so it may be read only after the join.
        run.join();
        QCOMPARE(text, QStringLiteral("Recognised after the sweep"));
        QVERIFY(!QFileInfo::exists(live));
        QCOMPARE(Engine::removeLeftoverFolders(configuration), 0);
    }

    // Run folders go to the user's runtime folder when it is a private folder of this user, else
    // to a private folder in the user's cache folder.
    void defaultTemporaryFolder_data()
    {
        // The mode is octal text, and an empty string stands for a runtime folder variable that is
        // not set at all.
        QTest::addColumn<QString>("runtimeMode");
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("private runtime folder") << QStringLiteral("700") << true;
        QTest::newRow("runtime folder others may enter") << QStringLiteral("755") << false;
        QTest::newRow("no runtime folder") << QString() << false;
    }

    void defaultTemporaryFolder()
    {
        QFETCH(QString, runtimeMode);
        QFETCH(bool, usesRuntime);
        QTemporaryDir home;
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        // Both variables are saved before either is changed, since they belong to the whole
        // process and later tests run in it too.
        const auto previousRuntime = environmentValue("XDG_RUNTIME_DIR");
        const auto previousCache = environmentValue("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        if (runtimeMode.isEmpty()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            QVERIFY(QDir().mkpath(runtime));
            // mkpath leaves the mode to the umask, so it is set explicitly. The text is read in
            // base 8: "755" gives 0755, which lets others enter the folder.
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode.toInt(nullptr, 8))), 0);
            qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        }
        // The start-up sweep makes no folder where there is none.
        QCOMPARE(Engine::removeLeftoverFolders(), 0);
        // This has to be looked at before the next call, because defaultTemporaryFolder creates
        // the cache folder when it falls back to it.
        const bool sweepMadeCache = QFileInfo::exists(home.filePath(QStringLiteral("cache/Orvu")));
        const QString folder = Engine::defaultTemporaryFolder();
        // The environment goes back before the first check on the results, so that a failing check
        // cannot return with it still changed.
        restoreEnvironment("XDG_RUNTIME_DIR", previousRuntime);
        restoreEnvironment("XDG_CACHE_HOME", previousCache);

        QVERIFY(!sweepMadeCache);
        if (usesRuntime) {
            QCOMPARE(folder, runtime);
        } else {
            QCOMPARE(folder, home.filePath(QStringLiteral("cache/Orvu")));
            struct stat info = {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            // The mask drops the file type but keeps the set-id and sticky bits along with the
            // permissions, so the folder must have mode 0700 exactly.
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
        }
    }

    // What the engine prints, and how the runner judges it.
    void output_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected"); // empty when the call fails
        QTest::addColumn<EngineKind>("error");
        const auto ok = EngineKind::unavailable; // unused for successful rows
        // The surrounding blank lines, spaces and tab are removed from the result, and eight
        // letters are enough to count as recognised text.
        QTest::newRow("eight letters between blank lines") << QStringLiteral("printf '\\n\\n  \\t ABCDEFGH \\n\\n'")
                                                           << QStringLiteral("ABCDEFGH") << ok;
        QTest::newRow("three letters and two digits") << QStringLiteral("echo 'abc 12'") << QString() << EngineKind::failed;
        QTest::newRow("good text, exit status 1") << QStringLiteral("echo 'Hemoglobin 13.8 g/dL'; exit 1") << QString()
                                                  << EngineKind::failed;
        // The script kills itself after printing good text. Text that came before a death by
        // signal must not be returned.
        QTest::newRow("ended by a signal") << QStringLiteral("echo 'Hemoglobin 13.8 g/dL'; kill -9 $$") << QString()
                                           << EngineKind::failed;
        // The octal escapes are the bytes FF and FE, which never occur in valid UTF-8. The output
        // is refused as a whole and not repaired with replacement characters.
        QTest::newRow("not utf-8") << QStringLiteral("printf 'Hemoglobin \\377\\376 13.8 g/dL'") << QString()
                                   << EngineKind::failed;
        QTest::newRow("over 2 MiB on standard error only")
            << QStringLiteral("head -c 3000000 /dev/zero >&2; echo 'Hemoglobin 13.8 g/dL'") << QString()
            << EngineKind::outputTooLarge;
        // 2 MiB is 2 x 1024 x 1024 = 2097152 bytes, so this is one byte over the cap.
        QTest::newRow("over 2 MiB on standard output")
            << QStringLiteral("head -c 2097153 /dev/zero | tr '\\0' 'a'") << QString() << EngineKind::outputTooLarge;
        // Standard error is filled exactly to the cap while standard output carries another 16
        // bytes. Together they exceed 2097152 and the run still succeeds, so the cap applies to
        // each stream by itself.
        QTest::newRow("exactly 2 MiB is within the cap")
            << QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' 'a' >&2; echo 'Hemoglobin 13.8'")
            << QStringLiteral("Hemoglobin 13.8") << ok;
        // Both faults occur in one run, and the exit status has to win over the size of the
        // output.
        QTest::newRow("failing and flooding reports the failure")
            << QStringLiteral("head -c 3000000 /dev/zero; exit 2") << QString() << EngineKind::failed;
        // The script closes its standard input without reading the image. The runner's write can
        // then hit a closed pipe, which must neither fail the run nor end this process.
        QTest::newRow("ignores its input") << QStringLiteral("exec 0<&-; echo 'Glucose 92 mg/dL'")
                                           << QStringLiteral("Glucose 92 mg/dL") << ok;
    }

    void output()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QFETCH(EngineKind, error);
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), body);
        QString text;
        // The text is assigned inside the call, so it stays empty when the engine fails.
        const auto failure = engineFailure([&] {
            text = Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(),
                                          engines.configuration());
        });
        if (expected.isEmpty()) {
            QVERIFY(failure.has_value());
            QCOMPARE(*failure, error);
        } else {
            QVERIFY(!failure.has_value());
            QCOMPARE(text, expected);
        }
    }

    void longTextIsCut()
    {
        FakeEngines engines;
        // 130000 letters in lines of 100, under the 2 MiB cap.
        engines.install(QStringLiteral("tesseract"),
                        QStringLiteral("i=0; line=$(head -c 99 /dev/zero | tr '\\0' 'x'); "
                                       "while [ $i -lt 1300 ]; do echo \"y$line\"; i=$((i+1)); done"));
        const QString text = Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(),
                                                    engines.configuration());
        // Exactly 120000 characters remain. The check of the first letters shows that the
        // beginning is kept and the end is cut.
        QCOMPARE(text.size(), 120000);
        QVERIFY(text.startsWith(QStringLiteral("yxxx")));
    }

    void engineThatCannotStart()
    {
        FakeEngines engines;
        // The file is in the right folder and executable, so the lookup accepts it and only
        // starting it fails. That has to appear as a system error and not as an engine error kind.
        QFile broken(engines.root() + QStringLiteral("/bin/tesseract"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The literal is split because a hexadecimal escape takes in all hex digits that follow,
        // and the E would otherwise become part of it.
        broken.write("\x7f" "ELF but not really");
        broken.close();
        broken.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY_THROWS_EXCEPTION(ExternalOCRProcessor::SystemError,
                                 Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(),
                                                        engines.configuration()));
    }

    void timeOutStopsTheEngine_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ignoresTerminate");
        QTest::newRow("ends on terminate") << QStringLiteral("echo $$ > \"$RECORD/pid\"; exec sleep 30") << false;
        // An ignored signal stays ignored across exec, so sleep does not react to the terminate
        // request either.
        QTest::newRow("ignores terminate") << QStringLiteral("trap '' TERM; echo $$ > \"$RECORD/pid\"; exec sleep 30") << true;
    }

    void timeOutStopsTheEngine()
    {
        QFETCH(QString, body);
        QFETCH(bool, ignoresTerminate);
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), body);
        auto configuration = engines.configuration();
        // Long enough for the script to start even on a loaded machine.
        configuration.deadline = std::chrono::milliseconds(1500);
        QElapsedTimer timer;
        timer.start();
        const auto failure = engineFailure(
            [&] { Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(), configuration); });
        // The time is taken before the checks, so it covers the run and the stopping of the engine
        // but not the work of the test.
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(failure, std::optional(EngineKind::timedOut));
        // The engine is a direct child of this process, so the strict check fits: it must have
        // been reaped by the time the call returns, with no zombie left.
        QVERIFY(processGone(engines.record(QStringLiteral("pid"))));
        // An engine that ignores the terminate request is killed after the 3-second grace.
        if (ignoresTerminate)
            QVERIFY2(elapsed >= 1500 + 3000, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed < 1500 + 3000, qPrintable(QString::number(elapsed)));
    }

    void cancellationStopsTheEngine()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo $$ > \"$RECORD/pid\"; exec sleep 30"));
        CancellationToken token;
        // The token is copied but the engines are captured by reference, so the thread has to be
        // joined before they go out of scope. Waiting for the record makes sure that a running
        // engine is stopped.
        std::thread canceller([token, &engines] {
            waitForRecord(engines, QStringLiteral("pid"));
            token.cancel();
        });
        bool cancelled = false;
        try {
            Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, token, engines.configuration());
        } catch (const CancellationError &) {
            cancelled = true;
        }
        canceller.join();
        QVERIFY(cancelled);
        QVERIFY(processGone(engines.record(QStringLiteral("pid"))));
    }

    // Images are handed over upright and at most 3400 pixels on the longer side.
    void imageNormalisation_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QSize>("expected");
        QImage photo(6000, 4000, QImage::Format_Grayscale8);
        photo.fill(180);
        QImage small(1000, 800, QImage::Format_Grayscale8);
        small.fill(180);
        // The longer side shrinks to 3400, and the shorter follows in proportion: 4000 x 3400 /
        // 6000 = 2266.7, rounded to 2267.
        QTest::newRow("6000 x 4000 photo") << fixtures::encode(photo, "jpeg") << QSize(3400, 2267);
        QTest::newRow("1000 x 800 keeps its size") << fixtures::encode(small, "png") << QSize(1000, 800);
        QTest::newRow("jpeg turned upright") << fixtures::read("lab-small-oriented.jpg") << QSize(600, 800);
        QTest::newRow("heic") << fixtures::read("lab-small.heic") << QSize(600, 800);
    }

    void imageNormalisation()
    {
        QFETCH(QByteArray, data);
        QFETCH(QSize, expected);
        const QByteArray png = Engine::normalizedPNG(data);
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(png, "png");
        QCOMPARE(image.size(), expected);
        // Only the fixture images have this size and carry a corner mark; the generated ones are
        // plain grey. The size cannot tell an upright image from one turned upside down, so a dark
        // top left and a light top right are checked as well.
        if (expected == QSize(600, 800)) {
            QVERIFY(qGray(image.pixel(8, 8)) < 100); // the corner mark is at the top left
            QVERIFY(qGray(image.pixel(592, 8)) > 200);
        }
    }

    // The real tesseract command line, when it is installed in one of the fixed folders.
    void realTesseractCommand()
    {
        // Uses the default configuration, so the result depends on the machine, and the test is
        // skipped instead of failed where the program is absent.
        if (!Engine::isAvailable(OCRProcessingMode::tesseract))
            QSKIP("tesseract is not installed");
        QString text;
        try {
            text = Engine::recognizeImage(fixtures::read("lab-page.png"), OCRProcessingMode::tesseract);
        } catch (const OrvuError &error) {
            QFAIL(qPrintable(error.message()));
        }
        // Looks for two words only, since the exact text can differ between tesseract versions and
        // their language data.
        QVERIFY2(text.contains(QStringLiteral("Hemoglobin")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Cholesterol")), qPrintable(text));
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc output is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ExternalOcrTest)
#include "tst_externalocr.moc"
