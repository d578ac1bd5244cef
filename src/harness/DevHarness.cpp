#include "DevHarness.h"

#include "FileKeychainBackend.h"
#include "FocusDump.h"
#include "ScriptedServices.h"
#include "WindowItems.h"
#include "app/AppModel.h"
#include "ui/intake/ImportRouter.h"
#include "ui/kit/ViewRules.h"
#include "ui/shell/ShellRules.h"
#include "vault/KeychainStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QJSValue>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QThread>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

#include <pthread.h>

namespace orvu::harness {

namespace {

// Options that take every value up to the next option.
constexpr int variadic = -2;

// Options that take values, with how many.
int valueCount(const QString &option)
{
    static const QHash<QString, int> counts{
        {QStringLiteral("--secrets-file"), 1},     {QStringLiteral("--keyring-delay-ms"), 1},
        {QStringLiteral("--settle-ms"), 1},        {QStringLiteral("--section"), 1},
        {QStringLiteral("--click"), 1},            {QStringLiteral("--type"), 2},
        {QStringLiteral("--drag"), 3},
        {QStringLiteral("--keys"), 1},             {QStringLiteral("--resize"), 1},
        {QStringLiteral("--screenshot"), 1},       {QStringLiteral("--dump-visible-text"), 1},
        {QStringLiteral("--dump-legibility"), 1}, {QStringLiteral("--dump-geometry"), 1},
        {QStringLiteral("--quit-after"), 1},       {QStringLiteral("--report-frames"), 0},
        {QStringLiteral("--wait-workspace"), 0},   {QStringLiteral("--owner-check"), 1},
        {QStringLiteral("--owner-check-delay-ms"), 1}, {QStringLiteral("--clock-speed"), 1},
        {QStringLiteral("--app-state"), 1},        {QStringLiteral("--time-typing"), 2},
        {QStringLiteral("--import"), variadic},    {QStringLiteral("--pick-files"), variadic},
        {QStringLiteral("--drop"), variadic},      {QStringLiteral("--drag-over"), variadic},
        {QStringLiteral("--save-to"), 1},          {QString::fromLatin1(DevHarness::allowCoreDumpsOption), 0},
        {QStringLiteral("--report-stall"), 0},      {QStringLiteral("--wait-visible"), 1},
        {QStringLiteral("--report-changes"), 0},    {QStringLiteral("--wait-file"), 1},
        {QStringLiteral("--focus"), 1},            {QStringLiteral("--dump-focus"), 1},
        {QStringLiteral("--tab-walk"), 2},         {QStringLiteral("--dump-first-frame"), 1},
    };
    return counts.value(option, -1);
}

const char *graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    case QSGRendererInterface::Vulkan:
        return "vulkan";
    case QSGRendererInterface::OpenVG:
        return "openvg";
    default:
        return "other";
    }
}

QList<QUrl> fileUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    return urls;
}

void complain(const QString &message)
{
    std::fprintf(stderr, "orvu harness: %s\n", qPrintable(message));
}


bool isSymbolText(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() != QChar::Other_PrivateUse && !c.isSpace())
            return false;
    }
    return true;
}

// Writes a dump to the file, or to standard output for "-".
bool writeDump(const QString &target, const QString &dump)
{
    if (target == QLatin1String("-")) {
        std::fputs(dump.toUtf8().constData(), stdout);
        std::fflush(stdout);
        return true;
    }
    QFile file(target);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(dump.toUtf8()) >= 0;
}

