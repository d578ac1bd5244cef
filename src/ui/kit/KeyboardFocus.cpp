#include "KeyboardFocus.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace orvu::ui {

namespace {

// The room kept around an item brought into view, where the view has it.
constexpr qreal revealMargin = 12;
// How long a control that came into view is kept there while the page around it settles.
constexpr qint64 keptInViewMs = 1000;

// The item of the pop-up `item` sits in (the child of the window's overlay), or null.
QQuickItem *popupLayer(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        QQuickItem *parent = at->parentItem();
        if (parent && parent->inherits("QQuickOverlay"))
            return at;
    }
    return nullptr;
}

// The pop-up whose item is `layer`: the item's owner, else the pop-up whose content lies inside it.
QObject *popupOf(QQuickWindow *window, QQuickItem *layer)
{
    if (!layer)
        return nullptr;
    if (layer->parent() && layer->parent()->inherits("QQuickPopup"))
        return layer->parent();
    const QList<QObject *> objects = window->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (!object->inherits("QQuickPopup"))
            continue;
        auto *content = object->property("contentItem").value<QQuickItem *>();
        if (content && popupLayer(content) == layer)
            return object;
    }
    return nullptr;
}

bool takesTyping(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
           && !item->property("readOnly").toBool();
}

// The items of `content` that show and are enabled, in Tab order (depth first, children in order).
void tabStops(QQuickItem *item, QList<QQuickItem *> &stops)
{
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->activeFocusOnTab())
            stops.append(child);
        tabStops(child, stops);
    }
}

// Scrolls one axis of `flickable` so [start, end] of its content shows; whether it moved.
// Calls `visit(area, content)` for each scroll area `item` sits in that the person can scroll,
// innermost first, with the area's content item.
template<typename Visit>
void forEachScrollArea(QQuickItem *item, Visit visit)
{
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable") || !at->property("interactive").toBool())
            continue;
        if (auto *content = at->property("contentItem").value<QQuickItem *>())
            visit(at, content);
    }
}

bool revealAlong(QQuickItem *flickable, qreal start, qreal end, bool vertical)
{
    const char *position = vertical ? "contentY" : "contentX";
    const qreal length = vertical ? flickable->height() : flickable->width();
    const qreal contentLength = flickable->property(vertical ? "contentHeight" : "contentWidth").toReal();
    const qreal origin = flickable->property(vertical ? "originY" : "originX").toReal();
    const qreal before = flickable->property(vertical ? "topMargin" : "leftMargin").toReal();
    const qreal after = flickable->property(vertical ? "bottomMargin" : "rightMargin").toReal();
    const qreal first = origin - before;
    const qreal last = std::max(first, origin + contentLength + after - length);
    if (last <= first)
        return false;
    const qreal now = flickable->property(position).toReal();
    const qreal wanted = KeyboardFocus::revealedOffset(start, end, now, length, first, last, revealMargin);
    if (qFuzzyCompare(wanted + 1, now + 1))
        return false;
    flickable->setProperty(position, wanted);
    return true;
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent)
{
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

KeyboardFocus *KeyboardFocus::instance()
{
    static KeyboardFocus *focus = new KeyboardFocus;
    return focus;
}

KeyboardFocus *KeyboardFocus::create(QQmlEngine *, QJSEngine *)
{
    KeyboardFocus *focus = instance();
    QJSEngine::setObjectOwnership(focus, QJSEngine::CppOwnership);
    return focus;
}

qreal KeyboardFocus::revealedOffset(qreal top, qreal bottom, qreal viewStart, qreal viewLength, qreal first,
                                    qreal last, qreal margin)
{
    qreal wanted = viewStart;
    if (top < viewStart + margin || bottom - top > viewLength - 2 * margin)
        wanted = top - margin;
    else if (bottom > viewStart + viewLength - margin)
        wanted = bottom - viewLength + margin;
    return std::clamp(wanted, first, std::max(first, last));
}

QQuickItem *KeyboardFocus::firstField(QQuickItem *content)
{
    if (!content)
        return nullptr;
    QList<QQuickItem *> stops;
    if (content->activeFocusOnTab() && content->isVisible() && content->isEnabled())
        stops.append(content);
    tabStops(content, stops);
    const auto field = std::find_if(stops.cbegin(), stops.cend(), takesTyping);
    if (field != stops.cend())
        return *field;
    const auto control = std::find_if(stops.cbegin(), stops.cend(), [](const QQuickItem *item) {
        return item->objectName() != QLatin1String("sheet.close");
    });
    if (control != stops.cend())
        return *control;
    return stops.isEmpty() ? nullptr : stops.constFirst();
}

bool KeyboardFocus::focusFirstField(QQuickItem *content)
{
    QQuickItem *first = firstField(content);
    if (!first)
        return false;
    first->forceActiveFocus(m_keyboardInUse ? Qt::TabFocusReason : Qt::OtherFocusReason);
    return true;
}

void KeyboardFocus::reveal(QQuickItem *item)
{
    if (!item)
        return;
    forEachScrollArea(item, [item](QQuickItem *area, QQuickItem *content) {
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        revealAlong(area, box.top(), box.bottom(), true);
        revealAlong(area, box.left(), box.right(), false);
    });
}

void KeyboardFocus::setKeyboardInUse(bool inUse)
{
    if (inUse == m_keyboardInUse)
        return;
    m_keyboardInUse = inUse;
    Q_EMIT keyboardInUseChanged();
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Key events reach the filter once for the window and again for each item they are
        // delivered to: the window's turn comes first.
        if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
            if (event->type() == QEvent::KeyPress)
                setKeyboardInUse(true);
            if (pressButtonByKey(window, event))
                return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched->isWindowType()) {
            setKeyboardInUse(false);
            m_kept.remove(watched);
        }
        break;
    case QEvent::Wheel:
        // The person moves the page: it stays where they put it.
        if (watched->isWindowType())
            m_kept.remove(watched);
        break;
    case QEvent::FocusIn:
        if (auto *item = qobject_cast<QQuickItem *>(watched))
            focusEntered(item, static_cast<QFocusEvent *>(event)->reason());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardFocus::pressButtonByKey(QQuickWindow *window, QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    // A picker that is closed keeps its choice: the keys that move through its entries move only
    // in its open list.
    if (isClosedPicker(window->activeFocusItem()) && !(key->modifiers() & ~Qt::KeypadModifier)) {
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            break;
        }
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (event->type() == QEvent::KeyRelease) {
        if (!m_returnAsSpace.value(window))
            return false;
        if (key->isAutoRepeat())
            return true;
        m_returnAsSpace.remove(window);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window, &release);
        return true;
    }
    if (m_returnAsSpace.value(window))
        return true; // held down: its repeats press nothing more
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    // A button is pressed; a closed picker opens, as Space opens it.
    QQuickItem *focus = window->activeFocusItem();
    if (!focus || !(focus->inherits("QQuickAbstractButton") || isClosedPicker(focus)) || !focus->isEnabled()
        || !focus->isVisible())
        return false;
    if (!m_returnAsSpace.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { m_returnAsSpace.remove(window); });
    m_returnAsSpace.insert(window, true);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(window, &press);
    return true;
}

