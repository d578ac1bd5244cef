// The analysis run from consent to the stored result: what the provider is given, the status
// changes, failures, cancellation and late replies. Providers answer through gates; the vault,
// the keyring (the test session's Secret Service) and intake are the real ones, and every record
// is a real document sealed in the vault.

#include "CoordinatorTest.h"
#include "Records.h"
#include "ai/ProviderAPIError.h"
#include "ai/ProviderTransport.h"
#include "app/PresentationArea.h"
#include "app/ProviderArea.h"
#include "app/RealPorts.h"
#include "model/Json.h"
#include "model/RawEnum.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(orvu::AIProvider)

namespace {

// Stored by start() for each cloud provider it connects. The cloud run compares the key handed to
// the provider with this value, so both sides must use the same constant.
const QString cloudKey = QStringLiteral("sk-proj-T3stKey0123456789abcdef");
const QString canceledToast = QStringLiteral("Analysis canceled. The encrypted original is unchanged.");
const QString saveFailureToast = QStringLiteral("Orvu could not save the encrypted library.");

// A file that cannot be opened gives an empty array and no failure here, so a mistyped fixture
// name shows only later, in the test that seals the document.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings key that start() writes as true for each connected provider. Tests read it back
// through the same function to see whether a run left the provider connected.
QString connectionFlag(AIProvider provider)
{
    return QStringLiteral("orvu.") + rawValue(provider) + QStringLiteral(".connectionVerified");
}

// An analysis whose one marker names `page` as its source.
MedicalAnalysis analysisOnPage(qint64 page, const QString &glucose = QStringLiteral("5.4"))
{
    // Only the first marker is changed, so analysis() has to give at least one; first() may not be
    // called on an empty list.
    MedicalAnalysis result = analysis(glucose);
    result.markers.first().sourcePage = page;
    return result;
}

// The error is built by the real decoder from a provider-style body, so its message is whatever
// the decoder makes of it. Tests therefore take the expected text from message() on the same
// object and do not write it out.
ProviderAPIError providerError(int status)
{
    return ProviderAPIError::decode(AIProvider::openAI, status,
                                    R"({"error":{"message":"Refused by the provider.","type":"x","code":"y"}})", {});
}

} // namespace

// QObject stays the first base because moc requires it. One object serves all test functions and
// data rows, so whatever a test leaves in a member reaches the next one unless init() or cleanup()
// clears it. The usual course of a test is sealed(), start(), confirm() and settle(), then an
// answer through the provider's gate, a second settle(), and a look at shown() for memory and
// saved() for the vault.
class TestAnalysis : public QObject, CoordinatorTest
{
    Q_OBJECT

    FakeProviders &providers() { return *m_ports->providers; }
    // The executor the next coordinator gets instead of the test's own.
    std::shared_ptr<ExecutorPort> m_executor;

    // A record sealed in the vault from a real document.
    HealthReport sealed(const QString &fixtureName, qint64 pages, const QString &fileName = {})
    {
        // Without a file name the record is called after the fixture. A separate name lets a test
        // check how names are treated without needing another document.
        HealthReport result = report(fileName.isEmpty() ? fixtureName : fileName);
        // The document is sealed under the id that report() gave the record, so the id must not be
        // changed after this call.
        result.encryptedPath = m_ports->vault->storeReport(fixture(fixtureName), result.id);
        // The page count comes from the caller and is not read from the document. Tests give 2 for
        // text-report.pdf and 1 for scanned-report.pdf; the check on marker pages depends on the
        // number.
        result.pageCount = pages;
        return result;
    }