// The text an item shows, as the visible-text dump writes it; empty for none.
QString shownText(QQuickItem *item)
{
    if (!item->inherits("QQuickText") && !item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit"))
        return {};
    // A field shows what it displays: a password field's dots, never the typed key.
    QString text = item->inherits("QQuickTextInput") ? item->property("displayText").toString()
                                                     : item->property("text").toString();
    if (isSymbolText(text))
        return {};
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The box a text's glyphs take, in window coordinates, cut to what shows of the item: the
// laid-out lines, not the item, which is often wider or taller than what it writes (a label
// filling a round button, initials centred in a circle) and would reach past the shape the text
// sits on.
QRectF glyphBox(QQuickItem *item, const QRectF &visible)
{
    QRectF lines = item->boundingRect();
    if (item->clip())
        lines &= QRectF(0, 0, item->width(), item->height());
    return item->mapRectToScene(lines) & visible;
}

// How well a text stands out from what is drawn behind it, as a person sees the window: the WCAG
// contrast of the text's colour, at the opacity of the item and its ancestors, laid over the
// ground around it: the median, channel by channel, of the window's picture along the edge of the
// box of its lines (above the capitals and below the descenders the glyphs seldom reach it; a
// gradient ground gives its middle), kept inside what shows of the item.
double legibility(QQuickItem *item, const QImage &picture, const QRectF &glyphs, const QRectF &visible)
{
    const QRect bounds = visible.toAlignedRect() & picture.rect();
    const QRect box = glyphs.adjusted(0.5, 0.5, -0.5, -0.5).toAlignedRect() & bounds;
    QList<int> reds;
    QList<int> greens;
    QList<int> blues;
    const auto take = [&](int x, int y) {
        const QRgb pixel = picture.pixel(x, y);
        reds.append(qRed(pixel));
        greens.append(qGreen(pixel));
        blues.append(qBlue(pixel));
    };
    for (int x = box.left(); x <= box.right(); ++x) {
        take(x, box.top());
        take(x, box.bottom());
    }
    for (int y = box.top() + 1; y < box.bottom(); ++y) {
        take(box.left(), y);
        take(box.right(), y);
    }
    const auto median = [](QList<int> &values) {
        if (values.isEmpty())
            return 255;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    const QColor groundColour(median(reds), median(greens), median(blues));
    QColor colour = item->property("color").value<QColor>();
    qreal opacity = 1;
    for (QQuickItem *at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return ui::rules::contrastRatio(ui::rules::composite(colour, groundColour), groundColour);
}

// What lies over a text, drawn after it: a see-through fill (a fade, a shadow, a tint) that
// covers part of the text's lines, and the item the measure lays its stand-in under (the child of
// a common ancestor that holds the fill, inside that ancestor).
struct Cover
{
    QQuickItem *holder = nullptr; // the common ancestor
    QQuickItem *above = nullptr;  // its child that holds the fill
};

// Whether `item` draws a see-through fill: a rectangle with a gradient, or a colour neither clear
// nor opaque.
bool drawsSeeThroughFill(QQuickItem *item)
{
    if (!item->inherits("QQuickRectangle"))
        return false;
    const QVariant gradient = item->property("gradient");
    if (gradient.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue value = gradient.value<QJSValue>();
        if (!value.isUndefined() && !value.isNull())
            return true;
    } else if (gradient.value<QObject *>()) {
        return true;
    }
    const qreal alpha = item->property("color").value<QColor>().alphaF();
    return alpha > 0.01 && alpha < 0.99;
}

// The items drawn after `item` that cover part of `glyphs` (window coordinates) with a see-through
// fill: a later sibling of the item or of one of its ancestors in painting order (by z, then in
// order), or an item inside one; pop-ups (the window's overlay) are not counted. The first found.
Cover seeThroughCover(QQuickItem *item, const QRectF &glyphs, const QRectF &windowRect)
{
    for (QQuickItem *child = item; child->parentItem(); child = child->parentItem()) {
        QQuickItem *parent = child->parentItem();
        QList<QQuickItem *> order = parent->childItems();
        std::stable_sort(order.begin(), order.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
        for (qsizetype i = order.indexOf(child) + 1; i > 0 && i < order.size(); ++i) {
            QQuickItem *later = order[i];
            if (later->inherits("QQuickOverlay"))
                continue;
            // Shown items only: a hidden item hides all inside it.
            QList<QQuickItem *> pending{later};
            while (!pending.isEmpty()) {
                QQuickItem *candidate = pending.takeLast();
                if (!candidate->isVisible() || candidate->opacity() <= 0.01)
                    continue;
                if (drawsSeeThroughFill(candidate)) {
                    const QRectF shown = visibleRect(candidate, windowRect);
                    if (!shown.isEmpty() && shown.intersects(glyphs))
                        return {parent, later};
                }
                pending.append(candidate->childItems());
            }
        }
    }
    return {};
}

// The pixel size a text is drawn at (a size set in points taken at the screen's resolution).
qreal textPixelSize(QQuickItem *item)
{
    const QFont font = item->property("font").value<QFont>();
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const qreal dpi = item->window() && item->window()->screen() ? item->window()->screen()->logicalDotsPerInchY() : 96;
    return font.pointSizeF() * dpi / 72;
}


// The CPU time a thread has used, in milliseconds: by default the calling thread's, or that of
// the thread whose CPU clock is given.
double threadCpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

double wallMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

DevHarness::DevHarness(QStringList &arguments)
{
    m_clock.start();
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments[i];
        int count = valueCount(option);
        if (count == variadic) {
            count = 0;
            while (i + count + 1 < arguments.size() && !arguments[i + count + 1].startsWith(QLatin1String("--")))
                ++count;
        } else if (count < 0) {
            rest.append(option);
            continue;
        }
        if (i + count >= arguments.size()) {
            m_error = option + QStringLiteral(" needs %1 value(s)").arg(count);
            return;
        }
        const QStringList values = arguments.mid(i + 1, count);
        i += count;
        bool ok = true;
        if (option == QLatin1String("--secrets-file")) {
            m_secretsFile = values[0];
        } else if (option == QLatin1String("--keyring-delay-ms")) {
            m_keyringDelay = std::chrono::milliseconds(values[0].toInt(&ok));
        } else if (option == QLatin1String("--owner-check")) {
            ok = values[0] == QLatin1String("allow") || values[0] == QLatin1String("deny");
            m_ownerCheckAllows = values[0] == QLatin1String("allow");
        } else if (option == QLatin1String("--owner-check-delay-ms")) {
            m_ownerCheckDelay = std::chrono::milliseconds(values[0].toInt(&ok));
        } else if (option == QLatin1String("--clock-speed")) {
            m_clockSpeed = values[0].toDouble(&ok);
            ok = ok && *m_clockSpeed > 0;
        } else if (option == QLatin1String("--report-frames")) {
            m_reportFrames = true;
        } else if (option == QLatin1String("--report-changes")) {
            m_reportChanges = true;
        } else if (option == QLatin1String("--dump-first-frame")) {
            m_firstFrameDump = values[0];
        } else if (option == QLatin1String(DevHarness::allowCoreDumpsOption)) {
            // Read by main() before anything else runs.
        } else if (option == QLatin1String("--quit-after")) {
            m_quitAfter = values[0].toInt(&ok);
        } else {
            if (option == QLatin1String("--settle-ms"))
                (void)values[0].toInt(&ok);
            m_steps.append({option, values});
        }
        if (option == QLatin1String("--app-state"))
            ok = values[0] == QLatin1String("active") || values[0] == QLatin1String("inactive");
        if (!ok) {
            m_error = option + QStringLiteral(" does not take ") + values.join(QLatin1Char(' '));
            return;
        }
    }
    arguments = rest;
}

void DevHarness::installServices()
{
    std::shared_ptr<KeychainBackend> backend;
    if (!m_secretsFile.isEmpty())
        backend = std::make_shared<FileKeychainBackend>(m_secretsFile);
    if (m_keyringDelay) {
        if (!backend)
            backend = KeychainStore::backend();
        backend = std::make_shared<DelayedKeychainBackend>(backend, *m_keyringDelay);
    }
    if (backend)
        KeychainStore::setBackend(backend);
}

void DevHarness::adjustPorts(app::Ports &ports)
{
    const bool answersSaves = std::any_of(m_steps.cbegin(), m_steps.cend(),
                                          [](const Step &step) { return step.option == QLatin1String("--save-to"); });
    if (answersSaves) {
        m_saveLocation = std::make_shared<ScriptedSaveLocation>(ports.saveLocation);
        ports.saveLocation = m_saveLocation;
    }
    if (m_ownerCheckAllows)
        ports.ownerCheck = std::make_shared<ScriptedOwnerCheck>(*m_ownerCheckAllows, m_ownerCheckDelay);
    if (m_clockSpeed)
        ports.clock = std::make_shared<FastClock>(ports.clock, *m_clockSpeed);
}

void DevHarness::start(QQmlApplicationEngine &engine, app::AppModel &model)
{
    m_model = &model;
    m_engine = &engine;
    const QList<QObject *> roots = engine.rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_window) {
        complain(QStringLiteral("the window did not load"));
        QCoreApplication::exit(3);
        return;
    }
    // Keys and shortcuts reach the active window only (there may be no window manager to do this).
    m_window->requestActivate();
    if (m_reportChanges) {
        connect(&model, &app::AppModel::selectionChanged, this, [this] {
            std::printf("section %s\n", qPrintable(ui::ShellRules::sectionKey(int(m_model->selection()))));
            std::fflush(stdout);
        });
        connect(&model, &app::AppModel::toastChanged, this, [this] {
            if (const std::optional<QString> &toast = m_model->toastText()) {
                // One line each: the toast's line breaks written as "\n".
                std::printf("toast %s\n", qPrintable(QString(*toast).replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
                std::fflush(stdout);
            }
        });
    }
    auto firstFrame = std::make_shared<bool>(true);
    auto readyReported = std::make_shared<bool>(false);
    // The GUI thread's CPU time and the wall clock when the first frame was swapped: the stall
    // watch starts there, so what the GUI thread does before it hears of the frame counts too.
    auto swap = std::make_shared<Moment>();
    if (m_reportFrames) {
        // The first frame is on the screen when it is swapped, on the render thread; this thread
        // may be busy a while longer before it hears of it.
        clockid_t guiClock{};
        pthread_getcpuclockid(pthread_self(), &guiClock);
        auto swapped = std::make_shared<std::atomic_flag>();
        connect(m_window, &QQuickWindow::frameSwapped, m_window, [this, swapped, guiClock, swap] {
            if (swapped->test_and_set())
                return;
            // Read here, before this thread posts the signal's event to the GUI thread.
            *swap = {threadCpuMs(guiClock), wallMs(m_clock)};
            std::printf("first-frame-ms %lld\nfirst-frame-cpu-ms %.1f\n", static_cast<long long>(m_clock.elapsed()),
                        swap->cpuMs);
            // What draws the window: the scene graph's graphics API, and whether frames are
            // rendered on a thread of their own or on the GUI thread.
            std::printf("scene-graph %s\nrender-thread %s\n", graphicsApiName(m_window->rendererInterface()->graphicsApi()),
                        QThread::currentThread() == m_window->thread() ? "gui" : "own");
            std::fflush(stdout);
        }, Qt::DirectConnection);
    }
    connect(m_window, &QQuickWindow::frameSwapped, this, [this, firstFrame, readyReported, swap] {
        if (*firstFrame) {
            *firstFrame = false;
            // What the first frame showed: nothing has been made since it was drawn (whatever its
            // swap starts is made over later turns).
            if (!m_firstFrameDump.isEmpty() && !writeDump(m_firstFrameDump, visibleTextDump()))
                complain(QStringLiteral("could not write ") + m_firstFrameDump);
            if (m_reportFrames)
                watchStalls(*swap);
            QTimer::singleShot(m_pause, this, &DevHarness::runNext);
        }
        if (!*readyReported && workspaceShows()) {
            *readyReported = true;
            if (m_reportFrames) {
                std::printf("workspace-ready-ms %lld\n", static_cast<long long>(m_clock.elapsed()));
                std::printf("workspace-ready-cpu-ms %.1f\n", threadCpuMs());
            }
        }
        std::fflush(stdout);
    });
}

QString DevHarness::visibleTextDump() const
{
    QString dump = QStringLiteral("window.size\t%1x%2\nwindow.id\t0x%3\n")
                       .arg(m_window->width())
                       .arg(m_window->height())
                       .arg(m_window->winId(), 0, 16);
    if (const QQuickItem *focus = m_window->activeFocusItem(); focus && !focus->objectName().isEmpty())
        dump += QStringLiteral("window.focus\t") + focus->objectName() + QLatin1Char('\n');
    const QRectF windowRect(QPointF(0, 0), m_window->size());
    for (QQuickItem *item : allItems(m_window->contentItem())) {
        QString text = shownText(item);
        if (text.isEmpty() || visibleRect(item, windowRect).isEmpty())
            continue;
        // A text cut short on screen (elided or out of lines) says so.
        if (item->property("truncated").toBool())
            text += QStringLiteral("\u2026[elided]");
        dump += item->objectName() + QLatin1Char('\t') + text + QLatin1Char('\n');
    }
    return dump;
}

void DevHarness::watchStalls(Moment from)
{
    // A timer that fires as often as it can: the CPU time between two of its turns is what the
    // thread spent on everything else in between.
    auto *turns = new QTimer(this);
    turns->setTimerType(Qt::PreciseTimer);
    turns->setInterval(2);
    m_lastTurnCpuMs = from.cpuMs;
    m_lastTurnWallMs = from.wallMs;
    connect(turns, &QTimer::timeout, this, [this] {
        const double now = threadCpuMs();
        m_longestStallCpuMs = std::max(m_longestStallCpuMs, now - m_lastTurnCpuMs);
        m_lastTurnCpuMs = now;
        const double wallNow = wallMs(m_clock);
        m_longestStallWallMs = std::max(m_longestStallWallMs, wallNow - m_lastTurnWallMs);
        m_lastTurnWallMs = wallNow;
    });
    turns->start();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        std::printf("longest-gui-stall-cpu-ms %.1f\n", std::max(m_longestStallCpuMs, threadCpuMs() - m_lastTurnCpuMs));
        std::fflush(stdout);
    });
}

void DevHarness::runNext()
{
    // An import's step ends when its files have landed and the local extraction they started
    // has ended (it leads the window to the extracted values when it ends). Parts of a page that
    // are built over the frames after its first are waited for too, as a person waits for the
    // page to fill in before acting on it.
    const QQmlIncubationController *incubation = m_engine ? m_engine->incubationController() : nullptr;
    if (m_typing || m_importing || (m_importScans && m_model->scanningReportUuid())
        || (incubation && incubation->incubatingObjectCount() > 0)) {
        QTimer::singleShot(20, this, &DevHarness::runNext);
        return;
    }
    // A pop-up opening or closing is let finish (its animation may run slower than the clock
    // when frames come late), up to a point.
    if (m_window && popupMoving(m_window)) {
        if (!m_waitingForPopup.isValid())
            m_waitingForPopup.start();
        if (!m_waitingForPopup.hasExpired(targetPatienceMs)) {
            QTimer::singleShot(20, this, &DevHarness::runNext);
            return;
        }
    }
    m_waitingForPopup.invalidate();
    if (m_next >= m_steps.size()) {
        finish();
        return;
    }
    if (!targetShows(m_steps[m_next])) {
        // Rows, cards and sheets are made over the frames after the step that asked for them
        // (later on a busy machine): wait for the item as a person would, up to a point.
        if (!m_waitingForTarget.isValid())
            m_waitingForTarget.start();
        if (!m_waitingForTarget.hasExpired(targetPatienceMs)) {
            QTimer::singleShot(20, this, &DevHarness::runNext);
            return;
        }
    }
    m_waitingForTarget.invalidate();
    m_scrolledForTarget = false;
    m_importScans = false;
    const Step step = m_steps[m_next++];
    if (!run(step))
        m_failed = true;
    // Another program (a test driving the window from outside) says when to go on by making the
    // file.
    if (step.option == QLatin1String("--wait-file") && !QFileInfo::exists(step.values[0])) {
        --m_next;
        QTimer::singleShot(20, this, &DevHarness::runNext);
        return;
    }
    if (step.option == QLatin1String("--wait-workspace") && !workspaceShows()) {
        // Check again shortly; the step ends when the workspace is open.
        --m_next;
        QTimer::singleShot(20, this, &DevHarness::runNext);
        return;
    }
    QTimer::singleShot(m_pause, this, &DevHarness::runNext);
}

bool DevHarness::workspaceShows() const
{
    if (m_model->isLoadingWorkspace())
        return false;
    // The window keeps its opening cover a little longer, until the first screen is built.
    const QObject *root = m_window ? m_window->findChild<QObject *>(QStringLiteral("root")) : nullptr;
    return !root || root->property("cover").toString() != QLatin1String("vaultOpening");
}

bool DevHarness::targetShows(const Step &step)
{
    if (step.option == QLatin1String("--wait-visible") || step.option == QLatin1String("--drag"))
        return findVisible(m_window, step.values[0]) != nullptr;
    if (step.option != QLatin1String("--click") && step.option != QLatin1String("--type")
        && step.option != QLatin1String("--time-typing") && step.option != QLatin1String("--focus"))
        return true;
    // An entry of an open menu that its list has not made yet: scrolled to, once.
    if (!m_scrolledForTarget && !findNamed(m_window, step.values[0])) {
        m_scrolledForTarget = true;
        scrollUntilMade(m_window, step.values[0]);
    }
    if (QQuickItem *named = findNamed(m_window, step.values[0]); named && scrollIntoView(named))
        waitForFrame(m_window);
    return findVisible(m_window, step.values[0]) != nullptr;
}

QCoro::Task<void> DevHarness::waitForImports(QPointer<DevHarness> harness, QCoro::Task<int> imports)
{
    co_await imports;
    if (harness)
        harness->m_importing = false;
}

bool DevHarness::run(const Step &step)
{
    const QString &option = step.option;
    if (option == QLatin1String("--settle-ms")) {
        m_pause = step.values[0].toInt();
        return true;
    }
    if (option == QLatin1String("--wait-workspace") || option == QLatin1String("--wait-file"))
        return true;
    if (option == QLatin1String("--wait-visible")) {
        if (findVisible(m_window, step.values[0]))
            return true;
        complain(QStringLiteral("nothing visible is named ") + step.values[0]);
        return false;
    }
    if (option == QLatin1String("--report-stall")) {
        if (!m_reportFrames) {
            complain(QStringLiteral("--report-stall needs --report-frames"));
            return false;
        }
        std::printf("gui-stall-cpu-ms %.1f\ngui-stall-wall-ms %.1f\n", m_longestStallCpuMs, m_longestStallWallMs);
        std::fflush(stdout);
        m_longestStallCpuMs = 0;
        m_longestStallWallMs = 0;
        return true;
    }
    if (option == QLatin1String("--import")) {
        m_importing = true;
        m_importScans = true;
        waitForImports(this, ui::importing::importAll(*m_model, fileUrls(step.values)));
        return true;
    }
    if (option == QLatin1String("--pick-files")) {
        m_pickedFiles = fileUrls(step.values);
        answerOpenPanel();
        return true;
    }
    if (option == QLatin1String("--save-to")) {
        if (!m_saveLocation) {
            complain(QStringLiteral("the save panel is not scripted"));
            return false;
        }
        m_saveLocation->answerNext(step.values[0]);
        return true;
    }
    if (option == QLatin1String("--section")) {
        const int section = ui::ShellRules::sectionNamed(step.values[0]);
        if (section < 0) {
            complain(QStringLiteral("no section named ") + step.values[0]);
            return false;
        }
        m_model->setSelection(static_cast<app::AppModel::Section>(section));
        return true;
    }
    if (option == QLatin1String("--click") || option == QLatin1String("--type")
        || option == QLatin1String("--time-typing")) {
        if (QQuickItem *named = findNamed(m_window, step.values[0])) {
            // A person clicks what the scrolled window shows: wait for that frame (lists lay out
            // the rows they make for it).
            if (scrollIntoView(named))
                waitForFrame(m_window);
            QCoreApplication::processEvents();
        }
        QQuickItem *item = findVisible(m_window, step.values[0]);
        if (!item) {
            complain(QStringLiteral("nothing visible is named ") + step.values[0]);
            return false;
        }
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        if (option == QLatin1String("--time-typing")) {
            item->forceActiveFocus(Qt::MouseFocusReason);
            m_typing = true;
            m_typingText = step.values[1];
            m_typingIndex = 0;
            m_typingSamples.clear();
            QTimer::singleShot(m_pause, this, &DevHarness::typeNextTimed);
            return true;
        }
        if (option == QLatin1String("--type")) {
            item->forceActiveFocus(Qt::MouseFocusReason);
            for (const QChar c : step.values[1]) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(m_window, &press);
                QCoreApplication::sendEvent(m_window, &release);
            }
        }
        return true;
    }
    if (option == QLatin1String("--focus")) {
        // As Tab brings the keyboard to it: scrolled into view, its focus ring showing.
        QQuickItem *item = findVisible(m_window, step.values[0]);
        if (!item) {
            complain(QStringLiteral("nothing visible is named ") + step.values[0]);
            return false;
        }
        item->forceActiveFocus(Qt::TabFocusReason);
        return true;
    }
    if (option == QLatin1String("--tab-walk")) {
        bool ok = false;
        const int most = step.values[0].toInt(&ok);
        if (!ok || most < 1) {
            complain(QStringLiteral("--tab-walk takes a count and a file"));
            return false;
        }
        QString dump;
        QList<QQuickItem *> reached;
        for (int press = 1; press <= most; ++press) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            // Rows made for the view the keyboard scrolled to are laid out over the next frames.
            waitForFrame(m_window);
            QQuickItem *focus = m_window->activeFocusItem();
            dump += QStringLiteral("step\t%1\n").arg(press) + focusDump(m_window);
            if (reached.contains(focus))
                break;
            reached.append(focus);
        }
        if (!writeDump(step.values[1], dump)) {
            complain(QStringLiteral("could not write ") + step.values[1]);
            return false;
        }
        return true;
    }
    if (option == QLatin1String("--dump-focus")) {
        if (!writeDump(step.values[0], focusDump(m_window))) {
            complain(QStringLiteral("could not write ") + step.values[0]);
            return false;
        }
        return true;
    }
    if (option == QLatin1String("--drag")) {
        QQuickItem *item = findVisible(m_window, step.values[0]);
        bool okX = false, okY = false;
        const QPointF by(step.values[1].toDouble(&okX), step.values[2].toDouble(&okY));
        if (!item || !okX || !okY) {
            complain(item ? QStringLiteral("--drag takes NAME DX DY") : QStringLiteral("nothing visible is named ") + step.values[0]);
            return false;
        }
        // Pressed at the centre, moved there in even steps, let go: a person's drag.
        const QPointF from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(m_window, (from + by * i / steps).toPoint(), 8);
        QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, (from + by).toPoint());
        return true;
    }
    if (option == QLatin1String("--keys")) {
        const QKeySequence sequence = QKeySequence::fromString(step.values[0]);
        if (sequence.isEmpty()) {
            complain(QStringLiteral("not a key sequence: ") + step.values[0]);
            return false;
        }
        QTest::keySequence(m_window, sequence);
        return true;
    }
    if (option == QLatin1String("--drop") || option == QLatin1String("--drag-over")) {
        // As a file manager drags files: it offers copying and moving; the drag enters the
        // window and moves to its centre, and for --drop is let go there.
        QMimeData mime;
        mime.setUrls(fileUrls(step.values));
        const QPointF centre(m_window->width() / 2.0, m_window->height() / 2.0);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(centre.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        QDragMoveEvent move(centre.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &move);
        if (option == QLatin1String("--drag-over"))
            return true;
        QDropEvent drop(centre, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &drop);
        if (drop.isAccepted())
            std::printf("drop accepted %s\n", drop.dropAction() == Qt::CopyAction ? "copy" : "other");
        else
            std::printf("drop refused\n");
        std::fflush(stdout);
        return true;
    }
    if (option == QLatin1String("--app-state")) {
        // The signal the desktop's activation changes arrive by; the window follows it.
        Q_EMIT qApp->applicationStateChanged(step.values[0] == QLatin1String("active") ? Qt::ApplicationActive
                                                                                     : Qt::ApplicationInactive);
        return true;
    }
    if (option == QLatin1String("--resize")) {
        const QStringList parts = step.values[0].split(QLatin1Char('x'));
        if (parts.size() != 2) {
            complain(QStringLiteral("--resize takes WIDTHxHEIGHT"));
            return false;
        }
        m_window->resize(parts[0].toInt(), parts[1].toInt());
        return true;
    }
    if (option == QLatin1String("--screenshot")) {
        const QImage image = m_window->grabWindow();
        if (image.isNull() || !image.save(step.values[0])) {
            complain(QStringLiteral("could not write ") + step.values[0]);
            return false;
        }
        return true;
    }
    if (option == QLatin1String("--dump-visible-text")) {
        if (!writeDump(step.values[0], visibleTextDump())) {
            complain(QStringLiteral("could not write ") + step.values[0]);
            return false;
        }
        return true;
    }
    if (option == QLatin1String("--dump-legibility")) {
        if (!writeDump(step.values[0], legibilityDump())) {
            complain(QStringLiteral("could not write ") + step.values[0]);
            return false;
        }
        return true;
    }
    if (option == QLatin1String("--dump-geometry")) {
        const QRectF windowRect(QPointF(0, 0), m_window->size());
        const auto box = [](const QRectF &rect) {
            return QStringLiteral("%1,%2,%3,%4")
                .arg(qRound(rect.x()))
                .arg(qRound(rect.y()))
                .arg(qRound(rect.width()))
                .arg(qRound(rect.height()));
        };
        QString dump = QStringLiteral("window.size\t%1x%2\n").arg(m_window->width()).arg(m_window->height());
        for (QQuickItem *item : allItems(m_window->contentItem())) {
            if (item->objectName().isEmpty())
                continue;
            const QRectF shown = visibleRect(item, windowRect);
            if (shown.isEmpty())
                continue;
            dump += item->objectName() + QLatin1Char('\t')
                + box(item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))) + QLatin1Char('\t')
                + box(shown) + QLatin1Char('\n');
        }
        if (!writeDump(step.values[0], dump)) {
            complain(QStringLiteral("could not write ") + step.values[0]);
            return false;
        }
        return true;
    }
    complain(QStringLiteral("unknown step ") + option);
    return false;
}

