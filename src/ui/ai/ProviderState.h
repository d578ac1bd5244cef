#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

namespace orvu::app {
class AppModel;
class ProviderListModel;
} // namespace orvu::app

namespace orvu::ui {

// One provider's row of the coordinator's providers model (AppModel.providers) as an object a
// view binds to (QML: ProviderState). A view sets `provider` (an AppModel.Provider value); the
// properties follow that row and `changed` is emitted only when one of them changed, so a
// change of another provider's row or of anything else in the coordinator re-evaluates nothing.
//
// Properties (announced by `changed`): isConnected, hasSavedCredential, isConnecting,
// isDiscovering, endpoint and modelName (the configuration a connection uses), and
// isRemoteLocalModel (the chosen local model is served from another host).
class ProviderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)
    Q_PROPERTY(bool hasSavedCredential READ hasSavedCredential NOTIFY changed)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY changed)
    Q_PROPERTY(bool isDiscovering READ isDiscovering NOTIFY changed)
    Q_PROPERTY(QString endpoint READ endpoint NOTIFY changed)
    Q_PROPERTY(QString modelName READ modelName NOTIFY changed)
    Q_PROPERTY(bool isRemoteLocalModel READ isRemoteLocalModel NOTIFY changed)

public:
    // Reads the coordinator registered for QML (registerAppModelSingleton), if any.
    explicit ProviderState(QObject *parent = nullptr);

    // The coordinator it reads (tests set it directly).
    void setSource(app::AppModel *source);

    int provider() const { return m_provider; }
    void setProvider(int provider);

    bool isConnected() const { return m_row.isConnected; }
    bool hasSavedCredential() const { return m_row.hasSavedCredential; }
    bool isConnecting() const { return m_row.isConnecting; }
    bool isDiscovering() const { return m_row.isDiscovering; }
    QString endpoint() const { return m_row.endpoint; }
    QString modelName() const { return m_row.modelName; }
    bool isRemoteLocalModel() const { return m_row.isRemoteLocalModel; }

Q_SIGNALS:
    void providerChanged();
    void changed();

private:
    struct Row
    {
        bool isConnected = false;
        bool hasSavedCredential = false;
        bool isConnecting = false;
        bool isDiscovering = false;
        QString endpoint;
        QString modelName;
        bool isRemoteLocalModel = false;
        bool operator==(const Row &) const = default;
    };

    void refresh();

    QPointer<app::ProviderListModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    int m_provider = -1;
    Row m_row;
};

} // namespace orvu::ui
