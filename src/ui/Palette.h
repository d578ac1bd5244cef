#pragma once

#include "ViewRules.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace orvu::ui {

// The four named colours of the views (the QML singleton "OrvuPalette"). `blue`, `deepBlue` and `ink`
// follow the theme's skin, which follows the coordinator's published skin (the same source the
// cards read, so the two never disagree); `urgent` is the same in every skin.
//
// `changed` fires once after every change of the theme, when the new skin and scheme are already
// in place: a binding that reads any colour then reads the new one.
class Palette : public QObject
{
    Q_OBJECT
    // QtQuick has a type named Palette of its own.
    QML_NAMED_ELEMENT(OrvuPalette)
    QML_SINGLETON

    Q_PROPERTY(QColor blue READ blue NOTIFY changed)
    Q_PROPERTY(QColor deepBlue READ deepBlue NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor urgent READ urgent CONSTANT)
    // The accent for icons, dots, kickers and strokes on the views' surfaces, and on the always
    // dark toast: `blue`, except where that would vanish on a dark ground (the notion skin).
    Q_PROPERTY(QColor accentForeground READ accentForeground NOTIFY changed)
    Q_PROPERTY(QColor accentOnDark READ accentOnDark NOTIFY changed)

public:
    static Palette *instance();
    static Palette *create(QQmlEngine *, QJSEngine *);

    // The skin the theme shows now.
    static AppSkin currentSkin();

    // The colours for C++ callers.
    static QColor currentBlue() { return rules::skinColours(currentSkin()).blue; }
    static QColor currentDeepBlue() { return rules::skinColours(currentSkin()).deepBlue; }
    static QColor currentInk() { return rules::skinColours(currentSkin()).ink; }

    QColor blue() const { return currentBlue(); }
    QColor deepBlue() const { return currentDeepBlue(); }
    QColor ink() const { return currentInk(); }
    QColor urgent() const { return rules::urgentColour(); }
    QColor accentForeground() const;
    QColor accentOnDark() const { return rules::accentOnDark(currentSkin()); }

Q_SIGNALS:
    void changed();

private:
    explicit Palette(QObject *parent = nullptr);
};

} // namespace orvu::ui
