#include "QmlTestSetup.h"

#include "Gate.h"
#include "MemoryKeychainBackend.h"
#include "Records.h"
#include "TestPorts.h"
#include "app/AppModel.h"
#include "app/AppModelQml.h"
#include "vault/PrivacyUnlockError.h"

#include "ui/Kit.h"
#include "ui/Theme.h"
#include "vault/KeychainStore.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> problems{0};
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("TypeError|ReferenceError|Binding loop detected"));
    if (type != QtDebugMsg && type != QtInfoMsg && pattern.match(message).hasMatch()) {
        ++problems;
        std::fprintf(stderr, "QML PROBLEM: %s\n", qPrintable(message));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installQmlProblemHandler()
{
    previousHandler = qInstallMessageHandler(handleMessage);
}

int qmlProblems()
{
    return problems.load();
}

QmlTestSetup::QmlTestSetup() = default;
QmlTestSetup::~QmlTestSetup() = default;

void QmlTestSetup::applicationAvailable()
{
    using namespace orvu;
    // The views are tested against the coordinator, not the keyring: a keyring in memory lets the
    // view suites run beside each other and beside the keyring suites.
    KeychainStore::setBackend(std::make_shared<MemoryKeychainBackend>());
    m_ports = std::make_unique<test::TestPorts>();
    if (!ui::prepareApplication())
        std::fprintf(stderr, "warning: a bundled font did not load\n");

    m_model = std::make_unique<app::AppModel>(m_ports->ports());
    test::settle();
    app::AppModelTestAccess::load(*m_model, test::sampleLibrary());
    m_model->setAppearance(app::AppModel::Appearance::Light);
    app::registerAppModelSingleton(m_model.get());
    ui::Theme::instance()->followWorkspace(m_model.get());
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    orvu::ui::prepareEngine(*engine);
    if (!m_control)
        m_control = std::make_unique<TestServicesControl>(*m_ports);
    engine->rootContext()->setContextProperty(QStringLiteral("testServices"), m_control.get());
}

void TestServicesControl::holdWork()
{
    m_ports.executor->setMode(orvu::test::TestExecutor::Mode::holdWork);
}

void TestServicesControl::releaseWork()
{
    m_ports.executor->setMode(orvu::test::TestExecutor::Mode::inlineWork);
    m_ports.executor->runAll();
}

int TestServicesControl::ownerCheckCount() const
{
    return int(m_ports.ownerCheck->checks.count());
}

QString TestServicesControl::lastOwnerPassword() const
{
    return m_ports.ownerCheck->passwords.isEmpty() ? QString() : m_ports.ownerCheck->passwords.constLast();
}

void TestServicesControl::answerOwnerCheck(bool allow, const QString &reason)
{
    if (m_ports.ownerCheck->checks.count() == 0)
        return;
    if (allow)
        m_ports.ownerCheck->checks.last().resolve(orvu::test::Done{});
    else
        m_ports.ownerCheck->checks.last().fail(orvu::PrivacyUnlockError::denied(reason));
}

void TestServicesControl::failNextSave()
{
    m_ports.vault->failNth(orvu::test::FailingVault::Operation::saveState, 1);
}

QUrl TestServicesControl::writeTemporaryFile(const QString &name, const QString &text)
{
    QFile file(m_files.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(text.toUtf8());
    return QUrl::fromLocalFile(file.fileName());
}
