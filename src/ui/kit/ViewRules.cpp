/*
 * Works out the colours, measures and short texts the views show, keeping no state that changes
 * between calls. Colour choices rest on windowSurfaces, which stacks a skin's canvas and the
 * translucent materials into opaque colours; a candidate is measured on them with contrastRatio
 * and, where it fails, mixed toward white or black or replaced. The accent runs through a chain:
 * visibleAccent feeds accentText and accentFill, and accentFill feeds onAccentLabel, so a change
 * early on moves the later ones. Shapes aim at 3:1 and text at 4.5:1. The ViewRules methods at the
 * end are the QML-friendly side.
 */
#include "ViewRules.h"

#include "model/Fmt.h"

#include <QLocale>

#include <QFontMetricsF>
#include <QtMath>

#include <cmath>

namespace orvu::ui::rules {

namespace {

QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Reads red, green and blue only. A translucent colour must go through composite first, or its
// alpha is silently left out of the contrast.
double luminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

} // namespace

// A stored string that names no skin falls back to glass, so a setting can't leave the views
// without colours.
AppSkin skinFromSetting(const QString &stored)
{
    return fromRawValue<AppSkin>(stored).value_or(AppSkin::glass);
}

SkinColours skinColours(AppSkin skin)
{
    const QColor deepBlue = rgb(0.01, 0.16, 0.42);
    const QColor ink = rgb(0.025, 0.035, 0.055);
    switch (skin) {
    case AppSkin::glass:
        return {rgb(0.02, 0.45, 0.98), deepBlue, ink};
    case AppSkin::terminal:
        return {rgb(0.20, 0.90, 0.48), QColor(Qt::black), ink};
    case AppSkin::macOS9:
        return {rgb(0.18, 0.36, 0.78), deepBlue, ink};
    case AppSkin::windows95:
        return {rgb(0.0, 0.47, 0.47), deepBlue, ink};
    case AppSkin::notion:
        return {rgb(0.14, 0.13, 0.12), deepBlue, rgb(0.12, 0.11, 0.10)};
    }
    // Reached only by a value outside the listed skins; it repeats glass, the same fallback as
    // skinFromSetting.
    return {rgb(0.02, 0.45, 0.98), deepBlue, ink};
}

QColor accentOnDark(AppSkin skin)
{
    // Notion's accent is nearly black (0.14, 0.13, 0.12) and would vanish on a dark ground, so it
    // gets a light one there. The other skins keep their accent.
    if (skin == AppSkin::notion)
        return rgb(0.90, 0.88, 0.85);
    return skinColours(skin).blue;
}

QColor accentForeground(AppSkin skin, bool drawnDark)
{
    return drawnDark ? accentOnDark(skin) : skinColours(skin).blue;
}

namespace {

double worstRatio(const QColor &colour, const QList<QColor> &surfaces)
{
    // 21 is the highest ratio two colours can have, white on black: 1.05 / 0.05. An empty list
    // therefore returns 21 and passes any threshold.
    double worst = 21;
    for (const QColor &surface : surfaces)
        worst = std::min(worst, contrastRatio(colour, surface));
    return worst;
}

// `start` mixed toward white (on dark surfaces) or black (on light ones) in small steps until it
// reads at least `ratio` on every surface.
QColor liftedUntil(const QColor &start, bool dark, const QList<QColor> &surfaces, double ratio)
{
    const QColor target = dark ? QColor(Qt::white) : QColor(Qt::black);
    QColor colour = start;
    // Each step mixes from `start`, not from the last result, so the share of white or black grows
    // evenly: 5 % at step 1, 25 % at step 5. Step 20 is the pure target, which is returned even if
    // it misses the ratio. A start that already reads is returned untouched.
    for (int step = 1; step <= 20 && worstRatio(colour, surfaces) < ratio; ++step)
        colour = composite(withAlpha(target, step * 0.05), start);
    return colour;
}

} // namespace

QColor visibleAccent(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    const QList<QColor> surfaces = windowSurfaces(skin, schemeDark, increasedContrast);
    const QColor blue = skinColours(skin).blue;
    // The skin's own accent is kept if it reads at 3:1 on every surface, even in a dark window.
    // Otherwise lifting starts from accentForeground, which for notion in the dark is already the
    // light variant.
    if (worstRatio(blue, surfaces) >= 3)
        return blue;
    const bool dark = drawsDark(skin, schemeDark);
    return liftedUntil(accentForeground(skin, dark), dark, surfaces, 3);
}

namespace {

// The grounds text in a colour lies on: the window's surfaces, and each of them under a faint tint
// of `tint` (a status pill, a badge, a numbered circle or a highlighted row filled with the accent
// or the alarm colour at up to 0.14).
QList<QColor> textGrounds(const QList<QColor> &surfaces, const QList<QColor> &tints)
{
    // Surfaces come first, then one tinted copy for each pair of tint and surface. The ten window
    // surfaces with two tints make 30 grounds to check.
    QList<QColor> grounds = surfaces;
    for (const QColor &tint : tints) {
        for (const QColor &surface : surfaces)
            grounds.append(composite(withAlpha(tint, 0.14), surface));
    }
    return grounds;
}

} // namespace

QColor accentText(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    // Starts from the 3:1 accent and goes on in the same direction to 4.5:1, so text keeps the hue
    // of the shapes around it. The raw skin accent is a tint too, because it can differ from the
    // lifted one.
    const QColor accent = visibleAccent(skin, schemeDark, increasedContrast);
    return liftedUntil(accent, drawsDark(skin, schemeDark),
                       textGrounds(windowSurfaces(skin, schemeDark, increasedContrast), {accent, skinColours(skin).blue}),
                       4.5);
}

QColor labelOn(const QList<QColor> &fills, const QColor &ink)
{
    const QColor white(Qt::white);
    const double onWhite = worstRatio(white, fills);
    // White wins as soon as it reads at 4.5:1, even if ink would read better. Below that ink is
    // taken only if it beats white, so a tie stays white. `fills` must be opaque, since the ratio
    // ignores alpha.
    if (onWhite >= 4.5)
        return white;
    const double onInk = worstRatio(ink, fills);
    return onInk >= 4.5 || onInk > onWhite ? ink : white;
}

namespace {

// The colours a label on `fill` lies on: the fill itself, and the fill at 0.89 over each surface
// (the middle of the primary button's fading gradient, and the end of the selected sidebar
// entry's, where its count sits).
QList<QColor> labelGrounds(const QColor &fill, const QList<QColor> &surfaces)
{
    QList<QColor> grounds{fill};
    for (const QColor &surface : surfaces)
        grounds.append(composite(withAlpha(fill, 0.89), surface));
    return grounds;
}

} // namespace

QColor accentFill(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    const QList<QColor> surfaces = windowSurfaces(skin, schemeDark, increasedContrast);
    const QColor accent = visibleAccent(skin, schemeDark, increasedContrast);
    // Tries the accent as it is, then darkened by 5 % and 10 %, until a white label reads at 4.5:1
    // on all its grounds.
    for (int step = 0; step <= 2; ++step) {
        const QColor fill = composite(withAlpha(QColor(Qt::black), step * 0.05), accent);
        // Darkening may not sink the fill into the window: once it drops below 3:1 on a surface
        // the search ends. Step 0 skips this test, as visibleAccent has already dealt with the
        // surfaces.
        if (step > 0 && worstRatio(fill, surfaces) < 3)
            break;
        if (worstRatio(QColor(Qt::white), labelGrounds(fill, surfaces)) >= 4.5)
            return fill;
    }
    // No shade carried white text, so the plain accent comes back and onAccentLabel can choose ink
    // for it.
    return accent;
}

QColor onAccentLabel(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    // Judges the very fill accentFill returns, over the same surfaces. Anything that paints
    // another fill must not pair it with this label.
    return labelOn(labelGrounds(accentFill(skin, schemeDark, increasedContrast),
                                windowSurfaces(skin, schemeDark, increasedContrast)),
                   skinColours(skin).ink);
}

QColor urgentForeground(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    // The alarm colour is also its own tint here, because urgent text can lie on a pill filled
    // faintly with the same red.
    return liftedUntil(urgentColour(), drawsDark(skin, schemeDark),
                       textGrounds(windowSurfaces(skin, schemeDark, increasedContrast), {urgentColour()}), 4.5);
}

namespace {

// The colours of a dark call-to-action card (and of the lock screen): ink, deep blue and the skin's
// accent at 0.82 to 1 over any window surface.
QList<QColor> darkCardGrounds(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    const SkinColours colours = skinColours(skin);
    // Two plain colours plus three accent opacities over each of the ten surfaces give 32 grounds.
    QList<QColor> card{colours.ink, colours.deepBlue};
    for (const QColor &surface : windowSurfaces(skin, schemeDark, increasedContrast)) {
        for (double opacity : {0.82, 0.84, 1.0})
            card.append(composite(withAlpha(colours.blue, opacity), surface));
    }
    return card;
}

} // namespace

QColor darkCardButtonFill(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    const SkinColours colours = skinColours(skin);
    const QList<QColor> card = darkCardGrounds(skin, schemeDark, increasedContrast);
    const QColor white(Qt::white);
    // The fill is translucent, so it is laid over each card ground before white is measured on it;
    // one ground below 4.5:1 rejects the fill.
    const auto reads = [&](const QColor &fill) {
        for (const QColor &ground : card) {
            if (contrastRatio(white, composite(fill, ground)) < 4.5)
                return false;
        }
        return true;
    };
    // White at 0.10 brightens the card and so costs the white label contrast. Where that is too
    // much, the loop below turns to ink, which darkens the ground instead.
    const QColor standard = withAlpha(white, 0.10);
    if (reads(standard))
        return standard;
    // Runs from ink at 0.10 to 0.95 and stops at the first that reads, so the card shows through
    // as much as it can. Opaque ink is the last resort.
    for (int step = 2; step < 20; ++step) {
        const QColor fill = withAlpha(colours.ink, step * 0.05);
        if (reads(fill))
            return fill;
    }
    return colours.ink;
}

qreal disabledOpacity()
{
    return 0.45;
}

// Searches for the faintest label that still reaches disabledLabelRatio on the button's fill. The
// fill is settled first, because the label is measured on fill over ground, not on the ground
// alone.
DisabledButton disabledButton(AppSkin skin, bool schemeDark, bool increasedContrast, bool onDarkCard)
{
    const bool dark = drawsDark(skin, schemeDark);
    const SystemColours system = systemColours(dark, increasedContrast);
    QList<QColor> grounds;
    DisabledButton look;
    QColor ink;
    if (onDarkCard) {
        look.fill = darkCardButtonFill(skin, schemeDark, increasedContrast);
        look.border = rgb(1, 1, 1, 0.10);
        ink = QColor(Qt::white);
        grounds = darkCardGrounds(skin, schemeDark, increasedContrast);
    } else {
        look.fill = system.thinMaterial;
        look.border = withAlpha(system.primaryText, 0.06);
        // The system text colour carries its own alpha (0.85 or 0.88 without increased contrast);
        // it is made opaque so the opacity steps below start from a full colour.
        ink = withAlpha(system.primaryText, 1.0);
        grounds = textGrounds(windowSurfaces(skin, schemeDark, increasedContrast),
                              {visibleAccent(skin, schemeDark, increasedContrast), urgentColour()});
    }
    QList<QColor> fills;
    for (const QColor &ground : std::as_const(grounds))
        fills.append(composite(look.fill, ground));
    const auto worst = [&](const QColor &label) {
        double ratio = 21;
        // The label is translucent as well, so its visible colour depends on the fill beneath: it
        // is blended first and then compared with that same fill.
        for (const QColor &fill : std::as_const(fills))
            ratio = std::min(ratio, contrastRatio(composite(label, fill), fill));
        return ratio;
    };
    // Opaque ink stands unless a fainter one passes. Opacity climbs from 0.20 (8 × 0.025) to 0.975
    // and the first hit is kept, which is the weakest look that meets the ratio.
    look.label = ink;
    for (int step = 8; step < 40; ++step) {
        const QColor label = withAlpha(ink, step * 0.025);
        if (worst(label) >= disabledLabelRatio) {
            look.label = label;
            break;
        }
    }
    return look;
}

QColor urgentColour()
{
    static const QColor urgent = rgb(0.78, 0.12, 0.14);
    return urgent;
}

qreal cardCornerRadius(AppSkin skin)
{
    switch (skin) {
    case AppSkin::glass: return 20;
    case AppSkin::terminal: return 4;
    case AppSkin::macOS9: return 7;
    case AppSkin::windows95: return 7;
    case AppSkin::notion: return 9;
    }
    return 20;
}

CardFill cardFill(AppSkin skin, bool reduceTransparency)
{
    // Tested before the skin, so reduced transparency also makes notion's 0.92 card fully opaque.
    if (reduceTransparency)
        return {CardFillKind::textBackground, 1.0};
    if (skin == AppSkin::notion)
        return {CardFillKind::textBackground, 0.92};
    return {CardFillKind::ultraThinMaterial, 1.0};
}

QList<QColor> cardBorderStops(bool dark, const QColor &blue)
{
    const QColor white(Qt::white);
    return {withAlpha(white, dark ? 0.22 : 0.95), withAlpha(blue, 0.16), withAlpha(white, dark ? 0.04 : 0.48)};
}

qreal cardBorderWidth(bool increasedContrast)
{
    return increasedContrast ? 1.5 : 1.0;
}

QColor cardShadowColour(bool dark, const QColor &deepBlue)
{
    return withAlpha(deepBlue, dark ? 0.12 : 0.07);
}

// Terminal returns dark colours for either flag, but two different pairs. windowSurfaces passes
// the scheme's flag here, not the result of drawsDark, which would swap terminal's pair in a light
// scheme.
QList<QColor> ambientColours(AppSkin skin, bool dark)
{
    if (dark) {
        if (skin == AppSkin::terminal)
            return {QColor(Qt::black), rgb(0.02, 0.08, 0.05)};
        return {rgb(0.025, 0.035, 0.06), rgb(0.07, 0.09, 0.14)};
    }
    switch (skin) {
    case AppSkin::glass: return {rgb(0.91, 0.95, 1.0), QColor(Qt::white)};
    case AppSkin::terminal: return {rgb(0.015, 0.04, 0.025), QColor(Qt::black)};
    case AppSkin::macOS9: return {rgb(0.78, 0.78, 0.76), rgb(0.93, 0.93, 0.91)};
    case AppSkin::windows95: return {rgb(0.78, 0.8, 0.77), rgb(0.93, 0.94, 0.91)};
    case AppSkin::notion: return {rgb(0.96, 0.95, 0.92), QColor(Qt::white)};
    }
    return {rgb(0.91, 0.95, 1.0), QColor(Qt::white)};
}

// Terminal draws dark even in a light scheme. Anything that picks between light and dark text or
// materials has to ask this and not the scheme alone.
bool drawsDark(AppSkin skin, bool schemeDark)
{
    return schemeDark || skin == AppSkin::terminal;
}

// The values are matched to the struct's fields by position and are all colours, so two swapped
// lines would still compile. Increased contrast changes only the first three, the text alphas;
// materials and fills stay the same.
SystemColours systemColours(bool dark, bool increasedContrast)
{
    if (dark) {
        return {
            rgb(1, 1, 1, increasedContrast ? 1.0 : 0.88),
            rgb(1, 1, 1, increasedContrast ? 0.78 : 0.6),
            rgb(1, 1, 1, increasedContrast ? 0.66 : 0.52),
            rgb(0.118, 0.118, 0.118),
            rgb(0.10, 0.11, 0.14, 0.6),
            rgb(0.14, 0.15, 0.19, 0.72),
            rgb(0.11, 0.12, 0.15, 1.0),
            rgb(0, 0, 0, 0.32),
        };
    }
    return {
        rgb(0, 0, 0, increasedContrast ? 1.0 : 0.85),
        rgb(0, 0, 0, increasedContrast ? 0.75 : 0.6),
        rgb(0, 0, 0, increasedContrast ? 0.66 : 0.56),
        QColor(Qt::white),
        rgb(1, 1, 1, 0.6),
        rgb(1, 1, 1, 0.72),
        rgb(0.97, 0.975, 0.985, 1.0),
        rgb(0, 0, 0, 0.16),
    };
}

// Builds every ground from the bottom up: canvas, panel, then card on panel, plus a sheet straight
// on the canvas. Two canvas colours, each with two materials giving a panel and a card, and one
// sheet, make ten opaque colours. A new kind of surface belongs here, so that the contrast checks
// take it in.
QList<QColor> windowSurfaces(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    const bool dark = drawsDark(skin, schemeDark);
    const SystemColours system = systemColours(dark, increasedContrast);
    QList<QColor> surfaces;
    for (const QColor &canvas : ambientColours(skin, schemeDark)) {
        for (const QColor &material : {system.thinMaterial, system.ultraThinMaterial}) {
            const QColor panel = composite(material, canvas);
            surfaces.append(panel);
            // A card on the panel: its material again, or notion's text background at 0.92.
            const CardFill fill = cardFill(skin, false);
            surfaces.append(composite(fill.kind == CardFillKind::ultraThinMaterial
                                          ? system.ultraThinMaterial
                                          : withAlpha(system.textBackground, fill.opacity),
                                      panel));
        }
        surfaces.append(composite(system.sheetFill, canvas));
    }
    return surfaces;
}

QColor focusRingColour(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    const bool dark = drawsDark(skin, schemeDark);
    const QColor accent = accentForeground(skin, dark);
    // One surface under 3:1 is enough to drop the accent for opaque text colour, so the ring keeps
    // a single colour wherever focus goes.
    for (const QColor &surface : windowSurfaces(skin, schemeDark, increasedContrast)) {
        if (contrastRatio(accent, surface) < 3)
            return withAlpha(systemColours(dark, increasedContrast).primaryText, 1.0);
    }
    return accent;
}

QColor primaryButtonFill(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    return accentFill(skin, schemeDark, increasedContrast);
}

QColor primaryButtonLabel(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    return onAccentLabel(skin, schemeDark, increasedContrast);
}

QColor primaryButtonBorder(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    const QColor standard = rgb(1, 1, 1, 0.24);
    if (!increasedContrast)
        return standard;
    const QColor fill = primaryButtonFill(skin, schemeDark, increasedContrast);
    for (const QColor &surface : windowSurfaces(skin, schemeDark, increasedContrast)) {
        // Only with increased contrast, and only if the fill itself stands out too little on some
        // surface, does the border have to mark the button's shape; it then rises from 0.24 to
        // 0.8.
        if (contrastRatio(fill, surface) < 3)
            return drawsDark(skin, schemeDark) ? rgb(1, 1, 1, 0.8) : withAlpha(skinColours(skin).ink, 0.8);
    }
    return standard;
}

MenuColours menuColours(bool dark, bool increasedContrast)
{
    const QColor surface = dark ? rgb(0.11, 0.12, 0.15) : rgb(0.957, 0.965, 0.976);
    const QColor text = withAlpha(systemColours(dark, increasedContrast).primaryText, 1.0);
    const QColor base = dark ? QColor(Qt::white) : QColor(Qt::black);
    // A disabled command reads at 3:1 on the menu (3.3:1, 3.9:1 with increased contrast) and still
    // below 4.5:1, unlike the commands that run.
    const qreal disabledAlpha = dark ? (increasedContrast ? 0.45 : 0.36) : (increasedContrast ? 0.5 : 0.45);
    // Both text colours are flattened over the menu surface and come out opaque; the last colour,
    // text at 0.12, stays translucent.
    return {surface, composite(systemColours(dark, increasedContrast).primaryText, surface),
            composite(withAlpha(base, disabledAlpha), surface), withAlpha(text, 0.12)};
}

// The 0.8 floor takes over below size 32: size 64 gets 1.6, while size 20 would get 0.5 and is
// held at 0.8.
qreal logoOutlineWidth(qreal size)
{
    return std::max(0.025 * size, 0.8);
}

QString countNumber(qint64 count)
{
    return Fmt::number(double(count), 0);
}

QString countText(qint64 count, const QString &noun)
{
    QString text = countNumber(count) + QLatin1Char(' ') + noun;
    if (count != 1) {
        // An all-capitals noun takes a capital S: 3 and "ITEM" end in "ITEMS". The toLower test
        // keeps a noun without letters, which equals both of its forms, on the small s. Every
        // count but 1 is plural, 0 included.
        const bool capitals = !noun.isEmpty() && noun == noun.toUpper() && noun != noun.toLower();
        text += capitals ? QLatin1Char('S') : QLatin1Char('s');
    }
    return text;
}

QString joinParts(const QStringList &parts)
{
    QString line;
    for (const QString &part : parts) {
        // Blank parts are dropped with their separator, so "a", " ", "b" give "a · b". The others
        // are added untrimmed.
        if (part.trimmed().isEmpty())
            continue;
        if (!line.isEmpty())
            line += QStringLiteral(" \u00B7 ");
        line += part;
    }
    return line;
}

QString confidencePercent(double confidence)
{
    if (!std::isfinite(confidence))
        return QStringLiteral("0%");
    // Truncate the scaled value toward zero; a tiny epsilon keeps 0.29 * 100 = 28.999… at 29.
    const double scaled = confidence * 100.0;
    // Cutting instead of rounding keeps 0.996 at "99%", so 100% appears only once it is reached.
    // The epsilon follows the sign, and nothing limits the range: 1.2 gives "120%".
    const double truncated = std::trunc(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
    return QString::number(qint64(truncated)) + QLatin1Char('%');
}

// Shows the source's own text when its number is the value in use, and otherwise the value with
// the source in brackets. With a point as decimal sign, "<0.5" used as 0.25 with unit mg/L gives
// "<0.25 mg/L (source: <0.5)": the mark is kept in front of the new number.
QString resultAsUsed(const QString &resultText, double value, const QString &unit)
{
    const QString withUnit = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    // The source's number after a comparison mark, read as the user reads numbers.
    static const QString marks = QStringLiteral("<>\u2264\u2265~\u2248=");
    qsizetype start = 0;
    while (start < resultText.size() && (marks.contains(resultText.at(start)) || resultText.at(start).isSpace()))
        ++start;
    bool readable = false;
    const double read = QLocale().toDouble(QStringView(resultText).sliced(start).trimmed(), &readable);
    // The tolerance is 1e-9 absolute up to 1 and relative above, so parsing noise doesn't count as
    // a difference. A value that isn't finite falls back to the source text, while text that can't
    // be read as a number goes on to show the value.
    if (!std::isfinite(value)
        || (readable && std::abs(read - value) <= 1e-9 * std::max(1.0, std::abs(value))))
        return resultText + withUnit;
    // As many fraction digits as the number has, up to six.
    int digits = 0;
    // QString::number writes a point whatever the user's locale, so the search for '.' holds. 0.25
    // becomes "0.250000"; walking back from the end, the first non-zero digit is two places after
    // the point, hence two digits.
    const QString plain = QString::number(value, 'f', 6);
    for (qsizetype i = plain.size() - 1, point = plain.indexOf(QLatin1Char('.')); point >= 0 && i > point; --i) {
        if (plain.at(i) != QLatin1Char('0')) {
            digits = int(i - point);
            break;
        }
    }
    return resultText.left(start) + Fmt::number(value, digits) + withUnit + QStringLiteral(" (source: ") + resultText
           + QLatin1Char(')');
}

// The order of the arguments doesn't matter, as the lighter colour always goes on top. Results run
// from 1 for equal luminance to 21.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return rgb(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
               top.blueF() * a + bottom.blueF() * (1 - a));
}