    // A coordinator that loaded `reports`, with `connected` providers (cloud ones with a key).
    void start(const QList<HealthReport> &reports, const QList<AIProvider> &connected = {AIProvider::openAI})
    {
        for (AIProvider provider : connected) {
            // Local runtimes get no credential. A run on one of them is then expected to hand the
            // provider an empty key.
            if (!provider::isLocal(provider))
                m_ports->keyring->saveCredential(cloudKey, provider);
            // Key and flag are both written before startModel(), so they are already there when
            // the model comes up and works out which providers are connected.
            m_ports->settings->setValue(connectionFlag(provider), true);
        }
        // This is a local copy, so replacing the executor affects the coordinator alone. With a
        // replacement in place, holding or running work through m_ports->executor no longer steers
        // the model.
        app::Ports ports = m_ports->ports();
        if (m_executor)
            ports.executor = m_executor;
        startModel(ports);
        // On the real executor the model's own opening of the (still empty) vault finishes on a
        // worker thread; the library given below must not be replaced by it afterwards.
        if (m_executor)
            QTRY_VERIFY_WITH_TIMEOUT(!model().isLoadingWorkspace(), 30000);
        // The state holds nothing but the given reports, in the given order; the rest keeps its
        // defaults.
        OrvuState state;
        state.reports = reports;
        loadLibrary(state);
        // Guards the precondition of the tests: a provider that is not connected would make later
        // checks fail for the wrong reason. A failed QVERIFY leaves only start(); the calling test
        // runs on with the failure already recorded.
        for (AIProvider provider : connected)
            QVERIFY(model().providerArea().connectedProviderSet().contains(provider));
    }

    const HealthReport &shown(const QUuid &id)
    {
        // The result refers to an element of the list walked here, so fetch it again after each
        // step that may change the list instead of keeping it across a settle().
        for (const HealthReport &each : model().reportList())
            if (each.id == id)
                return each;
        // An unknown id gives an empty record. It is static because a reference is returned and
        // must outlive the call, and the mismatch then shows up in the caller's comparison.
        static const HealthReport none;
        return none;
    }

    HealthReport saved(const QUuid &id)
    {
        // Each call reads the vault afresh, so this shows what is stored and not what the model
        // holds. The loaded state lives for the whole loop because the range is a member of it,
        // but it ends with the loop, which is why the record is returned by value.
        for (const HealthReport &each : m_ports->vault->loadStateWithRecovery().state.reports)
            if (each.id == id)
                return each;
        return {};
    }

    void confirm(const HealthReport &target, AIProvider provider)
    {
        // The request carries the test's own copy of the record, as it was before the run. On a
        // second confirm it still has the old status although the model already shows the report
        // as analysing.
        model().confirmAnalysis(AnalysisRequest{target, provider});
    }

private Q_SLOTS:
    void init()
    {
        // Cleared before each test and each data row, so that a real executor chosen by one test
        // does not slip into the next.
        m_executor.reset();
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        // The model goes first because it works on the ports, which must still exist while it is
        // destroyed.
        m_model.reset();
        // The keyring belongs to the session and not to one test, so a key left here could make a
        // provider look connected in a later test. All providers are cleared, whichever ones the
        // test used, and this has to happen before closePorts().
        for (AIProvider provider : allCases<AIProvider>())
            m_ports->keyring->deleteCredential(provider);
        closePorts();
    }

    // --- the cloud run -----------------------------------------------------------------------------

    void aCloudRunSendsTheAnalysisPDFAndStoresTheSanitisedResult()
    {
        // Earlier reviewed analyses of two providers: the new one replaces OpenAI's only.
        HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2, QStringLiteral("scans/Lab results.v2.PDF"));
        // Each value set here has its own expected end: 6.1 is replaced, 5.0 stays, the review
        // mark goes for OpenAI only, and the old Gemini message is cleared as soon as the run
        // starts.
        target.setAnalysis(analysis(QStringLiteral("6.1")), AIProvider::openAI);
        target.setAnalysis(analysis(QStringLiteral("5.0")), AIProvider::claude);
        target.verifiedProviders = {AIProvider::openAI, AIProvider::claude};
        target.status = ReportStatus::analyzed;
        target.errorMessage = QStringLiteral("Gemini: an earlier failure");
        const HealthReport other = sealed(QStringLiteral("scanned-report.pdf"), 1);
        // The target is second in the list, so code that took the first report instead of looking
        // for the id would be noticed.
        start({other, target});
        model().setConsentRequest(QVariant()); // nothing open
        // Starts away from Trends, so the jump there after the result is a visible change.
        model().setSelection(AppModel::Section::Records);

