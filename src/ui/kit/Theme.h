#pragma once

#include "ViewRules.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>

namespace orvu::app {
class AppModel;
}

namespace orvu::ui {

// The views' environment: colour scheme, accessibility switches, the skin the cards follow, and
// the system colours, materials and fonts derived from them. One instance per process, shared by
// C++ and QML (the singleton "Theme").
//
// Inputs: `appearance` ("system", "light", "dark") and `skin` (a skin title), both following the
// coordinator (followWorkspace; the palette derives its colours from this skin), and the three
// accessibility switches (off by default; tests, settings and the command line set them). While
// the appearance is "system" the scheme follows the desktop's portal setting, or the application
// palette's lightness where no portal answers.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY changed)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY changed)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast NOTIFY changed)

    // The colour scheme in effect: the appearance, or the desktop's while it is "system". The
    // window's ambient canvas follows it.
    Q_PROPERTY(bool schemeDark READ schemeDark NOTIFY changed)
    // Whether the views draw their text, materials, borders and shadows for the dark scheme: the
    // scheme in effect, and always in the terminal skin, whose canvas is dark in both schemes.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

    Q_PROPERTY(QColor primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY changed)
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY changed)
    Q_PROPERTY(QColor ultraThinMaterial READ ultraThinMaterial NOTIFY changed)
    Q_PROPERTY(QColor thinMaterial READ thinMaterial NOTIFY changed)
    Q_PROPERTY(QColor sheetFill READ sheetFill NOTIFY changed)
    Q_PROPERTY(QColor dimColor READ dimColor NOTIFY changed)

    // The glass card's skin- and environment-dependent drawing.
    Q_PROPERTY(qreal cardRadius READ cardRadius NOTIFY changed)
    Q_PROPERTY(QColor cardFill READ cardFill NOTIFY changed)
    Q_PROPERTY(QVariantList cardBorderStops READ cardBorderStops NOTIFY changed)
    Q_PROPERTY(qreal cardBorderWidth READ cardBorderWidth NOTIFY changed)
    Q_PROPERTY(QColor cardShadowColor READ cardShadowColor NOTIFY changed)

    // Keyboard focus rings, the primary button's fill, label and border, and the menus' colours.
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
    Q_PROPERTY(QColor primaryButtonFill READ primaryButtonFill NOTIFY changed)
    Q_PROPERTY(QColor primaryButtonLabel READ primaryButtonLabel NOTIFY changed)
    Q_PROPERTY(QColor primaryButtonBorder READ primaryButtonBorder NOTIFY changed)
    Q_PROPERTY(QColor menuSurface READ menuSurface NOTIFY changed)
    Q_PROPERTY(QColor menuText READ menuText NOTIFY changed)
    Q_PROPERTY(QColor menuDisabledText READ menuDisabledText NOTIFY changed)
    Q_PROPERTY(QColor menuSeparator READ menuSeparator NOTIFY changed)

    // The opacity a disabled control keeps, the same for every control in every skin (buttons
    // excepted).
    Q_PROPERTY(qreal disabledOpacity READ disabledOpacity CONSTANT)
    // A disabled button's fill, outline and label on the window's surfaces, and on a dark card.
    Q_PROPERTY(QColor disabledButtonFill READ disabledButtonFill NOTIFY changed)
    Q_PROPERTY(QColor disabledButtonBorder READ disabledButtonBorder NOTIFY changed)
    Q_PROPERTY(QColor disabledButtonLabel READ disabledButtonLabel NOTIFY changed)
    Q_PROPERTY(QColor disabledDarkCardButtonFill READ disabledDarkCardButtonFill NOTIFY changed)
    Q_PROPERTY(QColor disabledDarkCardButtonBorder READ disabledDarkCardButtonBorder NOTIFY changed)
    Q_PROPERTY(QColor disabledDarkCardButtonLabel READ disabledDarkCardButtonLabel NOTIFY changed)

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)
    Q_PROPERTY(QString symbolFamily READ symbolFamily CONSTANT)

