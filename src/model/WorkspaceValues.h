#pragma once

#include "Enumerations.h"

#include <QString>
#include <QUuid>

#include <optional>

// In-memory values that carry the review inbox, the Today page's next step and the workspace
// search hits from the code that computes them to the views. Never saved.
namespace orvu {

// Rank of an inbox entry; ordered by raw value (blocking first).
enum class ReviewPriority : qint64 { blocking = 0, verify = 1, routine = 2 };

namespace reviewpriority {
inline qint64 rawValue(ReviewPriority priority) { return qint64(priority); }
// 0, 1 and 2 give a priority; every other integer gives none.
std::optional<ReviewPriority> fromRawValue(qint64 raw);
} // namespace reviewpriority

// What performing an inbox entry does, with the record it concerns.
class ReviewItemKind
{
public:
    enum class Case {
        scanReport, retryScan, retryAnalysis, verifyAnalysis, reviewDataSheet, restoreVault, finishProfile,
        checkValues
    };

    static ReviewItemKind scanReport(const QUuid &reportID) { return {Case::scanReport, reportID, {}}; }
    static ReviewItemKind retryScan(const QUuid &reportID) { return {Case::retryScan, reportID, {}}; }
    static ReviewItemKind retryAnalysis(const QUuid &reportID) { return {Case::retryAnalysis, reportID, {}}; }
    static ReviewItemKind verifyAnalysis(const QUuid &reportID, AIProvider provider)
    {
        return {Case::verifyAnalysis, reportID, provider};
    }
    static ReviewItemKind reviewDataSheet(const QUuid &dataSheetID) { return {Case::reviewDataSheet, dataSheetID, {}}; }
    static ReviewItemKind restoreVault() { return {Case::restoreVault, {}, {}}; }
    static ReviewItemKind finishProfile() { return {Case::finishProfile, {}, {}}; }
    // The values of a report's local extraction marked for review, on the report's page.
    static ReviewItemKind checkValues(const QUuid &reportID) { return {Case::checkValues, reportID, {}}; }

    Case kind() const { return m_case; }
    // The report of scanReport, retryScan, retryAnalysis, verifyAnalysis and checkValues.
    std::optional<QUuid> reportID() const;
    // The data sheet of reviewDataSheet.
    std::optional<QUuid> dataSheetID() const;
    // The provider of verifyAnalysis.
    std::optional<AIProvider> provider() const { return m_provider; }

    bool operator==(const ReviewItemKind &) const = default;

private:
    ReviewItemKind(Case kind, const QUuid &id, std::optional<AIProvider> provider)
        : m_case(kind), m_id(id), m_provider(provider) {}

    Case m_case;
    QUuid m_id;
    std::optional<AIProvider> m_provider;
};

// One entry of the review inbox; `id` is stable from one computation to the next.
struct ReviewItem
{
    QString id;
    ReviewPriority priority = ReviewPriority::routine;
    QString title;
    QString detail;
    QString actionTitle;
    ReviewItemKind kind = ReviewItemKind::finishProfile();
    // How many values the entry asks the person to check (an analysis's markers, a sheet's rows,
    // a report's values marked for review); 0 for an entry about something else.
    qint64 values = 0;

    bool operator==(const ReviewItem &) const = default;
};

// The single suggestion of the Today page: an inbox entry, or a section to go to.
struct NextBestAction
{
    QString eyebrow;
    QString title;
    QString detail;
    QString actionTitle;
    std::optional<ReviewItem> reviewItem;
    OrvuSection destination = OrvuSection::today;

    bool operator==(const NextBestAction &) const = default;
};

// Where a workspace search hit leads.
class WorkspaceSearchDestination
{
public:
    enum class Case { section, report, dataSheet, measurement };

    static WorkspaceSearchDestination section(OrvuSection section) { return {Case::section, section, {}}; }
    static WorkspaceSearchDestination report(const QUuid &id) { return {Case::report, {}, id}; }
    static WorkspaceSearchDestination dataSheet(const QUuid &id) { return {Case::dataSheet, {}, id}; }
    static WorkspaceSearchDestination measurement(const QUuid &id) { return {Case::measurement, {}, id}; }

    Case kind() const { return m_case; }
    // The section of a section destination.
    std::optional<OrvuSection> sectionValue() const;
    // The report, data sheet or measurement of the other destinations.
    std::optional<QUuid> recordID() const;

    bool operator==(const WorkspaceSearchDestination &) const = default;

private:
    WorkspaceSearchDestination(Case kind, std::optional<OrvuSection> section, const QUuid &id)
        : m_case(kind), m_section(section), m_id(id) {}

    Case m_case;
    std::optional<OrvuSection> m_section;
    QUuid m_id;
};

// One hit of the workspace search.
struct WorkspaceSearchResult
{
    QString id;
    QString title;
    QString detail;
    QString symbol;
    WorkspaceSearchDestination destination = WorkspaceSearchDestination::section(OrvuSection::today);

    bool operator==(const WorkspaceSearchResult &) const = default;
};

} // namespace orvu