bool KeyboardFocus::isClosedPicker(const QQuickItem *item)
{
    if (!item || !item->inherits("QQuickComboBox"))
        return false;
    const auto *popup = item->property("popup").value<QObject *>();
    return !popup || !popup->property("visible").toBool();
}

void KeyboardFocus::focusEntered(QQuickItem *item, Qt::FocusReason reason)
{
    QQuickWindow *window = item->window();
    if (!window || item != window->activeFocusItem())
        return;
    if (!m_holders.contains(window)) {
        connect(window, &QObject::destroyed, this, [this, window] {
            m_holders.remove(window);
            m_previousHolders.remove(window);
            m_beforeMenuBar.remove(window);
            m_kept.remove(window);
        });
        connect(window, &QQuickWindow::afterAnimating, this, [this, window] { followKept(window); });
    }
    const Holder before = m_holders.value(window);
    // The window coming back to the front gives the holder the keyboard again: nothing moved.
    if (reason == Qt::ActiveWindowFocusReason && before.item == item)
        return;
    // A title of the menu bar holds the keyboard only on the way into its menu: what had it before
    // is what the menu gives it back to.
    if (before.item && before.item->inherits("QQuickMenuBarItem"))
        m_beforeMenuBar.insert(window, m_previousHolders.value(window));
    m_previousHolders.insert(window, before);
    m_holders.insert(window, {item, reason});

    // The keyboard went into a pop-up from outside it: what had it opened the pop-up.
    QQuickItem *layer = popupLayer(item);
    if (layer && before.item && before.item != item && popupLayer(before.item) != layer) {
        QObject *popup = popupOf(window, layer);
        if (popup && !m_openers.contains(popup)) {
            // From a pop-up on its way out (a sheet replaced by another): what opened that one.
            QQuickItem *beforeLayer = popupLayer(before.item);
            QObject *leaving = beforeLayer ? popupOf(window, beforeLayer) : nullptr;
            const bool replaces = leaving && m_openers.contains(leaving) && !leaving->property("opened").toBool();
            Holder opener = replaces ? m_openers.value(leaving) : before;
            if (opener.item && opener.item->inherits("QQuickMenuBarItem"))
                opener = m_beforeMenuBar.value(window);
            m_openers.insert(popup, opener);
            m_popupWindows.insert(popup, window);
            const int closed = popup->metaObject()->indexOfSignal("closed()");
            if (closed >= 0)
                connect(popup, popup->metaObject()->method(closed), this,
                        metaObject()->method(metaObject()->indexOfSlot("popupClosed()")));
            connect(popup, &QObject::destroyed, this, [this, popup] {
                m_openers.remove(popup);
                m_popupWindows.remove(popup);
            });
        }
    }

    // A control or field, not a scope the keyboard falls back to (a page's loader when the control
    // in it went away): the view stays where the person left it then.
    const bool control = item->activeFocusOnTab() || takesTyping(item);
    if (control && reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::ActiveWindowFocusReason) {
        reveal(item);
        keepInView(window, item);
    } else {
        m_kept.remove(window);
    }
}

