#pragma once

// The development harness: drives the real window from the command line for acceptance tests,
// screenshots and benchmarks. Built only into the development program (CMake option
// ORVU_DEV_HARNESS), never into the released one.
//
// Services (take effect before the workspace opens):
//   --secrets-file PATH     keep the keyring's items in PATH instead of the Secret Service
//   --keyring-delay-ms MS   every keyring read waits MS first (a slow keyring or unlock prompt)
//   --owner-check allow|deny  answer the privacy lock's owner check by script instead of PAM:
//                           allow lets any non-empty password in, deny refuses every one
//   --owner-check-delay-ms MS the scripted answer comes MS later (the check shows as running)
//   --clock-speed N         every wait of the coordinator passes N times faster (the automatic
//                           lock's two minutes in one second at 120)
//   --dump-first-frame FILE write the visible-text dump (as --dump-visible-text) of what the
//                           window's first frame showed, as soon as it is on the screen
//   --allow-core-dumps      leave the process dumpable (the program otherwise forbids core
//                           files and ptrace at start), for debugging a crash
// Steps, run in the order given once the window has shown its first frame; before each step the
// harness lets the window run for the current pause (200 ms unless --settle-ms changed it), until
// the parts of the page that are built over several frames are all built, and until no pop-up
// (sheet, question, menu) is still opening or closing (up to 15 s):
//   --settle-ms MS          the pause before every later step (and once now)
//   --section NAME          select a section (case name such as "careTeam", or its title)
//   --click NAME            click the centre of the item named NAME (objectName), scrolled into
//                           view first (an entry of an open menu that its list has not made yet
//                           is scrolled to, as a person scrolls the menu); the step waits up to
//                           15 s for it to show, and fails if it does not
//   --focus NAME            give the keyboard to the item named NAME as Tab does (its focus ring
//                           shows), scrolled into view and waited for as for --click
//   --wait-visible NAME     wait (up to 15 s, as --click does) until the item named NAME shows
//                           where the window is scrolled now; fails if it does not
//   --drag NAME DX DY       press the centre of the item named NAME where the window is scrolled
//                           now (waiting for it as --wait-visible does), move the pointer DX, DY
//                           points in steps and let go
//   --type NAME TEXT        click NAME, then type TEXT
//   --keys SEQ              press a key sequence ("Ctrl+Shift+N") on the window, so shortcuts apply
//   --time-typing NAME TEXT like --type, one character at a time, each after the frame of the one
//                           before; prints "typing-ms max M mean A count N" (from a key press to
//                           the frame that shows it) on standard output
//   --resize WxH            ask for a window size
//   --app-state active|inactive   tell the window the application became active or stopped
//                           being active, as the desktop does when another program takes over
//   --screenshot FILE       write the window's picture
//   --dump-visible-text FILE|-   write "window.size<TAB>WxH" and "window.id<TAB>0x…" (the native
//                                window), "window.focus<TAB>objectName" when a named item has
//                                keyboard focus, then one line "objectName<TAB>text" for every text on
//                                screen (not hidden, not transparent, not scrolled or cut away,
//                                not in a row a list keeps made but does not draw); a text shown
//                                cut short ends in "…[elided]"
//   --dump-focus FILE|-         where the keyboard is, its box and what shows its focus (see
//                                FocusDump.h)
//   --tab-walk N FILE|-         press Tab up to N times, each time after the frame of the press
//                                before, and stop once the keyboard comes back to an item it
//                                reached in this walk; write "step<TAB>K" and the focus dump
//                                after each press
//   --dump-legibility FILE|-    for every text the visible-text dump would write that is in front
//                                (on the topmost modal pop-up while one shows, else not under a
//                                pop-up), the page in front (its largest scrolling list) scrolled
//                                through from top to bottom and back, one line "objectName<TAB>text
//                                <TAB>ratio<TAB>enabled|disabled<TAB>pixelSize<TAB>weight": the WCAG
//                                contrast (1 to 21) of the text, at its opacity, over the window's
//                                picture along the edge of the box of its lines (inside what shows
//                                of the item), whether the item is enabled, and the font's pixel size
//                                and weight (400 regular, 600 semibold, …). A text that a see-through
//                                fill drawn after it covers in part (an edge fade, a shadow) is read
//                                from the picture instead: the text's colour laid over its lines under
//                                that fill against the picture without the text, column by column, the
//                                worst column's median
//   --dump-geometry FILE|-      write "window.size<TAB>WxH", then for every named item on screen
//                                (as the visible-text dump decides) one line
//                                "objectName<TAB>x,y,w,h<TAB>x,y,w,h": its box in window
//                                coordinates, then the part of it that shows (the rest is cut away
//                                by a clipping ancestor or the window's edge), rounded to pixels
//   --import PATH…          hand the files to the coordinator's imports, each by its kind (as a
//                           drop on the window does); the next step waits until they have landed
//                           and the local extraction they started has ended
//   --pick-files PATH…      answer the next open panel of an import sheet with these files
//   --drop PATH…            drag the files onto the window's centre as a file manager does
//                           (offering copy and move) and let go; prints "drop accepted copy" or
//                           "drop refused" on standard output
//   --drag-over PATH…       the same drag, held over the window without letting go
//   --save-to PATH          answer the next save panel (an export's) with PATH; an empty PATH
//                           answers it as a cancel
//   --quit-after MS         after the last step, quit MS later
//   --report-frames         print "first-frame-ms N" (when the first frame was swapped) and
//                           "workspace-ready-ms N" (the first frame with the workspace open,
//                           its opening cover going),
//                           both since the harness started, on standard output, each followed
//                           by the GUI thread's CPU time so far ("first-frame-cpu-ms N",
//                           "workspace-ready-cpu-ms N"); with the first frame what drew it,
//                           "scene-graph software|opengl|…" and "render-thread own|gui" (frames
//                           rendered on a thread of their own or on the GUI thread); and when the
//                           program quits
//                           "longest-gui-stall-cpu-ms N": the most CPU time the GUI thread spent
//                           between two turns of its event loop from the first frame's swap on
//                           (a measure of responsiveness that a busy machine does not distort)
//   --report-changes        print "section KEY" (the case name, "biomarkers") each time the
//                           shown section changes and "toast TEXT" each time a toast shows
//                           (its line breaks written "\n"), on standard output
//   --report-stall          (with --report-frames) print "gui-stall-cpu-ms N": the longest such
//                           stall since the first frame or the previous --report-stall, which
//                           starts the next stretch, so the steps between two of them are
//                           measured on their own; then "gui-stall-wall-ms N", the longest wall
//                           time between two turns in the same stretch (which a busy machine
//                           lengthens)
// A step that cannot run (an unknown name, a file that cannot be written) is reported on standard
// error, and the program quits with status 3 when the steps are done.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace orvu::app {
class AppModel;
struct Ports;
}

