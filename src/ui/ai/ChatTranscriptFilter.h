#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSortFilterProxyModel>

namespace orvu::ui {

// One provider's part of the chat transcript: the rows of `source` (a list model with a
// "provider" role holding the provider's raw value) whose provider is `provider`, in the source's
// order. It follows the source row by row (a reply is one row inserted, a cleared transcript a
// removal or reset), and switching the provider refilters without touching the source.
class ChatTranscriptFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    // The transcript.
    Q_PROPERTY(QAbstractItemModel *source READ sourceModel WRITE setSource NOTIFY sourceChanged)
    // The provider shown (AppModel.Provider).
    Q_PROPERTY(int provider READ provider WRITE setProvider NOTIFY providerChanged)
    // The number of rows shown.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ChatTranscriptFilter(QObject *parent = nullptr);

    void setSource(QAbstractItemModel *source);
    int provider() const { return m_provider; }
    void setProvider(int provider);
    int count() const { return rowCount(); }

Q_SIGNALS:
    void sourceChanged();
    void providerChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void findProviderRole();

    int m_provider = 0;
    QString m_providerRaw;
    int m_providerRole = -1;
};

} // namespace orvu::ui