std::optional<double> DevHarness::legibilityUnderCover(QQuickItem *item, const QRectF &glyphs, const QRectF &visible)
{
    const QRectF windowRect(QPointF(0, 0), m_window->size());
    const Cover cover = seeThroughCover(item, glyphs, windowRect);
    // A stand-in laid in a layout or a positioner would be placed by it.
    if (!cover.holder || !m_engine || cover.holder->inherits("QQuickLayout") || cover.holder->inherits("QQuickBasePositioner"))
        return std::nullopt;
    // The ground: the picture with the text hidden (its opacity only, so nothing moves).
    const qreal opacity = item->opacity();
    item->setOpacity(0);
    waitForFrame(m_window);
    const QImage ground = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
    item->setOpacity(opacity);
    // The ink: a stand-in of the text's colour over its lines, laid above the text and under the
    // cover, drawn as the text's full strokes would be.
    QQmlComponent component(m_engine);
    component.setData("import QtQuick\nRectangle {}", QUrl());
    std::unique_ptr<QObject> created(component.create());
    auto *standIn = qobject_cast<QQuickItem *>(created.get());
    if (!standIn)
        return std::nullopt;
    QColor colour = item->property("color").value<QColor>();
    qreal chain = 1;
    for (QQuickItem *at = item; at && at != cover.holder; at = at->parentItem())
        chain *= at->opacity();
    colour.setAlphaF(float(colour.alphaF() * chain));
    standIn->setProperty("color", colour);
    standIn->setParentItem(cover.holder);
    standIn->setZ(cover.above->z());
    standIn->stackBefore(cover.above);
    const QRectF box = cover.holder->mapRectFromScene(glyphs);
    standIn->setPosition(box.topLeft());
    standIn->setSize(box.size());
    waitForFrame(m_window);
    const QImage ink = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
    created.reset();
    waitForFrame(m_window);

    // Column by column across the lines: the ink's contrast on the ground, the median down the
    // column; the text reads as well as its worst column.
    const qreal scale = ground.width() / qMax<qreal>(1, m_window->width());
    const QRect pixels = QRectF((glyphs & visible).topLeft() * scale, (glyphs & visible).size() * scale)
                             .adjusted(0.5, 0.5, -0.5, -0.5)
                             .toAlignedRect()
                         & ground.rect() & ink.rect();
    if (pixels.isEmpty())
        return std::nullopt;
    double worst = 21;
    QList<double> column;
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
        column.clear();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            column.append(ui::rules::contrastRatio(QColor(ink.pixel(x, y)), QColor(ground.pixel(x, y))));
        std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
        worst = std::min(worst, column[column.size() / 2]);
    }
    return worst;
}

