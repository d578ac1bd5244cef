/*
 * Caches the theme-dependent accent colours behind one shared object. A change of the theme
 * empties the cache, and the next read computes the whole set from the theme's skin, scheme and
 * contrast through the rules functions.
 */
#include "Palette.h"

#include "Theme.h"

namespace orvu::ui {

Palette::Palette(QObject *parent) : QObject(parent)
{
    connect(Theme::instance(), &Theme::changed, this, [this] {
        // Dropped before the signal goes out: a binding may read its colour again while the signal
        // is being delivered, and would otherwise get the old one.
        m_accents.reset();
        Q_EMIT changed();
    });
}

const Palette::Accents &Palette::accents() const
{
    // Views read these many times per redraw; they only change with the theme.
    if (!m_accents) {
        const Theme *theme = Theme::instance();
        const AppSkin skin = theme->skinCase();
        const bool dark = theme->schemeDark();
        const bool increased = theme->increaseContrast();
        const QColor text = rules::accentText(skin, dark, increased);
        m_accents = Accents{text, rules::accentFill(skin, dark, increased), rules::onAccentLabel(skin, dark, increased),
                            text, rules::urgentForeground(skin, dark, increased),
                            rules::darkCardButtonFill(skin, dark, increased)};
    }
    return *m_accents;
}

Palette *Palette::instance()
{
    static Palette *palette = new Palette;
    return palette;
}

Palette *Palette::create(QQmlEngine *, QJSEngine *)
{
    Palette *palette = instance();
    // instance() keeps handing out this object, so the QML engine must not delete it.
    QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
    return palette;
}

AppSkin Palette::currentSkin()
{
    return Theme::instance()->skinCase();
}

} // namespace orvu::ui
