#include "QmlTestSetup.h"

#include "ui/Kit.h"
#include "ui/Palette.h"
#include "ui/Theme.h"

#include <QQmlEngine>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> problems{0};
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("TypeError|ReferenceError|Binding loop detected"));
    if (type != QtDebugMsg && type != QtInfoMsg && pattern.match(message).hasMatch()) {
        ++problems;
        std::fprintf(stderr, "QML PROBLEM: %s\n", qPrintable(message));
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void installQmlProblemHandler()
{
    previousHandler = qInstallMessageHandler(handleMessage);
}

int qmlProblems()
{
    return problems.load();
}

void QmlTestSetup::applicationAvailable()
{
    m_home = std::make_unique<QTemporaryDir>();
    orvu::ui::Palette::setSettingsFile(m_home->filePath(QStringLiteral("Orvu/Orvu.conf")));
    if (!orvu::ui::prepareApplication())
        std::fprintf(stderr, "warning: a bundled font did not load\n");
    orvu::ui::Theme *theme = orvu::ui::Theme::instance();
    theme->setAppearance(QStringLiteral("light"));
    theme->setSkin(QStringLiteral("Liquid Glass"));
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    orvu::ui::prepareEngine(*engine);
}
