#pragma once

// How the AI sheets name a record: its kind as a code and as a noun, its name from its file, its
// size, and the meta lines of the consent card and the provider picker built from them.

#include "model/Enumerations.h"

#include <QString>

namespace orvu::ui::rules {

// "PDF", "IMAGE", "MD", "TEXT".
QString kindCode(HealthReportSourceKind kind);
// "PDF", "medical-report image", "Markdown report", "text report".
QString recordNoun(HealthReportSourceKind kind);
// The last path component of a file name without its last extension ("scans/Lab 2024.pdf" →
// "Lab 2024"); a name that is only an extension (".pdf") stays as it is.
QString reportName(const QString &fileName);
// A file size as the file manager words it: "1 byte", "512 bytes", "12 KB", "1.2 MB", "3.4 GB"
// (decimal units; kilobytes whole, larger units with one fraction digit; the user's locale).
QString fileSize(qint64 bytes);
// The record line of the consent card: kind code · source summary · size.
QString consentMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount);
// The picker's line: the consent line followed by " · encrypted on this computer".
QString pickerMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount);

} // namespace orvu::ui::rules
