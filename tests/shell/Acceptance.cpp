/*
 * Runs the program as a child process in a home directory of its own and reads back what it did.
 * ProgramHome sets up the files first: seed and writeSetting write to the same paths that start
 * later hands to the child, so both belong before the start. run waits for the end and collects
 * exit code and output, and problem turns them into a message or an empty text. readDump parses a
 * tab-separated dump into a Dump that can be searched by name or text.
 */
#include "Acceptance.h"

#include "harness/FileKeychainBackend.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace orvu::test {

bool Dump::hasText(const QString &text) const
{
    for (const auto &line : lines) {
        if (line.second == text)
            return true;
    }
    return false;
}

// Returns every match in file order, since a name may occur more than once.
QStringList Dump::named(const QString &name) const
{
    QStringList texts;
    for (const auto &line : lines) {
        if (line.first == name)
            texts.append(line.second);
    }
    return texts;
}

bool Dump::hasNameStartingWith(const QString &prefix) const
{
    for (const auto &line : lines) {
        if (line.first.startsWith(prefix))
            return true;
    }
    return false;
}

Dump readDump(const QString &path)
{
    Dump dump;
    QFile file(path);
    // A file that cannot be opened gives an empty Dump, the same as a file without lines.
    if (!file.open(QIODevice::ReadOnly))
        return dump;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Only the first tab separates, so the text may contain more of them. Without a tab the
        // index is -1, and both name and text become the whole line.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString name = line.left(tab);
        const QString text = line.mid(tab + 1);
        if (name == QLatin1String("window.size")) {
            const QStringList parts = text.split(QLatin1Char('x'));
            // value() gives an empty string for a missing part, which converts to 0: 800x600
            // becomes 800 by 600, a bare 800 becomes 800 by 0.
            dump.windowSize = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (name == QLatin1String("window.id")) {
            dump.windowId = text;
        } else {
            dump.lines.append({name, text});
        }
    }
    return dump;
}

ProgramHome::ProgramHome()
{
    QDir().mkpath(path(QStringLiteral("runtime")));
    // The XDG rules ask for a runtime directory that only its owner can enter, mode 0700.
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void ProgramHome::seed(const OrvuState &state)
{
    // The backend is set before the store is used, and on the same secrets.json that start passes
    // to the program. It stays set in this process after seed returns.
    KeychainStore::setBackend(std::make_shared<harness::FileKeychainBackend>(path(QStringLiteral("secrets.json"))));
    LocalEncryptedStore(path(QStringLiteral("data"))).saveState(state);
}

void ProgramHome::writeSetting(const QString &key, const QVariant &value)
{
    QSettings settings(path(QStringLiteral("config/Orvu/Orvu.conf")), QSettings::IniFormat);
    settings.setValue(key, value);
    // Writes the file at once, so a program started next finds the setting.
    settings.sync();
}

void ProgramHome::start(QProcess &process, const QStringList &arguments, const QProcessEnvironment &extra) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The software renderer shows the first frame soonest on a busy machine.
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Added last, so a caller can override each of the variables above.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVU_DEV_PROGRAM),
                  QStringList{QStringLiteral("--secrets-file"), path(QStringLiteral("secrets.json"))} + arguments);
}

Run ProgramHome::finished(QProcess &process)
{
    Run run;
    // After a crash the exit code has no meaning, so -1 stands for it and problem reports it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

Run ProgramHome::run(const QStringList &arguments, const QProcessEnvironment &extra) const
{
    QProcess process;
    start(process, arguments, extra);
    if (!process.waitForFinished(120000)) {
        process.kill();
        // kill only sends the signal; this wait lets the process end before the QProcess is
        // destroyed.
        process.waitForFinished();
        Run run;
        run.err = QStringLiteral("the program did not quit");
        return run;
    }
    return finished(process);
}

QString ProgramHome::problem(const Run &run)
{
    // The error text is inserted last, so a %1 inside it is not taken for a placeholder.
    if (run.exitCode != 0)
        return QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.err);
    // QML errors are only logged and can leave the exit code at 0, so the error output is searched
    // for their typical wording.
    static const QRegularExpression qmlProblem(
        QStringLiteral("qrc:/|TypeError|ReferenceError|Binding loop|is not a type|Cannot assign"));
    if (qmlProblem.match(run.err).hasMatch())
        return run.err;
    return {};
}

} // namespace orvu::test
