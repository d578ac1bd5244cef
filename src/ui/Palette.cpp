#include "Palette.h"

#include "Theme.h"

#include <QSettings>
#include <QStandardPaths>

namespace orvu::ui {

namespace {

QString &configuredFile()
{
    static QString path;
    return path;
}

} // namespace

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
    QJSEngine::setObjectOwnership(palette, QJSEngine::CppOwnership);
    return palette;
}

void Palette::setSettingsFile(const QString &path)
{
    configuredFile() = path;
}

QString Palette::settingsFile()
{
    if (!configuredFile().isEmpty())
        return configuredFile();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Orvu/Orvu.conf");
}

QColor Palette::accentForeground() const
{
    const AppSkin skin = currentSkin();
    return rules::accentForeground(skin, rules::drawsDark(skin, Theme::instance()->schemeDark()));
}

AppSkin Palette::currentSkin()
{
    // QSettings keeps parsed files in a process-wide cache and re-reads one only when it changed
    // on disk, so a fresh reader per access costs a lookup, not a parse.
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    return rules::skinFromSetting(settings.value(QStringLiteral("orvu.skin")).toString());
}

} // namespace orvu::ui
