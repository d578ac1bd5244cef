#pragma once

#include "ViewRules.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

#include <optional>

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
    // The accent for text, icons, dots and strokes on the views' surfaces: the skin's text accent
    // (`accentText`), which reads at least 4.5:1 on every surface, so a kicker, a status word or a
    // link in the accent reads as small text must, and the marks beside it match it. `accentFill`
    // is the accent behind a label and `onAccent` that label; `urgentForeground` the alarm colour
    // for marks and text on the surfaces, at 4.5:1 too. `accentOnDark` is for the always dark
    // toast.
    Q_PROPERTY(QColor accentForeground READ accentForeground NOTIFY changed)
    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor urgentForeground READ urgentForeground NOTIFY changed)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    Q_PROPERTY(QColor accentOnDark READ accentOnDark NOTIFY changed)
    // The fill of a secondary button on a dark call-to-action card, behind its white label.
    Q_PROPERTY(QColor darkCardButtonFill READ darkCardButtonFill NOTIFY changed)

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
    QColor accentForeground() const { return accents().foreground; }
    QColor accentFill() const { return accents().fill; }
    QColor onAccent() const { return accents().onAccent; }
    QColor urgentForeground() const { return accents().urgent; }
    QColor accentText() const { return accents().text; }
    QColor accentOnDark() const { return rules::accentOnDark(currentSkin()); }
    QColor darkCardButtonFill() const { return accents().darkCardButton; }

Q_SIGNALS:
    void changed();

private:
    struct Accents
    {
        QColor foreground;
        QColor fill;
        QColor onAccent;
        QColor text;
        QColor urgent;
        QColor darkCardButton;
    };

    explicit Palette(QObject *parent = nullptr);
    const Accents &accents() const;

    mutable std::optional<Accents> m_accents;
};

} // namespace orvu::ui
