#include "DocumentFixtures.h"
#include "FakeEngines.h"
#include "intake/ExternalOCRProcessor.h"
#include "intake/ReportDocumentError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvu;
using Engine = ExternalOCRProcessor;
using EngineKind = ExternalOCRProcessor::Error::Kind;

Q_DECLARE_METATYPE(orvu::OCRProcessingMode)
Q_DECLARE_METATYPE(orvu::ExternalOCRProcessor::Error::Kind)

namespace {

const QByteArray &smallPng()
{
    static const QByteArray png = fixtures::read("lab-small.png");
    return png;
}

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
    const int pid = pidText.trimmed().toInt();
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Waits (bounded) until the fake engine has written its process id, so that a stop request
// reaches the engine itself rather than a shell that has not started it yet.
void waitForRecord(const FakeEngines &engines, const QString &name)
{
    for (int i = 0; i < 400 && engines.record(name).trimmed().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

QStringList leftoverInputFolders(const QString &temporaryFolder)
{
    return QDir(temporaryFolder).entryList({QStringLiteral("orvu-ocr-*")}, QDir::Dirs | QDir::Hidden);
}

} // namespace

class ExternalOcrTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void availability()
    {
        FakeEngines engines;
        const auto configuration = engines.configuration();
        QVERIFY(Engine::isAvailable(OCRProcessingMode::automatic, configuration));
        QVERIFY(Engine::isAvailable(OCRProcessingMode::appleVision, configuration));
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::tesseract, configuration));

