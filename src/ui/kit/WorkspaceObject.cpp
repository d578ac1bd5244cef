/*
 * Ties an object to its coordinator: setSource() stores the new one, and attach() drops the old
 * connections, follows it and rebuilds.
 */
#include "WorkspaceObject.h"

#include "app/AppModelQml.h"

namespace orvu::ui {

using app::AppModel;

WorkspaceObject::WorkspaceObject(QObject *parent)
    : QObject(parent)
    , m_source(app::registeredAppModel())
{
}

void WorkspaceObject::attach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_source)
        follow(*m_source);
    // Runs without a source too, where follow() is skipped, so each rebuild() must cope with a
    // null source().
    rebuild();
}

void WorkspaceObject::setSource(AppModel *source)
{
    m_source = source;
    attach();
}

void WorkspaceObject::setPreparing(bool preparing)
{
    if (preparing == m_preparing)
        return;
    m_preparing = preparing;
    Q_EMIT preparingChanged();
}

} // namespace orvu::ui
