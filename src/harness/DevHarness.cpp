#include "DevHarness.h"

#include "DumpSteps.h"
#include "FileKeychainBackend.h"
#include "FileSteps.h"
#include "ScriptedServices.h"
#include "TimingSteps.h"
#include "WindowItems.h"
#include "app/AppModel.h"
#include "vault/KeychainStore.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace orvu::harness {

DevHarness::DevHarness(QStringList &arguments)
{
    m_clock.start();
    m_context.owner = this;
    m_error = readCommandLine(arguments, m_settings, m_steps);
}

void DevHarness::installServices()
{
    std::shared_ptr<KeychainBackend> backend;
    if (!m_settings.secretsFile.isEmpty())
        backend = std::make_shared<FileKeychainBackend>(m_settings.secretsFile);
    if (m_settings.keyringDelay) {
        if (!backend)
            backend = KeychainStore::backend();
        backend = std::make_shared<DelayedKeychainBackend>(backend, *m_settings.keyringDelay);
    }
    if (backend)
        KeychainStore::setBackend(backend);
}

void DevHarness::adjustPorts(app::Ports &ports)
{
    scriptSavePanel(m_context, m_steps, ports);
    if (m_settings.ownerCheckAllows)
        ports.ownerCheck = std::make_shared<ScriptedOwnerCheck>(*m_settings.ownerCheckAllows, m_settings.ownerCheckDelay);
    if (m_settings.clockSpeed)
        ports.clock = std::make_shared<FastClock>(ports.clock, *m_settings.clockSpeed);
}

void DevHarness::start(QQmlApplicationEngine &engine, app::AppModel &model)
{
    m_context.model = &model;
    m_context.engine = &engine;
    const QList<QObject *> roots = engine.rootObjects();
    QQuickWindow *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    m_context.window = window;
    if (!window) {
        complain(QStringLiteral("the window did not load"));
        QCoreApplication::exit(3);
        return;
    }
    // Keys and shortcuts reach the active window only (there may be no window manager to do this).
    window->requestActivate();
    if (m_settings.reportChanges)
        reportChanges(m_context);
    if (m_settings.reportFrames)
        m_context.frames = new FrameReport(window, m_clock, this);
    auto firstFrame = std::make_shared<bool>(true);
    auto readyReported = std::make_shared<bool>(false);
    connect(window, &QQuickWindow::frameSwapped, this, [this, window, firstFrame, readyReported] {
        if (*firstFrame) {
            *firstFrame = false;
            // What the first frame showed: nothing has been made since it was drawn (whatever its
            // swap starts is made over later turns).
            if (!m_settings.firstFrameDump.isEmpty())
                writeDump(m_settings.firstFrameDump, visibleTextDump(window));
            if (m_context.frames)
                m_context.frames->watchStalls();
            QTimer::singleShot(m_context.pause, this, &DevHarness::runNext);
        }
        if (!*readyReported && workspaceShows(m_context)) {
            *readyReported = true;
            if (m_context.frames)
                m_context.frames->reportWorkspaceReady();
        }
        std::fflush(stdout);
    });
}

void DevHarness::runNext()
{
    // What the step before started is let end (an import's files landing and the local
    // extraction they started, a timed typing). Parts of a page that are built over the frames
    // after its first are waited for too, as a person waits for the page to fill in before acting
    // on it.
    const QQmlIncubationController *incubation = m_context.engine ? m_context.engine->incubationController() : nullptr;
    if ((m_context.busy && m_context.busy()) || (incubation && incubation->incubatingObjectCount() > 0)) {
        QTimer::singleShot(20, this, &DevHarness::runNext);
        return;
    }
    // A pop-up opening or closing is let finish (its animation may run slower than the clock
    // when frames come late), up to a point.
    if (m_context.window && popupMoving(m_context.window)) {
        if (!m_waitingForPopup.isValid())
            m_waitingForPopup.start();
        if (!m_waitingForPopup.hasExpired(targetPatienceMs)) {
            QTimer::singleShot(20, this, &DevHarness::runNext);
            return;
        }
    }
    m_waitingForPopup.invalidate();
    if (m_next >= m_steps.size()) {
        finish();
        return;
    }
    if (!targetShows(m_steps[m_next])) {
        // Rows, cards and sheets are made over the frames after the step that asked for them
        // (later on a busy machine): wait for the item as a person would, up to a point.
        if (!m_waitingForTarget.isValid())
            m_waitingForTarget.start();
        if (!m_waitingForTarget.hasExpired(targetPatienceMs)) {
            QTimer::singleShot(20, this, &DevHarness::runNext);
            return;
        }
    }
    m_waitingForTarget.invalidate();
    m_scrolledForTarget = false;
    m_context.busy = nullptr;
    const Step &step = m_steps[m_next++];
    const HarnessOption &option = *step.option;
    if (option.run && !option.run(m_context, step.values))
        m_failed = true;
    // A step that waits (for a file another program makes, for the workspace) is looked at again
    // shortly until it is done.
    if (option.done && !option.done(m_context, step.values)) {
        --m_next;
        QTimer::singleShot(20, this, &DevHarness::runNext);
        return;
    }
    QTimer::singleShot(m_context.pause, this, &DevHarness::runNext);
}

bool DevHarness::targetShows(const Step &step)
{
    QQuickWindow *window = m_context.window;
    const QString name = step.values.value(0);
    switch (step.option->target) {
    case Target::none:
        return true;
    case Target::visible:
        return findVisible(window, name) != nullptr;
    case Target::reachable:
        break;
    }
    // An entry of an open menu that its list has not made yet: scrolled to, once.
    if (!m_scrolledForTarget && !findNamed(window, name)) {
        m_scrolledForTarget = true;
        scrollUntilMade(window, name);
    }
    if (QQuickItem *named = findNamed(window, name); named && scrollIntoView(named))
        waitForFrame(window);
    return findVisible(window, name) != nullptr;
}

void DevHarness::finish()
{
    if (!m_settings.quitAfter) {
        if (m_failed)
            complain(QStringLiteral("a step failed"));
        return;
    }
    const int status = m_failed ? 3 : 0;
    QTimer::singleShot(*m_settings.quitAfter, this, [status] { QCoreApplication::exit(status); });
}

} // namespace orvu::harness
