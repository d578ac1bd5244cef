// The table of the harness's options: the settings, then the steps by kind. The command line is
// read from it and each step is run from it (HarnessSteps.h says how to add one).

#include "DevHarness.h"
#include "DumpSteps.h"
#include "FileSteps.h"
#include "HarnessSteps.h"
#include "InputSteps.h"
#include "TimingSteps.h"

#include <array>

namespace orvu::harness {

namespace {

// Reads a whole number of milliseconds into `setting`, for the two delay options. The setting is
// overwritten even when the text is no number: QString::toInt gives 0 on failure, so "abc" leaves
// 0 ms behind and returns false, while "250" leaves 250 ms and returns true. The range is that of
// int, so 2147483647 (about 24.8 days) is the longest delay taken and 3000000000 is turned down.
// The sign is not looked at here.
bool setMilliseconds(std::chrono::milliseconds &setting, const QString &value)
{
    bool ok = false;
    // The conversion reports through `ok`, so it has to run before `ok` is returned.
    setting = std::chrono::milliseconds(value.toInt(&ok));
    return ok;
}

// Each entry has exactly one of `set` (a setting), `run` (a step carried out) or `done` (a
// condition to wait for). A `done` function such as fileExists returns false without complaining,
// so it can be asked again; a `run` function such as waitVisible complains when it fails.
// `accepts` guards a step's text: settle converts its value without a test, so text that
// acceptsMilliseconds turns down would become a pause of 0. Designated initialisers must keep the
// order in which HarnessOption declares its members, and the array takes its length from the
// entries, so a new one needs no count changed.
constexpr std::array options{
    // Settings: read before the workspace opens.
    HarnessOption{
        .name = "--secrets-file",
        .values = "PATH",
        .set = [](HarnessSettings &settings, const QStringList &values) {
            // The path is stored as typed, with no test that it exists or can be written, so this
            // setter never turns a value down. Like the other setters that take a value, it
            // indexes the list directly and relies on being handed at least one.
            settings.secretsFile = values[0];
            return true;
        },
        .help = "keep the keyring's items in PATH instead of the Secret Service",
    },
    HarnessOption{
        .name = "--keyring-delay-ms",
        .values = "MS",
        .set = [](HarnessSettings &settings, const QStringList &values) {
            // emplace() first creates the delay at zero and hands back a reference for
            // setMilliseconds to fill. "0" therefore still leaves a delay that is present, which
            // differs from the option not being given at all. Text that is no number also leaves a
            // present delay of zero, but the false returned here tells the caller that the value
            // was refused.
            return setMilliseconds(settings.keyringDelay.emplace(), values[0]);
        },
        .help = "every keyring read waits MS first (a slow keyring or unlock prompt)",
    },
    HarnessOption{
        .name = "--owner-check",
        .values = "allow|deny",
        .set = [](HarnessSettings &settings, const QStringList &values) {
            // Anything but "allow" is stored as a refusal, even a misspelt word, so a wrong value
            // can never leave the check set to let passwords in. The setting is written before the
            // word is checked.
            settings.ownerCheckAllows = values[0] == QLatin1String("allow");
            // Tells a deliberate "deny" from a mistake, since both were stored alike just above.
            // The comparison is exact and minds the case: "deny" returns true, "Deny" and an empty
            // value return false.
            return values[0] == QLatin1String("allow") || values[0] == QLatin1String("deny");
        },
        .help = "answer the privacy lock's owner check by script instead of PAM:\n"
                "allow lets any non-empty password in, deny refuses every one",
    },
    HarnessOption{
        .name = "--owner-check-delay-ms",
        .values = "MS",
        .set = [](HarnessSettings &settings, const QStringList &values) {
            // Unlike the keyring's delay, this one is filled in place without being created first,
            // so it has a value whether or not the option is given. ScriptedOwnerCheck waits only
            // for a delay above zero, so "0" answers without a pause.
            return setMilliseconds(settings.ownerCheckDelay, values[0]);
        },
        .help = "the scripted answer comes MS later (the check shows as running)",
    },
    HarnessOption{
        .name = "--clock-speed",
        .values = "N",
        .set = [](HarnessSettings &settings, const QStringList &values) {
            bool ok = false;
            settings.clockSpeed = values[0].toDouble(&ok);
            // The speed must be above zero because FastClock divides each wait by it: 0 would give
            // an infinite duration that does not fit the integer it is cast to, and a negative
            // speed would give a negative wait. 120 turns a wait of 120000 ms into 1000 ms. A
            // speed between 0 and 1 is accepted and lengthens waits: 0.5 turns 1000 ms into 2000
            // ms.
            return ok && *settings.clockSpeed > 0;
        },
        .help = "every wait of the coordinator passes N times faster (the automatic\n"
                "lock's two minutes in one second at 120)",
    },
    HarnessOption{
        .name = DevHarness::allowCoreDumpsOption,
        // Read by main() before anything else runs.
        .set = [](HarnessSettings &, const QStringList &) { return true; },
        .help = "leave the process dumpable (the program otherwise forbids core\n"
                "files and ptrace at start), for debugging a crash",
    },
    HarnessOption{
        .name = "--quit-after",
        .values = "MS",
        .set = [](HarnessSettings &settings, const QStringList &values) {
            bool ok = false;
            // Kept as a plain count of milliseconds, not a chrono duration, which is why
            // setMilliseconds is not used here. "0" is accepted; text that is no number stores 0
            // and returns false.
            settings.quitAfter = values[0].toInt(&ok);
            return ok;
        },
        .help = "after the last step, quit MS later",
    },
    HarnessOption{
        .name = "--report-frames",
        .set = [](HarnessSettings &settings, const QStringList &) {
            // A bare flag: the entry names no values, so the list is ignored and nothing can be
            // refused. The --report-stall step depends on it, as reportStall fails with a
            // complaint when its context holds no frame report.
            settings.reportFrames = true;
            return true;
        },
        .help = "print \"first-frame-ms N\" (when the first frame was swapped) and\n"
                "\"workspace-ready-ms N\" (the first frame with the workspace open, its opening\n"
                "cover going), both since the harness started, on standard output, each followed\n"
                "by the GUI thread's CPU time so far (\"first-frame-cpu-ms N\",\n"
                "\"workspace-ready-cpu-ms N\"); with the first frame what drew it,\n"
                "\"scene-graph software|opengl|…\" and \"render-thread own|gui\" (frames rendered\n"
                "on a thread of their own or on the GUI thread); and when the program quits\n"
                "\"longest-gui-stall-cpu-ms N\": the most CPU time the GUI thread spent between\n"
                "two turns of its event loop from the first frame's swap on (a measure of\n"
                "responsiveness that a busy machine does not distort)",
    },
    HarnessOption{
        .name = "--report-changes",
        .set = [](HarnessSettings &settings, const QStringList &) {
            // Also a bare flag, independent of --report-frames: either can be given without the
            // other.
            settings.reportChanges = true;
            return true;
        },
        .help = "print \"section KEY\" (the case name, \"biomarkers\") each time the shown\n"
                "section changes and \"toast TEXT\" each time a toast shows (its line breaks\n"
                "written \"\\n\"), on standard output",
    },
    HarnessOption{
        .name = "--dump-first-frame",
        .values = "FILE",
        .set = [](HarnessSettings &settings, const QStringList &values) {
            // This dump is a setting and not a step because the path has to be known before the
            // first frame is drawn. The name is only stored here, so a file that cannot be written
            // does not show up while the command line is read.
            settings.firstFrameDump = values[0];
            return true;
        },
        .help = "write the visible-text dump (as --dump-visible-text) of what the window's\n"
                "first frame showed, as soon as it is on the screen",
    },

    // Input steps.
    HarnessOption{
        .name = "--section",
        .values = "NAME",
        .run = &section,
        .help = "select a section (case name such as \"careTeam\", or its title)",
    },
    HarnessOption{
        .name = "--click",
        .values = "NAME",
        .run = &click,
        .target = Target::reachable,
        .help = "click the centre of the item named NAME (objectName), scrolled into view\n"
                "first (an entry of an open menu that its list has not made yet is scrolled to,\n"
                "as a person scrolls the menu); the step waits up to 15 s for it to show, and\n"
                "fails if it does not",
    },
    HarnessOption{
        .name = "--focus",
        .values = "NAME",
        .run = &focus,
        .target = Target::reachable,
        .help = "give the keyboard to the item named NAME as Tab does (its focus ring shows),\n"
                "scrolled into view and waited for as for --click",
    },
    HarnessOption{
        .name = "--drag",
        .values = "NAME DX DY",
        .run = &drag,
        .target = Target::visible,
        .help = "press the centre of the item named NAME where the window is scrolled now\n"
                "(waiting for it as --wait-visible does), move the pointer DX, DY points in\n"
                "steps and let go",
    },
    HarnessOption{
        .name = "--type",
        .values = "NAME TEXT",
        .run = &type,
        .target = Target::reachable,
        .help = "click NAME, then type TEXT",
    },
    HarnessOption{
        .name = "--keys",
        .values = "SEQ",
        .run = &keys,
        .help = "press a key sequence (\"Ctrl+Shift+N\") on the window, so shortcuts apply",
    },
    HarnessOption{
        .name = "--time-typing",
        .values = "NAME TEXT",
        .run = &timeTyping,
        .target = Target::reachable,
        .help = "like --type, one character at a time, each after the frame of the one\n"
                "before; prints \"typing-ms max M mean A count N\" (from a key press to the\n"
                "frame that shows it) on standard output",
    },
    HarnessOption{
        .name = "--resize",
        .values = "WxH",
        .accepts = &acceptsSize,
        .run = &resize,
        .help = "ask for a window size",
    },
    HarnessOption{
        .name = "--app-state",
        .values = "active|inactive",
        .accepts = &acceptsAppState,
        .run = &appState,
        .help = "tell the window the application became active or stopped being active, as\n"
                "the desktop does when another program takes over",
    },

    // File steps.
    HarnessOption{
        .name = "--import",
        .values = "PATH…",
        .run = &import,
        .help = "hand the files to the coordinator's imports, each by its kind (as a drop on\n"
                "the window does); the next step waits until they have landed and the local\n"
                "extraction they started has ended",
    },
    HarnessOption{
        .name = "--pick-files",
        .values = "PATH…",
        .run = &pickFiles,
        .help = "answer the next open panel of an import sheet with these files",
    },
    HarnessOption{
        .name = "--drop",
        .values = "PATH…",
        .run = &drop,
        .help = "drag the files onto the window's centre as a file manager does (offering\n"
                "copy and move) and let go; prints \"drop accepted copy\" or \"drop refused\" on\n"
                "standard output",
    },
    HarnessOption{
        .name = "--drag-over",
        .values = "PATH…",
        .run = &dragOver,
        .help = "the same drag, held over the window without letting go",
    },
    HarnessOption{
        .name = "--save-to",
        .values = "PATH",
        .run = &saveTo,
        .help = "answer the next save panel (an export's) with PATH; an empty PATH answers it\n"
                "as a cancel",
    },

    // Dump steps.
    HarnessOption{
        .name = "--screenshot",
        .values = "FILE",
        .run = &screenshot,
        .help = "write the window's picture",
    },
    HarnessOption{
        .name = "--dump-visible-text",
        .values = "FILE|-",
        .run = &dumpVisibleText,
        .help = "write \"window.size<TAB>WxH\" and \"window.id<TAB>0x…\" (the native window),\n"
                "\"window.focus<TAB>objectName\" when a named item has keyboard focus, then one\n"
                "line \"objectName<TAB>text\" for every text on screen (not hidden, not\n"
                "transparent, not scrolled or cut away, not in a row a list keeps made but does\n"
                "not draw); a text shown cut short ends in \"…[elided]\"",
    },
    HarnessOption{
        .name = "--dump-focus",
        .values = "FILE|-",
        .run = &dumpFocus,
        .help = "where the keyboard is, its box and what shows its focus (see FocusDump.h)",
    },
    HarnessOption{
        .name = "--tab-walk",
        .values = "N FILE|-",
        .run = &tabWalk,
        .help = "press Tab up to N times, each time after the frame of the press before, and\n"
                "stop once the keyboard comes back to an item it reached in this walk; write\n"
                "\"step<TAB>K\" and the focus dump after each press",
    },
    HarnessOption{
        .name = "--dump-legibility",
        .values = "FILE|-",
        .run = &dumpLegibility,
        .help = "how well every text in front reads: its contrast, whether it is enabled, its\n"
                "pixel size and weight (see LegibilityDump.h)",
    },
    HarnessOption{
        .name = "--dump-geometry",
        .values = "FILE|-",
        .run = &dumpGeometry,
        .help = "write \"window.size<TAB>WxH\", then for every named item on screen (as the\n"
                "visible-text dump decides) one line \"objectName<TAB>x,y,w,h<TAB>x,y,w,h\": its\n"
                "box in window coordinates, then the part of it that shows (the rest is cut away\n"
                "by a clipping ancestor or the window's edge), rounded to pixels",
    },

    // Timing steps.
    HarnessOption{
        .name = "--settle-ms",
        .values = "MS",
        .accepts = &acceptsMilliseconds,
        .run = &settle,
        .help = "the pause before every later step (and once now)",
    },
    HarnessOption{
        .name = "--wait-visible",
        .values = "NAME",
        .run = &waitVisible,
        .target = Target::visible,
        .help = "wait (up to 15 s, as --click does) until the item named NAME shows where the\n"
                "window is scrolled now; fails if it does not",
    },
    HarnessOption{
        .name = "--wait-workspace",
        .done = &workspaceReady,
        .help = "wait until the workspace is open and the window's opening cover has gone",
    },
    HarnessOption{
        .name = "--wait-file",
        .values = "PATH",
        .done = &fileExists,
        .help = "wait until the file PATH exists (another program driving the window says\n"
                "when to go on by making it)",
    },
    HarnessOption{
        .name = "--report-stall",
        .run = &reportStall,
        .help = "(with --report-frames) print \"gui-stall-cpu-ms N\": the longest such stall\n"
                "since the first frame or the previous --report-stall, which starts the next\n"
                "stretch, so the steps between two of them are measured on their own; then\n"
                "\"gui-stall-wall-ms N\", the longest wall time between two turns in the same\n"
                "stretch (which a busy machine lengthens)",
    },
};

} // namespace

// Gives out the whole table in the order written above, settings first. The span only points at
// the array and copies nothing. The array is a constant that lives as long as the program, so the
// span and the entries reached through it stay valid and callers have nothing to free. Being built
// at compile time, the table can be read at any moment, even before main() starts.
std::span<const HarnessOption> harnessOptions()
{
    // The array converts to a span by itself, taking its length along, so callers never see the
    // array's type, which changes with the number of entries.
    return options;
}

} // namespace orvu::harness
