#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QStringList>
#include <QVariant>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QQmlEngine;
class QJSEngine;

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
// The appearance starts light. The singleton `TestServices` of `import Orvu.Test`
// (TestServicesControl) lets a test hold the coordinator's background work and release it.
class TestServicesControl : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TestServices)
    QML_SINGLETON

public:
    // The run's one instance (made by the set-up before any test file loads).
    static TestServicesControl *create(QQmlEngine *, QJSEngine *);

    explicit TestServicesControl(orvu::test::TestPorts &ports, QObject *parent = nullptr)
        : QObject(parent)
        , m_ports(ports)
    {
    }

    // Work handed to the executor from now on waits until released.
    Q_INVOKABLE void holdWork();
    // Runs every held piece of work (and any it leads to) and runs it inline from now on.
    Q_INVOKABLE void releaseWork();
    // How many pieces of work wait.
    Q_INVOKABLE int heldWorkCount() const;

    // The provider stand-ins and the clock, for the AI views' tests. Calls are counted from the
    // start of the run; `settle()` lets posted work run after an answer.
    Q_INVOKABLE void advanceClock(int milliseconds);
    Q_INVOKABLE void settle();
    Q_INVOKABLE int connectionTestCount() const;
    // Lets the connection test at `index` pass.
    Q_INVOKABLE void passConnectionTest(int index);
    // Fails it as the provider (a view enumeration value) answering HTTP `status` with `body`.
    Q_INVOKABLE void failConnectionTest(int index, int provider, int status, const QString &body);
    Q_INVOKABLE int modelListingCount() const;
    // Answers the listing at `index` with [{"name", "isRemote"}].
    Q_INVOKABLE void answerModelListing(int index, const QVariantList &models);
    Q_INVOKABLE bool modelListingCancelled(int index) const;
    Q_INVOKABLE int analysisCount() const;
    Q_INVOKABLE int chatAnswerCount() const;
    Q_INVOKABLE void answerChat(int index, const QString &text);
    // The addresses handed to the browser, in order.
    Q_INVOKABLE QStringList openedUrls() const;
    // What a lock does to running work: every operation cancelled, the workspace generation moved
    // on (the library stays loaded).
    Q_INVOKABLE void interruptLikeALock();

    orvu::app::AppModel *model = nullptr;

    // The owner checks asked so far (the fake holds each until answered), the password the last
    // one was given, and the answer to the last one: allowed, or refused with `reason` (an empty
    // reason reads "Orvu remains locked.").
    Q_INVOKABLE int ownerCheckCount() const;
    Q_INVOKABLE QString lastOwnerPassword() const;
    Q_INVOKABLE void answerOwnerCheck(bool allow, const QString &reason = QString());

    // Publishes another workspace as a load would: "sample" (the run's start), "empty" (a named
    // profile and nothing else) or "measurement" (a named profile and one measurement).
    Q_INVOKABLE void loadLibrary(const QString &name);
    // Replaces the coordinator's library with a sample library of the seeder (tests/shell/samples:
    // "empty", "longitudinal", …), its originals sealed in the run's vault. False for an unknown name.
    Q_INVOKABLE bool loadSample(const QString &name);

    // The next save of the library fails, as a full disk would.
    Q_INVOKABLE void failNextSave();
    // How many times the library was saved since the run started.
    Q_INVOKABLE int saveCount() const;
    // Replaces the library with one report ("report.pdf") analysed by each provider (raw values)
    // in that stored order, every analysis with `markers` numeric markers; `selected` is the
    // report's selected provider (raw value) or null. Returns the report's identifier text.
    Q_INVOKABLE QString loadAnalysedReport(const QStringList &providers, const QVariant &selected, int markers = 1);
    // Puts the run's small sample library back.
    Q_INVOKABLE void loadSampleLibrary();
    // The save panels opened so far, and the answer to the one at `index`: the path chosen, or a
    // cancel for an empty path.
    Q_INVOKABLE int savePanelCount() const;
    Q_INVOKABLE void answerSavePanel(int index, const QString &path);
    // Writes `text` (UTF-8) to a new file named `name` in a folder of the run and returns its URL.
    Q_INVOKABLE QUrl writeTemporaryFile(const QString &name, const QString &text);

    // Gives the report named `fileName` the analysis of `provider` (a raw value) decoded from a
    // provider reply (`reply`: the reply schema's JSON text) and sanitised, as a finished analysis
    // does; the library is published as saved. False when the report or the reply is wrong.
    Q_INVOKABLE bool useAnalysis(const QString &fileName, const QString &provider, const QString &reply);

private:
    orvu::test::TestPorts &m_ports;
    QTemporaryDir m_files;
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
