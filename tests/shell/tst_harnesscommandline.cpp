// The development harness's command line, read from its table of options without a window: which
// arguments become steps (with their values, in order), which are settings, which stay for the
// application, and what it refuses.

#include "harness/HarnessSteps.h"

#include <QSet>
#include <QTest>

using namespace orvu::harness;

namespace {

// A step as "--name value value".
QStringList written(const QList<Step> &steps)
{
    // A step without values comes out as its bare name, since join puts a space only between
    // parts.
    QStringList lines;
    for (const Step &step : steps)
        lines.append((QStringList{QString::fromUtf8(step.option->name)} + step.values).join(QLatin1Char(' ')));
    return lines;
}

// Cuts at single spaces and drops empty parts, so the rows below cannot express an argument that
// contains a space or is empty.
QStringList split(const char *arguments)
{
    return QString::fromUtf8(arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Drives readCommandLine, which takes the argument list by reference, removes what it recognises
// and fills the settings and steps. Its return value is empty on success and otherwise holds the
// fault and the usage on separate lines. Each _data method supplies the rows for the test of the
// same name, and the last test checks the option table itself.
class HarnessCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsStepsInOrder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rest");
        QTest::newRow("values by count, files up to the next option")
            << split("--click save --import a.pdf b.csv --keys Ctrl+S")
            << QStringList{"--click save", "--import a.pdf b.csv", "--keys Ctrl+S"} << QStringList();
        // The lone "-" is taken because --tab-walk has two values, while "-platform" and its
        // "offscreen" are both left in place.
        QTest::newRow("the application's own arguments stay in order")
            << split("--reverse --settle-ms 50 -platform offscreen --tab-walk 4 -")
            << QStringList{"--settle-ms 50", "--tab-walk 4 -"} << split("--reverse -platform offscreen");
        // If --reverse did not end the list, the application's own flag would be taken for a third
        // file to drop.
        QTest::newRow("an unknown option ends a list of files")
            << split("--drop a.pdf b.png --reverse") << QStringList{"--drop a.pdf b.png"} << split("--reverse");
        QTest::newRow("a list of files may be empty")
            << split("--pick-files --save-to out.xlsx") << QStringList{"--pick-files", "--save-to out.xlsx"}
            << QStringList();
        // --type takes two values, so "--click" here is its second value and only one step
        // results.
        QTest::newRow("a counted value may begin with dashes")
            << split("--type field --click") << QStringList{"--type field --click"} << QStringList();
        // The values "s.json" and "0" must leave the list along with their settings, which is why
        // nothing is expected to remain.
        QTest::newRow("settings are not steps")
            << split("--secrets-file s.json --report-frames --section today --quit-after 0 --allow-core-dumps")
            << QStringList{"--section today"} << QStringList();
    }

    void readsStepsInOrder()
    {
        // QFETCH makes a local copy of the row's list. The call shrinks that copy, so the later
        // comparison with "rest" sees only what was left over.
        QFETCH(QStringList, arguments);
        HarnessSettings settings;
        QList<Step> steps;
        QCOMPARE(readCommandLine(arguments, settings, steps), QString());
        QTEST(written(steps), "steps");
        QTEST(arguments, "rest");
    }

    void readsSettings()
    {
        QStringList arguments = split("--owner-check deny --owner-check-delay-ms 300 --clock-speed 120 "
                                      "--keyring-delay-ms 50 --secrets-file s.json --report-changes --quit-after 10 "
                                      "--dump-first-frame first.txt");
        HarnessSettings settings;
        QList<Step> steps;
        QCOMPARE(readCommandLine(arguments, settings, steps), QString());
        // The optional tells a refusal from an option that was not given: deny stores false, while
        // an absent option would leave it empty.
        QCOMPARE(settings.ownerCheckAllows, std::optional<bool>(false));
        QCOMPARE(settings.ownerCheckDelay.count(), 300);
        QCOMPARE(settings.clockSpeed, std::optional<double>(120));
        // QVERIFY leaves the test on failure, so the next line never dereferences an empty
        // optional.
        QVERIFY(settings.keyringDelay);
        QCOMPARE(settings.keyringDelay->count(), 50);
        QCOMPARE(settings.secretsFile, QStringLiteral("s.json"));
        QVERIFY(settings.reportChanges);
        // --report-frames was not given, so this shows that --report-changes sets its own flag
        // only.
        QVERIFY(!settings.reportFrames);
        QCOMPARE(settings.quitAfter, std::optional<int>(10));
        QCOMPARE(settings.firstFrameDump, QStringLiteral("first.txt"));
        QVERIFY(steps.isEmpty());
        QVERIFY(arguments.isEmpty());
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("usage");
        // The valid --click before the fault makes this row also check that a later failure leaves
        // earlier arguments in the list.
        QTest::newRow("a value missing") << split("--click save --resize") << "--resize needs 1 value(s)"
                                         << "  --resize WxH";
        QTest::newRow("values missing") << split("--drag handle 10") << "--drag needs 3 value(s)"
                                        << "  --drag NAME DX DY";
        QTest::newRow("not a state") << split("--app-state sleepy") << "--app-state does not take sleepy"
                                     << "  --app-state active|inactive";
        QTest::newRow("not a pause") << split("--settle-ms soon") << "--settle-ms does not take soon"
                                     << "  --settle-ms MS";
        // A setting with a bad value is refused in the same form as a step.
        QTest::newRow("not an answer") << split("--owner-check maybe") << "--owner-check does not take maybe"
                                       << "  --owner-check allow|deny";
        QTest::newRow("a size without its height") << split("--resize 80x") << "--resize does not take 80x"
                                                   << "  --resize WxH";
        QTest::newRow("a size of nothing") << split("--resize 0x600") << "--resize does not take 0x600"
                                           << "  --resize WxH";
        // Zero is a readable number, so this value is refused for its range and not for its form.
        QTest::newRow("a clock that stands still") << split("--clock-speed 0") << "--clock-speed does not take 0"
                                                   << "  --clock-speed N";
    }

    void refusesWhatItCannotRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, fault);
        QFETCH(QString, usage);
        // Kept from before the call, because a refused command line must leave the caller's list
        // as it was.
        const QStringList given = arguments;
        HarnessSettings settings;
        QList<Step> steps;
        const QStringList error = readCommandLine(arguments, settings, steps).split(QLatin1Char('\n'));
        // value() yields an empty string for a missing line, so a short message fails the
        // comparison instead of reading past the list.
        QCOMPARE(error.value(0), fault);
        // The option's usage follows: its values, then its help.
        QVERIFY2(error.value(1).startsWith(usage + QLatin1Char(' ')), qPrintable(error.value(1)));
        QVERIFY(error.value(1).size() > 28);
        QCOMPARE(arguments, given);
    }

    // Every row of the table can be read and does something: a name of its own, help, and either a
    // setting's store or a step's action.
    void everyOptionIsComplete()
    {
        QSet<QString> names;
        // Taken by reference because the lookup at the end compares addresses, and a copy of the
        // row would never match.
        for (const HarnessOption &option : harnessOptions()) {
            const QString name = QString::fromUtf8(option.name);
            QVERIFY2(name.startsWith(QLatin1String("--")), qPrintable(name));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
            QVERIFY2(*option.help, qPrintable(name));
            // A setting must carry no action, no check of its own and no target. A step needs at
            // least one of run and done.
            if (option.isSetting())
                QVERIFY2(!option.run && !option.done && !option.accepts && option.target == Target::none, qPrintable(name));
            else
                QVERIFY2(option.run || option.done, qPrintable(name));
            // A step that waits for an item names it first.
            if (option.target != Target::none)
                QVERIFY2(option.valueCount() >= 1, qPrintable(name));
            // Looking the name up must return this very row, not merely one that is equal to it.
            QCOMPARE(harnessOption(name), &option);
        }
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(HarnessCommandLine)
#include "tst_harnesscommandline.moc"
