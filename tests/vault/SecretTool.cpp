/*
 * Drives the secret-tool command, one process per call, and judges the outcome by its exit code or
 * its printed text. Every function goes through run(), which blocks until the process ends or a
 * time limit passes. Counting and reading creation times both parse the listing of a search for
 * all items with the two attributes.
 */
#include "SecretTool.h"

#include <QProcess>

namespace secrettool {

namespace {

struct Result
{
    // Stays -1 when the tool did not start, ran out of time or crashed, so a comparison with 0
    // treats these as failures.
    int exitCode = -1;
    QByteArray out;
};

Result run(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    // The tool reads the secret from standard input up to its end, so without this close a store
    // would wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Waits for the killed process to end, so that QProcess is not destroyed while it still
        // runs.
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

} // namespace

bool store(const QString &service, const QString &account, const QByteArray &secret, const QStringList &more)
{
    return run(QStringList{QStringLiteral("store"), QStringLiteral("--label=outside tool"), QStringLiteral("service"),
                           service, QStringLiteral("account"), account}
                   + more,
               secret)
               .exitCode
        == 0;
}

std::optional<QByteArray> lookup(const QString &service, const QString &account)
{
    const Result result = run({QStringLiteral("lookup"), QStringLiteral("service"), service,
                               QStringLiteral("account"), account});
    // An item with an empty secret and exit code 0 gives an empty byte array, which differs from
    // no value.
    if (result.exitCode != 0)
        return std::nullopt;
    return result.out;
}

int count(const QString &service, const QString &account)
{
    const Result result = run({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), service,
                               QStringLiteral("account"), account});
    int items = 0;
    for (const QByteArray &line : result.out.split('\n')) {
        // Each item in the listing opens with its object path in brackets, so these lines are
        // counted. Empty output gives 0.
        if (line.startsWith("[/"))
            ++items;
    }
    return items;
}

void clear(const QString &service, const QString &account)
{
    run({QStringLiteral("clear"), QStringLiteral("service"), service, QStringLiteral("account"), account});
}

QStringList createdTimes(const QString &service, const QString &account)
{
    const Result result = run({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), service,
                               QStringLiteral("account"), account});
    QStringList times;
    for (const QByteArray &line : result.out.split('\n')) {
        // The prefix "created = " is 10 bytes long, so "created = 2026-01-02 03:04:05" leaves
        // "2026-01-02 03:04:05".
        if (line.startsWith("created = "))
            times << QString::fromUtf8(line.mid(10));
    }
    return times;
}

} // namespace secrettool
