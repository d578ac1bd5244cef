#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

namespace orvu::ui {

// The views fetch nothing from the network: every engine that loads the module gets network
// access managers that answer only "qrc:" and "file:" URLs (and "data:"), and refuse every other
// scheme at once with ContentAccessDenied, before any connection is made. Image providers
// ("image://") do not go through a network access manager and keep working.
class LocalOnlyNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // Whether a URL of this scheme may be fetched.
    static bool allowedScheme(const QString &scheme);

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;
};

class LocalOnlyNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace orvu::ui
