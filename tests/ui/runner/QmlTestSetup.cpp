/*
 * Hosts the QML view tests: it counts QML errors in the log, builds the application model on test
 * ports, and gives the QML suites a singleton to steer those ports. applicationAvailable creates
 * the ports and the model first; qmlEngineAvailable then creates the control around them and
 * publishes it through a file-level pointer, which create() hands to QML. Suites start an action
 * in the view and then answer the pending request by its index. Many of the control's methods
 * finish with settle(), so its effects can be checked straight afterwards; those that do not leave
 * that call to the suite.
 */
#include "QmlTestSetup.h"

#include "Gate.h"
#include "MemoryKeychainBackend.h"
#include "Records.h"
#include "TestPorts.h"
#ifdef ORVU_QMLTEST_SAMPLES
#include "SampleLibraries.h"
#endif
#include "app/AppModel.h"
#include "app/AppModelQml.h"
#include "vault/PrivacyUnlockError.h"

#include "ai/MedicalAnalysisSanitizer.h"
#include "ai/OpenAIAnalysisService.h"
#include "ai/ProviderAPIError.h"
#include "model/Json.h"
#include "model/RawEnum.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"
#include "vault/KeychainStore.h"

#include <QFile>
#include <QQmlEngine>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>

namespace {

// Qt can call a message handler from any thread, so the counter is atomic.
std::atomic<int> problems{0};
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("TypeError|ReferenceError|Binding loop detected"));
    // Debug and info messages are left out, so a suite may log one of these words without being
    // counted as a failure.
    if (type != QtDebugMsg && type != QtInfoMsg && pattern.match(message).hasMatch()) {
        ++problems;
        std::fprintf(stderr, "QML PROBLEM: %s\n", qPrintable(message));
    }
    // Passing the message on keeps the handler that was installed before this one working.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Call this once. A second call would store handleMessage as its own predecessor, and the next
// message would recurse without end.
void installQmlProblemHandler()
{
    previousHandler = qInstallMessageHandler(handleMessage);
}

int qmlProblems()
{
    return problems.load();
}

namespace {
// create() is static and receives no setup object, so the pointer travels through here. It does
// not own the control; QmlTestSetup does.
TestServicesControl *theControl = nullptr;
}

QmlTestSetup::QmlTestSetup() = default;
QmlTestSetup::~QmlTestSetup() = default;

void QmlTestSetup::applicationAvailable()
{
    using namespace orvu;
    // The views are tested against the coordinator, not the keyring: a keyring in memory lets the
    // view suites run beside each other and beside the keyring suites.
    KeychainStore::setBackend(std::make_shared<MemoryKeychainBackend>());
    // The ports come before the model, which is constructed from them.
    m_ports = std::make_unique<test::TestPorts>();
    if (!ui::prepareApplication())
        std::fprintf(stderr, "warning: a bundled font did not load\n");

    m_model = std::make_unique<app::AppModel>(m_ports->ports());
    test::settle();
    app::AppModelTestAccess::load(*m_model, test::sampleLibrary());
    // The appearance is set before Theme starts to follow the model, so the theme meets a fixed
    // value.
    m_model->setAppearance(app::AppModel::Appearance::Light);
    app::registerAppModelSingleton(m_model.get());
    ui::Theme::instance()->followWorkspace(m_model.get());
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    orvu::ui::prepareEngine(*engine);
    // Qt Quick Test can announce more than one engine in a run. The control is made once and
    // shared, so what the ports have recorded carries over between them.
    if (!m_control)
        m_control = std::make_unique<TestServicesControl>(*m_ports);
    m_control->model = m_model.get();
    theControl = m_control.get();
}

TestServicesControl *TestServicesControl::create(QQmlEngine *, QJSEngine *)
{
    // Without this the engine would treat the singleton as its own and delete an object that a
    // unique_ptr already owns. The pointer must have been set by qmlEngineAvailable before QML
    // first asks for it.
    QJSEngine::setObjectOwnership(theControl, QJSEngine::CppOwnership);
    return theControl;
}

void TestServicesControl::holdWork()
{
    m_ports.executor->setMode(orvu::test::TestExecutor::Mode::holdWork);
}

void TestServicesControl::releaseWork()
{
    // The mode changes first, so that work started by the released jobs is not held again.
    m_ports.executor->setMode(orvu::test::TestExecutor::Mode::inlineWork);
    m_ports.executor->runAll();
}