public:
    static Theme *instance();
    static Theme *create(QQmlEngine *, QJSEngine *);

    QString appearance() const { return m_appearance; }
    void setAppearance(const QString &appearance);
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    QString skin() const { return m_skin; }
    void setSkin(const QString &skin);
    // Both at once, with one `changed` after both are in place.
    void setSkinAndAppearance(const QString &skin, const QString &appearance);
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool on);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    bool increaseContrast() const { return m_increaseContrast; }
    void setIncreaseContrast(bool on);

    bool schemeDark() const;
    bool dark() const { return rules::drawsDark(skinCase(), schemeDark()); }
    AppSkin skinCase() const { return rules::skinFromSetting(m_skin); }

    QColor primaryText() const { return colours().primaryText; }
    QColor secondaryText() const { return colours().secondaryText; }
    QColor tertiaryText() const { return colours().tertiaryText; }
    QColor textBackground() const { return colours().textBackground; }
    QColor ultraThinMaterial() const { return colours().ultraThinMaterial; }
    QColor thinMaterial() const { return colours().thinMaterial; }
    QColor sheetFill() const { return colours().sheetFill; }
    QColor dimColor() const { return colours().dim; }

    qreal cardRadius() const { return rules::cardCornerRadius(skinCase()); }
    QColor cardFill() const;
    QVariantList cardBorderStops() const;
    qreal cardBorderWidth() const { return rules::cardBorderWidth(m_increaseContrast); }
    QColor cardShadowColor() const;

    QColor focusRing() const { return controls().focusRing; }
    QColor primaryButtonFill() const { return controls().primaryButtonFill; }
    QColor primaryButtonLabel() const { return controls().primaryButtonLabel; }
    QColor primaryButtonBorder() const { return controls().primaryButtonBorder; }
    QColor menuSurface() const { return menus().surface; }
    QColor menuText() const { return menus().text; }
    QColor menuDisabledText() const { return menus().disabledText; }
    QColor menuSeparator() const { return menus().separator; }

    qreal disabledOpacity() const { return rules::disabledOpacity(); }
    QColor disabledButtonFill() const { return disabledButton(false).fill; }
    QColor disabledButtonBorder() const { return disabledButton(false).border; }
    QColor disabledButtonLabel() const { return disabledButton(false).label; }
    QColor disabledDarkCardButtonFill() const { return disabledButton(true).fill; }
    QColor disabledDarkCardButtonBorder() const { return disabledButton(true).border; }
    QColor disabledDarkCardButtonLabel() const { return disabledButton(true).label; }

    QString fontFamily() const;
    QString monoFamily() const;
    QString symbolFamily() const;

    // Follows the coordinator's published skin and appearance from now on; the cards, the palette
    // and the shell all read them from here. Each change of the coordinator's skin or appearance
    // gives one `changed`, after the new values are in place. The model must outlive the
    // connection or be destroyed first.
    void followWorkspace(app::AppModel *model);

    // Asks the desktop portal for its colour scheme and follows its changes; without an answer
    // the application palette's lightness decides. Does not block.
    void watchSystemScheme();

Q_SIGNALS:
    void changed();

private:
    explicit Theme(QObject *parent = nullptr);
    // The colours below are worked out from contrast ratios against every surface of the window:
    // views read them many times per redraw, and they change only with the theme, so each group
    // is worked out on its first read after a change (`changed` forgets them) and kept.
    struct Controls
    {
        QColor focusRing;
        QColor primaryButtonFill;
        QColor primaryButtonLabel;
        QColor primaryButtonBorder;
    };
    const rules::SystemColours &colours() const;
    const rules::MenuColours &menus() const;
    const Controls &controls() const;
    const rules::DisabledButton &disabledButton(bool onDarkCard) const;

    mutable std::optional<rules::SystemColours> m_colours;
    mutable std::optional<rules::MenuColours> m_menus;
    mutable std::optional<Controls> m_controls;
    mutable std::optional<rules::DisabledButton> m_disabledButtons[2];

    QString m_appearance = QStringLiteral("system");
    bool m_systemDark = false;
    QString m_skin = QStringLiteral("Liquid Glass");
    bool m_reduceTransparency = false;
    bool m_reduceMotion = false;
    bool m_increaseContrast = false;
};

} // namespace orvu::ui
