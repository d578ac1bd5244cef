#pragma once

#include <QObject>
#include <QQmlIncubationController>

class QQmlEngine;

namespace orvu::ui {

// Builds what the views make asynchronously (a screen behind the opening cover, parts of a page
// made after its first frame) in slices of at most `slice` ms, one after another with a turn of
// the event loop between two, so input, timers and frames get through while no turn of the GUI
// thread takes much longer than a slice (an object is never split, so a large one can overrun it).
// Without it, Qt builds such objects only in what is left of a frame, a few ms each.
class SlicedIncubation : public QObject, public QQmlIncubationController
{
    Q_OBJECT
public:
    // Installed on `engine` at once; made after the engine and destroyed before it.
    explicit SlicedIncubation(QQmlEngine &engine, int slice = 3);
    ~SlicedIncubation() override;

protected:
    void incubatingObjectCountChanged(int count) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_slice;
    int m_timer = 0;
};

} // namespace orvu::ui
