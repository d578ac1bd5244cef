#pragma once

// The typed screen objects of the plan page (QML_ELEMENT): the plan's actions and one action's
// evidence sources. See WorkspaceObject.h for what they share with the other screen objects.

#include "app/InsightModels.h"
#include "ui/kit/WorkspaceObject.h"

#include <QList>
#include <QString>

namespace orvu::ui {

// The plan: the actions of the selected report's shown analysis (QML: PlanActions), with
// whether each is completed in that report's scope; `domain` ("Prevention", "Nutrition",
// "Training", "Supplements", or empty for all) filters them. actions: ActionListModel roles;
// completedCount: completed actions among them. totalCount and domainCounts (one count per domain,
// in the order Prevention, Nutrition, Training, Supplements) count every action of the plan,
// whatever the filter. completionText: how many of the plan's actions are complete and how many
// stored completions belong to other plans ("1 of 3 actions complete in this plan · 2 more
// completed in other plans"), so that together they make the count Progress shows.
class PlanActions : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    Q_PROPERTY(orvu::app::ActionListModel *actions READ actions CONSTANT)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY completedCountChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(QList<int> domainCounts READ domainCounts NOTIFY countsChanged)
    Q_PROPERTY(QString completionText READ completionText NOTIFY completionTextChanged)

public:
    explicit PlanActions(QObject *parent = nullptr);
    int totalCount() const { return m_totalCount; }
    QList<int> domainCounts() const { return m_domainCounts; }

    QString domain() const { return m_domain; }
    void setDomain(const QString &domain);
    app::ActionListModel *actions() const { return m_actions; }
    int completedCount() const { return m_completedCount; }
    QString completionText() const { return m_completionText; }

Q_SIGNALS:
    void domainChanged();
    void completedCountChanged();
    void countsChanged();
    void completionTextChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    QString m_domain;
    int m_completedCount = 0;
    QString m_completionText;
    int m_totalCount = 0;
    QList<int> m_domainCounts{0, 0, 0, 0};
    app::ActionListModel *const m_actions = new app::ActionListModel(this);
};

// The public pages one plan action can be checked against (QML: ActionEvidence): `actionID`
// names an action of the plan (the selected report's shown analysis); sources: EvidenceListModel.
class ActionEvidence : public orvu::ui::WorkspaceObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString actionID READ actionID WRITE setActionID NOTIFY actionIDChanged)
    Q_PROPERTY(orvu::app::EvidenceListModel *sources READ sources CONSTANT)

public:
    explicit ActionEvidence(QObject *parent = nullptr);

    QString actionID() const { return m_actionID; }
    void setActionID(const QString &id);
    app::EvidenceListModel *sources() const { return m_sources; }

Q_SIGNALS:
    void actionIDChanged();

protected:
    void follow(app::AppModel &source) override;
    void rebuild() override;

private:
    QString m_actionID;
    app::EvidenceListModel *const m_sources = new app::EvidenceListModel(this);
};

} // namespace orvu::ui