        confirm(target, AIProvider::openAI);
        settle();

        // Under way: analysing in memory only, the progress line, the provider called once.
        QCOMPARE(shown(target.id).status, ReportStatus::analyzing);
        QCOMPARE(shown(target.id).errorMessage, std::nullopt);
        QCOMPARE(saved(target.id).status, ReportStatus::analyzed);
        QCOMPARE(model().analysisProgress(),
                 QStringLiteral("OpenAI is reading the report text, tables, and images\u2026"));
        // The whole call list is compared, so a second or different call to the provider fails
        // here as well.
        QCOMPARE(providers().analyses.calls(), QStringList{QStringLiteral("analyze openai")});
        const AnalysisInput &input = providers().analysisInputs.last();
        QVERIFY(input.analysisPDF.startsWith("%PDF-"));
        // From "scans/Lab results.v2.PDF" the folder is dropped, the dot inside the name is kept
        // and the ending becomes lower case.
        QCOMPARE(input.fileName, QStringLiteral("Lab results.v2.pdf"));
        // A cloud provider gets the PDF itself and no extracted text; the local runs further down
        // expect the reverse.
        QCOMPARE(input.extracted, std::nullopt);
        QCOMPARE(providers().keys.last(), cloudKey);

        // Page 7 of a two-page record is not a page: the stored marker points nowhere.
        providers().analyses.last().resolve(analysisOnPage(7, QStringLiteral("7.2")));
        settle();

