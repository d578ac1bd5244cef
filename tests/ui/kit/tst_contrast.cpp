// Contrast of the window's text and controls, measured as WCAG ratios from the colours the views
// draw, in every skin, scheme and contrast setting. Text must reach 4.5:1 and controls 3:1 where
// the colours are ours to choose; where the kit's look fixes a colour (the primary button's white
// label, the selected entry's white label), the figure must be reached under increased contrast.

#include "model/Enumerations.h"
#include "ui/kit/ViewRules.h"
#include "ui/shell/ShellRules.h"

#include <QTest>

using namespace orvu;
using namespace orvu::ui;

namespace {

constexpr double textRatio = 4.5;
constexpr double controlRatio = 3.0;

// The lowest ratio of `colour` (painted with its alpha) over any of the surfaces.
double worstOver(const QColor &colour, const QList<QColor> &surfaces)
{
    double worst = 21;
    for (const QColor &surface : surfaces)
        worst = std::min(worst, rules::contrastRatio(rules::composite(colour, surface), surface));
    return worst;
}

} // namespace

class ContrastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<AppSkin>("skin");
        QTest::addColumn<bool>("schemeDark");
        QTest::addColumn<bool>("increased");
        for (AppSkin skin : allCases<AppSkin>()) {
            for (bool dark : {false, true}) {
                for (bool increased : {false, true}) {
                    QTest::addRow("%s, %s, %s", qPrintable(rawValue(skin)), dark ? "dark" : "light",
                                  increased ? "increased contrast" : "standard contrast")
                        << skin << dark << increased;
                }
            }
        }
    }

    void figures()
    {
        QFETCH(AppSkin, skin);
        QFETCH(bool, schemeDark);
        QFETCH(bool, increased);
        const bool dark = rules::drawsDark(skin, schemeDark);
        const rules::SystemColours system = rules::systemColours(dark, increased);
        const QList<QColor> surfaces = rules::windowSurfaces(skin, schemeDark, increased);
        QVERIFY(!surfaces.isEmpty());

        // Text on the panel, cards and sheets: primary, secondary and tertiary (the version line,
        // the search hint, small kickers).
        QVERIFY2(worstOver(system.primaryText, surfaces) >= textRatio, "primary text");
        QVERIFY2(worstOver(system.secondaryText, surfaces) >= textRatio, "secondary text");
        const double tertiary = worstOver(system.tertiaryText, surfaces);
        QVERIFY2(tertiary >= textRatio, qPrintable(QStringLiteral("tertiary text %1").arg(tertiary)));

        // The keyboard focus ring stands out from every surface around a control.
        const double ring = worstOver(rules::focusRingColour(skin, schemeDark, increased), surfaces);
        QVERIFY2(ring >= controlRatio, qPrintable(QStringLiteral("focus ring %1").arg(ring)));

        // The selected sidebar entry's label on its accent fill.
        const rules::AccentFill selected = rules::selectionColours(skin, schemeDark, increased);
        const double selectedLabel = rules::contrastRatio(selected.label, selected.fill);
        QVERIFY2(selectedLabel >= textRatio, qPrintable(QStringLiteral("selected entry %1").arg(selectedLabel)));
        // Its count sits where the entry's gradient has faded to 0.89 over the panel.
        for (const QColor &surface : surfaces) {
            const double count =
                rules::contrastRatio(selected.label, rules::composite(ViewRules::withAlpha(selected.fill, 0.89), surface));
            QVERIFY2(count >= textRatio, qPrintable(QStringLiteral("selected entry's count %1").arg(count)));
        }

        // The primary button: its label where it lies on the fading fill, over every surface, and
        // its edge (fill or border) against the surface it stands on.
        const QColor fill = rules::primaryButtonFill(skin, schemeDark, increased);
        const QColor border = rules::primaryButtonBorder(skin, schemeDark, increased);
        const QColor label = rules::primaryButtonLabel(skin, schemeDark, increased);
        for (const QColor &surface : surfaces) {
            const QColor middle = rules::composite(ViewRules::withAlpha(fill, 0.89), surface);
            const double onFill = rules::contrastRatio(label, middle);
            QVERIFY2(onFill >= textRatio, qPrintable(QStringLiteral("primary label %1 on %2").arg(onFill).arg(surface.name())));
            const double edge = std::max(rules::contrastRatio(fill, surface),
                                         rules::contrastRatio(rules::composite(border, surface), surface));
            QVERIFY2(edge >= controlRatio, qPrintable(QStringLiteral("primary edge %1").arg(edge)));
        }

        // Menus: commands read, and a disabled command looks unlike an enabled one yet reads at
        // 3:1, as a disabled button's label does.
        const rules::MenuColours menu = rules::menuColours(dark, increased);
        QVERIFY(rules::contrastRatio(menu.text, menu.surface) >= textRatio);
        const double disabled = rules::contrastRatio(menu.disabledText, menu.surface);
        QVERIFY2(disabled < rules::contrastRatio(menu.text, menu.surface) / 2 && disabled < 4.5,
                 qPrintable(QStringLiteral("disabled %1").arg(disabled)));
        QVERIFY2(disabled >= 3, qPrintable(QStringLiteral("a disabled command reads at %1").arg(disabled)));
    }

    // Every accent the views draw on their surfaces stands out from each of them: the marks and
    // accent fills at 3:1, small accent text at 4.5:1, and text on an accent fill at 4.5:1. Where
    // the skin's own accent does so it is kept.
    void accentsOnEverySurface_data() { figures_data(); }
    void accentsOnEverySurface()
    {
        QFETCH(AppSkin, skin);
        QFETCH(bool, schemeDark);
        QFETCH(bool, increased);
        const QList<QColor> surfaces = rules::windowSurfaces(skin, schemeDark, increased);
        const QColor blue = rules::skinColours(skin).blue;
        const QColor accent = rules::visibleAccent(skin, schemeDark, increased);

        const double mark = worstOver(accent, surfaces);
        QVERIFY2(mark >= controlRatio, qPrintable(QStringLiteral("accent %1 (%2)").arg(mark).arg(accent.name())));
        if (worstOver(blue, surfaces) >= controlRatio)
            QCOMPARE(accent, blue);
        // Accent text reads on the surfaces and on a pill or badge tinted with the accent.
        QList<QColor> tinted = surfaces;
        for (const QColor &surface : surfaces)
            tinted.append(rules::composite(ViewRules::withAlpha(blue, 0.14), surface));
        const double text = worstOver(rules::accentText(skin, schemeDark, increased), tinted);
        QVERIFY2(text >= textRatio, qPrintable(QStringLiteral("accent text %1").arg(text)));

        // An accent fill stands out like a mark, and its label reads on it (opaque, as selected
        // segments and badges draw it, and where the primary button's label lies on its gradient).
        const QColor fill = rules::accentFill(skin, schemeDark, increased);
        const QColor label = rules::onAccentLabel(skin, schemeDark, increased);
        QVERIFY2(worstOver(fill, surfaces) >= controlRatio, qPrintable(QStringLiteral("accent fill %1").arg(fill.name())));
        const double onFill = rules::contrastRatio(label, fill);
        QVERIFY2(onFill >= textRatio, qPrintable(QStringLiteral("label on accent %1").arg(onFill)));
        QCOMPARE(rules::primaryButtonFill(skin, schemeDark, increased), fill);
        QCOMPARE(rules::primaryButtonLabel(skin, schemeDark, increased), label);
        // The fill departs from the visible accent by a shade at most.
        QVERIFY(rules::contrastRatio(fill, accent) < 1.35);

        // The alarm colour writes states and destructive commands on the same surfaces, so it
        // reads as text; it keeps its red where that does.
        const QColor urgent = rules::urgentForeground(skin, schemeDark, increased);
        QList<QColor> alarmed = surfaces;
        for (const QColor &surface : surfaces)
            alarmed.append(rules::composite(ViewRules::withAlpha(rules::urgentColour(), 0.14), surface));
        const double urgentText = worstOver(urgent, alarmed);
        QVERIFY2(urgentText >= textRatio, qPrintable(QStringLiteral("urgent %1").arg(urgentText)));
        if (worstOver(rules::urgentColour(), alarmed) >= textRatio)
            QCOMPARE(urgent, rules::urgentColour());
        QVERIFY(urgent.red() > 2 * urgent.green());
    }

    // A secondary button on a dark call-to-action card: its white label reads at 4.5:1 wherever
    // the button may sit on the card (ink, deep blue, or the skin's accent laid over the window),
    // and its fill stays see-through, so the card's colours show in it.
    void darkCardButtonReads_data() { figures_data(); }
    void darkCardButtonReads()
    {
        QFETCH(AppSkin, skin);
        QFETCH(bool, schemeDark);
        QFETCH(bool, increased);
        const rules::SkinColours colours = rules::skinColours(skin);
        const QColor fill = rules::darkCardButtonFill(skin, schemeDark, increased);
        QVERIFY(fill.alphaF() < 1);
        QList<QColor> card{colours.ink, colours.deepBlue};
        for (const QColor &surface : rules::windowSurfaces(skin, schemeDark, increased)) {
            for (double opacity : {0.82, 0.9, 1.0})
                card.append(rules::composite(ViewRules::withAlpha(colours.blue, opacity), surface));
        }
        for (const QColor &ground : card) {
            const double label = rules::contrastRatio(QColor(Qt::white), rules::composite(fill, ground));
            QVERIFY2(label >= textRatio, qPrintable(QStringLiteral("label %1 on %2").arg(label).arg(ground.name())));
        }
    }

    // Text on a fill: white where it reads on all the colours it lies on, else the ink where that
    // does, else the better of the two.
    void labelOnFill_data()
    {
        QTest::addColumn<QList<QColor>>("fills");
        QTest::addColumn<QColor>("expected");
        const QColor ink = QColor::fromRgbF(0.025f, 0.035f, 0.055f);
        const QColor green = QColor::fromRgbF(0.20f, 0.90f, 0.48f);
        const QColor teal = QColor::fromRgbF(0.0f, 0.47f, 0.47f);
        QTest::newRow("bright green") << QList<QColor>{green} << ink;
        QTest::newRow("teal") << QList<QColor>{teal} << QColor(Qt::white);
        QTest::newRow("near black") << QList<QColor>{QColor::fromRgbF(0.14f, 0.13f, 0.12f)} << QColor(Qt::white);
        QTest::newRow("warm light grey") << QList<QColor>{QColor::fromRgbF(0.90f, 0.88f, 0.85f)} << ink;
        // White reads on the teal but not on the green: the ink reads on neither at 4.5:1 (3.75 on
        // the teal), but better on the worst of them than white does.
        QTest::newRow("teal and green") << QList<QColor>{teal, green} << ink;
        // On a mid grey white falls just short (4.42) and the ink just reaches (4.51).
        QTest::newRow("mid grey") << QList<QColor>{QColor::fromRgbF(0.47f, 0.47f, 0.47f)} << ink;
        QTest::newRow("dark grey") << QList<QColor>{QColor::fromRgbF(0.40f, 0.40f, 0.40f)} << QColor(Qt::white);
    }
    void labelOnFill()
    {
        QFETCH(QList<QColor>, fills);
        QFETCH(QColor, expected);
        QCOMPARE(rules::labelOn(fills, QColor::fromRgbF(0.025f, 0.035f, 0.055f)), expected);
    }

    // A disabled control other than a button (a field, a switch, a menu) keeps a fraction of its
    // opacity: its label and fill stand out from the surface far less than an enabled one's, yet
    // its caption can still be read. The looks are those of an accent fill, the material and the
    // alarm fill with their labels.
    void disabledControlsLookDisabled_data() { figures_data(); }
    void disabledControlsLookDisabled()
    {
        QFETCH(AppSkin, skin);
        QFETCH(bool, schemeDark);
        QFETCH(bool, increased);
        const bool dark = rules::drawsDark(skin, schemeDark);
        const rules::SystemColours system = rules::systemColours(dark, increased);
        const qreal dim = rules::disabledOpacity();
        const QColor primaryFill = rules::primaryButtonFill(skin, schemeDark, increased);
        const QColor primaryLabel = rules::primaryButtonLabel(skin, schemeDark, increased);
        struct Look
        {
            const char *name;
            QColor fill;
            QColor label;
        };
        const QList<Look> looks{{"primary", primaryFill, primaryLabel},
                                {"secondary", system.thinMaterial, system.primaryText},
                                {"danger", rules::urgentColour(), QColor(Qt::white)}};
        for (const QColor &surface : rules::windowSurfaces(skin, schemeDark, increased)) {
            for (const Look &look : looks) {
                const QColor fill = rules::composite(look.fill, surface);
                const QColor label = rules::composite(look.label, fill);
                const QColor dimFill = rules::composite(ViewRules::withAlpha(fill, dim), surface);
                const QColor dimLabel = rules::composite(ViewRules::withAlpha(label, dim), surface);
                // How far the control stands out: its caption or its fill, whichever more.
                const double enabled = std::max(rules::contrastRatio(label, surface), rules::contrastRatio(fill, surface));
                const double dimmed = std::max(rules::contrastRatio(dimLabel, surface), rules::contrastRatio(dimFill, surface));
                QVERIFY2(dimmed <= enabled / 2,
                         qPrintable(QStringLiteral("%1: disabled %2, enabled %3").arg(look.name).arg(dimmed).arg(enabled)));
                const double disabled = rules::contrastRatio(dimLabel, dimFill);
                QVERIFY2(disabled >= 1.5, qPrintable(QStringLiteral("%1: disabled caption %2").arg(look.name).arg(disabled)));
            }
        }
    }

    // A disabled button loses its colour but not its caption: on the window's surfaces (also under
    // a faint tint of the accent or the alarm colour) its fill hardly stands out from the ground,
    // far less than the primary button's accent does; there and on a dark card its caption reads at
    // least 3:1 on it, yet under what the enabled caption of every style reads on its own fill, and
    // on the window's surfaces under the 4.5:1 of text. (A dark card runs from ink to the accent:
    // a caption that reads 3:1 on the accent reads more on the ink.)
    void disabledButtonsReadButLookDisabled_data() { figures_data(); }
    void disabledButtonsReadButLookDisabled()
    {
        QFETCH(AppSkin, skin);
        QFETCH(bool, schemeDark);
        QFETCH(bool, increased);
        const bool dark = rules::drawsDark(skin, schemeDark);
        const rules::SystemColours system = rules::systemColours(dark, increased);
        const rules::SkinColours colours = rules::skinColours(skin);
        const QList<QColor> surfaces = rules::windowSurfaces(skin, schemeDark, increased);
        QList<QColor> tinted = surfaces;
        for (const QColor &tint : {colours.blue, rules::urgentColour()}) {
            for (const QColor &surface : surfaces)
                tinted.append(rules::composite(ViewRules::withAlpha(tint, 0.07), surface));
        }
        QList<QColor> card{colours.ink, colours.deepBlue};
        for (const QColor &surface : surfaces)
            card.append(rules::composite(ViewRules::withAlpha(colours.blue, 0.9), surface));

        struct Look
        {
            const char *name;
            QColor fill;
            QColor label;
        };
        const QList<Look> enabledLooks{
            {"primary", rules::primaryButtonFill(skin, schemeDark, increased),
             rules::primaryButtonLabel(skin, schemeDark, increased)},
            {"secondary", system.thinMaterial, system.primaryText},
            {"danger", rules::urgentColour(), QColor(Qt::white)}};
        const QList<Look> darkCardLooks{
            {"light", QColor(Qt::white), colours.ink},
            {"dark secondary", rules::darkCardButtonFill(skin, schemeDark, increased), QColor(Qt::white)}};

        for (bool onDarkCard : {false, true}) {
            const rules::DisabledButton look = rules::disabledButton(skin, schemeDark, increased, onDarkCard);
            for (const QColor &ground : onDarkCard ? card : tinted) {
                const QColor fill = rules::composite(look.fill, ground);
                const double caption = rules::contrastRatio(rules::composite(look.label, fill), fill);
                const QString where = QStringLiteral("%1 on %2").arg(onDarkCard ? "dark card" : "surface", ground.name());
                QVERIFY2(caption >= controlRatio && (onDarkCard || caption < textRatio),
                         qPrintable(QStringLiteral("disabled caption %1, %2").arg(caption).arg(where)));
                // Off a dark card the fill is all but the ground's (on one it stays the card's
                // secondary fill, which must darken a bright accent for the label).
                const double standsOut = rules::contrastRatio(fill, ground);
                QVERIFY2(onDarkCard || standsOut < 1.5,
                         qPrintable(QStringLiteral("disabled fill %1, %2").arg(standsOut).arg(where)));
                for (const Look &enabled : onDarkCard ? darkCardLooks : enabledLooks) {
                    const QColor enabledFill = rules::composite(enabled.fill, ground);
                    const double enabledCaption =
                        rules::contrastRatio(rules::composite(enabled.label, enabledFill), enabledFill);
                    QVERIFY2(enabledCaption > caption,
                             qPrintable(QStringLiteral("%1: enabled %2, disabled %3, %4")
                                            .arg(enabled.name).arg(enabledCaption).arg(caption).arg(where)));
                }
            }
            if (!onDarkCard) {
                // The accent is gone: the primary button's fill stands out where the disabled one's does not.
                for (const QColor &surface : surfaces) {
                    QVERIFY(rules::contrastRatio(rules::composite(rules::primaryButtonFill(skin, schemeDark, increased), surface), surface)
                            > rules::contrastRatio(rules::composite(look.fill, surface), surface));
                }
            }
        }
    }
};

QTEST_APPLESS_MAIN(ContrastTest)
#include "tst_contrast.moc"
