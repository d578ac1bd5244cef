// The command palette's search, keystroke by keystroke, in the real window on a 200-report library
// (the development program under a display; its harness types into the search field one character
// at a time and times each from the key press to the frame that shows its results). Counters:
// typing_max_ms and typing_mean_ms over "report-19" typed into the palette. Goal: every
// keystroke drawn within 16 ms.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/default/bench/bench_palette

#include "BenchLibrary.h"
#include "harness/FileKeychainBackend.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void paletteTyping(benchmark::State &state)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    const QString secrets = home.filePath(QStringLiteral("secrets.json"));
    QDir().mkpath(data);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    orvu::KeychainStore::setBackend(std::make_shared<orvu::harness::FileKeychainBackend>(secrets));
    orvu::LocalEncryptedStore(data).saveState(orvu::bench::makeLibrary(int(state.range(0))));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    static const QRegularExpression typing(QStringLiteral("typing-ms max ([0-9.]+) mean ([0-9.]+)"));
    double maxSum = 0;
    double meanSum = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ORVU_DEV_PROGRAM),
                      {QStringLiteral("--secrets-file"), secrets, QStringLiteral("--wait-workspace"),
                       QStringLiteral("--keys"), QStringLiteral("Ctrl+K"), QStringLiteral("--settle-ms"),
                       QStringLiteral("400"), QStringLiteral("--time-typing"), QStringLiteral("palette.query"),
                       QStringLiteral("report-19"), QStringLiteral("--quit-after"), QStringLiteral("0")});
        if (!process.waitForFinished(120000)) {
            process.kill();
            state.SkipWithError("the program did not quit");
            return;
        }
        const QRegularExpressionMatch match = typing.match(QString::fromUtf8(process.readAllStandardOutput()));
        if (!match.hasMatch()) {
            state.SkipWithError("no typing figures");
            return;
        }
        maxSum += match.captured(1).toDouble();
        meanSum += match.captured(2).toDouble();
    }
    state.counters["typing_max_ms"] = maxSum / double(state.iterations());
    state.counters["typing_mean_ms"] = meanSum / double(state.iterations());
}

} // namespace

BENCHMARK(paletteTyping)->Arg(200)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
