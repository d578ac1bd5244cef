// Contrast of the window's text and controls, measured as WCAG ratios from the colours the views
// draw, in every skin, scheme and contrast setting. Text must reach 4.5:1 and controls 3:1 where
// the colours are ours to choose; where the kit's look fixes a colour (the primary button's white
// label, the selected entry's white label), the figure must be reached under increased contrast.

#include "model/Enumerations.h"
#include "ui/ShellRules.h"
#include "ui/ViewRules.h"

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

        // The selected sidebar entry's label on its accent fill: legible always, and text-strong
        // under increased contrast.
        const rules::AccentFill selected = rules::selectionColours(skin, dark, increased);
        const double selectedLabel = rules::contrastRatio(selected.label, selected.fill);
        QVERIFY2(selectedLabel >= (increased ? textRatio : controlRatio),
                 qPrintable(QStringLiteral("selected entry %1").arg(selectedLabel)));

        // The primary button: its label on the accent, and its edge (fill or border) against the
        // surface it stands on, under increased contrast.
        if (increased) {
            const QColor fill = rules::skinColours(skin).blue;
            const double label = rules::contrastRatio(rules::primaryButtonLabel(skin, true), fill);
            QVERIFY2(label >= textRatio, qPrintable(QStringLiteral("primary label %1").arg(label)));
            const QColor border = rules::primaryButtonBorder(skin, schemeDark, true);
            for (const QColor &surface : surfaces) {
                const double edge = std::max(rules::contrastRatio(fill, surface),
                                             rules::contrastRatio(rules::composite(border, surface), surface));
                QVERIFY2(edge >= controlRatio, qPrintable(QStringLiteral("primary edge %1").arg(edge)));
            }
        }

        // Menus: commands read, and a disabled command looks unlike an enabled one.
        const rules::MenuColours menu = rules::menuColours(dark, increased);
        QVERIFY(rules::contrastRatio(menu.text, menu.surface) >= textRatio);
        const double disabled = rules::contrastRatio(menu.disabledText, menu.surface);
        QVERIFY2(disabled < rules::contrastRatio(menu.text, menu.surface) / 2,
                 qPrintable(QStringLiteral("disabled %1").arg(disabled)));
        QVERIFY2(disabled >= 1.8, "a disabled command is still readable");
    }

    // Where the kit's look gives the colour, standard contrast keeps it.
    void standardContrastKeepsTheKitsColours()
    {
        for (AppSkin skin : allCases<AppSkin>()) {
            QCOMPARE(rules::primaryButtonLabel(skin, false), QColor(Qt::white));
            for (bool dark : {false, true})
                QCOMPARE(rules::primaryButtonBorder(skin, dark, false), QColor::fromRgbF(1, 1, 1, 0.24f));
        }
    }
};

QTEST_APPLESS_MAIN(ContrastTest)
#include "tst_contrast.moc"
