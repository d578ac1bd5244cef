// 200 cards on one screen, drawn two ways:
//   0 "chrome": the kit's GlassCard, whose fill, gradient border and shadow are one CardChrome
//     item (two scene-graph nodes: the shared nine-slice shadow texture and one vertex-coloured
//     geometry that batches with every other card's);
//   1 "layered": the card as it was drawn before: a nine-slice shadow image, a rounded Rectangle
//     and a gradient outline Shape rendered through a 4× multisampled layer of its own.
// Three measures, each until the frame is on screen: building the 200 cards; a frame after the
// colour scheme changes (every card's colours change); a frame after the grid moves by one point
// (nothing changes but the position).
//
// Needs a display with OpenGL (Mesa under Xvfb is enough):
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_cards
// (QT_QUICK_BACKEND=software measures the software renderer instead.) It prints the renderer it
// measured: under a display it takes the window system even where the offscreen platform is set.

#include "support/ScreenBench.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQuickItem>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int cardCount = 200;

const char *const chromeCard = R"(
    GlassCard {
        width: 118; height: 34; padding: 0
        Item {}
    }
)";

const char *const layeredCard = R"(
    Item {
        width: 118; height: 34
        Shadow {
            anchors.fill: parent
            radius: Theme.cardRadius; blur: 16; offsetY: 9
            color: Theme.cardShadowColor
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.cardRadius
            color: Theme.cardFill
        }
        Shape {
            id: outline
            anchors.fill: parent
            antialiasing: true
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4
            layer.sourceRect: Qt.rect(-2, -2, width + 4, height + 4)
            ShapePath {
                strokeColor: "transparent"
                strokeWidth: 0
                fillRule: ShapePath.OddEvenFill
                fillGradient: LinearGradient {
                    x1: 0; y1: 0; x2: outline.width; y2: outline.height
                    GradientStop { position: 0; color: Theme.cardBorderStops[0] }
                    GradientStop { position: 0.5; color: Theme.cardBorderStops[1] }
                    GradientStop { position: 1; color: Theme.cardBorderStops[2] }
                }
                PathSvg { path: ViewRules.outlinePath(outline.width, outline.height, Theme.cardRadius, Theme.cardBorderWidth) }
            }
        }
    }
)";

QByteArray gridSource(int variant)
{
    return QByteArray(R"(
        import QtQuick
        import QtQuick.Shapes
        import Orvu
        Grid {
            x: 10; y: 10
            columns: 10; spacing: 12
            Repeater {
                model: )") + QByteArray::number(cardCount) + R"(
                delegate: )" + (variant == 0 ? chromeCard : layeredCard) + R"(
            }
        })";
}

struct Fixture : orvu::bench::ScreenWindow
{
    explicit Fixture(int variant)
        : ScreenWindow(QSize(1320, 860), gridSource(variant), QStringLiteral("Cards.qml"))
    {
    }
};

void buildToFrame(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QQuickItem> grid(fixture.build());
        if (!grid) {
            state.SkipWithError("the cards did not load");
            return;
        }
        fixture.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

void schemeChangeToFrame(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)));
    std::unique_ptr<QQuickItem> grid(fixture.build());
    if (!grid) {
        state.SkipWithError("the cards did not load");
        return;
    }
    fixture.waitForFrame();
    orvu::ui::Theme *theme = orvu::ui::Theme::instance();
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        QElapsedTimer clock;
        clock.start();
        theme->setAppearance(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        fixture.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    theme->setAppearance(QStringLiteral("light"));
}

void moveToFrame(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)));
    std::unique_ptr<QQuickItem> grid(fixture.build());
    if (!grid) {
        state.SkipWithError("the cards did not load");
        return;
    }
    fixture.waitForFrame();
    int step = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        grid->setX(10 + (++step % 2));
        fixture.waitForFrame();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(buildToFrame)->ArgName("layered")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(schemeChangeToFrame)->ArgName("layered")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(moveToFrame)->ArgName("layered")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char **argv)
{
    orvu::bench::useWindowSystem();
    QApplication app(argc, argv);
    orvu::ui::prepareApplication();
    orvu::ui::Theme::instance()->setAppearance(QStringLiteral("light"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
