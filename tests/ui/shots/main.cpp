// orvu_screenshot: renders a registered screen or gallery of the views at the window's default
// size on the ambient backdrop, for each requested skin and colour scheme, and writes PNGs.
//
//   orvu_screenshot [--screen kit] [--skin TITLE|all] [--scheme light|dark|all] [--out DIR]
//                   [--size 1320x860] [--settle-ms 300] [--fixture NAME]
//                   [--reduce-transparency] [--increase-contrast] [--reduce-motion]
//
// Files are named <screen>-<skin>-<scheme>.png (skin in lower case without blanks). Run it under
// Xvfb for the OpenGL scene graph (xvfb-run -a -s "-screen 0 1920x1080x24"), or with
// QT_QPA_PLATFORM=offscreen for the software one. The pictures are for looking at.

#include "model/Enumerations.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

namespace {

// Screens and galleries by name. A screen of the module is registered by its file under
// qrc:/qt/qml/Orvu/; any "Orvu/<folder>/<Name>" given on the command line is loaded as it is.
const QMap<QString, QString> &registry()
{
    static const QMap<QString, QString> screens{
        {QStringLiteral("kit"), QStringLiteral("qrc:/shots/KitGallery.qml")},
    };
    return screens;
}

QString screenUrl(const QString &name)
{
    if (registry().contains(name))
        return registry().value(name);
    if (name.startsWith(QLatin1String("Orvu/")))
        return QStringLiteral("qrc:/qt/qml/") + name + QStringLiteral(".qml");
    return QString();
}

void settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString fileSkinName(const QString &title)
{
    QString name = title.toLower();
    name.remove(QLatin1Char(' '));
    return name;
}

// Any warning from QML (a type or reference error, a binding or polish loop, a missing file)
// makes the run fail after the pictures are written.
int qmlWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void countQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg
        && (message.contains(QLatin1String("qrc:/")) || message.contains(QLatin1String("TypeError"))
            || message.contains(QLatin1String("ReferenceError")) || message.contains(QLatin1String("loop detected"))))
        ++qmlWarnings;
    if (previousHandler)
        previousHandler(type, context, message);
}

int fail(const char *message)
{
    std::fprintf(stderr, "orvu_screenshot: %s\n", message);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(countQmlWarnings);
    QStringList arguments = orvu::ui::applyAccessibilityArguments(app.arguments().mid(1));

    QString screen = QStringLiteral("kit");
    QString skinArgument = QStringLiteral("all");
    QString schemeArgument = QStringLiteral("all");
    QString out = QDir::currentPath();
    QSize size(1320, 860);
    int settleMs = 300;
    QString fixture;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--screen") && hasValue)
            screen = arguments[++i];
        else if (argument == QLatin1String("--skin") && hasValue)
            skinArgument = arguments[++i];
        else if (argument == QLatin1String("--scheme") && hasValue)
            schemeArgument = arguments[++i];
        else if (argument == QLatin1String("--out") && hasValue)
            out = arguments[++i];
        else if (argument == QLatin1String("--settle-ms") && hasValue)
            settleMs = arguments[++i].toInt();
        else if (argument == QLatin1String("--fixture") && hasValue)
            fixture = arguments[++i];
        else if (argument == QLatin1String("--size") && hasValue) {
            const QStringList parts = arguments[++i].split(QLatin1Char('x'));
            if (parts.size() != 2)
                return fail("--size takes WIDTHxHEIGHT");
            size = QSize(parts[0].toInt(), parts[1].toInt());
        } else {
            std::fprintf(stderr, "orvu_screenshot: unknown argument %s\n", qPrintable(argument));
            return 2;
        }
    }
    const QString url = screenUrl(screen);
    if (url.isEmpty())
        return fail("unknown screen; try --screen kit or --screen Orvu/<folder>/<Name>");
    if (!fixture.isEmpty())
        return fail("library fixtures need the workspace coordinator, which this build does not have yet");

    QStringList skins;
    if (skinArgument == QLatin1String("all")) {
        for (orvu::AppSkin skin : orvu::allCases<orvu::AppSkin>())
            skins.append(orvu::rawValue(skin));
    } else {
        skins.append(skinArgument);
    }
    QStringList schemes;
    if (schemeArgument == QLatin1String("all"))
        schemes = {QStringLiteral("light"), QStringLiteral("dark")};
    else
        schemes = {schemeArgument};

    orvu::ui::prepareApplication();
    QDir().mkpath(out);

    QQuickView view;
    orvu::ui::prepareEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("screenUrl"), url}});
    view.setSource(QUrl(QStringLiteral("qrc:/shots/ShotFrame.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return fail("the frame did not load");
    }
    view.resize(size);
    view.show();
    view.requestActivate();

    orvu::ui::Theme *theme = orvu::ui::Theme::instance();
    int written = 0;
    for (const QString &skin : skins) {
        theme->setSkin(skin);
        for (const QString &scheme : schemes) {
            theme->setAppearance(scheme);
            settle(settleMs);
            const QImage image = view.grabWindow();
            if (image.isNull())
                return fail("the window could not be grabbed");
            const QString file = QDir(out).filePath(QStringLiteral("%1-%2-%3.png")
                                                        .arg(screen.section(QLatin1Char('/'), -1), fileSkinName(skin), scheme));
            if (!image.save(file))
                return fail("a picture could not be written");
            std::printf("%s\n", qPrintable(file));
            ++written;
        }
    }
    if (qmlWarnings > 0) {
        std::fprintf(stderr, "orvu_screenshot: %d QML warning(s); see above\n", qmlWarnings);
        return 3;
    }
    return written > 0 ? 0 : 1;
}