void TestServicesControl::advanceClock(int milliseconds)
{
    m_ports.clock->advance(std::chrono::milliseconds(milliseconds));
    orvu::test::settle();
}

void TestServicesControl::settle()
{
    orvu::test::settle();
}

int TestServicesControl::connectionTestCount() const
{
    return int(m_ports.providers->connectionTests.count());
}

void TestServicesControl::passConnectionTest(int index)
{
    m_ports.providers->connectionTests.at(index).resolve({});
    orvu::test::settle();
}

// The error is decoded from status and body, so a suite supplies what a provider would send and
// not a finished message. The provider is the enum's number and is cast without a check.
void TestServicesControl::failConnectionTest(int index, int provider, int status, const QString &body)
{
    m_ports.providers->connectionTests.at(index).fail(
        orvu::ProviderAPIError::decode(orvu::AIProvider(provider), status, body.toUtf8(), {}));
    orvu::test::settle();
}

int TestServicesControl::modelListingCount() const
{
    return int(m_ports.providers->modelListings.count());
}

void TestServicesControl::answerModelListing(int index, const QVariantList &models)
{
    QList<orvu::LocalModelOption> options;
    for (const QVariant &entry : models) {
        const QVariantMap map = entry.toMap();
        // A missing key falls back to an empty name or to false, so an entry with only a name
        // counts as not remote.
        options.append({map.value(QStringLiteral("name")).toString(), map.value(QStringLiteral("isRemote")).toBool()});
    }
    m_ports.providers->modelListings.at(index).resolve(options);
    orvu::test::settle();
}

bool TestServicesControl::modelListingCancelled(int index) const
{
    return m_ports.providers->modelListings.at(index).wasCancelled();
}

int TestServicesControl::analysisCount() const
{
    return int(m_ports.providers->analyses.count());
}

int TestServicesControl::chatAnswerCount() const
{
    return int(m_ports.providers->answers.count());
}

void TestServicesControl::answerChat(int index, const QString &text)
{
    m_ports.providers->answers.at(index).resolve(text);
    orvu::test::settle();
}

QStringList TestServicesControl::openedUrls() const
{
    QStringList urls;
    for (const QUrl &url : m_ports.urlOpener->opened)
        urls.append(url.toString());
    return urls;
}

void TestServicesControl::interruptLikeALock()
{
    if (!model)
        return;
    orvu::app::AppModelTestAccess::cancelInFlightOperations(*model);
    orvu::app::AppModelTestAccess::bumpGeneration(*model);
    orvu::test::settle();
}

int TestServicesControl::heldWorkCount() const
{
    return int(m_ports.executor->heldCount());
}

int TestServicesControl::ownerCheckCount() const
{
    return int(m_ports.ownerCheck->checks.count());
}

// Empty when no check has taken place, but an empty password looks the same; ownerCheckCount()
// tells the two apart.
QString TestServicesControl::lastOwnerPassword() const
{
    return m_ports.ownerCheck->passwords.isEmpty() ? QString() : m_ports.ownerCheck->passwords.constLast();
}

// Answers the most recent check and does nothing when there is none. It does not settle, so the
// suite does that before it looks at the result.
void TestServicesControl::answerOwnerCheck(bool allow, const QString &reason)
{
    if (m_ports.ownerCheck->checks.count() == 0)
        return;
    if (allow)
        m_ports.ownerCheck->checks.last().resolve(orvu::test::Done{});
    else
        m_ports.ownerCheck->checks.last().fail(orvu::PrivacyUnlockError::denied(reason));
}

// "sample" loads the full sample library. Any other name gives an empty library that keeps the
// sample's profile name, and "measurement" adds a single measurement to it.
void TestServicesControl::loadLibrary(const QString &name)
{
    if (!model)
        return;
    orvu::OrvuState state = orvu::test::sampleLibrary();
    if (name != QLatin1String("sample")) {
        // Copied out first, because the next line replaces the whole state.
        const QString profileName = state.profileName;
        state = orvu::OrvuState();
        state.profileName = profileName;
        if (name == QLatin1String("measurement"))
            state.measurements = {orvu::test::measurement(70)};
    }
    // Vault and model receive the same state, so a later read from either starts from the same
    // data.
    m_ports.vault->saveState(state);
    orvu::app::AppModelTestAccess::load(*model, state);
    orvu::test::settle();
}

