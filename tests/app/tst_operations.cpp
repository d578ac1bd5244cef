// The "is this result still current" rule every operation family of the coordinator follows.

#ifndef Q_MOC_RUN // moc cannot read the coroutine headers
#include "Gate.h"
#include "app/Operations.h"
#endif

#include <QTest>

using namespace orvu;
using namespace orvu::app;
using orvu::test::Gate;

namespace {

// One family as the coordinator runs it: a start takes the slot, the task waits for its answer,
// publishes it only while still current, and clears the busy flag only while it owns the slot.
struct Family
{
    // Both are shared by every run of the family: each run takes its operation from the slot
    // against this generation, so a later start, a lock or a bump can outdate a run that is still
    // waiting.
    WorkspaceGeneration generation;
    OperationSlot slot;
    QStringList published;
    bool busy = false;
    // Keyed by operation name so that a later step can answer one particular run; starting the
    // same name twice would replace the earlier gate here.
    QHash<QString, std::shared_ptr<Gate<QString>>> gates;

    // Whatever is still waiting ends now, so no task outlives the family.
    ~Family()
    {
        for (const auto &gate : std::as_const(gates))
            gate->abandon();
    }

    // The name is taken by value because the coroutine uses it again after suspending, when the
    // caller's string may be gone.
    QCoro::Task<void> run(QString name, bool ignoresCancellation)
    {
        // The slot is taken before the gate is built, since the gate waits on this operation's own
        // cancellation.
        const Operation operation = slot.start(generation);
        busy = true;
        auto gate = std::make_shared<Gate<QString>>(operation.cancellation(), name);
        if (ignoresCancellation)
            gate->ignoreCancellation();
        gates.insert(name, gate);
        try {
            const QString answer = co_await gate->wait(gate);
            // Checked only after the wait, because the slot or the generation may have changed
            // while the task was suspended.
            if (operation.isStillCurrent())
                published.append(name + QLatin1Char('=') + answer);
        } catch (const CancellationError &) {
        }
        // Reached after an answer and after a cancellation alike. With "start A!", "start B",
        // "answer A", A's finish returns false because B holds the slot, so busy stays true for B.
        if (operation.finish())
            busy = false;
    }

    // What a lock does to every family: move the generation on, cancel, clear the busy flag.
    void lock()
    {
        generation.bump();
        slot.cancel();
        // Cleared here rather than left to the task, which may resume much later or find a newer
        // operation in the slot.
        busy = false;
    }
};

} // namespace

class TestOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each step is a verb and, for start and answer, a name. A trailing "!" makes that operation
    // ignore cancellation, so its late answer really reaches the currency check.
    void sequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("published");
        QTest::addColumn<bool>("busy");

        QTest::newRow("one operation publishes and ends")
            << QStringList{"start A", "answer A"} << QStringList{"A=ok"} << false;
        QTest::newRow("a second start drops the first's late answer and keeps running")
            << QStringList{"start A!", "start B", "answer A"} << QStringList{} << true;
        QTest::newRow("the second publishes after the first's late answer")
            << QStringList{"start A!", "start B", "answer A", "answer B"} << QStringList{"B=ok"} << false;
        // A has no "!", so B's start makes its wait throw; settle gives A the chance to end before
        // the flags are compared.
        QTest::newRow("a cancelled first ends quietly without clearing the second")
            << QStringList{"start A", "start B", "settle"} << QStringList{} << true;
        QTest::newRow("an answer after a lock is dropped even when the task ignored cancellation")
            << QStringList{"start A!", "lock", "answer A"} << QStringList{} << false;
        // A bump leaves the slot alone: A is no longer current, so nothing is published, yet its
        // finish still succeeds and clears busy.
        QTest::newRow("a generation change alone drops the answer and the task still clears its slot")
            << QStringList{"start A!", "bump", "answer A"} << QStringList{} << false;
        QTest::newRow("after a lock a new operation publishes, the old one does not")
            << QStringList{"start A!", "lock", "start B", "answer A", "answer B"} << QStringList{"B=ok"} << false;
        // C publishes and frees the slot first; B and A then resume as outdated operations and
        // must change neither the list nor the flag.
        QTest::newRow("answers in the reverse order of the starts")
            << QStringList{"start A!", "start B!", "start C", "answer C", "answer B", "answer A"}
            << QStringList{"C=ok"} << false;
    }

    void sequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, published);
        QFETCH(bool, busy);

        Family family;
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            const QString verb = words.at(0);
            if (verb == QLatin1String("start")) {
                QString name = words.at(1);
                const bool ignores = name.endsWith(QLatin1Char('!'));
                name.remove(QLatin1Char('!'));
                // The task runs up to its first wait before this call returns, so the gate is
                // already registered for the next step; the returned task is not needed.
                family.run(name, ignores);
            } else if (verb == QLatin1String("answer")) {
                // An answer must come after the start of the same name, otherwise the lookup
                // yields a null pointer.
                family.gates.value(words.at(1))->resolve(QStringLiteral("ok"));
            } else if (verb == QLatin1String("lock")) {
                family.lock();
            } else if (verb == QLatin1String("bump")) {
                family.generation.bump();
            } else if (verb == QLatin1String("settle")) {
                orvu::test::settle();
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        QCOMPARE(family.published, published);
        QCOMPARE(family.busy, busy);
        // The family's own flag and the slot must agree at the end of every sequence.
        QCOMPARE(family.slot.isRunning(), busy);
    }

    void aFreshStartCancelsTheRunningOne()
    {
        WorkspaceGeneration generation;
        OperationSlot slot;
        const Operation first = slot.start(generation);
        const Operation second = slot.start(generation);
        QVERIFY(first.isCancelled());
        QVERIFY(!first.isStillCurrent());
        QVERIFY(second.isStillCurrent());
        QVERIFY(first.id() != second.id());
        QCOMPARE(slot.currentID(), second.id());
        // Finishing a replaced operation reports false and leaves the slot to the second one,
        // whose own finish then empties it.
        QVERIFY(!first.finish());
        QVERIFY(slot.isRunning());
        QVERIFY(second.finish());
        QVERIFY(!slot.isRunning());
        QCOMPARE(slot.currentID(), std::nullopt);
    }

    void anOperationOutlivingItsCoordinatorIsNeverCurrent()
    {
        // Declared outside the inner block so that it survives the generation and the slot it came
        // from.
        Operation operation;
        {
            WorkspaceGeneration generation;
            OperationSlot slot;
            operation = slot.start(generation);
            QVERIFY(operation.isStillCurrent());
        }
        QVERIFY(!operation.isLive());
        QVERIFY(!operation.isStillCurrent());
        QVERIFY(!operation.finish());
    }

    void keyedFamiliesKeepOneOperationPerKey()
    {
        WorkspaceGeneration generation;
        KeyedOperations<int> family;
        const Operation one = family.start(1, generation);
        const Operation two = family.start(2, generation);
        QVERIFY(one.isStillCurrent());
        QVERIFY(two.isStillCurrent());
        // Starting key 1 again replaces only that key's operation; key 2 stays current.
        const Operation oneAgain = family.start(1, generation);
        QVERIFY(!one.isStillCurrent());
        QVERIFY(two.isStillCurrent());
        family.cancel(2);
        QVERIFY(two.isCancelled());
        QVERIFY(!family.isRunning(2));
        QCOMPARE(family.runningKeys(), QList<int>{1});
        family.cancelAll();
        QVERIFY(oneAgain.isCancelled());
        QVERIFY(family.runningKeys().isEmpty());
    }

    void anIdentifiedFamilyUsesItsSubjectAsIdentifier()
    {
        WorkspaceGeneration generation;
        OperationSlot slot;
        const QUuid report = QUuid::createUuid();
        const Operation operation = slot.start(generation, report);
        QCOMPARE(operation.id(), report);
        QCOMPARE(slot.currentID(), report);
    }
};

QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
