/*
 * Tracks whether Alt is held, through one shared object that filters the application's events. Key
 * events and a change of application state both end in setAltHeld(), which signals only a real
 * change. The first instance() or create() call must come after the application object exists,
 * because the constructor installs the filter just once.
 */
#include "KeyboardState.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace orvu::ui {

KeyboardState::KeyboardState(QObject *parent) : QObject(parent)
{
    if (qGuiApp) {
        qGuiApp->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                setAltHeld(false);
        });
    }
}

KeyboardState *KeyboardState::instance()
{
    static KeyboardState *state = new KeyboardState;
    return state;
}

KeyboardState *KeyboardState::create(QQmlEngine *, QJSEngine *)
{
    KeyboardState *state = instance();
    // QML would otherwise take ownership and could delete the object that instance() keeps handing
    // out.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

bool KeyboardState::eventFilter(QObject *watched, QEvent *event)
{
    // Key events reach the filter once per object they are delivered to; only windows matter.
    if (watched->isWindowType() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Alt's own events decide by press or release; another key arriving without the Alt
        // modifier clears a hold whose release was never seen.
        if (key->key() == Qt::Key_Alt)
            setAltHeld(event->type() == QEvent::KeyPress);
        else if (!(key->modifiers() & Qt::AltModifier))
            setAltHeld(false);
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardState::setAltHeld(bool held)
{
    if (held == m_altHeld)
        return;
    m_altHeld = held;
    Q_EMIT altHeldChanged();
}

} // namespace orvu::ui
