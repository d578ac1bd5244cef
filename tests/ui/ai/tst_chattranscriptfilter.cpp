// One provider's part of the transcript: the rows it keeps, that an answer arrives as one row
// inserted, and that switching the provider refilters without a change to the transcript.

#include "ui/ai/ChatTranscriptFilter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace orvu::ui;

namespace {

constexpr int providerRole = Qt::UserRole + 1;
constexpr int textRole = Qt::UserRole + 2;

void append(QStandardItemModel &model, const QString &provider, const QString &text)
{
    auto *item = new QStandardItem;
    item->setData(provider, providerRole);
    item->setData(text, textRole);
    model.appendRow(item);
}

QStringList texts(const QAbstractItemModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.data(model.index(row, 0), textRole).toString());
    return result;
}

} // namespace

class ChatTranscriptFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsOneProvidersTurnsInOrder()
    {
        QStandardItemModel transcript;
        transcript.setItemRoleNames({{providerRole, "provider"}, {textRole, "text"}});
        append(transcript, "ollama", "q1");
        append(transcript, "claude", "other");
        append(transcript, "ollama", "a1");

        ChatTranscriptFilter filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSource(&transcript);
        filter.setProvider(3); // Ollama
        QCOMPARE(texts(filter), (QStringList{"q1", "a1"}));
        QCOMPARE(filter.count(), 2);

        // An answer is one row inserted at the end; another provider's answer inserts nothing.
        QSignalSpy inserted(&filter, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&filter, &QAbstractItemModel::modelReset);
        append(transcript, "claude", "other answer");
        QCOMPARE(inserted.count(), 0);
        append(transcript, "ollama", "a2");
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(texts(filter), (QStringList{"q1", "a1", "a2"}));

        // Switching the provider changes only what is shown.
        QSignalSpy countChanged(&filter, &ChatTranscriptFilter::countChanged);
        filter.setProvider(1); // Claude
        QCOMPARE(texts(filter), (QStringList{"other", "other answer"}));
        QVERIFY(countChanged.count() >= 1);
        QCOMPARE(transcript.rowCount(), 5);

        // Clearing the transcript empties every provider's part.
        transcript.clear();
        QCOMPARE(filter.count(), 0);
    }

    void aSourceWithoutAProviderRoleShowsNothing()
    {
        QStandardItemModel transcript;
        transcript.appendRow(new QStandardItem("x"));
        ChatTranscriptFilter filter;
        filter.setSource(&transcript);
        QCOMPARE(filter.count(), 0);
    }
};

QTEST_MAIN(ChatTranscriptFilterTest)
#include "tst_chattranscriptfilter.moc"
