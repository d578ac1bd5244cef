#pragma once

#include "ViewRules.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace orvu::ui {

// The four named colours of the views (the QML singleton "OrvuPalette"). `blue`, `deepBlue` and `ink`
// follow the skin stored under "orvu.skin" in the settings file, read again on every access;
// `urgent` is the same in every skin. The palette never writes the setting.
//
// QML re-reads a colour when `changed` fires: on every change of the theme (the shell binds the
// theme's skin to the coordinator's published skin, which is set just before the setting is
// stored) and on `refresh()`.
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

    // The INI settings file the skin is read from; by default $XDG_CONFIG_HOME/Orvu/Orvu.conf.
    static void setSettingsFile(const QString &path);
    static QString settingsFile();

    // The skin the stored setting names now (glass when absent or unknown).
    static AppSkin currentSkin();

    // The colours for C++ callers; each call reads the setting again.
    static QColor currentBlue() { return rules::skinColours(currentSkin()).blue; }
    static QColor currentDeepBlue() { return rules::skinColours(currentSkin()).deepBlue; }
    static QColor currentInk() { return rules::skinColours(currentSkin()).ink; }

    QColor blue() const { return currentBlue(); }
    QColor deepBlue() const { return currentDeepBlue(); }
    QColor ink() const { return currentInk(); }
    QColor urgent() const { return rules::urgentColour(); }
    QColor accentForeground() const;
    QColor accentOnDark() const { return rules::accentOnDark(currentSkin()); }

    // Tells the views to read the colours again.
    Q_INVOKABLE void refresh() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    explicit Palette(QObject *parent = nullptr);
};

} // namespace orvu::ui