namespace {

QString svgPath(const QPainterPath &path)
{
    const auto number = [](qreal value) { return QString::number(value, 'f', 2); };
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            // A new start point closes the contour before it; the last one is closed after the
            // loop.
            if (!data.isEmpty())
                data += QStringLiteral("Z ");
            data += QStringLiteral("M %1 %2 ").arg(number(element.x), number(element.y));
            break;
        case QPainterPath::LineToElement:
            data += QStringLiteral("L %1 %2 ").arg(number(element.x), number(element.y));
            break;
        case QPainterPath::CurveToElement: {
            // QPainterPath stores a cubic curve as three elements: the first control point, then
            // the second and the end as data elements. All three are read here and `i` skips the
            // other two.
            if (i + 2 >= path.elementCount())
                return data;
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            data += QStringLiteral("C %1 %2 %3 %4 %5 %6 ")
                        .arg(number(element.x), number(element.y), number(c2.x), number(c2.y), number(end.x),
                             number(end.y));
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (!data.isEmpty())
        data += QLatin1Char('Z');
    return data;
}

} // namespace

QPainterPath roundedRect(const QRectF &rect, qreal r)
{
    QPainterPath path;
    // Written as a negation so that a NaN size also ends in an empty path. It also makes the upper
    // bound of the clamp below positive, as std::clamp needs low not above high.
    if (!(rect.width() > 0 && rect.height() > 0))
        return path;
    // A radius above half the shorter side is cut to it: 28 on a 40 by 20 rectangle becomes 10.
    r = std::clamp(r, qreal(0), std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QString roundedRectPath(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    return svgPath(roundedRect(QRectF(x, y, w, h), r));
}

QString outlinePath(qreal w, qreal h, qreal r, qreal line)
{
    const qreal half = line / 2;
    // With no room for a hole the outer shape alone is returned and fills solid.
    const QString outer = roundedRectPath(-half, -half, w + line, h + line, r + half);
    if (w <= line || h <= line)
        return outer;
    return outer + QLatin1Char(' ') + roundedRectPath(half, half, w - line, h - line, std::max(r - half, qreal(0)));
}

// Rounds up so the margin never falls short of 1.5 times the blur: 7 gives 10.5 and so 11. A
// negative blur counts as 0.
int shadowMargin(qreal blur)
{
    return int(std::ceil(std::max(blur, qreal(0)) * 1.5));
}

qreal sheetRoom(qreal areaHeight, qreal menuBar, qreal margin)
{
    // An 800 high area with a 26 menu bar and margin 16 leaves 742; an area too small for the
    // margins gives 0, not a negative height.
    return std::max<qreal>(0, areaHeight - menuBar - 2 * margin);
}

qreal sheetTop(qreal areaHeight, qreal menuBar, qreal height, qreal placedHeight, qreal margin)
{
    // A positive placedHeight replaces the real height, so the top edge can stay put while the
    // sheet's height changes.
    const qreal placed = placedHeight > 0 ? placedHeight : height;
    // Centres below the menu bar: area 800, bar 26 and height 400 give 26 + 187 = 213. A sheet of
    // 780 would start at 23 and is held at bar plus margin, 42.
    return std::max(menuBar + margin, menuBar + std::round((areaHeight - menuBar - placed) / 2));
}

qreal sheetLeft(qreal areaWidth, qreal width, qreal sidebar, qreal margin)
{
    const qreal centred = std::round((areaWidth - width) / 2);
    if (sidebar <= 0 || centred >= sidebar + margin)
        return centred;
    // Moves a sheet that would touch the sidebar to the right, but not past the right margin and
    // never left of centre. With area 900, width 500, sidebar 246 and margin 16, centre is 200 and
    // the sheet goes to 262. In an area of 700 the right limit, 184, wins and the sheet still
    // covers part of the sidebar.
    return std::max(centred, std::min(sidebar + margin, areaWidth - margin - width));
}

} // namespace orvu::ui::rules

namespace orvu::ui {

QVariantList ViewRules::ambientColours(const QString &skin, bool dark)
{
    QVariantList result;
    // Takes the stored skin string, so an unknown one shows glass here as well. Each colour is
    // wrapped in a QVariant for QML.
    for (const QColor &colour : rules::ambientColours(rules::skinFromSetting(skin), dark))
        result.append(colour);
    return result;
}

QString ViewRules::argbHex(const QColor &colour)
{
    // Alpha comes first and there is no leading '#': opaque red gives "ffff0000". The zero padding
    // keeps eight digits when alpha is small.
    return QStringLiteral("%1").arg(colour.rgba(), 8, 16, QLatin1Char('0'));
}

qreal ViewRules::fontHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

} // namespace orvu::ui
