// Toasts and the sensitive clipboard, timed with the hand-advanced clock.

#include "CoordinatorTest.h"
#include "Records.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

using Timeline = QList<std::pair<int, QString>>;

namespace {
// Sample text only. The tests pass it straight to copySensitiveText, so no report is loaded and
// its wording does not matter.
const QString summary = QStringLiteral("Clinician-ready summary: glucose 5.4 mmol/L");
}

// Time moves only when a test advances the clock, so the limits can be checked to the millisecond
// without waiting.
class TestToasts : public QObject, CoordinatorTest
{
    Q_OBJECT

    HandClock &clock() { return *m_ports->clock; }
    FakeClipboard &clipboard() { return *m_ports->clipboard; }

private Q_SLOTS:
    // Each data row gets its own ports and model, so the times in the tables count from a fresh
    // start.
    void init()
    {
        QVERIFY(openPorts());
        startModel();
    }

    // Also runs after the test that has already reset m_model, so closing the ports must not count
    // on a model being there.
    void cleanup()
    {
        closePorts();
    }

    // --- toasts ----------------------------------------------------------------------------------

    // Each row shows toasts at given times (ms) and checks what is on screen at given times.
    void toastTiming_data()
    {
        // Each entry pairs a time in milliseconds from the start of the row with a text. Both
        // lists must be in ascending order, because the test walks them once and only moves
        // forward.
        QTest::addColumn<Timeline>("shows");
        QTest::addColumn<Timeline>("expected"); // empty text: nothing shown

        QTest::newRow("one toast lasts 2.6 s")
            << Timeline{{0, "Saved."}}
            << Timeline{{2599, "Saved."}, {2600, ""}};
        // Showing the text at 2000 does not extend it: the timer from 0 ends it at 2600. The check
        // at 4600 covers the second timer, which finds nothing left to clear.
        QTest::newRow("the same text again 2 s later goes with the first timer")
            << Timeline{{0, "Saved."}, {2000, "Saved."}}
            << Timeline{{2599, "Saved."}, {2600, ""}, {4600, ""}};
        // The first timer is due at 2600 but leaves the newer text alone, which goes at 1000 +
        // 2600 = 3600.
        QTest::newRow("another text 1 s later keeps its own 2.6 s")
            << Timeline{{0, "Saved."}, {1000, "Exported."}}
            << Timeline{{2600, "Exported."}, {3599, "Exported."}, {3600, ""}};
        // The timer of the first A, due at 2600, also ends the A shown at 2000, after only 600 ms
        // on screen. The timers due at 3600 and 4600 then change nothing.
        QTest::newRow("a text shown again is cleared by its earliest timer")
            << Timeline{{0, "A"}, {1000, "B"}, {2000, "A"}}
            << Timeline{{2600, ""}, {3600, ""}, {4600, ""}};
    }

    void toastTiming()
    {
        QFETCH(Timeline, shows);
        QFETCH(Timeline, expected);

        // Merge the two time lines; at equal times showing comes first.
        int now = 0;
        qsizetype show = 0;
        for (const auto &[at, text] : expected) {
            // Plays every show due up to the time of this check. For checks at 2600 and shows at 0
            // and 1000, the clock moves by 0, 1000 and then 1600. A show later than the last check
            // would never be played, so each row ends with a check after its last show.
            while (show < shows.size() && shows.at(show).first <= at) {
                clock().advance(std::chrono::milliseconds(shows.at(show).first - now));
                now = shows.at(show).first;
                model().showToast(shows.at(show).second);
                ++show;
            }
            clock().advance(std::chrono::milliseconds(at - now));
            now = at;
            // The table writes "nothing shown" as an empty text, while the model reports it as an
            // empty optional.
            const std::optional<QString> wanted = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            QVERIFY2(model().toastText() == wanted,
                     qPrintable(QStringLiteral("at %1 ms: %2").arg(at).arg(model().toastText().value_or("none"))));
        }
    }

    void showingTheSameTextAnnouncesItAgain()
    {
        QSignalSpy spy(&model(), &AppModel::toastChanged);
        model().showToast(QStringLiteral("Saved."));
        model().showToast(QStringLiteral("Saved."));
        // The second show changes no text but is still announced.
        QCOMPARE(spy.count(), 2);
        clock().advance(2600ms);
        // Both timers fall due at 2600 ms, yet only one more signal arrives: the toast is cleared
        // once.
        QCOMPARE(spy.count(), 3);
        // The property holds an explicit null, which is not the same as an invalid QVariant.
        QCOMPARE(model().toast(), QVariant::fromValue(nullptr));
    }

