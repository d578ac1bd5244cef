// The AI views over the benchmarks' library of 200 reports, in a Qt Quick window with the real
// "Orvu" module and coordinator:
//   pickerOpen/0 a toast, /1 an analysis progress text, /2 one cloud provider connecting and
//     disconnecting, each with the provider picker open: from the change to the event loop
//     being idle again (idle_ms, goal under 8 ms) and to the next frame on screen (frame_ms);
//   transcriptAppend: one reply appended to a 1,000-message coach transcript (goal under 16 ms;
//     the counter bubblesKept is 1 when the bubble that was first on screen survived);
//   providerSwitch: the coach switching between two providers of 500 messages each (goal under
//     50 ms).
//
// Needs the keyring for the vault key and a display (or the offscreen platform):
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software scripts/with-test-services build/default/bench/bench_ai_views

#include "BenchLibrary.h"
#include "support/ScreenBench.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace orvu;
using namespace orvu::app;

namespace {

// One coordinator on the real ports for the whole run (the QML singleton is registered once).
struct Workspace : bench::Workspace
{
    Workspace()
        : bench::Workspace(bench::makeLibrary(200))
    {
        ui::Theme::instance()->followWorkspace(model.get());
    }

    static Workspace &shared()
    {
        static Workspace workspace;
        return workspace;
    }
};

struct Window : bench::ScreenWindow
{
    std::unique_ptr<QQuickItem> root;

    explicit Window(const QByteArray &source)
        : ScreenWindow(QSize(1320, 860), source, QStringLiteral("AiViews.qml"))
        , root(build())
    {
        if (root)
            settle(400);
    }

    // Runs the event loop for `ms`.
    static void settle(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Runs what the change posted until nothing is left.
    static void idle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Runs `change`, then reports the time until the event loop is idle and until the frame.
    template<typename Change>
    std::pair<double, double> time(Change change)
    {
        QElapsedTimer clock;
        clock.start();
        change();
        idle();
        const double idleMs = double(clock.nsecsElapsed()) / 1e6;
        waitForFrame();
        return {idleMs, double(clock.nsecsElapsed()) / 1e6};
    }
};

void report(benchmark::State &state, double idleSum, double frameSum, qint64 count)
{
    state.counters["idle_ms"] = benchmark::Counter(idleSum / double(count));
    state.counters["frame_ms"] = benchmark::Counter(frameSum / double(count));
}

void pickerOpen(benchmark::State &state)
{
    Workspace &workspace = Workspace::shared();
    AppModel &model = *workspace.model;
    Window window(R"(
import QtQuick
import Orvu
Item {
    width: 1320; height: 860
    SheetHost { anchors.fill: parent }
})");
    if (!window.root) {
        state.SkipWithError("the sheet host did not load");
        return;
    }
    model.requestAnalysis(model.reports()->data(model.reports()->index(0), Qt::UserRole + 1).toString());
    Window::settle(600);
    if (model.providerPickerReport().isNull()) {
        state.SkipWithError("the picker did not open");
        return;
    }

    double idleSum = 0;
    double frameSum = 0;
    qint64 i = 0;
    for (auto _ : state) {
        ++i;
        std::pair<double, double> times;
        switch (state.range(0)) {
        case 0:
            times = window.time([&] { model.showToast(QStringLiteral("Toast %1").arg(i)); });
            break;
        case 1:
            times = window.time([&] { AppModelTestAccess::setAnalysisProgress(model, QStringLiteral("Page %1").arg(i)); });
            break;
        default:
            times = window.time([&] {
                AppModelTestAccess::setConnected(model, i % 2 ? QSet<AIProvider>{AIProvider::claude} : QSet<AIProvider>{});
            });
            break;
        }
        state.SetIterationTime(times.first / 1000);
        idleSum += times.first;
        frameSum += times.second;
    }
    report(state, idleSum, frameSum, i);
    model.setProviderPickerReport(QVariant());
    AppModelTestAccess::setConnected(model, {});
}

QList<ChatMessage> transcript(int count, const QList<AIProvider> &providers)
{
    QList<ChatMessage> messages;
    const QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        ChatMessage message;
        message.id = QUuid::createUuid();
        message.role = i % 2 ? ChatRole::assistant : ChatRole::user;
        message.provider = providers.at((i / 2) % providers.size());
        message.text = i % 2 ? QStringLiteral("A reply of a few sentences about the reviewed markers, number %1. "
                                              "It explains what the values mean and what to ask next.")
                                   .arg(i)
                             : QStringLiteral("Question %1 about my results?").arg(i);
        message.createdAt = start.addSecs(i * 30);
        messages.append(message);
    }
    return messages;
}

const QByteArray coachSource = R"(
import QtQuick
import Orvu
Item {
    width: 1320; height: 860
    CoachScreen { width: 1100 }
})";

void transcriptAppend(benchmark::State &state)
{
    Workspace &workspace = Workspace::shared();
    AppModel &model = *workspace.model;
    model.setSelectedChatProvider(AppModel::Provider::OpenAI);
    QList<ChatMessage> messages = transcript(1000, {AIProvider::openAI});
    AppModelTestAccess::setChatMessages(model, messages);
    Window window(coachSource);
    if (!window.root) {
        state.SkipWithError("the coach did not load");
        return;
    }
    auto *list = window.root->findChild<QQuickItem *>(QStringLiteral("chat.transcript"));
    QQuickItem *firstShown = nullptr;
    if (list)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, firstShown), Q_ARG(int, 0));

    double idleSum = 0;
    double frameSum = 0;
    qint64 i = 0;
    for (auto _ : state) {
        ++i;
        ChatMessage reply = transcript(1, {AIProvider::openAI}).constFirst();
        reply.role = ChatRole::assistant;
        reply.text = QStringLiteral("Appended reply %1.").arg(i);
        messages.append(reply);
        const auto times = window.time([&] { AppModelTestAccess::setChatMessages(model, messages); });
        state.SetIterationTime(times.first / 1000);
        idleSum += times.first;
        frameSum += times.second;
    }
    QQuickItem *after = nullptr;
    if (list)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, after), Q_ARG(int, 0));
    report(state, idleSum, frameSum, i);
    state.counters["messages"] = benchmark::Counter(double(messages.size()));
    state.counters["bubblesKept"] = benchmark::Counter(firstShown && firstShown == after ? 1 : 0);
    AppModelTestAccess::setChatMessages(model, {});
}

void providerSwitch(benchmark::State &state)
{
    Workspace &workspace = Workspace::shared();
    AppModel &model = *workspace.model;
    model.setSelectedChatProvider(AppModel::Provider::OpenAI);
    AppModelTestAccess::setChatMessages(model, transcript(1000, {AIProvider::openAI, AIProvider::claude}));
    Window window(coachSource);
    if (!window.root) {
        state.SkipWithError("the coach did not load");
        return;
    }
    double idleSum = 0;
    double frameSum = 0;
    qint64 i = 0;
    for (auto _ : state) {
        ++i;
        const auto next = i % 2 ? AppModel::Provider::Claude : AppModel::Provider::OpenAI;
        const auto times = window.time([&] { model.setSelectedChatProvider(next); });
        state.SetIterationTime(times.first / 1000);
        idleSum += times.first;
        frameSum += times.second;
    }
    report(state, idleSum, frameSum, i);
    AppModelTestAccess::setChatMessages(model, {});
}

} // namespace

BENCHMARK(pickerOpen)->DenseRange(0, 2)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(transcriptAppend)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(providerSwitch)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (!ui::prepareApplication())
        std::fprintf(stderr, "warning: a bundled font did not load\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
