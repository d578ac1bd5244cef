#pragma once

#include "intake/ExternalOCRProcessor.h"

#include <QTemporaryDir>

// Small shell scripts standing in for the OCR engines, in a folder the engine runner is told to
// search. Each script may note what it received in the folder's "record" subfolder.
class FakeEngines
{
public:
    FakeEngines();

    // Installs an executable `name` running `body` under /bin/sh. In the body, $RECORD is the
    // record folder.
    void install(const QString &name, const QString &body, const QString &folder = QString());

    // A configuration whose only search folder is this one (or `folders`, relative to it).
    orvu::ExternalOCRProcessor::Configuration configuration(const QStringList &folders = {}) const;

    QString root() const { return m_dir.path(); }
    QString recordPath(const QString &name) const;
    QByteArray record(const QString &name) const;
    bool hasRecord(const QString &name) const;
    QString temporaryFolder() const;

private:
    QTemporaryDir m_dir;
};
