/*
 * Builds a request's id from the report's UUID and the provider alone.
 */
#include "RequestValues.h"

namespace orvu {

QString AnalysisRequest::id() const
{
    return json::uuidText(report.id) + QLatin1Char('|') + rawValue(provider);
}

} // namespace orvu
