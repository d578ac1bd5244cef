/*
 * Sorts each request by the scheme of its URL: an allowed one goes on to Qt's own manager, while
 * any other gets a reply that is already finished, with its error set, when the caller receives
 * it.
 */
#include "LocalOnlyNetwork.h"

#include <QNetworkReply>
#include <QTimer>

namespace orvu::ui {

namespace {

// A reply that fails at once without touching the network.
class RefusedReply : public QNetworkReply
{
    Q_OBJECT

public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ContentAccessDenied, QStringLiteral("Network access is refused."));
        open(QIODevice::ReadOnly);
        setFinished(true);
        // The signals wait for the event loop, because the caller can connect to the reply only
        // once this constructor has returned. With `this` as the context, a reply deleted before
        // then emits nothing.
        QTimer::singleShot(0, this, [this] {
            Q_EMIT errorOccurred(ContentAccessDenied);
            Q_EMIT finished();
        });
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

bool LocalOnlyNetworkAccessManager::allowedScheme(const QString &scheme)
{
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("file") || scheme == QLatin1String("data");
}

QNetworkReply *LocalOnlyNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                            QIODevice *outgoingData)
{
    // allowedScheme() compares case-sensitively, hence the lower case. A relative URL has no
    // scheme and is refused too.
    if (!allowedScheme(request.url().scheme().toLower()))
        return new RefusedReply(operation, request, this);
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}

QNetworkAccessManager *LocalOnlyNetworkFactory::create(QObject *parent)
{
    return new LocalOnlyNetworkAccessManager(parent);
}

} // namespace orvu::ui

#include "LocalOnlyNetwork.moc"