// False means either an unknown name or a build without the samples, so a suite can tell that
// nothing was loaded.
bool TestServicesControl::loadSample(const QString &name)
{
#ifdef ORVU_QMLTEST_SAMPLES
    if (!model || !orvu::test::samples::names().contains(name))
        return false;
    const orvu::OrvuState state = orvu::test::samples::make(name, m_ports.dataFolder());
    m_ports.vault->saveState(state);
    orvu::app::AppModelTestAccess::load(*model, state);
    orvu::test::settle();
    return true;
#else
    Q_UNUSED(name);
    return false;
#endif
}

void TestServicesControl::failNextSave()
{
    m_ports.vault->failNth(orvu::test::FailingVault::Operation::saveState, 1);
}

int TestServicesControl::saveCount() const
{
    return m_ports.vault->calls(orvu::test::FailingVault::Operation::saveState);
}

// Builds one report with an analysis for each recognised provider, selects it and returns its id.
// Unknown provider names are skipped; if none remains, the report counts as ready instead of
// analysed. Only the model is loaded, the vault is not written.
QString TestServicesControl::loadAnalysedReport(const QStringList &providers, const QVariant &selected, int markers)
{
    using namespace orvu;
    OrvuState state = test::sampleLibrary();
    HealthReport report = test::report(QStringLiteral("report.pdf"));
    for (const QString &raw : providers) {
        const std::optional<AIProvider> provider = fromRawValue<AIProvider>(raw);
        if (!provider)
            continue;
        MedicalAnalysis analysis = test::analysis();
        // Taken before the list is cleared, since every marker below is a copy of it.
        const LabMarker first = analysis.markers.value(0);
        analysis.markers.clear();
        for (int i = 0; i < markers; ++i) {
            LabMarker marker = first;
            // Names stay distinct: with 3 markers and a first name X the list reads X, X 2, X 3.
            marker.name = i == 0 ? first.name : first.name + QStringLiteral(" %1").arg(i + 1);
            analysis.markers.append(marker);
        }
        report.analyses.append({*provider, analysis});
    }
    // Null selects no provider, and so does a text that names no known one.
    report.selectedProvider = selected.isNull() ? std::nullopt : fromRawValue<AIProvider>(selected.toString());
    report.status = report.analyses.isEmpty() ? ReportStatus::ready : ReportStatus::analyzed;
    state.reports = {report};
    app::AppModelTestAccess::load(*model, state);
    model->setSelectedReportID(json::uuidText(report.id));
    test::settle();
    return json::uuidText(report.id);
}

void TestServicesControl::loadSampleLibrary()
{
    orvu::app::AppModelTestAccess::load(*model, orvu::test::sampleLibrary());
    orvu::test::settle();
}

int TestServicesControl::savePanelCount() const
{
    return int(m_ports.saveLocation->choices.count());
}

void TestServicesControl::answerSavePanel(int index, const QString &path)
{
    // An empty path answers the request with no location at all, not with an empty file name.
    m_ports.saveLocation->choices.at(index).resolve(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    orvu::test::settle();
}

QUrl TestServicesControl::writeTemporaryFile(const QString &name, const QString &text)
{
    QFile file(m_files.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(text.toUtf8());
    // The file is closed when the function returns, so its text is flushed before the caller can
    // open the URL.
    return QUrl::fromLocalFile(file.fileName());
}

// Runs a provider's reply through decoding and sanitizing and attaches the result to the first
// report with that file name. False means there is no model, the provider or file name is unknown,
// or the reply could not be processed.
bool TestServicesControl::useAnalysis(const QString &fileName, const QString &provider, const QString &reply)
{
    const std::optional<orvu::AIProvider> chosen = orvu::fromRawValue<orvu::AIProvider>(provider);
    if (!model || !chosen)
        return false;
    // The changes are made on a local state, so a reply that throws leaves the model as it was.
    orvu::OrvuState state = orvu::app::AppModelTestAccess::currentState(*model);
    for (orvu::HealthReport &report : state.reports) {
        if (report.fileName != fileName)
            continue;
        try {
            orvu::MedicalAnalysis analysis = orvu::OpenAIAnalysisService::decodeAnalysisPayload(
                reply.toUtf8(), QStringLiteral("test-model"));
            analysis = orvu::MedicalAnalysisSanitizer::sanitize(analysis, report.pageCount);
            report.setAnalysis(analysis, *chosen);
        } catch (const std::exception &) {
            return false;
        }
        report.status = orvu::ReportStatus::analyzed;
        orvu::app::AppModelTestAccess::load(*model, state);
        return true;
    }
    return false;
}
