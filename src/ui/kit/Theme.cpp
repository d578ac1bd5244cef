/*
 * Holds the window's look as a few inputs and works out the colours from them. Each setter
 * compares, stores and emits `changed`. The constructor's own handler then empties the cached
 * colour groups, and the next read of a group fills it again through `rules`. The desktop's scheme
 * starts as a guess from the application palette and is replaced once the portal answers or
 * signals a change. Skin and appearance come from the model through `followWorkspace`.
 */
#include "Theme.h"

#include "Palette.h"

#include "app/AppModel.h"
#include "app/SettingsArea.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace orvu::ui {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto portalInterface = "org.freedesktop.portal.Settings";

// The portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 has no preference.
std::optional<bool> schemeFromPortal(const QVariant &value)
{
    // The value may arrive wrapped in several variants, so every layer is peeled off before the
    // number is read: a variant holding a variant holding 1 ends as 1 and gives true. Something
    // that is not a number gives no answer, just as 0 does.
    QVariant inner = value;
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok || scheme == 0)
        return std::nullopt;
    return scheme == 1;
}

// Dark means a window background of less than half lightness: a grey of 30 out of 255 is about
// 0.12, so dark.
bool paletteLooksDark()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightnessF() < 0.5;
}

// Receives the portal's change signal; QtDBus needs a slot on a QObject.
class PortalListener : public QObject
{
    Q_OBJECT
public:
    explicit PortalListener(Theme *theme) : QObject(theme), m_theme(theme) {}

public Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
    {
        // The signal carries changes of any portal setting, so the others are dropped here. A
        // change to "no preference" leaves the last known scheme in place.
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return;
        if (auto dark = schemeFromPortal(value.variant()))
            m_theme->setSystemDark(*dark);
    }

private:
    Theme *m_theme;
};

} // namespace

Theme::Theme(QObject *parent) : QObject(parent)
{
    // Without an application object there is no palette to judge, and the scheme starts as light.
    if (qGuiApp)
        m_systemDark = paletteLooksDark();
    // Connected first, so whoever hears of a change reads the new colours.
    connect(this, &Theme::changed, this, [this] {
        m_colours.reset();
        m_menus.reset();
        m_controls.reset();
        for (auto &look : m_disabledButtons)
            look.reset();
    });
}

// The reference points into the cache, so it must not be kept past the next `changed`.
const rules::SystemColours &Theme::colours() const
{
    if (!m_colours)
        m_colours = rules::systemColours(dark(), m_increaseContrast);
    return *m_colours;
}

const rules::MenuColours &Theme::menus() const
{
    if (!m_menus)
        m_menus = rules::menuColours(dark(), m_increaseContrast);
    return *m_menus;
}

const Theme::Controls &Theme::controls() const
{
    if (!m_controls) {
        // Takes the scheme in effect rather than `dark()`, because the rules get the skin
        // separately. The values below must stay in the order of the fields of `Controls`.
        const AppSkin skin = skinCase();
        const bool scheme = schemeDark();
        m_controls = Controls{rules::focusRingColour(skin, scheme, m_increaseContrast),
                              rules::primaryButtonFill(skin, scheme, m_increaseContrast),
                              rules::primaryButtonLabel(skin, scheme, m_increaseContrast),
                              rules::primaryButtonBorder(skin, scheme, m_increaseContrast)};
    }
    return *m_controls;
}

const rules::DisabledButton &Theme::disabledButton(bool onDarkCard) const
{
    // Slot 0 is for the window's surfaces, slot 1 for a dark card; each is filled on its own first
    // read.
    std::optional<rules::DisabledButton> &look = m_disabledButtons[onDarkCard ? 1 : 0];
    if (!look)
        look = rules::disabledButton(skinCase(), schemeDark(), m_increaseContrast, onDarkCard);
    return *look;
}

