// The platform ports the application runs with: clipboard, clock, executor and settings.

#ifndef Q_MOC_RUN // moc cannot read the coroutine headers
#include "app/RealPorts.h"
#include "model/OrvuError.h"
#endif

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace orvu;
using namespace orvu::app;
using namespace std::chrono_literals;

namespace {

// Runs a task to its end in the event loop.
template<typename T>
T finish(QCoro::Task<T> task)
{
    // Stays empty if the task throws, and lets T be a type without a default constructor.
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // Copies the outcome into the locals above, which it holds by reference. That holds because
    // finish() leaves only after done is set; a timeout ends the process instead of returning
    // under a running coroutine.
    auto wrapper = [&](QCoro::Task<T> inner) -> QCoro::Task<void> {
        try {
            result.emplace(co_await std::move(inner));
        } catch (...) {
            // Nobody awaits the wrapper, so an exception left in it would be lost. It is kept here
            // and rethrown to the caller of finish().
            error = std::current_exception();
        }
        // Set last and on both paths, so whoever sees done also finds either a result or an error.
        done = true;
    };
    wrapper(std::move(task));
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        qFatal("a task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// A type of this test's own, so catching it shows that the exception crosses the threads without
// being turned into another one.
class Refused : public OrvuError
{
public:
    QString message() const override { return QStringLiteral("refused"); }
};

} // namespace

class TestRealPorts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sensitiveTextIsMarkedForClipboardManagers()
    {
        auto clipboard = makeRealClipboard();
        clipboard->setText(QStringLiteral("summary"), true);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), QStringLiteral("summary"));
        QCOMPARE(data->data(QString::fromLatin1(passwordManagerHintFormat)), QByteArray("secret"));
        QCOMPARE(clipboard->text(), QStringLiteral("summary"));

        // A plain write after a sensitive one must not inherit the hint from it.
        clipboard->setText(QStringLiteral("plain"), false);
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(passwordManagerHintFormat)));
    }

    void everyChangeMovesTheCountOurOwnWritesOnceEach()
    {
        auto clipboard = makeRealClipboard();
        clipboard->setText(QStringLiteral("summary"), true);
        // Delivers the change notice of our own write before the count is read. The second round
        // would bring to light a late notice that counts the same write again.
        QCoreApplication::processEvents();
        const qint64 afterOurs = clipboard->changeCount();
        QCoreApplication::processEvents();
        QCOMPARE(clipboard->changeCount(), afterOurs);

        QGuiApplication::clipboard()->setText(QStringLiteral("someone else"));
        QCoreApplication::processEvents();
        QVERIFY(clipboard->changeCount() > afterOurs);
        QCOMPARE(clipboard->text(), QStringLiteral("someone else"));

        clipboard->clear();
        // A cleared clipboard reads as no text at all, not as an empty string.
        QCOMPARE(clipboard->text(), std::nullopt);
    }

    void aSleepEndsWhenItsTimeHasPassed()
    {
        auto clock = makeRealClock();
        const auto before = clock->sinceBoot();
        QVERIFY(finish(clock->sleep(20ms, CancellationToken())));
        QVERIFY(clock->sinceBoot() - before >= 20ms);
    }

    void aCancelledSleepEndsAtOnceAsInterrupted()
    {
        auto clock = makeRealClock();
        CancellationToken token;
        // The timer can fire only once finish() runs the event loop, so the sleep is already under
        // way. The lambda cancels through its own copy of the token, which reaches the sleep
        // because copies share their state.
        QTimer::singleShot(0, [token] { token.cancel(); });
        const auto before = clock->sinceBoot();
        QVERIFY(!finish(clock->sleep(10min, token)));
        QVERIFY(clock->sinceBoot() - before < 10s);
    }

    void detachedWorkRunsElsewhereAndHandsBackItsResult()
    {
        auto executor = makeRealExecutor();
        QThread *gui = QThread::currentThread();
        // The thread is compared inside the work itself; only the answer comes back.
        const bool elsewhere = finish(runDetached(*executor, [gui] { return QThread::currentThread() != gui; }));
        QVERIFY(elsewhere);
        // The explicit int is needed: a lambda that only throws would be deduced as void, and
        // finish() has to hold a value.
        QVERIFY_THROWS_EXCEPTION(Refused, finish(runDetached(*executor, []() -> int { throw Refused(); })));
    }

    void settingsAreAnIniFileWithTheKeysAsTheyAre()
    {
        QTemporaryDir folder;
        // The Orvu folder does not exist yet in the temporary one, so storing the settings has to
        // create it.
        const QString path = folder.filePath(QStringLiteral("Orvu/Orvu.conf"));
        {
            // The inner scope destroys the settings object before the file is read, so its writes
            // are on disk by then.
            auto settings = makeRealSettings(path);
            QCOMPARE(settings->value(QStringLiteral("orvu.skin")), std::nullopt);
            settings->setValue(QStringLiteral("orvu.skin"), QStringLiteral("Mac OS 9"));
            settings->setValue(QStringLiteral("orvu.ollama.connectionVerified"), true);
            settings->setValue(QStringLiteral("orvu.ocrMode"), QStringLiteral("tesseract"));
            settings->remove(QStringLiteral("orvu.ocrMode"));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("orvu.skin=Mac OS 9"));
        QVERIFY(text.contains("orvu.ollama.connectionVerified=true"));
        QVERIFY(!text.contains("orvu.ocrMode"));

        // A second object on the same path can know the values only from the file, where the flag
        // is stored as the text "true".
        auto reread = makeRealSettings(path);
        QCOMPARE(reread->value(QStringLiteral("orvu.skin"))->toString(), QStringLiteral("Mac OS 9"));
        QVERIFY(reread->value(QStringLiteral("orvu.ollama.connectionVerified"))->toBool());
    }
};

QTEST_MAIN(TestRealPorts)
#include "tst_realports.moc"
