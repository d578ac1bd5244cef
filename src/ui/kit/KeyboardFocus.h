#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QQuickItem;
class QQuickWindow;

namespace orvu::ui {

// How the keyboard moves through every window of the application (the singleton
// "KeyboardFocus"; prepareApplication() installs it):
// - Return and Enter press a focused button as Space does: the button goes down on the key's
//   press and is clicked on its release. On a closed picker (a combo box) they open its list as
//   Space does, and the keys that move through its entries (the arrows, Page Up and Down, Home,
//   End) do nothing: a picker's choice moves only in its open list.
// - A control (a Tab stop or a field) that takes the keyboard focus other than by the pointer comes
//   into view whole in every scroll area it sits in, innermost first (see revealedOffset()), and
//   stays in view while the page settles around it (rows above it made at their real height
//   move it), until anything else scrolls the page or a second has passed.
// - A pop-up (a sheet, a question, a menu) that takes the keyboard gives it back when it closes
//   to the item that had it before it opened, with the same reason (so a focus ring the keyboard
//   showed shows again), as long as that item still shows and is enabled, no pop-up opened since
//   holds the keyboard and the person did not click another control as it closed. When that
//   item is gone or no longer shows, or is no control (a scope) and the keyboard is in use,
//   `openerGone(window)` lets the window place the keyboard on a control that shows it (unless a
//   pop-up opened since holds it).
// - `keyboardInUse` tells whether the person's last input was a key (rather than the pointer).
class KeyboardFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool keyboardInUse READ keyboardInUse NOTIFY keyboardInUseChanged)

public:
    static KeyboardFocus *instance();
    static KeyboardFocus *create(QQmlEngine *, QJSEngine *);

    bool keyboardInUse() const { return m_keyboardInUse; }

    // Where a scroll area's view starts after bringing a stretch [top, bottom] of its content into
    // view, with `margin` of room around it: its start `margin` before `top` when the stretch begins
    // before that room or is taller than the view less twice the margin; else its end `margin` after
    // `bottom` when it ends past that room; else where it is. The result stays within
    // [first, last], the view's least and greatest start.
    static qreal revealedOffset(qreal top, qreal bottom, qreal viewStart, qreal viewLength, qreal first, qreal last,
                                qreal margin);

    // The item the keyboard starts on in `content` (a sheet's): the first field in Tab order (a
    // text input or editor that takes typing), else the first Tab stop that is not named
    // "sheet.close", else the first Tab stop; null when there is none. Only items that show and
    // are enabled count.
    Q_INVOKABLE static QQuickItem *firstField(QQuickItem *content);
    // Gives firstField(content) the keyboard: by the Tab key's reason while the keyboard is in
    // use (its focus ring shows), else by another reason. Returns whether there was one.
    Q_INVOKABLE bool focusFirstField(QQuickItem *content);

    // Brings `item` into view whole in every scroll area it sits in, innermost first.
    Q_INVOKABLE static void reveal(QQuickItem *item);

Q_SIGNALS:
    void keyboardInUseChanged();
    // A pop-up of `window` closed and what opened it no longer shows.
    void openerGone(QObject *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void popupClosed();

private:
    explicit KeyboardFocus(QObject *parent = nullptr);

    void setKeyboardInUse(bool inUse);
    // A key event on a window: true when it was taken (Return or Enter turned into Space, or a
    // moving key on a closed picker).
    bool pressButtonByKey(QQuickWindow *window, QEvent *event);
    // A combo box whose list is not open.
    static bool isClosedPicker(const QQuickItem *item);
    void focusEntered(QQuickItem *item, Qt::FocusReason reason);
    // Keeps `item` in view over the window's next frames (see the class comment); followKept()
    // is each frame's turn.
    void keepInView(QQuickWindow *window, QQuickItem *item);
    void followKept(QQuickWindow *window);

    struct Holder
    {
        QPointer<QQuickItem> item;
        Qt::FocusReason reason = Qt::OtherFocusReason;
    };
    // Gives the keyboard back to what opened a pop-up that has closed, where it still may; false
    // when that item is gone or does not show (or is disabled), or is no control while the
    // keyboard is in use (`keyboardInUse`); true when it was given back or rightly left where it
    // is.
    static bool giveBack(const Holder &opener, bool keyboardInUse);

    bool m_keyboardInUse = false;
    // The windows where Return is held down as Space for a button.
    QHash<QObject *, bool> m_returnAsSpace;
    // The item that holds the keyboard in each window, and the reason it got it; the one before
    // it; and the one before the menu bar took it.
    QHash<QObject *, Holder> m_holders;
    QHash<QObject *, Holder> m_previousHolders;
    QHash<QObject *, Holder> m_beforeMenuBar;
    // The pop-ups that took the keyboard, each with the item that had it before.
    QHash<QObject *, Holder> m_openers;
    QHash<QObject *, QPointer<QQuickWindow>> m_popupWindows;
    // Where an item sits in each scroll area it is in (innermost first): its box in the area's
    // content, and where the area's view starts.
    struct Placement
    {
        QList<QRectF> boxes;
        QList<QPointF> views;
    };
    static Placement placementOf(QQuickItem *item);
    // The control each window keeps in view as its page settles, when that began, and where it
    // was when last brought into view.
    struct Kept
    {
        QPointer<QQuickItem> item;
        qint64 since = 0;
        Placement placement;
    };
    QHash<QObject *, Kept> m_kept;
};

} // namespace orvu::ui
