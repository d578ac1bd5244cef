/*
 * Gives C++ and QML one shared palette that stores no colours: the skin is read from the theme on
 * each call.
 */
#include "Palette.h"

#include "Theme.h"

namespace orvu::ui {

Palette::Palette(QObject *parent) : QObject(parent)
{
    connect(Theme::instance(), &Theme::changed, this, &Palette::changed);
}

Palette *Palette::instance()
{
    static Palette *palette = new Palette;
    return palette;
}

Palette *Palette::create(QQmlEngine *, QJSEngine *)
{
    Palette *palette = instance();
    // Otherwise the QML engine could take ownership and delete the object that instance() keeps
    // returning.
    QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
    return palette;
}

AppSkin Palette::currentSkin()
{
    return Theme::instance()->skinCase();
}

QColor Palette::accentForeground() const
{
    const AppSkin skin = currentSkin();
    return rules::accentForeground(skin, rules::drawsDark(skin, Theme::instance()->schemeDark()));
}

} // namespace orvu::ui
