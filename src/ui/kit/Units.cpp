/*
 * Builds the one shared Units object with its text styles, gives that same object to C++ and QML
 * callers, and passes on the theme's change signal only when reduced motion flips, so bindings
 * read the three durations again.
 */
#include "Units.h"

#include "Theme.h"

namespace orvu::ui {

Units::Units(QObject *parent)
    : QObject(parent)
    , m_pageKicker(new TextStyle(11, QFont::DemiBold, true, 1.25, 0, this))
    , m_sheetKicker(new TextStyle(11, QFont::DemiBold, true, 1, 0, this))
    , m_caption(new TextStyle(11, QFont::Medium, true, 0.7, 0, this))
    , m_body(new TextStyle(11, QFont::Normal, false, 0, 3, this))
    , m_description(new TextStyle(12, QFont::Normal, false, 0, 3, this))
    , m_label(new TextStyle(11, QFont::DemiBold, false, 0, 0, this))
    , m_emphasis(new TextStyle(11, QFont::Medium, false, 0, 0, this))
    , m_sectionTitle(new TextStyle(16, QFont::DemiBold, false, -0.35, 0, this))
    , m_sheetTitle(new TextStyle(24, QFont::DemiBold, false, -0.8, 0, this))
    , m_screenTitle(new TextStyle(34, QFont::DemiBold, false, -1.65, 0, this))
{
    bool reduced = Theme::instance()->reduceMotion();
    // The lambda keeps the last seen switch value in its own mutable copy, so a theme signal that
    // leaves reduced motion alone emits nothing here.
    connect(Theme::instance(), &Theme::changed, this, [this, reduced]() mutable {
        if (Theme::instance()->reduceMotion() == reduced)
            return;
        reduced = !reduced;
        Q_EMIT changed();
    });
}

Units *Units::instance()
{
    static Units *units = new Units;
    return units;
}

Units *Units::create(QQmlEngine *, QJSEngine *)
{
    Units *units = instance();
    // Without CppOwnership the QML engine could delete the object that instance() still points to.
    QJSEngine::setObjectOwnership(units, QJSEngine::CppOwnership);
    return units;
}

int Units::shortDuration() const
{
    return Theme::instance()->reduceMotion() ? 0 : 160;
}

int Units::fadeDuration() const
{
    return Theme::instance()->reduceMotion() ? 0 : 200;
}

int Units::toastDuration() const
{
    return Theme::instance()->reduceMotion() ? 0 : 220;
}

} // namespace orvu::ui
