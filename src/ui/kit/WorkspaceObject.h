#pragma once

// The base of the typed screen objects a page creates (QML_ELEMENT): HistorySeries and
// HealthTimeline (history), Dashboard (today), PlanActions and ActionEvidence (plan), the objects
// of LongitudinalObjects.h. Each reads the coordinator registered for QML (tests may hand it
// another with setSource), builds its values from the coordinator's typed records with the
// insight builders, and follows the workspace: it rebuilds only when one of its own inputs
// changed, announces a value only when it differs, and updates its list models row by row.

#include "app/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace orvu::ui {

// The common part: the coordinator read, and the change signals that make the object rebuild.
// Known to QML without a name, so that the tools see its subclasses as QObjects. Subclasses name
// it (and any registered base) with its namespace: the QML type registrar matches a base by the
// name written, and an unqualified one leaves the subclass without a base for the tools.
// `preparing` is true while the object's values for the current workspace are still being built
// off the GUI thread (objects over the coordinator's computed values): its page then shows
// neither its values, which belong to an earlier state, nor its empty state, but that it is
// preparing them.
class WorkspaceObject : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)

public:
    explicit WorkspaceObject(QObject *parent = nullptr);

    // The coordinator it reads (by default the one registered for QML).
    void setSource(app::AppModel *source);
    app::AppModel *source() const { return m_source; }
    bool preparing() const { return m_preparing; }

Q_SIGNALS:
    void preparingChanged();

protected:
    // Whether the values shown are those of the current workspace (false) or still being built.
    void setPreparing(bool preparing);

    // Connects the coordinator's signals this object depends on to rebuild().
    virtual void follow(app::AppModel &source) = 0;
    // Recomputes from the coordinator (or from nothing without one) and announces what changed.
    virtual void rebuild() = 0;
    // Called by subclasses' constructors once they are complete.
    void attach();

    QList<QMetaObject::Connection> m_connections;

private:
    QPointer<app::AppModel> m_source;
    bool m_preparing = false;
};

} // namespace orvu::ui
