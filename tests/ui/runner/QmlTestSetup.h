#pragma once

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class QQmlEngine;

// Prepares every Quick Test run: the kit's fonts and engine set-up, a throw-away settings file
// for the palette, and a fixed light, glass environment that each test case may change.
//
// Workspace: once the coordinator library is in the build, this is where a real AppModel on
// the fake services of tests/app/support is built, seeded from a small library fixture, and
// handed to QML; view tests of later screens read it as the singleton "AppModel".
class QmlTestSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// Installs a message handler that remembers every QML TypeError, ReferenceError and binding
// loop; `qmlProblems()` is the number seen so far. The runner fails a file that produced any.
void installQmlProblemHandler();
int qmlProblems();
