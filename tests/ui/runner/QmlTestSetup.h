#pragma once

#include <QObject>

#include <memory>

class QQmlEngine;

namespace orvu::app {
class AppModel;
}
namespace orvu::test {
struct TestPorts;
}

// Prepares every Quick Test run: the kit's fonts and engine set-up, and a real AppModel on the
// test ports of tests/app/support (a throw-away vault and settings file, a keyring kept in memory,
// fakes for time, clipboard, providers and the rest), loaded with the small sample library and handed to QML as
// the singleton "AppModel" of `import Orvu.App`. The theme follows the coordinator's skin and
// appearance, and the palette follows the theme, as in the application.
// The appearance starts light. The context property `testServices` (TestServicesControl) lets a
// test hold the coordinator's background work and release it.
class TestServicesControl : public QObject
{
    Q_OBJECT

public:
    explicit TestServicesControl(orvu::test::TestPorts &ports, QObject *parent = nullptr)
        : QObject(parent)
        , m_ports(ports)
    {
    }

    // Work handed to the executor from now on waits until released.
    Q_INVOKABLE void holdWork();
    // Runs every held piece of work (and any it leads to) and runs it inline from now on.
    Q_INVOKABLE void releaseWork();

private:
    orvu::test::TestPorts &m_ports;
};

class QmlTestSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);

public:
    QmlTestSetup();
    ~QmlTestSetup() override;

private:
    std::unique_ptr<orvu::test::TestPorts> m_ports;
    std::unique_ptr<orvu::app::AppModel> m_model;
    std::unique_ptr<TestServicesControl> m_control;
};

// Installs a message handler that remembers every QML TypeError, ReferenceError and binding
// loop; `qmlProblems()` is the number seen so far. The runner fails a file that produced any.
void installQmlProblemHandler();
int qmlProblems();
