// The sensitive clipboard on a real X server: another X client (xclip) reads what the summary
// copy put there, sees the mark that keeps clipboard managers away, and finds it gone 60 s later
// unless it copied something itself meanwhile. Quitting takes it away at once: the program no
// longer owns the clipboard, so there is nothing to hand to a clipboard manager on the way out.

#include "CoordinatorTest.h"
#include "Records.h"

#include "app/RealPorts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

namespace {

struct XclipResult
{
    int exitCode = -1;
    QByteArray output;
};

// Runs xclip to completion while our event loop serves its selection requests.
XclipResult xclip(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    if (!process.waitForStarted())
        return {};
    process.closeWriteChannel();
    QDeadlineTimer deadline(10s);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput()};
}

XclipResult readClipboard(const QString &target = QStringLiteral("UTF8_STRING"))
{
    return xclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"), target});
}

} // namespace

class TestX11Clipboard : public QObject, CoordinatorTest
{
    Q_OBJECT

    void copySummary()
    {
        HealthReport lab = report(QStringLiteral("lab.pdf"), true);
        lab.verifiedProviders.insert(AIProvider::openAI);
        OrvuState library;
        library.reports = {lab};
        Access::load(*m_model, library);
        m_model->copyClinicianSummary();
        QCOMPARE(m_model->toastText(),
                 QStringLiteral("Clinician-ready summary copied. It clears from the clipboard after 60 seconds."));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void init()
    {
        QVERIFY(openPorts());
        Ports ports = m_ports->ports();
        ports.clipboard = makeRealClipboard();
        startModel(ports);
    }

    void cleanup()
    {
        closePorts();
        QGuiApplication::clipboard()->clear();
    }

    void otherProgramsReadTheMarkedSummaryUntilItClears()
    {
        copySummary();
        const XclipResult text = readClipboard();
        QCOMPARE(text.exitCode, 0);
        const QString copied = QString::fromUtf8(text.output);
        QVERIFY2(copied.startsWith(QStringLiteral("ORVU CLINICIAN-READY SUMMARY\nSource: lab.pdf\n")), qPrintable(copied));
        QVERIFY(copied.endsWith(QStringLiteral("not a diagnosis or treatment instruction.")));

        const XclipResult targets = readClipboard(QStringLiteral("TARGETS"));
        QVERIFY2(targets.output.split('\n').contains(QByteArray(passwordManagerHintFormat)), targets.output.constData());
        QCOMPARE(readClipboard(QString::fromLatin1(passwordManagerHintFormat)).output, QByteArray("secret"));

        m_ports->clock->advance(59s);
        QCOMPARE(QString::fromUtf8(readClipboard().output), copied);
        m_ports->clock->advance(1s);
        settle();
        const XclipResult after = readClipboard();
        QVERIFY2(after.exitCode != 0 || after.output.isEmpty(), after.output.constData());
    }

    void quittingTakesTheSummaryOffTheClipboard()
    {
        copySummary();
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        QVERIFY(readClipboard().output.startsWith("ORVU CLINICIAN-READY SUMMARY"));

        m_ports->clock->advance(10s);
        m_model.reset(); // the coordinator ends as the program quits, well before the minute is up
        QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
        const XclipResult after = readClipboard();
        QVERIFY2(after.exitCode != 0 || after.output.isEmpty(), after.output.constData());
        QCOMPARE(readClipboard(QStringLiteral("TARGETS")).output, QByteArray());
    }

    // Another program (xclip, serving in the foreground) takes the clipboard over.
    static void takeClipboardInAnotherProgram(QProcess &owner)
    {
        owner.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-i"), QStringLiteral("-quiet")});
        QVERIFY(owner.waitForStarted());
        owner.write("copied in another program");
        owner.closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("copied in another program"), 10000);
    }

    void quittingLeavesAnotherProgramsCopy()
    {
        copySummary();
        QProcess owner;
        takeClipboardInAnotherProgram(owner);
        if (QTest::currentTestFailed())
            return;

        m_model.reset();
        QCOMPARE(readClipboard().output, QByteArray("copied in another program"));
        owner.kill();
        owner.waitForFinished();
    }

    void anotherProgramsCopyIsLeftAlone()
    {
        copySummary();
        // xclip keeps serving its text in the foreground until another owner takes over.
        QProcess owner;
        takeClipboardInAnotherProgram(owner);
        if (QTest::currentTestFailed())
            return;

        m_ports->clock->advance(60s);
        settle();
        QCOMPARE(readClipboard().output, QByteArray("copied in another program"));
        owner.kill();
        owner.waitForFinished();
    }
};

QTEST_MAIN(TestX11Clipboard)
#include "tst_x11clipboard.moc"
