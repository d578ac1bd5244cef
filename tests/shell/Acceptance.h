#pragma once

// What the window's acceptance suites share: the development program started for real (under
// Xvfb) on a vault made by the real store, with the keyring kept in a file, driven by harness
// steps; and the visible-text dumps it writes, read back.

#include "Records.h"
#include "harness/FileKeychainBackend.h"
#include "model/Enumerations.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QRect>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace orvu::acceptance {


struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The lines "objectName<TAB>text" of a dump, its window size and the item with keyboard focus.
struct Dump
{
    QSize windowSize;
    QString windowId;
    QString focus;
    QList<QPair<QString, QString>> lines;

    // window.id as a number (it is written in hexadecimal); 0 when there is none.
    quint32 windowNumber() const { return windowId.toUInt(nullptr, 16); }
    bool has(const QString &name, const QString &text) const { return lines.contains({name, text}); }
    bool hasText(const QString &text) const
    {
        for (const auto &line : lines) {
            if (line.second == text)
                return true;
        }
        return false;
    }
    QStringList named(const QString &name) const
    {
        QStringList texts;
        for (const auto &line : lines) {
            if (line.first == name)
                texts.append(line.second);
        }
        return texts;
    }
};

inline Dump readDump(const QString &path)
{
    Dump dump;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return dump;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString name = line.left(tab);
        const QString text = line.mid(tab + 1);
        if (name == QLatin1String("window.size")) {
            const QStringList parts = text.split(QLatin1Char('x'));
            dump.windowSize = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (name == QLatin1String("window.id")) {
            dump.windowId = text;
        } else if (name == QLatin1String("window.focus")) {
            dump.focus = text;
        } else {
            dump.lines.append({name, text});
        }
    }
    return dump;
}

// A geometry dump (--dump-geometry): every named item on screen with its box in window
// coordinates and the part of that box that shows.
struct Geometry
{
    struct Item
    {
        QRect box;
        QRect shown;
        // Whole: nothing of the item is cut away.
        bool whole() const { return shown == box; }
    };
    QSize windowSize;
    QMultiHash<QString, Item> items;

    QList<Item> named(const QString &name) const { return items.values(name); }
};

inline Geometry readGeometry(const QString &path)
{
    Geometry geometry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return geometry;
    const auto rect = [](const QString &text) {
        const QStringList parts = text.split(QLatin1Char(','));
        return QRect(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(), parts.value(3).toInt());
    };
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(0) == QLatin1String("window.size")) {
            const QStringList parts = fields.value(1).split(QLatin1Char('x'));
            geometry.windowSize = QSize(parts.value(0).toInt(), parts.value(1).toInt());
        } else if (fields.size() == 3) {
            geometry.items.insert(fields[0], {rect(fields[1]), rect(fields[2])});
        }
    }
    return geometry;
}

// The window's smallest size and a roomy one: the rows of a `_data()` table with one column, "size".
inline void addWindowSizes()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("1080x726") << QStringLiteral("1080x726");
    QTest::newRow("1320x860") << QStringLiteral("1320x860");
}

// The sections by case name and title, in case order.
inline const QList<QPair<QString, OrvuSection>> &sections()
{
    static const QList<QPair<QString, OrvuSection>> list{
        {"today", OrvuSection::today},     {"records", OrvuSection::records},
        {"review", OrvuSection::review},   {"biomarkers", OrvuSection::biomarkers},
        {"trends", OrvuSection::trends},   {"history", OrvuSection::history},
        {"timeline", OrvuSection::timeline}, {"plan", OrvuSection::plan},
        {"coach", OrvuSection::coach},     {"progress", OrvuSection::progress},
        {"careTeam", OrvuSection::careTeam}, {"modelSettings", OrvuSection::modelSettings},
        {"privacy", OrvuSection::privacy},
    };
    return list;
}


// A throw-away home for one run of the program: its data, settings and runtime folders, a vault
// with the small sample library (which has a profile name, so no first-run sheet) and the keyring
// file. Call prepare() first (from a test's init()).
class Rig
{
public:
    std::unique_ptr<QTemporaryDir> m_home;
    // Set before starting the program: further environment, and whether the keyring is the file
    // (the default) or the session's Secret Service.
    QMap<QString, QString> extraEnvironment;
    bool fileKeyring = true;
    // The program started, when not the build's development program (a copy of it elsewhere).
    QString program;

