#include "Kit.h"

#include "KeyboardFocus.h"
#include "LocalOnlyNetwork.h"
#include "ShadowImageProvider.h"
#include "Theme.h"
#include "ui/intake/OriginalPreview.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QResource>

#include <fontconfig/fontconfig.h>

namespace orvu::ui {

void leaveOutWebFontFiles()
{
    // The desktop's configuration, and then its fonts, with one rule more.
    FcConfig *config = FcInitLoadConfig();
    if (config == nullptr)
        return;
    static const char rules[] = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>"
                                "<glob>*.woff</glob><glob>*.woff2</glob>"
                                "</rejectfont></selectfont></fontconfig>";
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(rules), FcFalse)
        && FcConfigBuildFonts(config))
        FcConfigSetCurrent(config); // holds a reference of its own
    FcConfigDestroy(config);
}

bool prepareApplication()
{
    static const char *const fonts[] = {
        "Inter-Regular.otf",         "Inter-Medium.otf",          "Inter-SemiBold.otf",
        "Inter-Bold.otf",            "JetBrainsMono-Regular.ttf", "JetBrainsMono-Medium.ttf",
        "JetBrainsMono-SemiBold.ttf", "JetBrainsMono-Bold.ttf",   "MaterialIcons-Regular.ttf",
    };
    bool loaded = true;
    for (const char *font : fonts) {
        const QResource resource(QStringLiteral(":/orvu/fonts/") + QLatin1String(font));
        // The fonts are stored uncompressed: their bytes are read in place, not copied (about
        // 3.4 MB of heap); a compressed one would be unpacked.
        const QByteArray bytes = resource.compressionAlgorithm() == QResource::NoCompression
                                     ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()),
                                                               qsizetype(resource.size()))
                                     : resource.uncompressedData();
        if (bytes.isEmpty() || QFontDatabase::addApplicationFontFromData(bytes) < 0)
            loaded = false;
    }
    QFont font(Theme::instance()->fontFamily());
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
    // Each weight of the text font and the symbol font is opened here, once, rather than by the
    // first text that uses it while the window is made (where it would hold the first frame back;
    // the program reads the window's files meanwhile).
    for (const QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        QFont face(font);
        face.setWeight(weight);
        QFontMetricsF(face).height();
    }
    QFont symbols(Theme::instance()->symbolFamily());
    symbols.setPixelSize(16);
    QFontMetricsF(symbols).height();
    // The application id: the desktop entry's name, so desktops match the windows to it.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    Theme::instance()->watchSystemScheme();
    // Return presses buttons, focus comes back from pop-ups and into view, in every window.
    KeyboardFocus::instance();
    return loaded;
}

void giveWindowsTheIcon()
{
    if (!QGuiApplication::windowIcon().isNull())
        return;
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/orvu/icons/org.orvu.Orvu.svg")));
}

void prepareEngine(QQmlEngine &engine)
{
    // Qt 6.4 does not search the module's resource prefix by default.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Pinned here, before the engine reads anything: the program reads its window's files before
    // prepareApplication() has run.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Nothing the views load comes from the network.
    static LocalOnlyNetworkFactory localOnly;
    if (engine.networkAccessManagerFactory() == nullptr)
        engine.setNetworkAccessManagerFactory(&localOnly);
    if (!engine.imageProvider(QStringLiteral("orvu-shadow")))
        engine.addImageProvider(QStringLiteral("orvu-shadow"), new ShadowImageProvider);
    if (!engine.imageProvider(OriginalPreview::providerName()))
        engine.addImageProvider(OriginalPreview::providerName(), OriginalPreview::makeImageProvider());
}

QStringList applyAccessibilityArguments(const QStringList &arguments)
{
    QStringList rest;
    Theme *theme = Theme::instance();
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--reduce-transparency"))
            theme->setReduceTransparency(true);
        else if (argument == QLatin1String("--reduce-motion"))
            theme->setReduceMotion(true);
        else if (argument == QLatin1String("--increase-contrast"))
            theme->setIncreaseContrast(true);
        else
            rest.append(argument);
    }
    return rest;
}

} // namespace orvu::ui
