// How the AI sheets name a record (see AiRecordText.h).

#include "AiRecordText.h"

#include "insights/RecordText.h"
#include "model/Fmt.h"
#include "model/PlatformWording.h"
#include "ui/kit/ViewRules.h"

#include <cmath>

namespace orvu::ui::rules {

QString kindCode(HealthReportSourceKind kind)
{
    // There is no default label, so compilers can warn when a new kind is not handled; text, like
    // any value outside the enumerators, reaches the final return.
    switch (kind) {
    case HealthReportSourceKind::pdf: return QStringLiteral("PDF");
    case HealthReportSourceKind::image: return QStringLiteral("IMAGE");
    case HealthReportSourceKind::markdown: return QStringLiteral("MD");
    case HealthReportSourceKind::text: break;
    }
    return QStringLiteral("TEXT");
}

QString recordNoun(HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: return QStringLiteral("PDF");
    case HealthReportSourceKind::image: return QStringLiteral("medical-report image");
    case HealthReportSourceKind::markdown: return QStringLiteral("Markdown report");
    case HealthReportSourceKind::text: break;
    }
    return QStringLiteral("text report");
}

QString reportName(const QString &fileName)
{
    return recordtext::fileStem(fileName);
}

QString fileSize(qint64 bytes)
{
    // A negative size is shown as "0 bytes".
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Units are steps of 1000, not 1024. For 999,600 bytes the value 999.6 would round to 1000 KB,
    // so the loop divides once more and moves on to MB. The test has to round to the same number
    // of decimals as the return statement, none for KB and one above, or a "1000" could still be
    // shown. The bound of 5 keeps the index on "EB", the last unit.
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // Kilobytes are whole; a value that rounds up to 1000 moves on to the next unit.
    while (unit < 5 && std::round(value * (unit == 0 ? 1 : 10)) / (unit == 0 ? 1 : 10) >= 1000) {
        value /= 1000.0;
        ++unit;
    }
    return Fmt::number(value, unit == 0 ? 0 : 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString consentMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount)
{
    return joinParts({kindCode(kind), sourceSummary, fileSize(byteCount)});
}

QString pickerMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount)
{
    // Builds on the consent line, so both sheets describe a record's kind, source and size in the
    // same way and order; only the storage note is added here.
    return joinParts({consentMetaLine(kind, sourceSummary, byteCount),
                      QStringLiteral("encrypted on ") + wording::thisComputer()});
}

} // namespace orvu::ui::rules
