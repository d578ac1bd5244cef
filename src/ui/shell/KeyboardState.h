#pragma once

#include <QObject>
#include <QQmlEngine>

namespace orvu::ui {

// Whether the Alt key is held down in the application (the singleton "KeyboardState"). Menu titles
// underline their mnemonic letter only while it is, as KDE and GNOME do. Follows every key press
// and release of the application; leaving the application lets go of it.
class KeyboardState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool altHeld READ altHeld NOTIFY altHeldChanged)

public:
    static KeyboardState *instance();
    static KeyboardState *create(QQmlEngine *, QJSEngine *);

    bool altHeld() const { return m_altHeld; }

Q_SIGNALS:
    void altHeldChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardState(QObject *parent = nullptr);
    void setAltHeld(bool held);

    bool m_altHeld = false;
};

} // namespace orvu::ui
