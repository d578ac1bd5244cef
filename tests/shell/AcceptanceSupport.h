#pragma once

// Running the development program for real (under Xvfb) on a throw-away home: its vault, settings
// and keyring file in a temporary folder, driven by harness steps, its visible-text dumps read
// back.

#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvu::test {

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The lines "objectName<TAB>text" of a dump, and its window size.
struct TextDump
{
    QSize windowSize;
    QString windowId;
    QList<QPair<QString, QString>> lines;

    bool has(const QString &name, const QString &text) const { return lines.contains({name, text}); }
    bool hasText(const QString &text) const;
    // Whether any line's text contains `part`.
    bool mentions(const QString &part) const;
    QStringList named(const QString &name) const;
    // Every text, one per line (for failure messages).
    QString all() const;
};

TextDump readTextDump(const QString &path);

// A home for one run: data, config and runtime folders and the keyring file.
class AcceptanceHome
{
public:
    AcceptanceHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString secretsFile() const { return path(QStringLiteral("secrets.json")); }

    // Seeds the vault with the small sample library of the coordinator's tests.
    void seedSampleLibrary();
    // Writes one setting into the program's settings file.
    void setSetting(const QString &key, const QVariant &value);

    // Runs the program with `steps` and waits for it to quit by itself (two minutes at most).
    // `extra` is added to its environment.
    ProgramRun run(const QStringList &steps, const QProcessEnvironment &extra = {});

private:
    QTemporaryDir m_dir;
};

// A run that ended with status 0 and printed no QML problem; otherwise the reason.
QString problemsOf(const ProgramRun &run);

} // namespace orvu::test
