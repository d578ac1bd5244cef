#pragma once

#include "model/Enumerations.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QQmlEngine>
#include <QRectF>
#include <QString>
#include <QStringList>

// Pure rules of the views: which colour, radius, fill or text a view shows for a given state.
// QML places and wires them; these functions decide, and the tests check them with tables.
namespace orvu::ui::rules {

// The skin a stored "orvu.skin" value names; glass for no value, an empty or unknown text, or a
// title in other letter case.
AppSkin skinFromSetting(const QString &stored);

// The three skin-dependent palette colours; all opaque sRGB.
struct SkinColours
{
    QColor blue;
    QColor deepBlue;
    QColor ink;
};
SkinColours skinColours(AppSkin skin);

// The accent for marks drawn on a dark ground (icons, dots, kickers, strokes): the skin's accent,
// except in the notion skin, whose near-black accent would vanish on dark surfaces and takes a
// warm light grey there. Fills behind white labels keep the skin's accent.
QColor accentOnDark(AppSkin skin);
// The accent for marks on the views' surfaces: the skin's accent when they are drawn light,
// accentOnDark() when they are drawn dark.
QColor accentForeground(AppSkin skin, bool drawnDark);

// The accent as the views draw it on their own surfaces (icons, dots, kickers, strokes, selection
// and accent fills): the skin's accent where it stands out at least 3:1 from every window surface
// of the scheme; otherwise the scheme's visible accent (accentForeground()), lightened on dark
// surfaces or darkened on light ones until it does.
QColor visibleAccent(AppSkin skin, bool schemeDark, bool increasedContrast);
// The accent for small text written in it (kickers, status words, links, pills): visibleAccent()
// taken further until it reads at least 4.5:1 on every window surface, also under a faint tint of
// the accent (a pill's or a badge's fill).
QColor accentText(AppSkin skin, bool schemeDark, bool increasedContrast);
// The text colour on a filled colour, judged on every colour the text may lie on: white where it
// reads at least 4.5:1 on all of them, else `ink` where that does, else whichever of the two reads
// better on the worst of them.
QColor labelOn(const QList<QColor> &fills, const QColor &ink);
// The accent as a fill behind a label (selected segments and buttons, badges, the user's chat
// bubble, step digits, the primary button): visibleAccent(), deepened by at most a tenth where
// that lets a white label read at 4.5:1 on it (also where a gradient fill fades to 0.89 over a
// window surface) while the fill still stands out 3:1 from every surface.
QColor accentFill(AppSkin skin, bool schemeDark, bool increasedContrast);
// The label on an accentFill(): labelOn() the fill, opaque and at 0.89 over every window surface.
QColor onAccentLabel(AppSkin skin, bool schemeDark, bool increasedContrast);
// The alarm colour for marks and text on the views' surfaces (a destructive command written as
// text, an error line, an urgent status): urgentColour(), lifted toward white on dark surfaces until
// it reads 4.5:1 on every one, also under a faint tint of the alarm colour (an error box), as small
// text must. Fills behind white labels keep urgentColour().
QColor urgentForeground(AppSkin skin, bool schemeDark, bool increasedContrast);
// The fill of a secondary button on a dark call-to-action card (ink to deep blue to the skin's
// accent at 0.82 to 1, over any window surface), behind its white label: white at 0.10 where the
// label reads 4.5:1 over every colour of the card; otherwise the ink at the least opacity, in steps
// of 0.05, where it does (a bright accent, as the terminal's green, would drown a white label).
QColor darkCardButtonFill(AppSkin skin, bool schemeDark, bool increasedContrast);
// How much of its opacity a disabled control keeps, the same for every control and skin (buttons
// excepted: they take disabledButton()).
qreal disabledOpacity();

// A disabled button: it loses the accent, the gradient and the shadow of its style and keeps a
// neutral fill, a fainter outline and a label that still reads at least 3:1 on that fill wherever
// the button stands, but no more than it needs to (so it reads well below any enabled text). A
// button on the window's surfaces (also under a faint tint of the accent or the alarm colour) takes
// the secondary button's material with the primary text colour at the least opacity, in steps of
// 0.025, that reads `disabledLabelRatio` on it; a button on a dark call-to-action card or on the
// lock screen (`onDarkCard`) takes the card's secondary fill with white at such an opacity.
struct DisabledButton
{
    QColor fill;
    QColor border;
    QColor label;
};
DisabledButton disabledButton(AppSkin skin, bool schemeDark, bool increasedContrast, bool onDarkCard);
// What a disabled button's label reaches on its fill: 3:1 with a margin for the grounds between
// the window's surfaces it is judged on.
constexpr double disabledLabelRatio = 3.3;

// The alarm colour, the same in every skin.
QColor urgentColour();

// The card's corner radius in points: 20, 4, 7, 7, 9 in skin order.
qreal cardCornerRadius(AppSkin skin);

// What fills a card: the ultra-thin material, or the text-background colour at some opacity.
enum class CardFillKind { ultraThinMaterial, textBackground };
struct CardFill
{
    CardFillKind kind;
    qreal opacity; // of the text-background colour; 1 for the material
};
// Reduced transparency gives the opaque text background in every skin; otherwise notion takes the
// text background at 0.92 and every other skin the material.
CardFill cardFill(AppSkin skin, bool reduceTransparency);

// The card border's three evenly spaced stops, top-leading to bottom-trailing.
QList<QColor> cardBorderStops(bool dark, const QColor &blue);
// 1.5 pt under increased contrast, else 1 pt.
qreal cardBorderWidth(bool increasedContrast);
// The card shadow: the skin's deep accent at 0.12 in the dark scheme, 0.07 in the light one.
QColor cardShadowColour(bool dark, const QColor &deepBlue);

// The two colours of the window's ambient gradient (top-leading, bottom-trailing).
QList<QColor> ambientColours(AppSkin skin, bool dark);

// Whether text, materials, borders and shadows are drawn for the dark scheme. The terminal skin's
// canvas is near-black in both schemes (dark green to black in the light one), so its views draw
// as in the dark scheme whatever the appearance; dark text there would be unreadable.
bool drawsDark(AppSkin skin, bool schemeDark);

// The system text and surface colours the views use besides the palette.
struct SystemColours
{
    QColor primaryText;
    QColor secondaryText;
    QColor tertiaryText;
    QColor textBackground;    // the opaque background of text areas
    QColor ultraThinMaterial; // translucent fills standing in for the blurred materials
    QColor thinMaterial;
    QColor sheetFill;         // sheets and pop-up lists: opaque, nothing blurs what is behind them
    QColor dim;               // the faint dim behind a modal sheet
};
SystemColours systemColours(bool dark, bool increasedContrast);

// The surfaces text and controls stand on in the window: the panel's two materials and a card,
// each over both ends of the ambient canvas, and the opaque sheet. Opaque colours.
QList<QColor> windowSurfaces(AppSkin skin, bool schemeDark, bool increasedContrast);

// The keyboard focus ring, drawn just outside a control on the surface around it: the accent for
// marks on the views' surfaces, or the primary text colour where the accent would read under 3:1
// on any of the window's surfaces.
QColor focusRingColour(AppSkin skin, bool schemeDark, bool increasedContrast);

// The primary button: its fill is accentFill() fading to 0.78 downwards over the surface it stands
// on; its label is onAccentLabel(). The border is white at 0.24; under increased contrast it turns
// strong (white at 0.8 on dark surfaces, ink at 0.8 on light ones) where the fill stands out less
// than 3:1 from a window surface.
QColor primaryButtonFill(AppSkin skin, bool schemeDark, bool increasedContrast);
QColor primaryButtonLabel(AppSkin skin, bool schemeDark, bool increasedContrast);
QColor primaryButtonBorder(AppSkin skin, bool schemeDark, bool increasedContrast);

// The menus: their surface, enabled text and the text of a disabled command (dimmed well below
// the enabled text, so a command that cannot run looks it).
struct MenuColours
{
    QColor surface;
    QColor text;
    QColor disabledText;
    QColor separator;
};
MenuColours menuColours(bool dark, bool increasedContrast);

// The logo tile's outline: 0.025 × size, never under 0.8 pt.
qreal logoOutlineWidth(qreal size);

// A count as every view writes it: grouped in the user's locale ("19,999"; "19.999" in German),
// no fraction digits; a negative count keeps its sign.
QString countNumber(qint64 count);
// "1 item", "2 items", "0 items", "19,571 rows" (countNumber()); a noun in capitals takes "S"
// ("3 ITEMS").
QString countText(qint64 count, const QString &noun);
// Parts of one line joined by " · "; blank parts are left out, so no line starts or ends in a
// separator or holds two in a row.
QString joinParts(const QStringList &parts);
// A confidence from 0 to 1 as a whole percentage truncated toward zero: 0.879 → "87%".
// Non-finite values give "0%".
QString confidencePercent(double confidence);
// A value as the views show it for review: the result as its source wrote it and the unit
// ("250,000 /uL", "<0.5 mg/L"), when the source's text reads as the number used in the user's
// locale; otherwise the number used, in the user's locale, beside the source's text ("250 /uL
// (source: 250,000)", "16.8 g/dL (source: 16,8)"), so that a number read otherwise than the
// source reads is seen.
QString resultAsUsed(const QString &resultText, double value, const QString &unit);

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
// `top` painted with its alpha over the opaque `bottom`.
QColor composite(const QColor &top, const QColor &bottom);

// A rounded rectangle with corner radius r (clamped to half the shorter side); empty when the
// rectangle is. The one outline of the rounded shapes, whether QML or QPainter draws them.
QPainterPath roundedRect(const QRectF &rect, qreal r);
// roundedRect() as SVG path data (absolute moves, lines and cubic curves, closed, coordinates to
// two decimals) for QML's shapes: at (x, y), w × h, corner radius r; empty when the rectangle is.
QString roundedRectPath(qreal x, qreal y, qreal w, qreal h, qreal r);
// SVG path of a rounded-rectangle outline of line width `line` centred on the outline of the
// w × h rectangle with radius r, as two subpaths to be filled with the odd-even rule.
QString outlinePath(qreal w, qreal h, qreal r, qreal line);

// How far a shadow of blur radius `blur` reaches beyond its shape, in whole points.
int shadowMargin(qreal blur);

// Where a modal sheet lies in the window (window coordinates, whole points). The window is
// `area` large; its top `menuBar` points are the menu bar's and the `sidebar` points along its left
// edge the sidebar's (0 for none). A sheet keeps `margin` clear of the menu bar and of the window's
// bottom edge: the most height it may take is sheetRoom(). It is centred in the window below the
// menu bar, as if it were `placedHeight` high when that is above 0 (so a sheet whose content grows
// keeps its top), and it never starts above the margin under the menu bar. Sideways it is centred
// in the window; where that brings it within `margin` of the sidebar it moves right until it is
// `margin` clear of it, or as far as keeps it `margin` clear of the right edge.
qreal sheetRoom(qreal areaHeight, qreal menuBar, qreal margin);
qreal sheetTop(qreal areaHeight, qreal menuBar, qreal height, qreal placedHeight, qreal margin);
qreal sheetLeft(qreal areaWidth, qreal width, qreal sidebar, qreal margin);

} // namespace orvu::ui::rules