Theme *Theme::instance()
{
    static Theme *theme = new Theme;
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    Theme *theme = instance();
    // Without this the QML engine could delete the object it was handed, while C++ code still uses
    // the same instance.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void Theme::setAppearance(const QString &appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    Q_EMIT changed();
}

void Theme::setSystemDark(bool dark)
{
    if (dark == m_systemDark)
        return;
    m_systemDark = dark;
    Q_EMIT changed();
}

void Theme::setSkin(const QString &skin)
{
    if (skin == m_skin)
        return;
    m_skin = skin;
    Q_EMIT changed();
}

void Theme::setReduceTransparency(bool on)
{
    if (on == m_reduceTransparency)
        return;
    m_reduceTransparency = on;
    Q_EMIT changed();
}

void Theme::setReduceMotion(bool on)
{
    if (on == m_reduceMotion)
        return;
    m_reduceMotion = on;
    Q_EMIT changed();
}

void Theme::setIncreaseContrast(bool on)
{
    if (on == m_increaseContrast)
        return;
    m_increaseContrast = on;
    Q_EMIT changed();
}

bool Theme::schemeDark() const
{
    if (m_appearance == QLatin1String("dark"))
        return true;
    if (m_appearance == QLatin1String("light"))
        return false;
    // Reached for "system" and for any other text that is neither "dark" nor "light".
    return m_systemDark;
}

QColor Theme::cardFill() const
{
    const rules::CardFill fill = rules::cardFill(skinCase(), m_reduceTransparency);
    if (fill.kind == rules::CardFillKind::ultraThinMaterial)
        return ultraThinMaterial();
    // The other kinds of fill use the text background's colour, with its alpha replaced by the
    // rule's opacity.
    QColor colour = textBackground();
    colour.setAlphaF(float(fill.opacity));
    return colour;
}

QVariantList Theme::cardBorderStops() const
{
    QVariantList stops;
    for (const QColor &colour : rules::cardBorderStops(dark(), Palette::currentBlue()))
        stops.append(colour);
    return stops;
}

QColor Theme::cardShadowColor() const
{
    return rules::cardShadowColour(dark(), Palette::currentDeepBlue());
}

QString Theme::fontFamily() const
{
    return QStringLiteral("Inter");
}

QString Theme::monoFamily() const
{
    return QStringLiteral("JetBrains Mono");
}

QString Theme::symbolFamily() const
{
    return QStringLiteral("Material Icons");
}

void Theme::setSkinAndAppearance(const QString &skin, const QString &appearance)
{
    if (skin == m_skin && appearance == m_appearance)
        return;
    m_skin = skin;
    m_appearance = appearance;
    // Two separate setters would let listeners see the new skin with the old appearance in
    // between.
    Q_EMIT changed();
}

void Theme::followWorkspace(app::AppModel *model)
{
    auto follow = [this, model] {
        setSkinAndAppearance(rawValue(model->settingsArea().skin()), rawValue(model->settingsArea().appearance()));
    };
    // If both signals fire for one change, the second call finds equal values and emits nothing.
    // The call at the end takes over the values the model already has.
    connect(model, &app::AppModel::skinChanged, this, follow);
    connect(model, &app::AppModel::appearanceChanged, this, follow);
    follow();
}

void Theme::watchSystemScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the current value is asked for, so a change in between is not missed. The
    // slot is looked up by its text signature, which must match `settingChanged`.
    bus.connect(QLatin1String(portalService), QLatin1String(portalPath), QLatin1String(portalInterface),
                QStringLiteral("SettingChanged"), new PortalListener(this),
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(QLatin1String(portalService), QLatin1String(portalPath),
                                                       QLatin1String(portalInterface), QStringLiteral("Read"));
    read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        // Deleted later because the watcher is still emitting its signal here. On an error or
        // after the two-second limit, the palette's guess stays.
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        if (reply.isError())
            return;
        if (auto dark = schemeFromPortal(reply.value()))
            setSystemDark(*dark);
    });
}

} // namespace orvu::ui

#include "Theme.moc"
