#pragma once

// What the window's acceptance suites share: a throw-away home for one run of the development
// program (vault, settings, runtime folder, a keyring in a file), starting the program in it
// under the X server the suite runs in, and reading back its visible-text dumps.

#include "model/OrvuState.h"

#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace orvu::test {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The lines "objectName<TAB>text" of a dump, and its window size.
struct Dump
{
    QSize windowSize;
    QString windowId;
    QList<QPair<QString, QString>> lines;

    bool has(const QString &name, const QString &text) const { return lines.contains({name, text}); }
    bool hasText(const QString &text) const;
    // The texts of the lines named `name`, in order.
    QStringList named(const QString &name) const;
    // Whether any line's name starts with `prefix` ("nav.").
    bool hasNameStartingWith(const QString &prefix) const;
};

Dump readDump(const QString &path);

// The development program's home for one test: data, config and runtime folders in a temporary
// folder, the keyring in "secrets.json" there.
class ProgramHome
{
public:
    ProgramHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes `state` into a new vault, its key in the file keyring.
    void seed(const OrvuState &state);
    // Stores a setting as the application reads it ("orvu.privacyLockEnabled", true).
    void writeSetting(const QString &key, const QVariant &value);

    // Starts the program with `arguments` (harness steps) under the current X server, with the
    // software renderer and `extra` added to the environment.
    void start(QProcess &process, const QStringList &arguments,
               const QProcessEnvironment &extra = QProcessEnvironment()) const;
    // Starts it and waits up to two minutes for it to quit by itself.
    Run run(const QStringList &arguments, const QProcessEnvironment &extra = QProcessEnvironment()) const;
    static Run finished(QProcess &process);

    // Why the run is not clean (a non-zero status, a QML warning), or "" when it is.
    static QString problem(const Run &run);

private:
    QTemporaryDir m_dir;
};

} // namespace orvu::test