        const HealthReport &done = shown(target.id);
        QCOMPARE(done.status, ReportStatus::analyzed);
        QCOMPARE(done.errorMessage, std::nullopt);
        // Still two: the new OpenAI analysis took the place of the old one. Three would mean it
        // had been added beside it.
        QCOMPARE(done.analyses.size(), 2);
        QCOMPARE(done.analysis(AIProvider::openAI)->markers.first().resultText, QStringLiteral("7.2"));
        // Page 7 is beyond the record's 2 pages, so the stored source page becomes 0.
        QCOMPARE(done.analysis(AIProvider::openAI)->markers.first().sourcePage, 0);
        QCOMPARE(done.analysis(AIProvider::claude)->markers.first().resultText, QStringLiteral("5.0"));
        QCOMPARE(done.selectedProvider, AIProvider::openAI);
        // A review applies to the values that were reviewed. OpenAI's were just replaced and lose
        // the mark, while Claude's did not change and keep it.
        QCOMPARE(done.verifiedProviders, QSet<AIProvider>{AIProvider::claude});
        // Compares the entire record, so any field that changed in memory without reaching the
        // vault is caught.
        QCOMPARE(saved(target.id), done);
        QCOMPARE(model().selectedReportUuid(), target.id);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::trends);
        QCOMPARE(model().analysisProgress(), QString());
        QCOMPARE(model().toastText(),
                 QStringLiteral("OpenAI analysis is ready. Compare every value with the original record."));
        QCOMPARE(shown(other.id), other);
    }

    void confirmingClosesTheConsentSheet()
    {
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        start({target});
        Access::setConsentRequest(model(), AnalysisRequest{target, AIProvider::openAI});
        QVERIFY(!model().consentRequest().isNull());

        // The sheet hands back the request as it shows it.
        model().confirmAnalysis(model().consentRequest().toMap());
        settle();
        QVERIFY(model().consentRequest().isNull());
        QCOMPARE(providers().analyses.count(), 1);
    }

    void aCloudProviderWithoutAKeyOpensItsConnectionInstead_data()
    {
        QTest::addColumn<bool>("emptyKey");
        QTest::newRow("keyring item removed") << false;
        QTest::newRow("empty key") << true;
    }

    void aCloudProviderWithoutAKeyOpensItsConnectionInstead()
    {
        QFETCH(bool, emptyKey);
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        // Claude is connected too, to show that only the provider with the missing key is
        // disconnected.
        start({target}, {AIProvider::openAI, AIProvider::claude});
        // The key went away outside the application after the connection test passed.
        if (emptyKey)
            m_ports->keyring->saveCredential(QString(), AIProvider::openAI);
        else
            m_ports->keyring->deleteCredential(AIProvider::openAI);
        // Start-up and loading may have saved already, so the later check compares with this count
        // and not with zero.
        const int saves = m_ports->vault->calls(FailingVault::Operation::saveState);

        confirm(target, AIProvider::openAI);
        settle();

        QCOMPARE(providers().analyses.count(), 0);
        QCOMPARE(shown(target.id), target);
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), saves);
        QCOMPARE(model().toastText(), std::nullopt);
        QCOMPARE(model().analysisProgress(), QString());
        QCOMPARE(model().providerArea().connectedProviderSet(), QSet<AIProvider>{AIProvider::claude});
        // The flag is written as false and not removed; a missing value would not equal
        // QVariant(false).
        QCOMPARE(m_ports->settings->value(connectionFlag(AIProvider::openAI)), QVariant(false));
    }

    // --- failures --------------------------------------------------------------------------------------

    void failuresMarkTheReportAndMaybeTheProvider_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("hadAnalysis");
        QTest::addColumn<bool>("staysConnected");
        QTest::addColumn<bool>("setsIssue");
        // The failure column is an HTTP status or the word transport. A rate limit is reported but
        // leaves the provider connected, 401 and 503 disconnect it, and a network failure leaves
        // it connected and raises no connection issue.
        QTest::newRow("rate limit, first analysis") << "429" << false << true << true;
        QTest::newRow("rate limit, earlier analysis") << "429" << true << true << true;
        QTest::newRow("refused key") << "401" << false << false << true;
        QTest::newRow("provider outage") << "503" << true << false << true;
        QTest::newRow("network down") << "transport" << false << true << false;
    }

    void failuresMarkTheReportAndMaybeTheProvider()
    {
        QFETCH(QString, failure);
        QFETCH(bool, hadAnalysis);
        QFETCH(bool, staysConnected);
        QFETCH(bool, setsIssue);
        HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        if (hadAnalysis) {
            target.setAnalysis(analysis(), AIProvider::claude);
            target.verifiedProviders = {AIProvider::claude};
            target.status = ReportStatus::analyzed;
        }
        start({target});

        confirm(target, AIProvider::openAI);
        settle();
        QString description;
        if (failure == QLatin1String("transport")) {
            const TransportError error(TransportError::Kind::cannotConnect);
            description = error.message();
            providers().analyses.last().fail(error);
        } else {
            const ProviderAPIError error = providerError(failure.toInt());
            description = error.message();
            providers().analyses.last().fail(error);
        }
        settle();

        const HealthReport &after = shown(target.id);
        // With an earlier analysis the report falls back to analyzed, since it still has something
        // to show. Only a report without any analysis ends as failed.
        QCOMPARE(after.status, hadAnalysis ? ReportStatus::analyzed : ReportStatus::failed);
        // The stored message names the provider because it stays with the record; the toast shows
        // the same description without the prefix.
        QCOMPARE(after.errorMessage, QStringLiteral("OpenAI: ") + description);
        QCOMPARE(after.analyses, target.analyses);
        QCOMPARE(after.verifiedProviders, target.verifiedProviders);
        QCOMPARE(saved(target.id), after);
        QCOMPARE(model().toastText(), description);
        QCOMPARE(model().analysisProgress(), QString());
        QCOMPARE(model().presentationArea().selection(), OrvuSection::today);
        QCOMPARE(model().providerArea().connectedProviderSet().contains(AIProvider::openAI), staysConnected);
        QCOMPARE(m_ports->settings->value(connectionFlag(AIProvider::openAI))->toBool(), staysConnected);
        QCOMPARE(model().providerArea().connectionIssue().has_value(), setsIssue);
        if (setsIssue)
            QCOMPARE(model().providerArea().connectionIssue()->message(), description);
    }

    void anUnreadableOriginalFailsTheRun()
    {
        HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        target.encryptedPath = QStringLiteral("../outside.orvu"); // not inside the vault
        start({target});

        confirm(target, AIProvider::openAI);
        settle();

        // The original is opened before the provider is called, so the run ends without any
        // request being sent.
        QCOMPARE(providers().analyses.count(), 0);
        QCOMPARE(shown(target.id).status, ReportStatus::failed);
        QVERIFY(shown(target.id).errorMessage->startsWith(QStringLiteral("OpenAI: ")));
        // "OpenAI: " is 8 characters long, so mid(8) leaves the description alone, which is what
        // the toast shows.
        QCOMPARE(model().toastText(), shown(target.id).errorMessage->mid(8));
    }

    void aFailedSaveAfterTheResultLosesIt()
    {
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        start({target});
        model().setSelection(AppModel::Section::Records);
        confirm(target, AIProvider::openAI);
        settle();
        // Armed only now, while the run waits for its reply, so that the save that fails is the
        // one that stores the result.
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        providers().analyses.last().resolve(analysis());
        settle();

        // The whole record is back as it was before the run: neither the new analysis nor the
        // analysing status remains, and the selection does not move to Trends.
        QCOMPARE(shown(target.id), target);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::records);
        QCOMPARE(model().toastText(), saveFailureToast);
    }

    // --- cancelling and late replies -----------------------------------------------------------------

    void cancellingRestoresTheReport_data()
    {
        QTest::addColumn<bool>("hadAnalysis");
        QTest::addColumn<bool>("clientIgnoresCancel");
        QTest::newRow("first analysis") << false << false;
        QTest::newRow("earlier analysis") << true << false;
        QTest::newRow("client answers anyway") << false << true;
    }

    void cancellingRestoresTheReport()
    {
        QFETCH(bool, hadAnalysis);
        QFETCH(bool, clientIgnoresCancel);
        HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        if (hadAnalysis) {
            target.setAnalysis(analysis(), AIProvider::gemini);
            target.status = ReportStatus::analyzed;
        }
        start({target});
        confirm(target, AIProvider::openAI);
        settle();
        // Lets the reply through although the run was cancelled, so that the coordinator itself
        // has to drop it.
        if (clientIgnoresCancel)
            providers().analyses.last().ignoreCancellation();

        model().cancelAnalysis(json::uuidText(target.id));
        settle();

        // Only the status depends on the history: a report with an earlier analysis returns to
        // analyzed, one without returns to ready. Everything else must equal the record from
        // before the run.
        HealthReport expected = target;
        expected.status = hadAnalysis ? ReportStatus::analyzed : ReportStatus::ready;
        QCOMPARE(shown(target.id), expected);
        QCOMPARE(saved(target.id), expected);
        QCOMPARE(model().toastText(), canceledToast);
        QCOMPARE(model().analysisProgress(), QString());
        QVERIFY(providers().analyses.last().wasCancelled());

        // Whatever the client still delivers is dropped.
        providers().analyses.last().resolve(analysis(QStringLiteral("9.9")));
        settle();
        QCOMPARE(shown(target.id), expected);
        QCOMPARE(model().toastText(), canceledToast);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::today);
    }

    void cancellingAReportThatIsNotAnalysingOnlySaysSo_data()
    {
        QTest::addColumn<bool>("knownReport");
        QTest::newRow("idle report") << true;
        QTest::newRow("unknown report") << false;
    }

    void cancellingAReportThatIsNotAnalysingOnlySaysSo()
    {
        QFETCH(bool, knownReport);
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        start({target});
        const int saves = m_ports->vault->calls(FailingVault::Operation::saveState);

        // No settle() follows, because with no run to stop the toast has to be there as soon as
        // the call returns. An unknown id gets the same answer as an idle report.
        model().cancelAnalysis(json::uuidText(knownReport ? target.id : QUuid::createUuid()));

        QCOMPARE(shown(target.id), target);
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), saves);
        QCOMPARE(model().toastText(), canceledToast);
    }

    void aFailedSaveOfTheCancelShowsOnlyTheSaveFailure()
    {
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        start({target});
        confirm(target, AIProvider::openAI);
        settle();
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);

        model().cancelAnalysis(json::uuidText(target.id));
        settle();

        // The rollback brings back the saved status (the analysing status was never saved).
        QCOMPARE(shown(target.id), target);
        QCOMPARE(model().toastText(), saveFailureToast);
        QCOMPARE(model().analysisProgress(), QString());
    }

    void confirmingAgainDropsTheEarlierRun()
    {
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        start({target}, {AIProvider::openAI, AIProvider::claude});
        confirm(target, AIProvider::openAI);
        settle();
        // The first client is made to answer despite being cancelled; otherwise its late reply
        // would not test anything.
        providers().analyses.at(0).ignoreCancellation();
        confirm(target, AIProvider::claude);
        settle();
        QCOMPARE(providers().analyses.count(), 2);
        QVERIFY(providers().analyses.at(0).wasCancelled());

        providers().analyses.at(0).resolve(analysis(QStringLiteral("1.1")));
        settle();
        // The late 1.1 must neither be stored nor end the analysing status, which now belongs to
        // the second run.
        QCOMPARE(shown(target.id).status, ReportStatus::analyzing);
        QCOMPARE(shown(target.id).analyses.size(), 0);

        providers().analyses.at(1).resolve(analysis(QStringLiteral("2.2")));
        settle();
        QCOMPARE(shown(target.id).analyses.size(), 1);
        QCOMPARE(shown(target.id).analysis(AIProvider::claude)->markers.first().resultText, QStringLiteral("2.2"));
        QCOMPARE(shown(target.id).status, ReportStatus::analyzed);
    }

    void aResultForAWorkspaceThatMovedOnIsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("replyFails");
        QTest::newRow("locked, result") << "lock" << false;
        QTest::newRow("locked, failure") << "lock" << true;
        QTest::newRow("everything deleted, result") << "generation" << false;
        QTest::newRow("report deleted, result") << "delete" << false;
        QTest::newRow("report deleted, failure") << "delete" << true;
    }

    void aResultForAWorkspaceThatMovedOnIsDropped()
    {
        QFETCH(QString, change);
        QFETCH(bool, replyFails);
        const bool locks = change == QLatin1String("lock");
        // With the privacy lock on, start-up reads nothing: the library is loaded by hand and the
        // local runtime counts as connected by its setting alone.
        if (locks)
            m_ports->settings->setValue(QStringLiteral("orvu.privacyLockEnabled"), true);
        const AIProvider provider = locks ? AIProvider::ollama : AIProvider::openAI;
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        const HealthReport other = sealed(QStringLiteral("scanned-report.pdf"), 1);
        start({target, other}, {provider});
        confirm(target, provider);
        settle();
        QCOMPARE(shown(target.id).status, ReportStatus::analyzing);
        // Set before the workspace changes, so that the late reply really arrives even where the
        // change cancels the run.
        providers().analyses.last().ignoreCancellation();

        if (locks) {
            model().lockPrivacy();
            QVERIFY(model().isPrivacyLocked());
            // Not left analysing in the saved library.
            QCOMPARE(saved(target.id), target);
        } else if (change == QLatin1String("generation")) {
            // What deleting everything does to running work.
            Access::bumpGeneration(model());
            Access::cancelInFlightOperations(model());
        } else {
            // Only the report is removed and no cancel is made here, so the reply comes back to a
            // list that no longer has its id.
            Access::setReports(model(), {other});
        }
        // The baselines are taken after the change, so the comparisons below measure the effect of
        // the late reply alone and not that of locking or deleting.
        const QList<HealthReport> before = model().reportList();
        const OrvuState onDisk = m_ports->vault->loadStateWithRecovery().state;
        const int saves = m_ports->vault->calls(FailingVault::Operation::saveState);
        // A 401 is the telling failure: in a live run it disconnects the provider and sets a
        // connection issue, and neither may happen here.
        if (replyFails)
            providers().analyses.last().fail(providerError(401));
        else
            providers().analyses.last().resolve(analysis());
        settle();

        QCOMPARE(model().reportList(), before);
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), saves);
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state, onDisk);
        QCOMPARE(model().toastText(), std::nullopt);
        QCOMPARE(model().providerArea().connectionIssue(), std::nullopt);
        QVERIFY(model().providerArea().connectedProviderSet().contains(provider));
        QCOMPARE(model().presentationArea().selection(), OrvuSection::today);
    }

    void twoReportsRunSideBySide()
    {
        const HealthReport first = sealed(QStringLiteral("text-report.pdf"), 2);
        const HealthReport second = sealed(QStringLiteral("scanned-report.pdf"), 1);
        start({first, second}, {AIProvider::openAI, AIProvider::ollama});
        // Both runs are confirmed before settle(), so they overlap. The gates are numbered in the
        // order the provider was called: 0 is OpenAI with the first report, 1 is Ollama with the
        // second.
        confirm(first, AIProvider::openAI);
        confirm(second, AIProvider::ollama);
        settle();
        QCOMPARE(providers().analyses.count(), 2);

        providers().analyses.at(1).resolve(analysis(QStringLiteral("2.0")));
        settle();
        // The first to finish empties the line although the other still runs.
        QCOMPARE(model().analysisProgress(), QString());
        QCOMPARE(shown(first.id).status, ReportStatus::analyzing);
        QCOMPARE(shown(second.id).analysis(AIProvider::ollama)->markers.first().resultText, QStringLiteral("2.0"));

        providers().analyses.at(0).resolve(analysis(QStringLiteral("1.0")));
        settle();
        QCOMPARE(shown(first.id).analysis(AIProvider::openAI)->markers.first().resultText, QStringLiteral("1.0"));
        QCOMPARE(saved(first.id).status, ReportStatus::analyzed);
        QCOMPARE(saved(second.id).status, ReportStatus::analyzed);
        // The selection follows the run that finished last, which is the first report because the
        // replies were given in reverse order.
        QCOMPARE(model().selectedReportUuid(), first.id);
    }

    // --- local runtimes ----------------------------------------------------------------------------------

    void aLocalRunSendsTheStoredScanAsItIs()
    {
        HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        LocalOCRScan scan;
        scan.scannedAt = QDateTime(QDate(2026, 2, 11), QTime(9, 0), Qt::UTC);
        // The wording is not taken from the PDF, so finding it in the provider's input proves that
        // the stored scan was used and the document was not extracted again.
        scan.extractedText = ExtractedPDFText::pageHeader(1) + QStringLiteral("Ferritin 35 ng/mL (from the stored scan)");
        scan.usedOCRPages = {2};
        // Set to true so that a flag lost on the way to the provider would be noticed.
        scan.truncated = true;
        target.localScan = scan;
        start({target}, {AIProvider::lmStudio}); // no token stored

        confirm(target, AIProvider::lmStudio);
        settle();

        QCOMPARE(model().analysisProgress(),
                 QStringLiteral("Extracting text and running on-device OCR before local analysis\u2026"));
        QCOMPARE(providers().analyses.calls(), QStringList{QStringLiteral("analyze lm_studio")});
        const AnalysisInput &input = providers().analysisInputs.last();
        QVERIFY(input.extracted.has_value());
        QCOMPARE(input.extracted->text, scan.extractedText);
        QCOMPARE(input.extracted->usedOCRPages, scan.usedOCRPages);
        QCOMPARE(input.extracted->truncated, true);
        // A local runtime is given text only; the PDF is not passed along.
        QVERIFY(input.analysisPDF.isEmpty());
        QCOMPARE(providers().keys.last(), QString());

        providers().analyses.last().resolve(analysis());
        settle();
        QCOMPARE(shown(target.id).status, ReportStatus::analyzed);
        QCOMPARE(model().toastText(),
                 QStringLiteral("LM Studio analysis is ready. Compare every value with the original record."));
    }

    void aLocalRunWithoutAScanExtractsOnDeviceAndKeepsNothing()
    {
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        m_ports->settings->setValue(QStringLiteral("orvu.ocrMode"), QStringLiteral("tesseract"));
        start({target}, {AIProvider::ollama});

        confirm(target, AIProvider::ollama);
        settle();

        // Checked first because the next line takes the last input and dereferences its extracted
        // text.
        QCOMPARE(providers().analyses.count(), 1);
        const ExtractedPDFText extracted = *providers().analysisInputs.last().extracted;
        QVERIFY(extracted.text.contains(ExtractedPDFText::pageHeader(1)));
        QVERIFY(extracted.text.contains(ExtractedPDFText::pageHeader(2)));
        // Both pages gave their text without OCR, so no page is listed although an OCR mode is
        // set.
        QVERIFY(extracted.usedOCRPages.isEmpty());
        QCOMPARE(shown(target.id).localScan, std::nullopt);
    }

    void theExtractionBeforeALocalRunLeavesTheWindowFreeAndStopsOnCancel()
    {
        // Work handed to the executor waits until the test runs it: while it waits, the
        // coordinator has returned and the report shows as analysing.
        const HealthReport target = sealed(QStringLiteral("scanned-report.pdf"), 1);
        start({target}, {AIProvider::ollama});
        // Held only after start(), whose own loading has to run through first.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);

        confirm(target, AIProvider::ollama);
        m_ports->executor->runNext(); // the token read
        settle();
        QCOMPARE(shown(target.id).status, ReportStatus::analyzing);
        // Opening and extracting, and the review inbox rebuilt for the analysing report.
        QCOMPARE(m_ports->executor->heldCount(), 2);
        QCOMPARE(providers().analyses.count(), 0);

        model().cancelAnalysis(json::uuidText(target.id));
        // Checked before any held work runs, so the cancel has to restore the status at once and
        // not wait for the extraction.
        QCOMPARE(shown(target.id).status, ReportStatus::ready);
        // Lets the extraction that was queued before the cancel run after all; it must not lead on
        // to a call to the provider.
        m_ports->executor->runAll();
        settle();

        QCOMPARE(providers().analyses.count(), 0);
        QCOMPARE(shown(target.id), target);
        QCOMPARE(model().toastText(), canceledToast);
    }

    void theExtractionRunsOnAWorkerThread()
    {
        // The real executor: opening the original and extracting its text run on a worker
        // thread while the event loop goes on.
        const HealthReport target = sealed(QStringLiteral("text-report.pdf"), 2);
        // Has to be set before start(), which picks the executor when it builds the coordinator.
        m_executor = makeRealExecutor();
        start({target}, {AIProvider::ollama});

        confirm(target, AIProvider::ollama);
        // The event loop has not run since confirm(), so the provider cannot have been reached yet
        // unless the extraction had blocked this thread.
        QCOMPARE(providers().analyses.count(), 0);
        // Polls instead of calling settle(), because the work finishes on another thread at a time
        // the test does not control.
        QTRY_COMPARE_WITH_TIMEOUT(providers().analyses.count(), 1, 30000);

        const ExtractedPDFText extracted = *providers().analysisInputs.last().extracted;
        QVERIFY2(extracted.text.contains(QStringLiteral("Page 2 of the metabolic panel")), qPrintable(extracted.text));
        providers().analyses.last().resolve(analysis());
        QTRY_COMPARE(shown(target.id).status, ReportStatus::analyzed);
        // Saved by the library writer on a worker thread too.
        QTRY_COMPARE(saved(target.id).status, ReportStatus::analyzed);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc file has to be included here,
// after the class definition.
QTEST_MAIN(TestAnalysis)
#include "tst_analysis.moc"