namespace orvu::ui {

// The rules above, for QML (the singleton "ViewRules").
class ViewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString countText(qint64 count, const QString &noun) { return rules::countText(count, noun); }
    Q_INVOKABLE static QString countNumber(qint64 count) { return rules::countNumber(count); }
    Q_INVOKABLE static QString joinParts(const QStringList &parts) { return rules::joinParts(parts); }
    Q_INVOKABLE static QString confidencePercent(double confidence) { return rules::confidencePercent(confidence); }
    Q_INVOKABLE static QString resultAsUsed(const QString &resultText, double value, const QString &unit)
    {
        return rules::resultAsUsed(resultText, value, unit);
    }
    Q_INVOKABLE static qreal logoOutlineWidth(qreal size) { return rules::logoOutlineWidth(size); }
    Q_INVOKABLE static QString roundedRectPath(qreal x, qreal y, qreal w, qreal h, qreal r)
    {
        return rules::roundedRectPath(x, y, w, h, r);
    }
    Q_INVOKABLE static QString outlinePath(qreal w, qreal h, qreal r, qreal line)
    {
        return rules::outlinePath(w, h, r, line);
    }
    Q_INVOKABLE static int shadowMargin(qreal blur) { return rules::shadowMargin(blur); }
    Q_INVOKABLE static qreal sheetRoom(qreal areaHeight, qreal menuBar, qreal margin)
    {
        return rules::sheetRoom(areaHeight, menuBar, margin);
    }
    Q_INVOKABLE static qreal sheetTop(qreal areaHeight, qreal menuBar, qreal height, qreal placedHeight, qreal margin)
    {
        return rules::sheetTop(areaHeight, menuBar, height, placedHeight, margin);
    }
    Q_INVOKABLE static qreal sheetLeft(qreal areaWidth, qreal width, qreal sidebar, qreal margin)
    {
        return rules::sheetLeft(areaWidth, width, sidebar, margin);
    }
    // The two ambient gradient colours for a skin title and scheme.
    Q_INVOKABLE static QVariantList ambientColours(const QString &skin, bool dark);
    // The colour with its alpha multiplied by `opacity` (a colour "at opacity" 0 to 1).
    Q_INVOKABLE static QColor withAlpha(const QColor &colour, qreal opacity)
    {
        QColor result = colour;
        result.setAlphaF(float(colour.alphaF() * opacity));
        return result;
    }
    // "AARRGGBB", as the shadow image provider reads colours.
    Q_INVOKABLE static QString argbHex(const QColor &colour);
    // The height of a line of `font` (ascent, descent and one pixel), as FontMetrics reads it.
    Q_INVOKABLE static qreal fontHeight(const QFont &font);
};

} // namespace orvu::ui