    QString path(const QString &name) const { return m_home->filePath(name); }

    // A vault with the small sample library (which has a profile name, so no first-run sheet).
    void seedVault()
    {
        KeychainStore::setBackend(std::make_shared<harness::FileKeychainBackend>(path("secrets.json")));
        LocalEncryptedStore(path("data")).saveState(test::sampleLibrary());
        QVERIFY(LocalEncryptedStore(path("data")).hasStoredData());
    }

    // Runs the program with `arguments` (harness steps) and waits for it to quit by itself. Every
    // run must end cleanly without a QML warning.
    void startProgram(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", path("data"));
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // The window draws with the scene graph and render loop the program chooses for this
        // desktop, as a user's does: nothing here chooses for it.
        for (const char *chosen : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND", "QSG_RENDER_LOOP"})
            environment.remove(QString::fromLatin1(chosen));
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.start(program.isEmpty() ? QStringLiteral(ORVU_DEV_PROGRAM) : program,
                      (fileKeyring ? QStringList{"--secrets-file", path("secrets.json")} : QStringList()) + arguments);
    }

    // Starts the program with `steps`, after which it writes what it shows to `shown` and keeps
    // its window open until let go (letGo()), then takes the steps `afterwards` and quits. Returns
    // once `shown` is written, the program has ended or a minute has passed.
    void startProgramHeldOpen(QProcess &process, const QStringList &steps, const QString &shown,
                              const QStringList &afterwards = {})
    {
        startProgram(process, steps + QStringList{"--dump-visible-text", shown, "--wait-file", path("go")} + afterwards
                                  + QStringList{"--quit-after", "0"});
        QDeadlineTimer ready(60000);
        while (!QFileInfo::exists(shown) && !ready.hasExpired() && process.state() != QProcess::NotRunning)
            QThread::msleep(50);
    }

    // Lets a program started by startProgramHeldOpen() go on to its end; false when it cannot.
    bool letGo() { return QFile(path("go")).open(QIODevice::WriteOnly); }

    static Run finished(QProcess &process)
    {
        Run run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // Runs the program and waits for it to quit, killing it after `timeoutMs`.
    Run runProgram(const QStringList &arguments, int timeoutMs = 120000)
    {
        QProcess process;
        startProgram(process, arguments);
        Run run;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            run.err = QStringLiteral("the program did not quit");
            return run;
        }
        return finished(process);
    }

    // The run ended with status 0, and neither of its outputs holds a QML message: a warning or
    // log line of a QML file ("qml: …", "….qml:51: …", "QML Image: …"), a type or reference
    // error, a binding loop, a failed assignment or creation.
    void expectClean(const Run &run)
    {
        QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("status %1: %2").arg(run.exitCode).arg(run.err)));
        static const QRegularExpression qmlProblem(
            QStringLiteral("qml:|\\bQML |\\bQQml|<Unknown File>|qrc:/|TypeError|ReferenceError|Binding loop|is not a type|"
                           "Cannot assign|Unable to assign"));
        for (const QString *output : {&run.err, &run.out}) {
            const QRegularExpressionMatch problem = qmlProblem.match(*output);
            QVERIFY2(!problem.hasMatch(), qPrintable(QStringLiteral("QML problem (%1): %2").arg(problem.captured(), *output)));
        }
    }

    // Runs the program through the steps and reads what it then shows; the run must be clean.
    Dump runAndDump(const QStringList &steps)
    {
        const Run run = runProgram(steps + QStringList{"--dump-visible-text", path("dump.txt"), "--quit-after", "0"});
        expectClean(run);
        return readDump(path("dump.txt"));
    }

    void prepare()
    {
        extraEnvironment.clear();
        fileKeyring = true;
        program.clear();
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under xvfb-run");
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        QVERIFY(QDir().mkpath(path("runtime")));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        seedVault();
    }
};

} // namespace orvu::acceptance
