#pragma once

// The harness's command line as one table (StepTable.cpp): every option with the values it takes,
// what it does and its help. The command line is read from the table, and the runner (DevHarness)
// runs each step by its row, in the order given.
//
// An option is a setting, read before the window starts (the keyring, the owner check, the clock,
// what to report), or a step, run once the window shows. Steps live by kind, each kind in its own
// file: input (InputSteps: sections, clicks, keys, typing, window size), files (FileSteps:
// imports, drops, the open and save panels), dumps (DumpSteps: visible text, focus, legibility,
// geometry, screenshots) and timing (TimingSteps: pauses, waits, frame and stall figures).
//
// To add a step: write what it does in the file of its kind, as a function
// `bool step(StepContext &, const QStringList &values)` that says whether it ran (a step that
// cannot run says why with complain()), and give it a row in StepTable.cpp: its name, its values,
// what the step waits for before it runs, and its help.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class QObject;
class QQmlEngine;
class QQuickWindow;

namespace orvu::app {
class AppModel;
}

namespace orvu::harness {

class FrameReport;
class ScriptedSaveLocation;

// What the settings ask for.
struct HarnessSettings
{
    QString secretsFile;
    std::optional<std::chrono::milliseconds> keyringDelay;
    std::optional<bool> ownerCheckAllows;
    std::chrono::milliseconds ownerCheckDelay{0};
    std::optional<double> clockSpeed;
    bool reportFrames = false;
    bool reportChanges = false;
    // Where the visible-text dump of the window's first frame goes; empty for nowhere.
    QString firstFrameDump;
    std::optional<int> quitAfter;
};

// What the steps act on, and what they leave for the steps after them.
struct StepContext
{
    // Timers and connections a step leaves running end with it.
    QObject *owner = nullptr;
    QQuickWindow *window = nullptr;
    QQmlEngine *engine = nullptr;
    app::AppModel *model = nullptr;
    // The pause before every step, in ms.
    int pause = 200;
    // What the next step waits for, left by the step before it (a timed typing, an import):
    // while it says true, the next step does not run.
    std::function<bool()> busy;
    // The files the next open panel of an import sheet is answered with.
    std::optional<QList<QUrl>> pickedFiles;
    // The scripted save panel, when a step answers one.
    std::shared_ptr<ScriptedSaveLocation> saveLocation;
    // The frame and stall figures, with --report-frames.
    FrameReport *frames = nullptr;
};

// What a step waits for before it runs (up to 15 s), besides the pause and the window settling.
enum class Target
{
    none,
    // The item named by the step's first value shows where the window is scrolled now.
    visible,
    // That item shows once scrolled into view (an entry of an open menu that its list has not
    // made yet is scrolled to first), as a person reaches what they click.
    reachable,
};

// One option of the command line.
struct HarnessOption
{
    const char *name;
    // The names of its values, separated by spaces ("NAME DX DY"); a last name that ends in "…"
    // takes every value up to the next option.
    const char *values = "";
    // A setting: stores its values, and says whether it could.
    bool (*set)(HarnessSettings &settings, const QStringList &values) = nullptr;
    // A step: whether its values can be read, checked as the command line is read (else at run).
    bool (*accepts)(const QStringList &values) = nullptr;
    // What the step does; whether it ran.
    bool (*run)(StepContext &context, const QStringList &values) = nullptr;
    Target target = Target::none;
    // A step that runs again (20 ms later) until this says it is done.
    bool (*done)(StepContext &context, const QStringList &values) = nullptr;
    // What it does, its lines broken by "\n".
    const char *help = "";

    bool isSetting() const { return set != nullptr; }
    // How many values it takes; -1 for every value up to the next option.
    int valueCount() const;
    // "  --name VALUES  help", the help's later lines indented below.
    QString usage() const;
};

// The table: every option, settings first, then steps by kind.
std::span<const HarnessOption> harnessOptions();
// The option named `name`; nothing for none.
const HarnessOption *harnessOption(const QString &name);

struct Step
{
    const HarnessOption *option = nullptr;
    QStringList values;
};

// Reads the harness's options out of `arguments` (the rest stays there, in order) into `settings`
// and `steps`. The error, if the command line could not be read: the option's fault, then its
// usage; `arguments` is then left as it was.
QString readCommandLine(QStringList &arguments, HarnessSettings &settings, QList<Step> &steps);

// Says on standard error why a step could not run.
void complain(const QString &message);
// Writes a dump to the file, or to standard output for "-"; complains when it cannot.
bool writeDump(const QString &target, const QString &dump);
// The paths as file URLs (relative ones taken from the working folder).
QList<QUrl> fileUrls(const QStringList &paths);

} // namespace orvu::harness
