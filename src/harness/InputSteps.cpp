#include "InputSteps.h"

#include "WindowItems.h"
#include "app/AppModel.h"
#include "ui/shell/ShellRules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QSize>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace orvu::harness {

namespace {

// Clicks the centre of the item named `name` as a person does: scrolled into view first, once the
// scrolled window shows it. The item clicked; nothing when none shows.
QQuickItem *clickNamed(QQuickWindow *window, const QString &name)
{
    if (QQuickItem *named = findNamed(window, name)) {
        // A person clicks what the scrolled window shows: wait for that frame (lists lay out the
        // rows they make for it).
        if (scrollIntoView(named))
            waitForFrame(window);
        QCoreApplication::processEvents();
    }
    QQuickItem *item = findVisible(window, name);
    if (!item) {
        complain(QStringLiteral("nothing visible is named ") + name);
        return nullptr;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return item;
}

void typeCharacter(QQuickWindow *window, const QString &character)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
}

// A timed typing under way: types one character at a time, each after the frame of the one
// before, and prints the times from each key press to the frame that shows it when done.
class TimedTyping : public QObject
{
public:
    TimedTyping(QQuickWindow *window, QString text, std::shared_ptr<bool> typing, QObject *parent)
        : QObject(parent)
        , m_window(window)
        , m_text(std::move(text))
        , m_typing(std::move(typing))
    {
    }

    void typeNext()
    {
        if (m_index >= m_text.size()) {
            finish();
            return;
        }
        const QString character(m_text.at(m_index++));
        auto clock = std::make_shared<QElapsedTimer>();
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_window, &QQuickWindow::frameSwapped, this, [this, clock, connection] {
            disconnect(*connection);
            m_samples.append(double(clock->nsecsElapsed()) / 1e6);
            QTimer::singleShot(30, this, &TimedTyping::typeNext);
        });
        clock->start();
        typeCharacter(m_window, character);
        // A character that changes nothing on screen still ends with a frame.
        m_window->update();
    }

private:
    void finish()
    {
        double max = 0;
        double sum = 0;
        for (double sample : m_samples) {
            max = qMax(max, sample);
            sum += sample;
        }
        std::printf("typing-ms max %.2f mean %.2f count %lld\n", max,
                    m_samples.isEmpty() ? 0.0 : sum / double(m_samples.size()),
                    static_cast<long long>(m_samples.size()));
        std::fflush(stdout);
        *m_typing = false;
        deleteLater();
    }

    QQuickWindow *m_window;
    QString m_text;
    std::shared_ptr<bool> m_typing;
    qsizetype m_index = 0;
    // Each character's time in ms.
    QList<double> m_samples;
};

} // namespace

bool section(StepContext &context, const QStringList &values)
{
    const int section = ui::ShellRules::sectionNamed(values[0]);
    if (section < 0) {
        complain(QStringLiteral("no section named ") + values[0]);
        return false;
    }
    context.model->setSelection(static_cast<app::AppModel::Section>(section));
    return true;
}

bool click(StepContext &context, const QStringList &values)
{
    return clickNamed(context.window, values[0]) != nullptr;
}

bool type(StepContext &context, const QStringList &values)
{
    QQuickItem *item = clickNamed(context.window, values[0]);
    if (!item)
        return false;
    item->forceActiveFocus(Qt::MouseFocusReason);
    for (const QChar c : values[1])
        typeCharacter(context.window, QString(c));
    return true;
}

bool timeTyping(StepContext &context, const QStringList &values)
{
    QQuickItem *item = clickNamed(context.window, values[0]);
    if (!item)
        return false;
    item->forceActiveFocus(Qt::MouseFocusReason);
    // The next step waits until the last character has shown.
    auto typing = std::make_shared<bool>(true);
    auto *timed = new TimedTyping(context.window, values[1], typing, context.owner);
    context.busy = [typing] { return *typing; };
    QTimer::singleShot(context.pause, timed, &TimedTyping::typeNext);
    return true;
}

bool focus(StepContext &context, const QStringList &values)
{
    // As Tab brings the keyboard to it: scrolled into view, its focus ring showing.
    QQuickItem *item = findVisible(context.window, values[0]);
    if (!item) {
        complain(QStringLiteral("nothing visible is named ") + values[0]);
        return false;
    }
    item->forceActiveFocus(Qt::TabFocusReason);
    return true;
}

bool drag(StepContext &context, const QStringList &values)
{
    QQuickItem *item = findVisible(context.window, values[0]);
    bool okX = false, okY = false;
    const QPointF by(values[1].toDouble(&okX), values[2].toDouble(&okY));
    if (!item || !okX || !okY) {
        complain(item ? QStringLiteral("--drag takes NAME DX DY") : QStringLiteral("nothing visible is named ") + values[0]);
        return false;
    }
    // Pressed at the centre, moved there in even steps, let go: a person's drag.
    const QPointF from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mousePress(context.window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(context.window, (from + by * i / steps).toPoint(), 8);
    QTest::mouseRelease(context.window, Qt::LeftButton, Qt::NoModifier, (from + by).toPoint());
    return true;
}

bool keys(StepContext &context, const QStringList &values)
{
    const QKeySequence sequence = QKeySequence::fromString(values[0]);
    if (sequence.isEmpty()) {
        complain(QStringLiteral("not a key sequence: ") + values[0]);
        return false;
    }
    QTest::keySequence(context.window, sequence);
    return true;
}

namespace {

// "WxH" with both sides whole numbers above zero, or none.
std::optional<QSize> windowSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return std::nullopt;
    bool widthRead = false;
    bool heightRead = false;
    const int width = parts[0].toInt(&widthRead);
    const int height = parts[1].toInt(&heightRead);
    if (!widthRead || !heightRead || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace

bool acceptsSize(const QStringList &values)
{
    return windowSize(values[0]).has_value();
}

bool resize(StepContext &context, const QStringList &values)
{
    const std::optional<QSize> size = windowSize(values[0]);
    if (!size) {
        complain(QStringLiteral("--resize takes WIDTHxHEIGHT"));
        return false;
    }
    context.window->resize(*size);
    return true;
}

bool acceptsAppState(const QStringList &values)
{
    return values[0] == QLatin1String("active") || values[0] == QLatin1String("inactive");
}

bool appState(StepContext &, const QStringList &values)
{
    // The signal the desktop's activation changes arrive by; the window follows it.
    Q_EMIT qApp->applicationStateChanged(values[0] == QLatin1String("active") ? Qt::ApplicationActive
                                                                           : Qt::ApplicationInactive);
    return true;
}

} // namespace orvu::harness
