#include "ChatTranscriptFilter.h"

#include "model/Enumerations.h"

namespace orvu::ui {

namespace {

QString rawOf(int provider)
{
    const QList<AIProvider> all = allCases<AIProvider>();
    return provider >= 0 && provider < all.size() ? rawValue(all[provider]) : QString();
}

} // namespace

ChatTranscriptFilter::ChatTranscriptFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_providerRaw(rawOf(0))
{
    setDynamicSortFilter(true);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &ChatTranscriptFilter::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ChatTranscriptFilter::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ChatTranscriptFilter::countChanged);
}

void ChatTranscriptFilter::setSource(QAbstractItemModel *source)
{
    if (source == sourceModel())
        return;
    setSourceModel(source);
    findProviderRole();
    invalidateFilter();
    Q_EMIT sourceChanged();
    Q_EMIT countChanged();
}

void ChatTranscriptFilter::setProvider(int provider)
{
    if (provider == m_provider)
        return;
    m_provider = provider;
    m_providerRaw = rawOf(provider);
    invalidateFilter();
    Q_EMIT providerChanged();
    Q_EMIT countChanged();
}

void ChatTranscriptFilter::findProviderRole()
{
    m_providerRole = -1;
    if (!sourceModel())
        return;
    const QHash<int, QByteArray> roles = sourceModel()->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        if (it.value() == "provider")
            m_providerRole = it.key();
    }
}

bool ChatTranscriptFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_providerRole < 0)
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return sourceModel()->data(index, m_providerRole).toString() == m_providerRaw;
}

} // namespace orvu::ui