    void aToastTimerOutlivingTheCoordinatorDoesNothing()
    {
        model().showToast(QStringLiteral("Saved."));
        // The clock belongs to the ports and outlives the model, so the toast's sleep can still be
        // resumed below.
        m_model.reset();
        clock().advance(3s); // resumes the timer of a coordinator that is gone
        QVERIFY(clock().pendingSleeps().isEmpty());
    }

    // --- sensitive clipboard -----------------------------------------------------------------------

    void aSensitiveCopyIsClearedAfterSixtySeconds()
    {
        Access::copySensitiveText(model(), summary);
        QCOMPARE(clipboard().text(), summary);
        QVERIFY(clipboard().holdsSensitiveText());
        // The model remembers the change count of its own copy; comparing it later tells whether
        // the clipboard still holds that copy.
        QCOMPARE(Access::sensitiveClipboardChangeCount(model()), clipboard().changeCount());

        clock().advance(59'999ms);
        QCOMPARE(clipboard().text(), summary);
        clock().advance(1ms);
        QCOMPARE(clipboard().text(), std::nullopt);
        QCOMPARE(Access::sensitiveClipboardChangeCount(model()), std::nullopt);
        QVERIFY(!Access::clipboardClearPending(model()));
    }

    void somethingCopiedSinceIsLeftAlone_data()
    {
        QTest::addColumn<QString>("copied");
        QTest::newRow("another text") << "shopping list";
        // The same text copied again by someone else is still a change of the clipboard.
        QTest::newRow("the same text from elsewhere") << summary;
    }

    void somethingCopiedSinceIsLeftAlone()
    {
        QFETCH(QString, copied);
        Access::copySensitiveText(model(), summary);
        clock().advance(20s);
        clipboard().copyFromElsewhere(copied);
        // 20 s and 40 s reach the moment at which the clearing falls due.
        clock().advance(40s);
        QCOMPARE(clipboard().text(), copied);
        // The clipboard must not be cleared even once; the model only forgets its copy.
        QCOMPARE(clipboard().clears(), 0);
        QCOMPARE(Access::sensitiveClipboardChangeCount(model()), std::nullopt);
        QVERIFY(!Access::clipboardClearPending(model()));
    }

    // Copies are made at 0 s and 30 s. At 60 s the text stays and a clearing is still pending; at
    // 90 s it goes, and the single clear shows that the first timer did not act.
    void aSecondCopyRestartsTheSixtySeconds()
    {
        Access::copySensitiveText(model(), summary);
        clock().advance(30s);
        Access::copySensitiveText(model(), summary);
        settle(); // the first timer hears of its cancellation
        clock().advance(30s);
        QCOMPARE(clipboard().text(), summary);
        QVERIFY(Access::clipboardClearPending(model()));
        clock().advance(30s);
        QCOMPARE(clipboard().text(), std::nullopt);
        QCOMPARE(clipboard().clears(), 1);
    }

    void stoppingAllWorkClearsOurTextAtOnce_data()
    {
        QTest::addColumn<bool>("copiedElsewhere");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("still ours") << false << true;
        QTest::newRow("replaced meanwhile") << true << false;
    }

    void stoppingAllWorkClearsOurTextAtOnce()
    {
        QFETCH(bool, copiedElsewhere);
        QFETCH(bool, cleared);
        Access::copySensitiveText(model(), summary);
        clock().advance(10s);
        if (copiedElsewhere)
            clipboard().copyFromElsewhere(QStringLiteral("note"));

        // Called 10 s after the copy, so a clipboard emptied now owes nothing to the 60 s timer.
        Access::cancelInFlightOperations(model());
        QCOMPARE(clipboard().text().has_value(), !cleared);
        QCOMPARE(Access::sensitiveClipboardChangeCount(model()), std::nullopt);
        QVERIFY(!Access::clipboardClearPending(model()));

        // The cancelled timer does nothing afterwards.
        settle();
        // The count so far differs by row, one clear or none, so it is read here and must not
        // grow.
        const int clears = clipboard().clears();
        clipboard().copyFromElsewhere(QStringLiteral("later"));
        // Ends 70 s after the copy, past the deadline the cancelled timer had at 60 s.
        clock().advance(60s);
        QCOMPARE(clipboard().text(), QStringLiteral("later"));
        QCOMPARE(clipboard().clears(), clears);
    }
};

QTEST_MAIN(TestToasts)
#include "tst_toasts.moc"
