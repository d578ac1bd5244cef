/*
 * Maps raw integers to inbox priorities and tells which record a review item or search hit
 * concerns, giving none where its case has no such record.
 */
#include "WorkspaceValues.h"

namespace orvu {

namespace reviewpriority {

std::optional<ReviewPriority> fromRawValue(qint64 raw)
{
    switch (raw) {
    case 0: return ReviewPriority::blocking;
    case 1: return ReviewPriority::verify;
    case 2: return ReviewPriority::routine;
    default: return std::nullopt;
    }
}

} // namespace reviewpriority

std::optional<QUuid> ReviewItemKind::reportID() const
{
    switch (m_case) {
    case Case::scanReport:
    case Case::retryScan:
    case Case::retryAnalysis:
    case Case::verifyAnalysis:
    case Case::checkValues:
        return m_id;
    // A reviewDataSheet item also fills m_id, but with a sheet's identifier, so it must not come
    // out here as a report's.
    default:
        return std::nullopt;
    }
}

std::optional<QUuid> ReviewItemKind::dataSheetID() const
{
    if (m_case == Case::reviewDataSheet)
        return m_id;
    return std::nullopt;
}

std::optional<OrvuSection> WorkspaceSearchDestination::sectionValue() const
{
    return m_section;
}

std::optional<QUuid> WorkspaceSearchDestination::recordID() const
{
    if (m_case == Case::section)
        return std::nullopt;
    return m_id;
}

} // namespace orvu
