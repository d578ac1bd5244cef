// The providers' members of the coordinator (ProviderArea holds the connections, the local models
// and the credential probe).

#include "app/AppModel.h"

#include "app/ProviderArea.h"
#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

namespace {

// Passes the providers' calls to the object behind m_providers and turns its answers into values a
// view can read. On the way in, view enums go through fromView, and a connection's endpoint and
// model through optionalText: null or undefined becomes none, while an empty string stays a
// present, empty value. On the way out, a missing optional becomes null and the discovered models
// become nested maps.
std::optional<QString> optionalText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

void AppModel::showConnection(Provider provider) { m_providers->showConnection(fromView(provider)); }
void AppModel::showConnectionAfterDelay(Provider provider) { m_providers->showConnectionAfterDelay(fromView(provider)); }

void AppModel::connectProvider(Provider provider, const QString &key, const QVariant &endpoint, const QVariant &model)
{
    m_providers->connectProvider(fromView(provider), key, optionalText(endpoint), optionalText(model));
}

void AppModel::retrySavedConnection(Provider provider) { m_providers->retrySavedConnection(fromView(provider)); }
void AppModel::clearConnectionProblems() { m_providers->clearConnectionProblems(); }
void AppModel::disconnectProvider(Provider provider) { m_providers->disconnectProvider(fromView(provider)); }
void AppModel::chooseLocalModel(const QString &model, Provider provider)
{
    m_providers->chooseLocalModel(model, fromView(provider));
}

QString AppModel::startModelDiscovery(Provider provider, const QString &endpoint, const QString &token)
{
    return m_providers->startModelDiscovery(fromView(provider), endpoint, token);
}

void AppModel::cancelLocalModelDiscovery(const QString &attempt) { m_providers->cancelLocalModelDiscovery(attempt); }

// Returns the area's task without awaiting it, so this member adds no coroutine frame of its own.
// The strings arrive by value and are moved on, which spares a second copy.
QCoro::Task<void> AppModel::discoverModels(AIProvider provider, QString endpoint, QString token)
{
    return m_providers->discoverModels(provider, std::move(endpoint), std::move(token));
}

// Despite its name this is no yes-or-no answer: it gives the provider being connected, or null
// when there is none.
QVariant AppModel::isConnectingProvider() const
{
    const std::optional<AIProvider> provider = m_providers->isConnectingProvider();
    return provider ? QVariant::fromValue(toView(*provider)) : view::null();
}

QVariant AppModel::connectionError() const { return view::textValue(m_providers->connectionError()); }

QVariant AppModel::connectionIssue() const
{
    const std::optional<ProviderAPIError> &issue = m_providers->connectionIssue();
    return issue ? QVariant(view::providerIssueValue(*issue)) : view::null();
}

QVariantMap AppModel::discoveredLocalModels() const
{
    QVariantMap map;
    const QHash<AIProvider, QList<LocalModelOption>> &discovered = m_providers->discoveredLocalModelMap();
    // Iterators are used because a range-based loop over a QHash yields the values without their
    // keys.
    for (auto it = discovered.cbegin(); it != discovered.cend(); ++it) {
        QVariantList models;
        for (const LocalModelOption &option : it.value())
            models.append(QVariantMap{{QStringLiteral("name"), option.name},
                                      {QStringLiteral("isRemote"), option.isRemote}});
        // Keyed by the provider's raw text. A provider with two models gets one entry holding a
        // list of two maps, and one whose list is empty still gets its key.
        map.insert(rawValue(it.key()), models);
    }
    return map;
}

ProviderListModel *AppModel::providers() const { return m_providers->rows(); }
const ProviderArea &AppModel::providerArea() const { return *m_providers; }

} // namespace orvu::app
