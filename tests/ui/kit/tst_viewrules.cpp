/*
 * Checks the rules that turn a skin, a scheme and accessibility settings into colours and card
 * looks, and those that format short texts, build rounded rectangles and place sheets. Most tests
 * feed rows of input straight to a function in rules and compare the result. The tests of palette,
 * card and announcements also go through Theme and Palette, to show that the settings reach what
 * the views read. Those two are shared instances that keep their state between tests, so a test
 * sets what it depends on before it reads, and some put settings back at the end.
 */
#include "model/Enumerations.h"
#include "ui/kit/Palette.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewRules.h"

#include <QSignalSpy>
#include <QPainterPath>
#include <QTest>
#include <QtMath>

using namespace orvu;
using namespace orvu::ui;

namespace {

// Narrowing to float in one place lets the tables use plain decimals. The alpha is left at its
// default, fully opaque.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

} // namespace

// A slot whose name ends in _data fills the table for the slot without that ending, which then
// runs once for each row.
class ViewRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The stored setting is text, so the table covers text that is no skin's title as well as the
    // titles themselves.
    void paletteFollowsTheSkin_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QColor>("blue");
        QTest::addColumn<QColor>("deepBlue");
        QTest::addColumn<QColor>("ink");
        const QColor glassBlue = rgb(0.02, 0.45, 0.98);
        const QColor navy = rgb(0.01, 0.16, 0.42);
        const QColor ink = rgb(0.025, 0.035, 0.055);
        // Empty text, a title in the wrong case and an unknown title give the glass colours in
        // these three rows. Titles are matched with their capitals, and a bad setting falls back
        // instead of failing.
        QTest::newRow("empty text") << QVariant(QString()) << glassBlue << navy << ink;
        QTest::newRow("glass title in lower case") << QVariant(QStringLiteral("liquid glass")) << glassBlue << navy << ink;
        QTest::newRow("unknown title") << QVariant(QStringLiteral("Solarized")) << glassBlue << navy << ink;
        // The terminal skin is the one row whose deep accent is not navy. Its ink stays the shared
        // one.
        QTest::newRow("terminal: black deep accent")
            << QVariant(QStringLiteral("CLI Terminal")) << rgb(0.20, 0.90, 0.48) << QColor(Qt::black) << ink;
        // Notion is the one row with an ink of its own, and its accent is nearly as dark as that
        // ink.
        QTest::newRow("notion: warm ink") << QVariant(QStringLiteral("Notion")) << rgb(0.14, 0.13, 0.12) << navy
                                          << rgb(0.12, 0.11, 0.10);
        QTest::newRow("windows 95") << QVariant(QStringLiteral("Windows 95 Zen")) << rgb(0.0, 0.47, 0.47) << navy << ink;
        QTest::newRow("mac os 9") << QVariant(QStringLiteral("Mac OS 9")) << rgb(0.18, 0.36, 0.78) << navy << ink;
    }

    void paletteFollowsTheSkin()
    {
        QFETCH(QVariant, stored);
        QFETCH(QColor, blue);
        QFETCH(QColor, deepBlue);
        QFETCH(QColor, ink);
        // The skin is set on the theme and read from the palette, which is not told of the change
        // by the test.
        Theme::instance()->setSkin(stored.toString());
        const Palette *palette = Palette::instance();
        QCOMPARE(palette->blue(), blue);
        QCOMPARE(palette->deepBlue(), deepBlue);
        QCOMPARE(palette->ink(), ink);
        // The urgent red is a constant of the test, not a column, because it must not vary with
        // the skin.
        QCOMPARE(palette->urgent(), rgb(0.78, 0.12, 0.14));
        QCOMPARE(palette->blue().alphaF(), 1.0f);
    }

    // A switch of skin and scheme is announced once, by the theme and by the palette, after both
    // are in place: what a listener reads then is the new skin's colours and card look.
    void switchIsAnnouncedOnceAfterTheChange()
    {
        Theme *theme = Theme::instance();
        Palette *palette = Palette::instance();
        theme->setSkinAndAppearance(QStringLiteral("Liquid Glass"), QStringLiteral("light"));
        // The spies are created after the starting state is set, so a signal from that step is not
        // counted.
        QSignalSpy themeChanges(theme, &Theme::changed);
        QSignalSpy paletteChanges(palette, &Palette::changed);
        QColor seenBlue, seenShadow;
        // The listener hangs on the palette's signal but also reads the theme. That shows the
        // theme is up to date by the time the palette speaks.
        const auto connection = QObject::connect(palette, &Palette::changed, palette, [&] {
            seenBlue = palette->blue();
            seenShadow = theme->cardShadowColor();
        });
        // Skin and appearance both change in this single call, which is what makes one signal the
        // right count for two new values.
        theme->setSkinAndAppearance(QStringLiteral("CLI Terminal"), QStringLiteral("dark"));
        QObject::disconnect(connection);
        QCOMPARE(themeChanges.size(), 1);
        QCOMPARE(paletteChanges.size(), 1);
        QCOMPARE(seenBlue, rgb(0.20, 0.90, 0.48));
        // Colour and alpha are compared apart: the terminal's deep accent gives the black, and the
        // rule for the dark scheme gives the strength.
        QCOMPARE(seenShadow.rgb(), QColor(Qt::black).rgb());
        QCOMPARE(seenShadow.alphaF(), rules::cardShadowColour(true, Qt::black).alphaF());
        QCOMPARE(palette->urgent(), rgb(0.78, 0.12, 0.14));

        // The same values again announce nothing.
        theme->setSkinAndAppearance(QStringLiteral("CLI Terminal"), QStringLiteral("dark"));
        // A spy keeps counting from its creation, so a total still at 1 means the repeated call
        // added nothing.
        QCOMPARE(themeChanges.size(), 1);
        theme->setSkinAndAppearance(QStringLiteral("Liquid Glass"), QStringLiteral("light"));
    }

    // There are two rows a skin. With normal transparency Notion is filled with the text
    // background at 0.92 and the other skins with the material. With reduced transparency they
    // share the text background at full opacity.
    void cardFill_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<bool>("reduceTransparency");
        QTest::addColumn<bool>("material");
        QTest::addColumn<qreal>("opacity");
        for (AppSkin skin : allCases<AppSkin>()) {
            const QString title = rawValue(skin);
            const bool notion = skin == AppSkin::notion;
            // The title goes in through "%s" because addRow takes a printf format.
            QTest::addRow("%s", qPrintable(title)) << title << false << !notion << (notion ? 0.92 : 1.0);
            QTest::addRow("%s, reduced transparency", qPrintable(title)) << title << true << false << 1.0;
        }
    }

    void cardFill()
    {
        QFETCH(QString, skin);
        QFETCH(bool, reduceTransparency);
        QFETCH(bool, material);
        QFETCH(qreal, opacity);
        // The rule is checked by itself first, so a failure further down points at the theme's use
        // of it.
        const rules::CardFill fill = rules::cardFill(rules::skinFromSetting(skin), reduceTransparency);
        QCOMPARE(fill.kind == rules::CardFillKind::ultraThinMaterial, material);
        QCOMPARE(fill.opacity, opacity);

        // The theme turns the rule into the colour the card paints.
        Theme *theme = Theme::instance();
        theme->setSkin(skin);
        theme->setReduceTransparency(reduceTransparency);
        // Either base colour comes from the theme in its present scheme, so the test does not
        // depend on the appearance an earlier test left.
        const QColor expected = material ? theme->ultraThinMaterial() : theme->textBackground();
        QCOMPARE(theme->cardFill().rgb(), expected.rgb());
        // The material brings its own alpha, while the text background takes the rule's opacity.
        // QColor keeps alpha in 16 bits: 0.92 is stored as 60292 of 65535, about 0.919997, which
        // QCOMPARE's tolerance for floats accepts.
        QCOMPARE(theme->cardFill().alphaF(), material ? expected.alphaF() : float(opacity));
        // Later tests share this theme and would otherwise see reduced transparency.
        theme->setReduceTransparency(false);
    }

    void cardRadiusPerSkin_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("glass") << QStringLiteral("Liquid Glass") << 20.0;
        QTest::newRow("terminal") << QStringLiteral("CLI Terminal") << 4.0;
        QTest::newRow("mac os 9") << QStringLiteral("Mac OS 9") << 7.0;
        QTest::newRow("windows 95") << QStringLiteral("Windows 95 Zen") << 7.0;
        QTest::newRow("notion") << QStringLiteral("Notion") << 9.0;
        // The title is "Notion" with a capital, so the lower case text names no skin and gets the
        // glass radius of 20, not Notion's 9.
        QTest::newRow("unknown falls back to glass") << QStringLiteral("notion") << 20.0;
    }

    void cardRadiusPerSkin()
    {
        QFETCH(QString, skin);
        QFETCH(qreal, radius);
        Theme::instance()->setSkin(skin);
        QCOMPARE(Theme::instance()->cardRadius(), radius);
    }

    // The border follows the scheme at its ends and the accent in the middle; contrast changes
    // only its width. The shadow is the deep accent, stronger in the dark scheme.
    void cardBorderAndShadow()
    {
        const QColor green = rgb(0.20, 0.90, 0.48);
        // The same accent goes into both schemes, so a difference between the two lists comes from
        // the scheme alone.
        const QList<QColor> light = rules::cardBorderStops(false, green);
        const QList<QColor> dark = rules::cardBorderStops(true, green);
        QCOMPARE(light.size(), 3);
        // The middle stop matches in alpha too. The line after it compares without alpha, as the
        // stop may be a translucent form of the accent.
        QCOMPARE(light[1], dark[1]);
        QCOMPARE(light[1].rgb(), green.rgb());
        // The two end stops are fainter in the dark scheme than in the light one.
        QVERIFY(light[0].alphaF() > dark[0].alphaF());
        QVERIFY(light[2].alphaF() > dark[2].alphaF());
        QVERIFY(rules::cardBorderWidth(true) > rules::cardBorderWidth(false));

        Theme *theme = Theme::instance();
        theme->setSkin(QStringLiteral("CLI Terminal"));
        QCOMPARE(theme->cardShadowColor().rgb(), QColor(Qt::black).rgb());
        theme->setAppearance(QStringLiteral("dark"));
        // The strength has to be read now, since the lines below move the theme to another skin
        // and scheme. The last check then compares alpha alone.
        const float darkShadow = theme->cardShadowColor().alphaF();
        theme->setSkin(QStringLiteral("Liquid Glass"));
        theme->setAppearance(QStringLiteral("light"));
        QVERIFY(theme->cardShadowColor().alphaF() < darkShadow);
    }

    // Text must read on what it stands on: on a card over the canvas, and on the bare canvas
    // (page headers), in every skin and scheme. Secondary text may be quieter but stays legible.
    void textReadsOnCardsAndCanvas_data()
    {
        // Each skin gets four rows: light and dark, with and without increased contrast. A new
        // skin joins the table by being listed in allCases.
        QTest::addColumn<QString>("skin");
        QTest::addColumn<bool>("schemeDark");
        QTest::addColumn<bool>("increasedContrast");
        for (AppSkin skin : allCases<AppSkin>()) {
            for (bool schemeDark : {false, true}) {
                for (bool contrast : {false, true}) {
                    QTest::addRow("%s %s%s", qPrintable(rawValue(skin)), schemeDark ? "dark" : "light",
                                  contrast ? " increased contrast" : "")
                        << rawValue(skin) << schemeDark << contrast;
                }
            }
        }
    }

    void textReadsOnCardsAndCanvas()
    {
        QFETCH(QString, skin);
        QFETCH(bool, schemeDark);
        QFETCH(bool, increasedContrast);
        const AppSkin appSkin = rules::skinFromSetting(skin);
        // The skin has a say in whether it draws dark, so text and accent colours follow this
        // value and not schemeDark. The canvas and the toast's accent are asked for by skin.
        const bool dark = rules::drawsDark(appSkin, schemeDark);
        const rules::SystemColours colours = rules::systemColours(dark, increasedContrast);
        // The canvas is made of several colours, and text may stand over any of them, so each has
        // to pass.
        for (const QColor &canvas : rules::ambientColours(appSkin, schemeDark)) {
            const rules::CardFill fill = rules::cardFill(appSkin, false);
            QColor cardColour = fill.kind == rules::CardFillKind::ultraThinMaterial ? colours.ultraThinMaterial
                                                                                    : colours.textBackground;
            // The material already carries its alpha. The text background gets the opacity from
            // the rule, as the theme does when it paints a card.
            if (fill.kind == rules::CardFillKind::textBackground)
                cardColour.setAlphaF(float(fill.opacity));
            // A contrast ratio needs the colours as they end up on screen, so layers are flattened
            // from the bottom up: the card onto the canvas here, then the text onto its ground
            // below.
            const QColor card = rules::composite(cardColour, canvas);
            for (const QColor &ground : {card, canvas}) {
                const double primary = rules::contrastRatio(rules::composite(colours.primaryText, ground), ground);
                const double secondary = rules::contrastRatio(rules::composite(colours.secondaryText, ground), ground);
                // Primary text is held to 7 and secondary to 4.5. The message names the ground,
                // since one row tries several.
                QVERIFY2(primary >= 7.0, qPrintable(QStringLiteral("primary %1 on %2").arg(primary).arg(ground.name())));
                QVERIFY2(secondary >= 4.5,
                         qPrintable(QStringLiteral("secondary %1 on %2").arg(secondary).arg(ground.name())));
                // Accent icons, dots and kickers stay visible too.
                const double accent = rules::contrastRatio(rules::accentForeground(appSkin, dark), ground);
                // The accent marks shapes more than running text, so its limit is lower than
                // either text limit.
                QVERIFY2(accent >= 2.5, qPrintable(QStringLiteral("accent %1 on %2").arg(accent).arg(ground.name())));
            }
        }
        // The toast is always dark: its dot must show on the ink.
        const QColor toast = rules::composite(rules::skinColours(appSkin).ink, QColor(Qt::white));
        QVERIFY(rules::contrastRatio(rules::accentOnDark(appSkin), toast) >= 2.5);
    }

    // The rows fix three things at once: when the noun turns plural, how thousands are grouped,
    // and which case the added letter takes.
    void countText_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("noun");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << qint64(1) << QStringLiteral("item") << QStringLiteral("1 item");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("item") << QStringLiteral("0 items");
        QTest::newRow("two") << qint64(2) << QStringLiteral("next step") << QStringLiteral("2 next steps");
        QTest::newRow("capitals") << qint64(3) << QStringLiteral("ITEM") << QStringLiteral("3 ITEMS");
        QTest::newRow("capitals one") << qint64(1) << QStringLiteral("ITEM") << QStringLiteral("1 ITEM");
        QTest::newRow("a thousand grouped") << qint64(1024) << QStringLiteral("row") << QStringLiteral("1,024 rows");
        // The plural ending follows the noun's capitals, giving VALUES and not VALUEs, and 19571
        // is grouped as 19,571.
        QTest::newRow("grouped capitals") << qint64(19571) << QStringLiteral("SOURCE VALUE")
                                          << QStringLiteral("19,571 SOURCE VALUES");
        QTest::newRow("under a thousand") << qint64(999) << QStringLiteral("POINT") << QStringLiteral("999 POINTS");
        QTest::newRow("a million") << qint64(1234567) << QStringLiteral("row") << QStringLiteral("1,234,567 rows");
        // The singular belongs to exactly 1, so -1 takes the plural like 0 and 2 do.
        QTest::newRow("negative") << qint64(-1) << QStringLiteral("row") << QStringLiteral("-1 rows");
    }

    void countText()
    {
        QFETCH(qint64, count);
        QFETCH(QString, noun);
        QFETCH(QString, expected);
        QCOMPARE(rules::countText(count, noun), expected);
    }

    // Confidence is a fraction from 0 to 1, shown as a whole percentage that is cut off, not
    // rounded: 0.879 gives 87%, not 88%.
    void confidencePercent_data()
    {
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QString>("expected");
        QTest::newRow("truncates") << 0.879 << QStringLiteral("87%");
        QTest::newRow("whole") << 1.0 << QStringLiteral("100%");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0%");
        // As a double, 0.29 * 100 comes out just under 29, and plain truncation would show 28%.
        // The rule has to allow for that tiny error.
        QTest::newRow("binary fraction below its decimal") << 0.29 << QStringLiteral("29%");
        // This row limits that allowance: 69.99 is really below 70 and must stay 69%.
        QTest::newRow("just under a step") << 0.6999 << QStringLiteral("69%");
        // Converting a NaN to an integer is undefined in C++, so it has to be caught before the
        // conversion.
        QTest::newRow("not a number") << qQNaN() << QStringLiteral("0%");
    }

    void confidencePercent()
    {
        QFETCH(double, confidence);
        QFETCH(QString, expected);
        QCOMPARE(rules::confidencePercent(confidence), expected);
    }

    void joinParts()
    {
        // The separator is a middle dot with a space on both sides.
        QCOMPARE(rules::joinParts({QStringLiteral("PDF"), QStringLiteral("3 pages")}), QStringLiteral("PDF \u00B7 3 pages"));
        // A single part comes back without a separator.
        QCOMPARE(rules::joinParts({QStringLiteral("alone")}), QStringLiteral("alone"));
    }

    // No separator stands at either end or twice in a row: blank parts are left out.
    void joinPartsLeavesOutBlankParts_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("line");
        QTest::newRow("blank last part") << QStringList{"3 POINTS", ""} << QStringLiteral("3 POINTS");
        // A part made of spaces counts as blank, just like an empty one.
        QTest::newRow("blank first part") << QStringList{" ", "mg/dL"} << QStringLiteral("mg/dL");
        QTest::newRow("blank middle part") << QStringList{"PDF", "", "2 KB"} << QStringLiteral("PDF \u00B7 2 KB");
        // With nothing left to join the result is empty. QString treats null and empty as equal,
        // so either would match.
        QTest::newRow("only blanks") << QStringList{"", "  "} << QString();
        QTest::newRow("none") << QStringList{} << QString();
    }

    void joinPartsLeavesOutBlankParts()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, line);
        QCOMPARE(rules::joinParts(parts), line);
    }

    // At the large mark's proportion, 1.6 for 64, a mark of 20 would get 0.5. It gets 0.8 instead,
    // so that the outline of a small logo does not become too thin.
    void logoOutlineWidth_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("width");
        QTest::newRow("small mark keeps the minimum") << 20.0 << 0.8;
        QTest::newRow("large mark scales") << 64.0 << 1.6;
    }

    void logoOutlineWidth()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, width);
        QCOMPARE(rules::logoOutlineWidth(size), width);
    }

    // The rounded rectangle: its box, its corners cut at the radius (clamped to half the shorter
    // side), nothing for an empty box; the SVG form QML's shapes take describes the same outline.
    void roundedRect_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        // This is the radius expected after clamping, which the checks use in place of the one
        // passed in.
        QTest::addColumn<qreal>("cornerRadius");
        QTest::newRow("card") << QRectF(10, 20, 200, 100) << 28.0 << 28.0;
        QTest::newRow("square corners") << QRectF(0, 0, 40, 30) << 0.0 << 0.0;
        // Half the shorter side is 40 / 2 = 20, so the 60 asked for becomes 20 and the short ends
        // turn into half circles.
        QTest::newRow("radius clamped to a pill") << QRectF(0, 0, 120, 40) << 60.0 << 20.0;
        QTest::newRow("negative radius is square") << QRectF(5, 5, 30, 30) << -4.0 << 0.0;
    }

    void roundedRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QFETCH(qreal, cornerRadius);
        const QPainterPath path = rules::roundedRect(rect, radius);
        QCOMPARE(path.boundingRect(), rect);
        // Just inside the corner's bounding square but outside its arc: cut exactly when rounded.
        const QPointF corner = rect.topLeft() + QPointF(0.5, 0.5);
        // With radius 28 this point lies about 38.9 from the arc's centre, so it is cut away. With
        // square corners it is inside.
        QCOMPARE(path.contains(corner), cornerRadius < 1);
        // This point lies on the corner's diagonal at 98% of the radius from the arc's centre.
        // With radius 28 it is about 8.6 in from both edges. A corner cut straight across, or too
        // deeply, would leave it outside.
        const QPointF onArc = rect.topLeft() + QPointF(cornerRadius, cornerRadius)
                              - QPointF(cornerRadius, cornerRadius) * (M_SQRT1_2 * 0.98);
        // With no radius the point is the corner itself, where containment is not asked for.
        QVERIFY(path.contains(onArc) || cornerRadius == 0);
        const QString svg = rules::roundedRectPath(rect.x(), rect.y(), rect.width(), rect.height(), radius);
        QVERIFY2(svg.startsWith(QLatin1String("M ")) && svg.endsWith(QLatin1Char('Z')), qPrintable(svg));
        // In SVG path data, C starts a cubic curve. It must be there for rounded corners and
        // absent for square ones, including those from a negative radius.
        QVERIFY(svg.contains(QLatin1Char('C')) == (cornerRadius > 0));
    }

    // Zero width, negative height and negative width give an empty result in place of a degenerate
    // or mirrored outline.
    void roundedRectOfNothing()
    {
        QVERIFY(rules::roundedRect(QRectF(0, 0, 0, 40), 8).isEmpty());
        QVERIFY(rules::roundedRect(QRectF(0, 0, 40, -1), 8).isEmpty());
        QVERIFY(rules::roundedRectPath(0, 0, -3, 20, 4).isEmpty());
    }

    // A sheet lies below the menu bar, centred in the rest of the window, and keeps the margin to
    // the menu bar and the bottom edge whenever it is no taller than its room; sideways it keeps
    // clear of the sidebar when it is given one.
    void sheetPlacement_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<qreal>("menuBar");
        QTest::addColumn<qreal>("sidebar");
        QTest::addColumn<QSizeF>("sheet");
        // The height to centre by when it is more than the sheet's own; 0 leaves the sheet's own
        // height in charge.
        QTest::addColumn<qreal>("placedHeight");
        QTest::addColumn<QPointF>("expected");
        // sheetPlacement repeats this value, and the expected positions are built on it, so the
        // two must agree.
        const qreal margin = 16;
        // The smallest window: 700 of content under a 26 high menu bar, so the room is 668.
        const QSizeF smallest(1080, 726);
        // The sheet is exactly 668 high, so centring and the margin give the same top, 26 + 16 =
        // 42. The left edge is (1080 - 920) / 2 = 80.
        QTest::newRow("a sheet as tall as its room") << smallest << 26.0 << 0.0 << QSizeF(920, 726 - 26 - 2 * margin)
                                                     << 0.0 << QPointF(80, 26 + margin);
        // Under the bar 700 remain, so the top is (700 - 300) / 2 = 200 below it.
        QTest::newRow("a short sheet, centred below the bar")
            << smallest << 26.0 << 0.0 << QSizeF(520, 300) << 0.0 << QPointF(280, 26 + 200);
        // Centring would put the top at (700 - 900) / 2 = -100 from the bar. The margin wins, and
        // the sheet runs over at the bottom.
        QTest::newRow("a sheet taller than its room starts at the margin")
            << smallest << 26.0 << 0.0 << QSizeF(600, 900) << 0.0 << QPointF(240, 26 + margin);
        QTest::newRow("locked: no menu bar") << QSizeF(1080, 700) << 0.0 << 0.0 << QSizeF(520, 300) << 0.0
                                             << QPointF(280, 200);
        // The palette is placed as if it held its tallest list, so its field stays put.
        QTest::newRow("placed as if taller") << QSizeF(1320, 886) << 26.0 << 0.0 << QSizeF(670, 124) << 514.0
                                             << QPointF(325, 26 + 173);
        // The sidebar ends 247 from the left edge (panel margin, sidebar and its rule).
        QTest::newRow("clear of the sidebar in a narrow window")
            << smallest << 26.0 << 247.0 << QSizeF(670, 514) << 0.0 << QPointF(247 + margin, 26 + 93);
        // Centring gives a left edge of 325, already past 247 + 16 = 263, so the sidebar changes
        // nothing. In the narrow window of the row before, centring gives 205, and the sheet is
        // moved to 263.
        QTest::newRow("centred where the sidebar is far enough")
            << QSizeF(1320, 886) << 26.0 << 247.0 << QSizeF(670, 514) << 0.0 << QPointF(325, 26 + 173);
        // Starting at 263, a sheet 920 wide would end at 1183, beyond the 1064 that the right
        // margin allows. The right margin wins and the sheet starts at 144, over part of the
        // sidebar.
        QTest::newRow("too wide to clear the sidebar: as far right as the margin allows")
            << smallest << 26.0 << 247.0 << QSizeF(920, 400) << 0.0 << QPointF(1080 - margin - 920, 26 + 150);
    }
    void sheetPlacement()
    {
        QFETCH(QSizeF, area);
        QFETCH(qreal, menuBar);
        QFETCH(qreal, sidebar);
        QFETCH(QSizeF, sheet);
        QFETCH(qreal, placedHeight);
        QFETCH(QPointF, expected);
        const qreal margin = 16;
        // In the row "placed as if taller", 860 remain under the bar and the top lies (860 - 514)
        // / 2 = 173 below it. The sheet's own height of 124 would have put it at 368.
        const QPointF at(rules::sheetLeft(area.width(), sheet.width(), sidebar, margin),
                         rules::sheetTop(area.height(), menuBar, sheet.height(), placedHeight, margin));
        QCOMPARE(at, expected);
        // The margin under the menu bar holds for a sheet that is too tall as well.
        QVERIFY(at.y() >= menuBar + margin);
        // The bottom margin can be kept only when the sheet fits its room. The larger of the two
        // heights is used, so a sheet that grows to its placed height still fits.
        if (sheet.height() <= rules::sheetRoom(area.height(), menuBar, margin))
            QVERIFY(at.y() + std::max(sheet.height(), placedHeight) <= area.height() - margin);
        // The sidebar must be cleared when the sheet and both margins fit beside it: 670 + 32 is
        // within 1080 - 247 = 833, but 920 + 32 is not. A sidebar of 0 means there is none to
        // clear.
        if (sheet.width() + 2 * margin <= area.width() - sidebar)
            QVERIFY(at.x() >= sidebar + margin || sidebar == 0);
        // The right margin gives way only when the sheet and both margins are wider than the
        // window.
        QVERIFY(at.x() + sheet.width() <= area.width() - margin || sheet.width() + 2 * margin > area.width());
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included after it.
QTEST_MAIN(ViewRulesTest)
#include "tst_viewrules.moc"
