#pragma once

// The development harness: drives the real window from the command line for acceptance tests,
// screenshots and benchmarks. Built only into the development program (CMake option
// ORVU_DEV_HARNESS), never into the released one.
//
// Services (take effect before the workspace opens):
//   --secrets-file PATH     keep the keyring's items in PATH instead of the Secret Service
//   --keyring-delay-ms MS   every keyring read waits MS first (a slow keyring or unlock prompt)
// Steps, run in the order given once the window has shown its first frame; before each step the
// harness lets the window run for the current pause (200 ms unless --settle-ms changed it):
//   --settle-ms MS          the pause before every later step (and once now)
//   --section NAME          select a section (case name such as "careTeam", or its title)
//   --click NAME            click the centre of the item named NAME (objectName), scrolled into
//                           view first; it must then be visible
//   --type NAME TEXT        click NAME, then type TEXT
//   --keys SEQ              press a key sequence ("Ctrl+Shift+N") on the window, so shortcuts apply
//   --resize WxH            ask for a window size
//   --screenshot FILE       write the window's picture
//   --dump-visible-text FILE|-   write "window.size<TAB>WxH" and "window.id<TAB>0x…" (the native
//                                window), "window.focus<TAB>objectName" when a named item has
//                                keyboard focus, then one line "objectName<TAB>text" for every text on
//                                screen (not hidden, not transparent, not scrolled or cut away);
//                                a text shown cut short ends in "…[elided]"
//   --import PATH…          hand the files to the coordinator's imports, each by its kind (as a
//                           drop on the window does)
//   --pick-files PATH…      answer the next open panel of an import sheet with these files
//   --quit-after MS         after the last step, quit MS later
//   --report-frames         print "first-frame-ms N" and "workspace-ready-ms N" (since the
//                           harness started) on standard output
// A step that cannot run (an unknown name, a file that cannot be written) is reported on standard
// error, and the program quits with status 3 when the steps are done.

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QQmlApplicationEngine;
class QQuickWindow;

namespace orvu::app {
class AppModel;
}

namespace orvu::harness {

class DevHarness : public QObject
{
    Q_OBJECT

public:
    // Reads the harness's arguments out of `arguments`; the rest stays there.
    explicit DevHarness(QStringList &arguments);

    // The argument error, if the command line could not be read.
    QString error() const { return m_error; }

    // Replaces the keyring as asked. Call before the coordinator is built.
    void installServices();

    // Starts the steps once `engine`'s window has shown its first frame.
    void start(QQmlApplicationEngine &engine, app::AppModel &model);

private:
    struct Step
    {
        QString option;
        QStringList values;
    };

    void runNext();
    // Hands the picked files to the import sheet whose open panel shows, once one does.
    void answerOpenPanel();
    bool run(const Step &step);
    void finish();

    QElapsedTimer m_clock;
    QString m_error;
    QString m_secretsFile;
    std::optional<std::chrono::milliseconds> m_keyringDelay;
    bool m_reportFrames = false;
    std::optional<int> m_quitAfter;
    QList<Step> m_steps;
    std::optional<QList<QUrl>> m_pickedFiles;
    qsizetype m_next = 0;
    int m_pause = 200;
    bool m_failed = false;
    QQuickWindow *m_window = nullptr;
    app::AppModel *m_model = nullptr;
};

} // namespace orvu::harness
