#include "Palette.h"

#include "Theme.h"

#include "app/SettingsFile.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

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
    // Read as the coordinator reads it (never through QSettings' typed values). The file is a few
    // hundred bytes; it is parsed again only when it changed on disk (every save of it makes a
    // new file).
    struct Version
    {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        bool operator==(const Version &other) const
        {
            return path == other.path && device == other.device && inode == other.inode && size == other.size
                   && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
        }
    };
    static Version cachedVersion;
    static QString cachedSkin;
    static bool cached = false;
    Version version;
    version.path = settingsFile();
    struct stat status{};
    if (::stat(QFile::encodeName(version.path).constData(), &status) == 0) {
        version.device = status.st_dev;
        version.inode = status.st_ino;
        version.size = status.st_size;
        version.modified = status.st_mtim;
    }
    if (!cached || !(version == cachedVersion)) {
        cachedVersion = version;
        cached = true;
        cachedSkin = app::SettingsFile::load(version.path).text(QStringLiteral("orvu.skin")).value_or(QString());
    }
    return rules::skinFromSetting(cachedSkin);
}

} // namespace orvu::ui
