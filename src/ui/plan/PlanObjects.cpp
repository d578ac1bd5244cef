/*
 * Turns the selected report's derived actions into what the plan page shows: filtered rows with
 * completion marks, counts, a completion sentence, and the evidence sources of one chosen action.
 * Both objects work alike: follow() ties model signals to rebuild(), a changed property ends in
 * rebuild() too, and that method computes its result afresh from the current source. Without a
 * source it still runs to its end and publishes an empty list.
 */
#include "PlanObjects.h"

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "insights/EvidenceSourceLibrary.h"
#include "insights/PlanActions.h"
#include "model/RawEnum.h"
#include "ui/markers/AnalysisViewRules.h"

#include <QSet>
#include <QUuid>

namespace orvu::ui {

using app::AppModel;

// --- plan ----------------------------------------------------------------------------------------

PlanActions::PlanActions(QObject *parent)
    : WorkspaceObject(parent)
{
    // Called from this constructor's body because virtual calls made while the base is still being
    // constructed would not reach the overrides of this class.
    attach();
}

void PlanActions::follow(AppModel &source)
{
    for (auto signal : {&AppModel::reportsChanged, &AppModel::selectedReportIDChanged,
                        &AppModel::completedActionIDsChanged})
        m_connections << connect(&source, signal, this, &PlanActions::rebuild);
}

void PlanActions::setDomain(const QString &domain)
{
    if (m_domain == domain)
        return;
    m_domain = domain;
    Q_EMIT domainChanged();
    rebuild();
}

void PlanActions::rebuild()
{
    QList<app::ActionRow> rows;
    int completed = 0;
    int total = 0;
    QList<int> counts{0, 0, 0, 0};
    // Completions of this plan, whatever the filter, and the stored keys that make them.
    int completedInPlan = 0;
    // One action can match several stored keys, so the keys are gathered apart from
    // completedInPlan. With five stored keys, two matching one action and one matching another,
    // two actions are complete and 5 - 3 = 2 completions go to other plans.
    QSet<QString> planKeys;
    qint64 storedKeys = 0;
    if (source()) {
        const std::optional<QString> prefix = source()->actionScopePrefix();
        const QSet<QString> &stored = source()->completedActionIDSet();
        storedKeys = stored.size();
        for (const HealthAction &action : source()->derivedValues().selectedActions()) {
            const PlanDomain domain = plandomain::classify(action);
            ++total;
            // The domain's numeric value is the index, so the enum has to run from 0 to 3 in the
            // order domainCounts promises.
            ++counts[int(domain)];
            const bool isComplete = source()->isActionComplete(action.id());
            if (isComplete) {
                ++completedInPlan;
                for (const QString &key : ActionScope::candidateKeys(action.id(), prefix)) {
                    if (stored.contains(key))
                        planKeys.insert(key);
                }
            }
            // Filtering comes after the totals are taken: the chosen domain narrows the rows and
            // completedCount, but not total, counts or completedInPlan.
            if (!m_domain.isEmpty() && rawValue(domain) != m_domain)
                continue;
            completed += isComplete ? 1 : 0;
            rows.append({action, isComplete});
        }
    }
    // The plans the other completions belong to: a scoped key names its report and provider
    // ("<report>|<provider>|…"); the unscoped and older bare keys count as one plan together.
    QSet<QString> otherPlans;
    if (source()) {
        for (const QString &key : source()->completedActionIDSet()) {
            if (planKeys.contains(key))
                continue;
            const bool scoped = !QUuid::fromString(key.section(QLatin1Char('|'), 0, 0)).isNull();
            // Keys that share report and provider give one entry, so "<report>|<provider>|a" and
            // "<report>|<provider>|b" count as one plan.
            otherPlans.insert(scoped ? key.section(QLatin1Char('|'), 0, 1) : QString());
        }
    }
    QString completionText = analysisview::planCompletionText(completedInPlan, total, storedKeys - planKeys.size(),
                                                              otherPlans.size());
    if (completionText != m_completionText) {
        m_completionText = std::move(completionText);
        Q_EMIT completionTextChanged();
    }
    // The rows go in before completedCountChanged and countsChanged, so handlers of those two find
    // the new list.
    m_actions->setRecords(std::move(rows));
    if (completed != m_completedCount) {
        m_completedCount = completed;
        Q_EMIT completedCountChanged();
    }
    if (total != m_totalCount || counts != m_domainCounts) {
        m_totalCount = total;
        m_domainCounts = counts;
        Q_EMIT countsChanged();
    }
}

// --- evidence ------------------------------------------------------------------------------------

ActionEvidence::ActionEvidence(QObject *parent)
    : WorkspaceObject(parent)
{
    attach();
}

void ActionEvidence::follow(AppModel &source)
{
    for (auto signal : {&AppModel::reportsChanged, &AppModel::selectedReportIDChanged})
        m_connections << connect(&source, signal, this, &ActionEvidence::rebuild);
}

void ActionEvidence::setActionID(const QString &id)
{
    if (m_actionID == id)
        return;
    m_actionID = id;
    Q_EMIT actionIDChanged();
    rebuild();
}

void ActionEvidence::rebuild()
{
    // Stays empty when there is no source or no action has the id, which clears the sources shown
    // before.
    QList<EvidenceSource> sources;
    if (source())
        for (const HealthAction &action : source()->derivedValues().selectedActions())
            if (action.id() == m_actionID) {
                sources = HealthEvidenceLibrary::sources(action);
                break;
            }
    m_sources->setRecords(std::move(sources));
}

} // namespace orvu::ui