namespace orvu::harness {

class ScriptedSaveLocation;

class DevHarness : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *allowCoreDumpsOption = "--allow-core-dumps";

    // Reads the harness's arguments out of `arguments`; the rest stays there.
    explicit DevHarness(QStringList &arguments);

    // The argument error, if the command line could not be read.
    QString error() const { return m_error; }

    // Replaces the keyring as asked. Call before the coordinator is built.
    void installServices();
    // Replaces the coordinator's owner check and clock as asked, and puts the scripted save
    // panel in front of the real one when a step answers it.
    void adjustPorts(app::Ports &ports);

    // Starts the steps once `engine`'s window has shown its first frame.
    void start(QQmlApplicationEngine &engine, app::AppModel &model);

private:
    struct Step
    {
        QString option;
        QStringList values;
    };

    void runNext();
    // Whether the item a click or typing step acts on shows now (scrolled into view if need be),
    // or the item a --wait-visible step waits for; true for every other step.
    bool targetShows(const Step &step);
    // Hands the picked files to the import sheet whose open panel shows, once one does.
    void answerOpenPanel();
    // The legibility dump's lines (see --dump-legibility).
    QString legibilityDump();
    // The lines of --dump-visible-text: the window's size and id, the focus and every text shown.
    QString visibleTextDump() const;
    // The contrast of a text that a see-through fill drawn after it covers in part (an edge
    // fade), read from the window's picture: nothing where no such fill covers it.
    std::optional<double> legibilityUnderCover(QQuickItem *item, const QRectF &glyphs, const QRectF &visible);
    // Types the next character of a timed typing and waits for its frame.
    void typeNextTimed();
    bool run(const Step &step);
    // Clears m_importing once `imports` has ended.
    static QCoro::Task<void> waitForImports(QPointer<DevHarness> harness, QCoro::Task<int> imports);
    void finish();

    // Whether the workspace is open and the window's opening cover has gone.
    bool workspaceShows() const;
    // The GUI thread's CPU time and the wall clock at one moment, in ms.
    struct Moment
    {
        double cpuMs = 0;
        double wallMs = 0;
    };
    // Watches the GUI thread's turns from `from` on: the first frame's swap (--report-frames).
    void watchStalls(Moment from);

    QElapsedTimer m_clock;
    double m_lastTurnCpuMs = 0;
    double m_longestStallCpuMs = 0;
    double m_lastTurnWallMs = 0;
    double m_longestStallWallMs = 0;
    QString m_error;
    QString m_secretsFile;
    std::optional<std::chrono::milliseconds> m_keyringDelay;
    std::optional<bool> m_ownerCheckAllows;
    std::chrono::milliseconds m_ownerCheckDelay{0};
    std::optional<double> m_clockSpeed;
    bool m_reportFrames = false;
    QString m_firstFrameDump;
    bool m_reportChanges = false;
    std::optional<int> m_quitAfter;
    QList<Step> m_steps;
    std::optional<QList<QUrl>> m_pickedFiles;
    std::shared_ptr<ScriptedSaveLocation> m_saveLocation;
    // A timed typing under way: the text, how far it got, and each character's time in ms.
    bool m_typing = false;
    // An --import step's files are still being imported (the next step waits), and the step
    // also waits for the local extraction its files started.
    bool m_importing = false;
    bool m_importScans = false;
    QString m_typingText;
    qsizetype m_typingIndex = 0;
    QList<double> m_typingSamples;
    qsizetype m_next = 0;
    // How long a click or typing step waits for its item to show before it fails, and since when
    // the next step has been waiting.
    static constexpr qint64 targetPatienceMs = 15000;
    QElapsedTimer m_waitingForTarget;
    // Whether the lists of an open menu were scrolled looking for the next step's item.
    bool m_scrolledForTarget = false;
    // Since when the next step has been waiting for a pop-up to finish opening or closing.
    QElapsedTimer m_waitingForPopup;
    int m_pause = 200;
    bool m_failed = false;
    QQuickWindow *m_window = nullptr;
    QQmlEngine *m_engine = nullptr;
    app::AppModel *m_model = nullptr;
};

} // namespace orvu::harness
