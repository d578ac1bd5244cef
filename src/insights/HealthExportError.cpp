/*
 * Gives each kind of export failure the sentence the user reads; a value outside the enum yields
 * an empty string.
 */
#include "insights/HealthExportError.h"

namespace orvu {

QString HealthExportError::description(Kind kind)
{
    switch (kind) {
    case Kind::empty:
        return QStringLiteral("There is no biomarker data to export yet.");
    case Kind::workbookFailed:
        return QStringLiteral("Orvu could not create the Excel export.");
    case Kind::imageFailed:
        return QStringLiteral("Orvu could not create the PNG trend export.");
    }
    return {};
}

} // namespace orvu
