/*
 * Keeps a snapshot of one provider's row and signals when it changes. setSource chooses the model
 * and follows its signals, setProvider chooses the row, and both end in refresh, which builds a
 * new Row and swaps it in only if it differs. The getters read just the snapshot, so they work
 * without a model.
 */
#include "ProviderState.h"

#include "app/AppModel.h"
#include "app/AppModelQml.h"
#include "app/WorkspaceModels.h"

namespace orvu::ui {

ProviderState::ProviderState(QObject *parent)
    : QObject(parent)
{
    setSource(app::registeredAppModel());
}

void ProviderState::setSource(app::AppModel *source)
{
    // Old connections go first; otherwise a former model would still trigger refresh, and setting
    // the same source twice would double each call.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = source ? source->providers() : nullptr;
    if (m_model) {
        using Model = app::ProviderListModel;
        m_connections = {
            connect(m_model, &Model::dataChanged, this,
                    [this](const QModelIndex &from, const QModelIndex &to) {
                        // The range includes both ends: a change of rows 2 to 4 refreshes provider
                        // 3, not provider 5.
                        if (from.row() <= m_provider && m_provider <= to.row())
                            refresh();
                    }),
            connect(m_model, &Model::modelReset, this, &ProviderState::refresh),
            connect(m_model, &Model::rowsInserted, this, &ProviderState::refresh),
            connect(m_model, &Model::rowsRemoved, this, &ProviderState::refresh),
            connect(m_model, &Model::rowsMoved, this, &ProviderState::refresh),
        };
    }
    refresh();
}

void ProviderState::setProvider(int provider)
{
    if (m_provider == provider)
        return;
    m_provider = provider;
    Q_EMIT providerChanged();
    refresh();
}

void ProviderState::refresh()
{
    // Starts from the defaults, so a missing model or row clears the earlier values.
    Row next;
    if (m_model) {
        using Roles = app::ProviderRoles;
        // Rows are in provider order, one per provider; a row is found by its provider role so
        // the object stays right if that order ever changes.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex at = m_model->index(row);
            if (at.data(Roles::ProviderRole).toInt() != m_provider)
                continue;
            next.isConnected = at.data(Roles::IsConnectedRole).toBool();
            next.hasSavedCredential = at.data(Roles::HasSavedCredentialRole).toBool();
            next.isConnecting = at.data(Roles::IsConnectingRole).toBool();
            next.isDiscovering = at.data(Roles::IsDiscoveringRole).toBool();
            next.endpoint = at.data(Roles::EndpointRole).toString();
            next.modelName = at.data(Roles::ModelNameRole).toString();
            next.isRemoteLocalModel = at.data(Roles::IsRemoteLocalModelRole).toBool();
            break;
        }
    }
    if (next == m_row)
        return;
    // Stored before the signal, so that handlers read the new values.
    m_row = std::move(next);
    Q_EMIT changed();
}

} // namespace orvu::ui
