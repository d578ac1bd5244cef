// The theme's colours that come from contrast ratios (focus ring, primary and disabled buttons,
// menus, system text and materials) are kept between changes: after any change of skin,
// appearance, system scheme or contrast setting, each reads what the rules give for the new state,
// never what was worked out for the one before.

#include "model/Enumerations.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewRules.h"

#include <QGuiApplication>
#include <QTest>

using namespace orvu;
using namespace orvu::ui;

namespace {

// Every colour of the theme that is worked out from the rules, by name.
QList<std::pair<const char *, QColor>> themeColours(const Theme &theme)
{
    // compareWithRules pairs this list with ruleColours by position, so both must keep the same
    // order and length. The names serve the failure message and are not compared.
    return {{"primaryText", theme.primaryText()},
            {"thinMaterial", theme.thinMaterial()},
            {"sheetFill", theme.sheetFill()},
            {"focusRing", theme.focusRing()},
            {"primaryButtonFill", theme.primaryButtonFill()},
            {"primaryButtonLabel", theme.primaryButtonLabel()},
            {"primaryButtonBorder", theme.primaryButtonBorder()},
            {"menuSurface", theme.menuSurface()},
            {"menuText", theme.menuText()},
            {"menuDisabledText", theme.menuDisabledText()},
            {"menuSeparator", theme.menuSeparator()},
            {"disabledButtonFill", theme.disabledButtonFill()},
            {"disabledButtonLabel", theme.disabledButtonLabel()},
            {"disabledDarkCardButtonFill", theme.disabledDarkCardButtonFill()},
            {"disabledDarkCardButtonLabel", theme.disabledDarkCardButtonLabel()}};
}

// The same colours as the rules give them for a skin, scheme and contrast setting.
QList<std::pair<const char *, QColor>> ruleColours(AppSkin skin, bool schemeDark, bool increased)
{
    // The system and menu colours take the outcome of drawsDark, while the focus ring and the
    // buttons are handed the skin and the scheme as they stand. Both values are bool, so mixing
    // them up would still compile.
    const bool dark = rules::drawsDark(skin, schemeDark);
    const rules::SystemColours system = rules::systemColours(dark, increased);
    const rules::MenuColours menu = rules::menuColours(dark, increased);
    // The last argument tells the plain button, false, from the one on a dark card, true.
    const rules::DisabledButton plain = rules::disabledButton(skin, schemeDark, increased, false);
    const rules::DisabledButton onCard = rules::disabledButton(skin, schemeDark, increased, true);
    return {{"primaryText", system.primaryText},
            {"thinMaterial", system.thinMaterial},
            {"sheetFill", system.sheetFill},
            {"focusRing", rules::focusRingColour(skin, schemeDark, increased)},
            {"primaryButtonFill", rules::primaryButtonFill(skin, schemeDark, increased)},
            {"primaryButtonLabel", rules::primaryButtonLabel(skin, schemeDark, increased)},
            {"primaryButtonBorder", rules::primaryButtonBorder(skin, schemeDark, increased)},
            {"menuSurface", menu.surface},
            {"menuText", menu.text},
            {"menuDisabledText", menu.disabledText},
            {"menuSeparator", menu.separator},
            {"disabledButtonFill", plain.fill},
            {"disabledButtonLabel", plain.label},
            {"disabledDarkCardButtonFill", onCard.fill},
            {"disabledDarkCardButtonLabel", onCard.label}};
}

// A failed check in here returns from this helper, not from the test slot that called it. A caller
// with more steps to come therefore asks QTest::currentTestFailed() before it goes on.
void compareWithRules(const Theme &theme, AppSkin skin, bool schemeDark, bool increased)
{
    const auto seen = themeColours(theme);
    const auto expected = ruleColours(skin, schemeDark, increased);
    // Equal sizes are a precondition of the loop, which indexes both lists with the one counter.
    QCOMPARE(seen.size(), expected.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        // The comparison is exact and includes alpha. The message shows eight bits a channel, so
        // two colours that differ by less than that can print alike.
        QVERIFY2(seen[i].second == expected[i].second,
                 qPrintable(QStringLiteral("%1: %2, the rules give %3")
                                .arg(QLatin1String(seen[i].first), seen[i].second.name(QColor::HexArgb),
                                     expected[i].second.name(QColor::HexArgb))));
    }
}

} // namespace

