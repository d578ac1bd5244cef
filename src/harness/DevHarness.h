#pragma once

// The development harness: drives the real window from the command line for acceptance tests,
// screenshots and benchmarks. Built only into the development program (CMake option
// ORVU_DEV_HARNESS), never into the released one.
//
// Its options are listed, with their values and help, in one table (StepTable.cpp; HarnessSteps.h
// says how it is read and how to add a step). Settings take effect before the workspace opens:
// the keyring (--secrets-file, --keyring-delay-ms), the privacy lock's owner check (--owner-check,
// --owner-check-delay-ms), the coordinator's clock (--clock-speed), what is reported on standard
// output (--report-frames, --report-changes), the first frame's visible text (--dump-first-frame)
// and when the program quits (--quit-after).
//
// Steps run in the order given once the window has shown its first frame; before each step the
// harness lets the window run for the current pause (200 ms unless --settle-ms changed it), until
// what the step before it started has ended (a timed typing, an import), until the parts of the
// page that are built over several frames are all built, until no pop-up (sheet, question, menu)
// is still opening or closing (up to 15 s), and until the item the step acts on shows (up to 15 s).
// A step that cannot run (a value it cannot read, an item that does not show, a file that cannot
// be written) is reported on standard error, and the program quits with status 3 when the steps
// are done.

#include "HarnessSteps.h"

#include <QElapsedTimer>
#include <QObject>

class QQmlApplicationEngine;

namespace orvu::app {
class AppModel;
struct Ports;
}

namespace orvu::harness {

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
    void runNext();
    // Whether the item the step acts on or waits for shows now (scrolled into view if need be);
    // true for a step that names none.
    bool targetShows(const Step &step);
    void finish();

    QElapsedTimer m_clock;
    QString m_error;
    HarnessSettings m_settings;
    QList<Step> m_steps;
    StepContext m_context;
    qsizetype m_next = 0;
    // How long a step waits for its item to show before it fails, and since when the next step
    // has been waiting.
    static constexpr qint64 targetPatienceMs = 15000;
    QElapsedTimer m_waitingForTarget;
    // Whether the lists of an open menu were scrolled looking for the next step's item.
    bool m_scrolledForTarget = false;
    // Since when the next step has been waiting for a pop-up to finish opening or closing.
    QElapsedTimer m_waitingForPopup;
    bool m_failed = false;
};

} // namespace orvu::harness
