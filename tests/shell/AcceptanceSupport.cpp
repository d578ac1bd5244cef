/*
 * Runs the development program as a child process on a throw-away home and turns what it leaves
 * behind into values a test can compare. A test constructs the home, seeds its vault and settings,
 * and then calls run() with harness steps; seeding has to come first, because the child sees the
 * prepared state only through the files under the temporary folder. The result of the run goes to
 * problemsOf(), and a dump that the steps asked for is read back with readTextDump().
 */
#include "AcceptanceSupport.h"

#include "Records.h"
#include "harness/FileKeychainBackend.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

namespace orvu::test {

bool TextDump::hasText(const QString &text) const
{
    for (const auto &line : lines) {
        if (line.second == text)
            return true;
    }
    return false;
}

bool TextDump::mentions(const QString &part) const
{
    for (const auto &line : lines) {
        if (line.second.contains(part))
            return true;
    }
    return false;
}

QStringList TextDump::named(const QString &name) const
{
    QStringList texts;
    for (const auto &line : lines) {
        if (line.first == name)
            texts.append(line.second);
    }
    return texts;
}

QString TextDump::all() const
{
    QStringList texts;
    for (const auto &line : lines)
        texts.append(line.first + QLatin1Char('=') + line.second);
    return texts.join(QLatin1Char('\n'));
}

TextDump readTextDump(const QString &path)
{
    TextDump dump;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return dump;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Without a tab indexOf() gives -1, and left(-1) and mid(0) both return the whole line, so
        // such a line is kept with the same name and text.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString name = line.left(tab);
        const QString text = line.mid(tab + 1);
        if (name == QLatin1String("window.size")) {
            // "1080x726" becomes QSize(1080, 726); a missing or unreadable part counts as 0.
            const QStringList parts = text.split(QLatin1Char('x'));
            dump.windowSize = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (name == QLatin1String("window.id")) {
            dump.windowId = text;
        } else {
            dump.lines.append({name, text});
        }
    }
    return dump;
}

AcceptanceHome::AcceptanceHome()
{
    QDir().mkpath(path(QStringLiteral("runtime")));
    // The XDG base directory rules want the runtime folder open to its owner alone.
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(path(QStringLiteral("config/Orvu")));
}

void AcceptanceHome::seedSampleLibrary()
{
    // The backend uses the same file that run() names with --secrets-file, so this process and the
    // program share one keyring.
    KeychainStore::setBackend(std::make_shared<harness::FileKeychainBackend>(secretsFile()));
    LocalEncryptedStore(path(QStringLiteral("data"))).saveState(sampleLibrary());
}

void AcceptanceHome::setSetting(const QString &key, const QVariant &value)
{
    QSettings settings(path(QStringLiteral("config/Orvu/Orvu.conf")), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
}

ProgramRun AcceptanceHome::run(const QStringList &steps, const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Added last, so a caller's value replaces one set above, QT_QUICK_BACKEND for instance.
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVU_DEV_PROGRAM), QStringList{QStringLiteral("--secrets-file"), secretsFile()} + steps);
    ProgramRun run;
    // Also false when the program could not be started. The exit code then stays -1, which
    // problemsOf() reports.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("the program did not quit");
        return run;
    }
    // A crash has no exit code of its own, so it is given -1 and cannot pass for status 0.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString problemsOf(const ProgramRun &run)
{
    if (run.exitCode != 0)
        return QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.err);
    static const QRegularExpression qmlProblem(
        QStringLiteral("qrc:/|TypeError|ReferenceError|Binding loop|is not a type|Cannot assign"));
    if (qmlProblem.match(run.err).hasMatch())
        return run.err;
    return QString();
}

} // namespace orvu::test