        // Found on the user's PATH only: not available.
        engines.install(QStringLiteral("tesseract"), QStringLiteral("exit 0"), QStringLiteral("elsewhere"));
        qputenv("PATH", (engines.root() + QStringLiteral("/elsewhere:") + qEnvironmentVariable("PATH")).toUtf8());
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::tesseract, configuration));

        // A directory or a file without the executable bit is not an engine.
        QDir(engines.root()).mkpath(QStringLiteral("bin/paddleocr"));
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::paddleOCR, configuration));
        QFile plain(engines.root() + QStringLiteral("/bin/python3"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(!Engine::isAvailable(OCRProcessingMode::pythonTesseract, configuration));

        engines.install(QStringLiteral("tesseract"), QStringLiteral("exit 0"));
        QVERIFY(Engine::isAvailable(OCRProcessingMode::tesseract, configuration));
    }

    void searchOrderFirstFolderWins()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo FIRST FOLDER ENGINE"), QStringLiteral("one"));
        engines.install(QStringLiteral("tesseract"), QStringLiteral("echo SECOND FOLDER ENGINE"), QStringLiteral("two"));
        const auto configuration = engines.configuration({QStringLiteral("missing"), QStringLiteral("one"), QStringLiteral("two")});
        QCOMPARE(Engine::recognizeImage(smallPng(), OCRProcessingMode::tesseract, CancellationToken(), configuration),
                 QStringLiteral("FIRST FOLDER ENGINE"));
    }

    void onDeviceModesHaveNoEngine_data()
    {
        QTest::addColumn<OCRProcessingMode>("mode");
        QTest::newRow("automatic") << OCRProcessingMode::automatic;
        QTest::newRow("appleVision") << OCRProcessingMode::appleVision;
    }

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
        for (auto mode : allCases<OCRProcessingMode>())
            QTest::newRow(rawValue(mode).toLatin1()) << mode;
    }

    void undecodableImageInEveryMode()
    {
        QFETCH(OCRProcessingMode, mode);
        FakeEngines engines;
        engines.install(Engine::executableName(mode).isEmpty() ? QStringLiteral("unused") : Engine::executableName(mode),
                        QStringLiteral("echo ENGINE TEXT HERE"));
        try {
            Engine::recognizeImage("not an image", mode, CancellationToken(), engines.configuration());
            QFAIL("an undecodable image reached an engine");
        } catch (const ReportDocumentError &error) {
            QCOMPARE(error.kind(), ReportDocumentError::Kind::unreadableImage);
        }
    }

    // Command lines, environment, working folder and input of each engine.
    void commandLines()
    {
        FakeEngines engines;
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
        environment.sort();
        QStringList expected = {QStringLiteral("LANG=C.UTF-8"), QStringLiteral("LC_ALL=C.UTF-8"),
                                QStringLiteral("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"),
                                QStringLiteral("OMP_THREAD_LIMIT=1")};
        if (qEnvironmentVariableIsSet("HOME"))
            expected.append(QStringLiteral("HOME=") + qEnvironmentVariable("HOME"));
        expected.sort();
        QCOMPARE(environment, expected);
        // The engine reads a PNG of the image.
        const QImage received = QImage::fromData(engines.record(QStringLiteral("stdin")), "png");
        QCOMPARE(received.size(), QSize(600, 800));

        QCOMPARE(Engine::recognizeImage(smallPng(), OCRProcessingMode::pythonTesseract, CancellationToken(), configuration),
                 QStringLiteral("Recorded the request 12345"));
        QCOMPARE(Engine::pythonScript().size(), 133);
        QCOMPARE(QString::fromUtf8(engines.record(QStringLiteral("args"))),
                 QStringLiteral("-c\n--\n") + Engine::pythonScript() + QStringLiteral("\n--\n"));
        QCOMPARE(engines.record(QStringLiteral("cwd")).trimmed(), QByteArray("/"));
        QVERIFY(!engines.record(QStringLiteral("stdin")).isEmpty());
    }

    // PaddleOCR reads a private file that exists only while it runs.
    void paddleInputIsPrivateAndRemoved_data()
    {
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
        QCOMPARE(input.absolutePath(), QDir(configuration.temporaryFolder).absolutePath() + QLatin1Char('/') + input.dir().dirName());
        QVERIFY(QRegularExpression(QStringLiteral("^orvu-ocr-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(input.dir().dirName()).hasMatch());
        QCOMPARE(QString::fromUtf8(engines.record(QStringLiteral("cwd")).trimmed()), input.absolutePath());
        QCOMPARE(engines.record(QStringLiteral("file-mode")).trimmed(), QByteArray("600"));
        QCOMPARE(engines.record(QStringLiteral("folder-mode")).trimmed(), QByteArray("700"));
        QCOMPARE(QImage::fromData(engines.record(QStringLiteral("input.png")), "png").size(), QSize(600, 800));
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());
    }

    void paddleInputRemovedAfterTimeoutAndCancellation()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("paddleocr"), QStringLiteral("exec sleep 30"));
        auto configuration = engines.configuration();
        configuration.deadline = std::chrono::milliseconds(300);
        QCOMPARE(engineFailure([&] {
                     Engine::recognizeImage(smallPng(), OCRProcessingMode::paddleOCR, CancellationToken(), configuration);
                 }),
                 std::optional(EngineKind::timedOut));
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());

        configuration.deadline = std::chrono::seconds(60);
        CancellationToken token;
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
        canceller.join();
        QVERIFY(cancelled);
        QVERIFY(leftoverInputFolders(configuration.temporaryFolder).isEmpty());
    }

    void paddleInputFolderCannotBeMade()
    {
        FakeEngines engines;
        engines.install(QStringLiteral("paddleocr"), QStringLiteral("touch \"$RECORD/started\"; echo PADDLE TEXT HERE"));
        auto configuration = engines.configuration();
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

        struct sigaction ignore = {}, previousAction = {};
        ignore.sa_handler = SIG_IGN;
        QCOMPARE(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
        rlimit previousLimit = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        rlimit smallFiles = previousLimit;
        smallFiles.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &smallFiles), 0);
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

    // What the engine prints, and how the runner judges it.
    void output_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected"); // empty when the call fails
        QTest::addColumn<EngineKind>("error");
        const auto ok = EngineKind::unavailable; // unused for successful rows
        QTest::newRow("eight letters between blank lines") << QStringLiteral("printf '\\n\\n  \\t ABCDEFGH \\n\\n'")
                                                           << QStringLiteral("ABCDEFGH") << ok;
        QTest::newRow("three letters and two digits") << QStringLiteral("echo 'abc 12'") << QString() << EngineKind::failed;
        QTest::newRow("good text, exit status 1") << QStringLiteral("echo 'Hemoglobin 13.8 g/dL'; exit 1") << QString()
                                                  << EngineKind::failed;
        QTest::newRow("ended by a signal") << QStringLiteral("echo 'Hemoglobin 13.8 g/dL'; kill -9 $$") << QString()
                                           << EngineKind::failed;
        QTest::newRow("not utf-8") << QStringLiteral("printf 'Hemoglobin \\377\\376 13.8 g/dL'") << QString()
                                   << EngineKind::failed;
        QTest::newRow("over 2 MiB on standard error only")
            << QStringLiteral("head -c 3000000 /dev/zero >&2; echo 'Hemoglobin 13.8 g/dL'") << QString()
            << EngineKind::outputTooLarge;
        QTest::newRow("over 2 MiB on standard output")
            << QStringLiteral("head -c 2097153 /dev/zero | tr '\\0' 'a'") << QString() << EngineKind::outputTooLarge;
        QTest::newRow("exactly 2 MiB is within the cap")
            << QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' 'a' >&2; echo 'Hemoglobin 13.8'")
            << QStringLiteral("Hemoglobin 13.8") << ok;
        QTest::newRow("failing and flooding reports the failure")
            << QStringLiteral("head -c 3000000 /dev/zero; exit 2") << QString() << EngineKind::failed;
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
        QCOMPARE(text.size(), 120000);
        QVERIFY(text.startsWith(QStringLiteral("yxxx")));
    }

    void engineThatCannotStart()
    {
        FakeEngines engines;
        QFile broken(engines.root() + QStringLiteral("/bin/tesseract"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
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
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(failure, std::optional(EngineKind::timedOut));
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
        if (expected == QSize(600, 800)) {
            QVERIFY(qGray(image.pixel(8, 8)) < 100); // the corner mark is at the top left
            QVERIFY(qGray(image.pixel(592, 8)) > 200);
        }
    }

    // The real tesseract command line, when it is installed in one of the fixed folders.
    void realTesseractCommand()
    {
        if (!Engine::isAvailable(OCRProcessingMode::tesseract))
            QSKIP("tesseract is not installed");
        QString text;
        try {
            text = Engine::recognizeImage(fixtures::read("lab-page.png"), OCRProcessingMode::tesseract);
        } catch (const OrvuError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QVERIFY2(text.contains(QStringLiteral("Hemoglobin")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Cholesterol")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(ExternalOcrTest)
#include "tst_externalocr.moc"