QString DevHarness::legibilityDump()
{
    const QRectF windowRect(QPointF(0, 0), m_window->size());
    const PopupLayers layers = popupLayers(m_window);
    // The page a person would scroll to read the rest: the largest scrolling list in front that
    // has more to show than fits.
    QQuickItem *page = nullptr;
    qreal pageArea = 0;
    for (QQuickItem *item : allItems(m_window->contentItem())) {
        if (!item->inherits("QQuickFlickable") || !item->property("interactive").toBool()
            || item->property("contentHeight").toReal() <= item->height() + 1)
            continue;
        const QRectF visible = visibleRect(item, windowRect);
        if (visible.isEmpty() || !inFront(item, visible, layers))
            continue;
        if (visible.width() * visible.height() > pageArea) {
            page = item;
            pageArea = visible.width() * visible.height();
        }
    }
    const qreal startY = page ? page->property("contentY").toReal() : 0;
    const qreal originY = page ? page->property("originY").toReal() : 0;
    const qreal endY = page ? originY + page->property("contentHeight").toReal() - page->height() : 0;
    QString dump;
    QSet<QQuickItem *> measured;
    for (qreal y = page ? originY : 0;; y += page->height() * 0.8) {
        if (page) {
            page->setProperty("contentY", std::min(y, endY));
            // Rows made for the new position are laid out over the next frames.
            waitForFrame(m_window);
            const QQmlIncubationController *incubation = m_engine ? m_engine->incubationController() : nullptr;
            for (int i = 0; i < 50 && incubation && incubation->incubatingObjectCount() > 0; ++i)
                waitForFrame(m_window);
            waitForFrame(m_window);
        }
        const QImage picture = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal scale = picture.width() / qMax<qreal>(1, m_window->width());
        const auto scaled = [scale](const QRectF &rect) { return QRectF(rect.topLeft() * scale, rect.size() * scale); };
        const QRectF pageRect = page ? visibleRect(page, windowRect) : QRectF();
        for (QQuickItem *item : allItems(m_window->contentItem())) {
            if (measured.contains(item))
                continue;
            const QString text = shownText(item);
            const QRectF visible = text.isEmpty() ? QRectF() : visibleRect(item, windowRect);
            const QRectF glyphs = visible.isEmpty() ? QRectF() : glyphBox(item, visible);
            if (glyphs.isEmpty() || !inFront(item, glyphs, layers))
                continue;
            // On the page, a text is measured once it shows whole (or at the page's end).
            bool onPage = false;
            for (QQuickItem *at = item->parentItem(); at && page && !onPage; at = at->parentItem())
                onPage = at == page;
            if (onPage && y < endY && !pageRect.contains(item->mapRectToScene(item->boundingRect())))
                continue;
            measured.insert(item);
            const QFont font = item->property("font").value<QFont>();
            // Under a see-through fill the text is read from the picture; else from its colour.
            const std::optional<double> covered = legibilityUnderCover(item, glyphs, visible);
            const double ratio = covered ? *covered : legibility(item, picture, scaled(glyphs), scaled(visible));
            dump += item->objectName() + QLatin1Char('\t') + text + QLatin1Char('\t')
                + QString::number(ratio, 'f', 2) + QLatin1Char('\t')
                + (item->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")) + QLatin1Char('\t')
                + QString::number(textPixelSize(item), 'g', 4) + QLatin1Char('\t') + QString::number(font.weight())
                + QLatin1Char('\n');
        }
        if (!page || y >= endY)
            break;
    }
    if (page) {
        page->setProperty("contentY", startY);
        waitForFrame(m_window);
    }
    return dump;
}

void DevHarness::answerOpenPanel()
{
    if (!m_pickedFiles)
        return;
    // An open panel is a file dialog named "….panel" inside a sheet that has finish(urls).
    for (QObject *object : m_window->findChildren<QObject *>()) {
        if (!object->inherits("QQuickAbstractDialog") || !object->objectName().endsWith(QLatin1String(".panel"))
            || !object->property("visible").toBool() || !object->parent())
            continue;
        // The sheet that owns the panel: the nearest object up the parent chain with finish().
        QObject *owner = object->parent();
        while (owner && owner->metaObject()->indexOfMethod("finish(QVariant)") < 0)
            owner = owner->parent();
        if (!owner)
            continue;
        const QList<QUrl> urls = *m_pickedFiles;
        m_pickedFiles.reset();
        QMetaObject::invokeMethod(object, "close");
        QMetaObject::invokeMethod(owner, "finish", Q_ARG(QVariant, QVariant::fromValue(urls)));
        return;
    }
    QTimer::singleShot(20, this, &DevHarness::answerOpenPanel);
}

void DevHarness::typeNextTimed()
{
    if (m_typingIndex >= m_typingText.size()) {
        double max = 0;
        double sum = 0;
        for (double sample : m_typingSamples) {
            max = qMax(max, sample);
            sum += sample;
        }
        std::printf("typing-ms max %.2f mean %.2f count %lld\n", max,
                    m_typingSamples.isEmpty() ? 0.0 : sum / double(m_typingSamples.size()),
                    static_cast<long long>(m_typingSamples.size()));
        std::fflush(stdout);
        m_typing = false;
        return;
    }
    const QString character(m_typingText.at(m_typingIndex++));
    auto clock = std::make_shared<QElapsedTimer>();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_window, &QQuickWindow::frameSwapped, this, [this, clock, connection] {
        disconnect(*connection);
        m_typingSamples.append(double(clock->nsecsElapsed()) / 1e6);
        QTimer::singleShot(30, this, &DevHarness::typeNextTimed);
    });
    clock->start();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
    QCoreApplication::sendEvent(m_window, &press);
    QCoreApplication::sendEvent(m_window, &release);
    // A character that changes nothing on screen still ends with a frame.
    m_window->update();
}

void DevHarness::finish()
{
    if (!m_quitAfter) {
        if (m_failed)
            complain(QStringLiteral("a step failed"));
        return;
    }
    const int status = m_failed ? 3 : 0;
    QTimer::singleShot(*m_quitAfter, this, [status] { QCoreApplication::exit(status); });
}

} // namespace orvu::harness