// The theme is one instance for the whole process, so what one test sets is still there for the
// next. For that reason the tests begin by putting it into a known skin and appearance.
class ThemeColoursTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsEveryChange_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("increased");
        // A row gives the second state. The first is glass and light, with a light system scheme
        // and normal contrast, so this row changes the skin alone.
        QTest::newRow("skin") << "CLI Terminal" << "light" << false << false;
        QTest::newRow("appearance") << "Liquid Glass" << "dark" << false << false;
        // Two settings change here: the appearance goes to "system" so that the dark system scheme
        // can decide.
        QTest::newRow("system scheme") << "Liquid Glass" << "system" << true << false;
        QTest::newRow("increased contrast") << "Liquid Glass" << "light" << false << true;
        QTest::newRow("all at once") << "Notion" << "dark" << false << true;
    }

    void followsEveryChange()
    {
        QFETCH(QString, skin);
        QFETCH(QString, appearance);
        QFETCH(bool, systemDark);
        QFETCH(bool, increased);
        Theme &theme = *Theme::instance();
        // A first state whose colours have all been read (and so kept).
        theme.setSkinAndAppearance(QStringLiteral("Liquid Glass"), QStringLiteral("light"));
        theme.setSystemDark(false);
        theme.setIncreaseContrast(false);
        compareWithRules(theme, AppSkin::glass, false, false);
        // Going on from a wrong first state would blame the change for an error that was there
        // before it.
        if (QTest::currentTestFailed())
            return;

        theme.setSkinAndAppearance(skin, appearance);
        // Nothing is read between the three setters, so a colour kept from the first state has to
        // be dropped by whichever of them alters the state. In the "increased contrast" row that
        // is the last one alone.
        theme.setSystemDark(systemDark);
        theme.setIncreaseContrast(increased);
        const AppSkin skinCase = rules::skinFromSetting(skin);
        QCOMPARE(theme.skinCase(), skinCase);
        // The expected scheme is the one the theme itself reports, so the colours are checked
        // against the theme's own reading of appearance and system scheme.
        compareWithRules(theme, skinCase, theme.schemeDark(), increased);
        if (QTest::currentTestFailed())
            return;

        // And back.
        theme.setSkinAndAppearance(QStringLiteral("Liquid Glass"), QStringLiteral("light"));
        // The way back catches colours kept from the second state.
        theme.setSystemDark(false);
        theme.setIncreaseContrast(false);
        compareWithRules(theme, AppSkin::glass, false, false);
    }

    // Whoever hears of a change reads the new colours at once, not the ones kept from before.
    void listenersReadTheNewColours()
    {
        Theme &theme = *Theme::instance();
        theme.setSkinAndAppearance(QStringLiteral("Liquid Glass"), QStringLiteral("light"));
        theme.setIncreaseContrast(false);
        (void)themeColours(theme);
        // It starts as an invalid colour, so the comparison below also fails if the signal does
        // not arrive.
        QColor heard;
        const QMetaObject::Connection connection =
            connect(&theme, &Theme::changed, this, [&theme, &heard] { heard = theme.menuDisabledText(); });
        // Sender and receiver live in one thread, so the lambda runs inside this call, before it
        // returns. It holds a reference to a local, hence the disconnect straight after.
        theme.setSkinAndAppearance(QStringLiteral("Liquid Glass"), QStringLiteral("dark"));
        disconnect(connection);
        QCOMPARE(heard, rules::menuColours(true, false).disabledText);
        // Light and dark must differ in this colour, or the check above would also pass with the
        // old value.
        QVERIFY(heard != rules::menuColours(false, false).disabledText);
    }
};

// The generated main() runs the private slots in the order they are declared.
QTEST_MAIN(ThemeColoursTest)
#include "tst_themecolours.moc"
