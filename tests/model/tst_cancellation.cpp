/*
 * Checks the cancellation token: copies share one state, check() throws once that state is
 * cancelled, and callbacks run on cancelling. The last test uses the token across two threads.
 */
#include "model/Cancellation.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace orvu;

class CancellationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkThrowsOnlyAfterCancel()
    {
        CancellationToken token;
        token.check();
        const CancellationToken copy = token;
        copy.cancel();
        QVERIFY(token.isCancelled());
        QVERIFY_THROWS_EXCEPTION(CancellationError, token.check());
        QVERIFY(!CancellationToken::none().isCancelled());
    }

    void callbacksRunOnceAndLateOnesAtOnce()
    {
        CancellationToken token;
        int early = 0;
        int removed = 0;
        token.onCancel([&] { ++early; });
        const int id = token.onCancel([&] { ++removed; });
        // Removal must come before cancel(), which runs whatever is still registered. The second
        // cancel() runs nothing again, so early stays 1.
        token.removeCallback(id);
        token.cancel();
        token.cancel();
        QCOMPARE(early, 1);
        QCOMPARE(removed, 0);
        int late = 0;
        // On a cancelled token the callback runs inside onCancel(), and -1 is returned in place of
        // an id.
        QCOMPARE(token.onCancel([&] { ++late; }), -1);
        QCOMPARE(late, 1);
    }

    void cancelFromAnotherThreadStopsAWorker()
    {
        CancellationToken token;
        std::atomic<int> rounds{0};
        std::atomic<bool> stopped{false};
        std::thread worker([&] {
            try {
                for (;;) {
                    token.check();
                    ++rounds;
                    std::this_thread::yield();
                }
            } catch (const CancellationError &) {
                stopped = true;
            }
        });
        // Waiting for ten rounds ensures the worker is already looping when it is cancelled.
        while (rounds.load() < 10)
            std::this_thread::yield();
        token.cancel();
        worker.join();
        QVERIFY(stopped.load());
        QCOMPARE(CancellationError().message(), QStringLiteral("The operation was cancelled."));
    }
};

QTEST_GUILESS_MAIN(CancellationTest)
#include "tst_cancellation.moc"
