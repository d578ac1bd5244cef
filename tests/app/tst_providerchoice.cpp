// Asking for an analysis, choosing its provider, the delayed hand-over to the consent or
// connection sheet, and switching the analysis a report shows.

#include "CoordinatorTest.h"
#include "Records.h"
#include "app/PresentationArea.h"
#include "vault/KeychainStore.h"

#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

class TestProviderChoice : public QObject, CoordinatorTest
{
    Q_OBJECT

    HealthReport m_first;
    HealthReport m_second;

    HandClock &clock() { return *m_ports->clock; }

    // Waits `step` on the hand-advanced clock and lets the woken tasks run.
    void wait(std::chrono::milliseconds step)
    {
        clock().advance(step);
        settle();
    }
    // Marks `provider` connected the way a passed test does.
    void markConnected(AIProvider provider)
    {
        const QString key = provider == AIProvider::claude ? QStringLiteral("sk-ant-api03-0123456789abcdefgh")
                                                           : QStringLiteral("AIzaSy0123456789abcdefghij");
        model().connectProvider(AppModel::toView(provider), key);
        m_ports->providers->connectionTests.last().resolve(Done{});
        settle();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
        startModel();
        m_first = report(QStringLiteral("first.pdf"));
        m_second = report(QStringLiteral("second.pdf"), true);
        m_second.setAnalysis(analysis(QStringLiteral("6.1")), AIProvider::claude);
        OrvuState state;
        state.reports = {m_first, m_second};
        Access::load(model(), state);
    }

    void cleanup()
    {
        closePorts();
        KeychainStore::deleteCredential(AIProvider::gemini);
        KeychainStore::deleteCredential(AIProvider::claude);
    }

    void askingForAnAnalysisOpensThePicker()
    {
        model().requestAnalysis(idText(m_first.id));
        QCOMPARE(model().selectedReportUuid(), m_first.id);
        QCOMPARE(model().presentationArea().providerPickerReport(), m_first);

        model().requestAnalysis(idText(QUuid::createUuid()));
        model().requestAnalysis(QStringLiteral("not an identifier"));
        QCOMPARE(model().selectedReportUuid(), m_first.id);
        QCOMPARE(model().presentationArea().providerPickerReport(), m_first);
    }

    void choosingForADeletedReportKeepsThePickerOpen()
    {
        model().requestAnalysis(idText(m_first.id));
        Access::setReports(model(), {m_second});
        model().chooseAnalysisProvider(AppModel::Provider::Gemini, idText(m_first.id));
        QCOMPARE(model().presentationArea().providerPickerReport(), m_first);
        wait(1s);
        QVERIFY(!model().presentationArea().connectionProvider());
        QVERIFY(!model().presentationArea().consentRequest());
    }

