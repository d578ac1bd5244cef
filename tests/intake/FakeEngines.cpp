/*
 * Keeps scripts, their records and temporary files in subfolders of one throwaway folder, and
 * builds a processor configuration that points there. Scripts are installed before the processor
 * runs with that configuration, and their records are read afterwards. Everything is deleted with
 * the object, so it must outlive the runs.
 */
#include "FakeEngines.h"

#include <QDir>
#include <QFile>

FakeEngines::FakeEngines()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    QDir(m_dir.path()).mkpath(QStringLiteral("record"));
    QDir(m_dir.path()).mkpath(QStringLiteral("tmp"));
}

void FakeEngines::install(const QString &name, const QString &body, const QString &folder)
{
    const QString dir = m_dir.filePath(folder.isEmpty() ? QStringLiteral("bin") : folder);
    QDir().mkpath(dir);
    QFile script(dir + QLatin1Char('/') + name);
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The single quotes keep a folder path with spaces in one piece for the shell.
    script.write("#!/bin/sh\nRECORD='" + QFile::encodeName(m_dir.filePath(QStringLiteral("record"))) + "'\n");
    script.write(body.toUtf8());
    script.write("\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

orvu::ExternalOCRProcessor::Configuration FakeEngines::configuration(const QStringList &folders) const
{
    orvu::ExternalOCRProcessor::Configuration configuration;
    configuration.searchFolders.clear();
    // No folders means "bin", the same default install() uses.
    for (const QString &folder : folders.isEmpty() ? QStringList{QStringLiteral("bin")} : folders)
        configuration.searchFolders.append(m_dir.filePath(folder) + QLatin1Char('/'));
    configuration.temporaryFolder = temporaryFolder();
    return configuration;
}

QString FakeEngines::recordPath(const QString &name) const
{
    return m_dir.filePath(QStringLiteral("record/") + name);
}

QByteArray FakeEngines::record(const QString &name) const
{
    QFile file(recordPath(name));
    // A missing record also reads as empty; hasRecord() tells the two apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool FakeEngines::hasRecord(const QString &name) const
{
    return QFile::exists(recordPath(name));
}

QString FakeEngines::temporaryFolder() const
{
    return m_dir.filePath(QStringLiteral("tmp"));
}