KeyboardFocus::Placement KeyboardFocus::placementOf(QQuickItem *item)
{
    Placement placement;
    forEachScrollArea(item, [item, &placement](QQuickItem *area, QQuickItem *content) {
        placement.boxes.append(item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height())));
        placement.views.append(QPointF(area->property("contentX").toReal(), area->property("contentY").toReal()));
    });
    return placement;
}

void KeyboardFocus::keepInView(QQuickWindow *window, QQuickItem *item)
{
    m_kept.insert(window, {item, QDateTime::currentMSecsSinceEpoch(), placementOf(item)});
}

void KeyboardFocus::followKept(QQuickWindow *window)
{
    // Rows above the control may be made at another height than the one estimated for them, a
    // frame or two after it came into view, and move it out again: for a second, a frame that
    // finds it moved within its page brings it back, while it still holds the keyboard and
    // nothing else has scrolled the page meanwhile.
    const auto kept = m_kept.find(window);
    if (kept == m_kept.end())
        return;
    QQuickItem *held = kept->item;
    if (!held || held != window->activeFocusItem() || !held->isVisible()
        || QDateTime::currentMSecsSinceEpoch() - kept->since > keptInViewMs) {
        m_kept.erase(kept);
        return;
    }
    const Placement now = placementOf(held);
    if (now.views != kept->placement.views || now.boxes.size() != kept->placement.boxes.size()) {
        m_kept.erase(kept);
        return;
    }
    if (now.boxes == kept->placement.boxes)
        return;
    reveal(held);
    kept->placement = placementOf(held);
}

void KeyboardFocus::popupClosed()
{
    QObject *popup = sender();
    if (!popup)
        return;
    const Holder opener = m_openers.take(popup);
    const QPointer<QQuickWindow> window = m_popupWindows.take(popup);
    disconnect(popup, nullptr, this, nullptr);
    if (giveBack(opener, m_keyboardInUse) || !window)
        return;
    // What opened it is gone or no longer shows (a page that its action left, a row it deleted):
    // unless a pop-up opened since holds the keyboard, the window's own rule places it.
    QQuickItem *holder = window->activeFocusItem();
    QQuickItem *holderLayer = holder ? popupLayer(holder) : nullptr;
    if (holderLayer && holderLayer->isVisible())
        return;
    Q_EMIT openerGone(window);
}

bool KeyboardFocus::giveBack(const Holder &opener, bool keyboardInUse)
{
    QQuickItem *item = opener.item;
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window || !item->isVisible() || !item->isEnabled())
        return false;
    // Opened from no control (a shortcut on the page, or the control that opened it went away
    // first and left the keyboard to its scope): closed with the keyboard, it is placed where it
    // shows.
    if (keyboardInUse && !item->activeFocusOnTab() && !takesTyping(item))
        return false;
    QQuickItem *holder = window->activeFocusItem();
    if (holder && holder != item) {
        // A pop-up opened since holds the keyboard: it gives it back in its turn.
        QQuickItem *holderLayer = popupLayer(holder);
        if (holderLayer && holderLayer->isVisible() && holderLayer != popupLayer(item))
            return true;
        // The person clicked another control as the menu closed: the keyboard stays with it.
        const QVariant holderReason = holder->property("focusReason");
        if (holderReason.isValid() && holderReason.toInt() == Qt::MouseFocusReason)
            return true;
    }
    // Given back already (by the menu bar, say), but for another reason: its ring follows the
    // reason it had.
    if (item->hasActiveFocus() && item->metaObject()->indexOfProperty("focusReason") >= 0)
        item->setProperty("focusReason", int(opener.reason));
    else
        item->forceActiveFocus(opener.reason);
    return true;
}

} // namespace orvu::ui
