/*
 * Drives QML's asynchronous object creation with a zero-interval timer: the count callback starts
 * it when objects begin incubating and stops it at zero, and each tick incubates for one slice.
 */
#include "ui/shell/SlicedIncubation.h"

#include <QQmlEngine>
#include <QTimerEvent>

namespace orvu::ui {

SlicedIncubation::SlicedIncubation(QQmlEngine &engine, int slice)
    : m_slice(slice)
{
    engine.setIncubationController(this);
}

SlicedIncubation::~SlicedIncubation()
{
    if (QQmlEngine *owner = engine())
        owner->setIncubationController(nullptr);
}

void SlicedIncubation::incubatingObjectCountChanged(int count)
{
    // m_timer doubles as the running flag, 0 meaning stopped, so a count going from 1 to 2 starts
    // no second timer.
    if (count > 0 && m_timer == 0)
        m_timer = startTimer(0);
    else if (count == 0 && m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void SlicedIncubation::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer)
        incubateFor(m_slice);
    else
        QObject::timerEvent(event);
}

} // namespace orvu::ui