    void handOver_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("opens"); // "consent", "connection" or ""
        QTest::newRow("connected provider: consent") << true << "" << "consent";
        QTest::newRow("provider not connected: its connection sheet") << false << "" << "connection";
        QTest::newRow("connected, workspace locked") << true << "locked" << "";
        QTest::newRow("not connected, workspace locked") << false << "locked" << "";
        QTest::newRow("connected, report deleted") << true << "report deleted" << "";
        QTest::newRow("not connected, report deleted") << false << "report deleted" << "";
        QTest::newRow("connected, report changed") << true << "report changed" << "consent";
    }

    // The picker closes at once; 0.26 s later the next sheet opens for the report as it is then,
    // unless the workspace was locked or the report deleted meanwhile.
    void handOver()
    {
        QFETCH(bool, connected);
        QFETCH(QString, meanwhile);
        QFETCH(QString, opens);
        if (connected)
            markConnected(AIProvider::gemini);

        model().requestAnalysis(idText(m_first.id));
        model().chooseAnalysisProvider(AppModel::Provider::Gemini, idText(m_first.id));
        QVERIFY(!model().presentationArea().providerPickerReport());

        HealthReport changed = m_first;
        if (meanwhile == "locked") {
            Access::cancelInFlightOperations(model());
            Access::bumpGeneration(model());
        } else if (meanwhile == "report deleted") {
            Access::setReports(model(), {m_second});
        } else if (meanwhile == "report changed") {
            changed.pageCount = 9;
            Access::setReports(model(), {changed, m_second});
        }
        wait(259ms);
        QVERIFY(!model().presentationArea().consentRequest());
        QVERIFY(!model().presentationArea().connectionProvider());
        wait(1ms);

        QCOMPARE(bool(model().presentationArea().consentRequest()), opens == "consent");
        QCOMPARE(bool(model().presentationArea().connectionProvider()), opens == "connection");
        if (opens == "consent") {
            QCOMPARE(model().presentationArea().consentRequest()->provider, AIProvider::gemini);
            QCOMPARE(model().presentationArea().consentRequest()->report, changed);
            QCOMPARE(model().consentRequest().toMap().value("id").toString(),
                     m_first.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("|gemini"));
        }
        if (opens == "connection")
            QCOMPARE(model().presentationArea().connectionProvider(), AIProvider::gemini);
    }

    void aSecondChoiceWithinTheWaitWins()
    {
        markConnected(AIProvider::gemini);
        model().chooseAnalysisProvider(AppModel::Provider::Claude, idText(m_first.id));
        wait(200ms);
        model().chooseAnalysisProvider(AppModel::Provider::Gemini, idText(m_second.id));
        wait(60ms);
        // The first one's time has passed: it opens nothing.
        QVERIFY(!model().presentationArea().connectionProvider());
        QVERIFY(!model().presentationArea().consentRequest());
        wait(200ms);
        QVERIFY(!model().presentationArea().connectionProvider());
        QCOMPARE(model().presentationArea().consentRequest()->report.id, m_second.id);
        QCOMPARE(model().presentationArea().consentRequest()->provider, AIProvider::gemini);
    }

    void aPendingRequestSurvivesAChoiceOfAConnectedProvider()
    {
        markConnected(AIProvider::gemini);
        model().chooseAnalysisProvider(AppModel::Provider::Claude, idText(m_first.id));
        wait(260ms);
        QCOMPARE(model().presentationArea().connectionProvider(), AIProvider::claude);
        model().setConnectionProvider(QVariant::fromValue(nullptr));

        model().chooseAnalysisProvider(AppModel::Provider::Gemini, idText(m_second.id));
        wait(260ms);
        QCOMPARE(model().presentationArea().consentRequest()->report.id, m_second.id);
        model().setConsentRequest(QVariant::fromValue(nullptr));

        // Claude's pending analysis of the first report is still there for its connection.
        markConnected(AIProvider::claude);
        wait(350ms);
        QCOMPARE(model().presentationArea().consentRequest()->report.id, m_first.id);
        QCOMPARE(model().presentationArea().consentRequest()->provider, AIProvider::claude);
    }

    void switchingTheShownAnalysis_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<bool>("switches");
        QTest::newRow("a provider with an analysis") << AIProvider::claude << true;
        QTest::newRow("a provider without one") << AIProvider::gemini << false;
    }

    // The shown provider changes only to one with an analysis; the report becomes the selected
    // one and the library is saved either way.
    void switchingTheShownAnalysis()
    {
        QFETCH(AIProvider, provider);
        QFETCH(bool, switches);
        model().setSelectedReportID(QVariant(idText(m_first.id)));
        const std::optional<AIProvider> before = m_second.selectedProvider;
        const int savesBefore = m_ports->vault->calls(FailingVault::Operation::saveState);

        model().selectAnalysisProvider(AppModel::toView(provider), idText(m_second.id));

        const std::optional<AIProvider> expected = switches ? std::optional(provider) : before;
        QCOMPARE(model().reportList().at(1).selectedProvider, expected);
        QCOMPARE(model().selectedReportUuid(), m_second.id);
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), savesBefore + 1);
        QCOMPARE(Access::persistedState(model()).reports.at(1).selectedProvider, expected);
    }
};

QTEST_MAIN(TestProviderChoice)
#include "tst_providerchoice.moc"
