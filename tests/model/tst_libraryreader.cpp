#include "RecordSamples.h"

#include "model/Json.h"
#include "model/LibraryReader.h"
#include "model/OrvuState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <optional>

using namespace orvu;

namespace {

const QString currentFixture = QStringLiteral("library/current-library.json");

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray fixtureText()
{
    return compact(samples::fixtureObject(currentFixture));
}

// `text` with `insertion` put right after the first occurrence of `after`.
QByteArray insertedAfter(QByteArray text, const QByteArray &after, const QByteArray &insertion)
{
    const qsizetype at = text.indexOf(after);
    Q_ASSERT(at >= 0);
    return text.insert(at + after.size(), insertion);
}

// `library` with one field of its report at `index` set to `value`.
QJsonObject withReportField(QJsonObject library, int index, const QString &key, const QString &value)
{
    QJsonArray reports = library.value(QStringLiteral("reports")).toArray();
    QJsonObject report = reports.at(index).toObject();
    report.insert(key, value);
    reports.replace(index, report);
    library.insert(QStringLiteral("reports"), reports);
    return library;
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// What a reading gave: the library, or the error's kind, key and message.
struct Outcome
{
    std::optional<OrvuState> state;
    int errorKind = -1;
    QString errorKey;
    QString errorMessage;
};

Outcome outcomeOf(const std::function<OrvuState()> &read)
{
    Outcome outcome;
    try {
        outcome.state = read();
    } catch (const json::DecodingError &error) {
        outcome.errorKind = int(error.kind());
        outcome.errorKey = error.key();
        outcome.errorMessage = error.message();
    }
    return outcome;
}


// `value` with `key` set to `inserted` in the object that `path` names ("reports/0/localScan"), or
// undefined when there is no such object.
QJsonValue withKeyAt(const QJsonValue &value, QStringList path, const QString &key, const QJsonValue &inserted)
{
    if (path.isEmpty()) {
        if (!value.isObject())
            return QJsonValue::Undefined;
        QJsonObject object = value.toObject();
        object.insert(key, inserted);
        return object;
    }
    const QString step = path.takeFirst();
    bool isIndex = false;
    const int index = step.toInt(&isIndex);
    if (isIndex) {
        QJsonArray array = value.toArray();
        if (index >= array.size())
            return QJsonValue::Undefined;
        const QJsonValue changed = withKeyAt(array.at(index), path, key, inserted);
        array.replace(index, changed);
        return changed.isUndefined() ? changed : QJsonValue(array);
    }
    QJsonObject object = value.toObject();
    const QJsonValue changed = withKeyAt(object.value(step), path, key, inserted);
    object.insert(step, changed);
    return changed.isUndefined() ? changed : QJsonValue(object);
}

// The current fixture with a data sheet that also holds left-out rows and skipped sheets, and
// values marked for review: every kind of record the library holds.
QJsonObject everyRecord()
{
    OrvuState library = OrvuState::decode(fixtureText());
    HealthDataSheet &sheet = library.dataSheets.first();
    sheet.leftOutRows = {LeftOutRows{LeftOutReason::repeated, 3, QStringLiteral("Data")}};
    sheet.skippedSheets = {SkippedSheet{QStringLiteral("Notes"), SkippedSheetReason::noTable, {}}};
    sheet.biomarkers.first().needsReview = true;
    library.reports.first().localScan->markers.first().needsReview = true;
    library.reports.first().localScan->markers.first().reviewReason = QStringLiteral("unit");
    return json::parseObject(library.encode());
}

// How many objects of `text` hold a key that no decoder read.
int unreadKeysIn(const QByteArray &text)
{
    json::UnreadKeys unread;
    (void)json::readLibrary(text);
    return unread.count();
}
} // namespace

class LibraryReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsOneTree_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("readable");

        const QByteArray text = fixtureText();
        QJsonObject library = samples::fixtureObject(currentFixture);
        QTest::newRow("compact") << text << true;
        QTest::newRow("indented") << QJsonDocument(library).toJson(QJsonDocument::Indented) << true;
        // Every line break of the indented form is white space (one in a string is escaped).
        QTest::newRow("white space around everything")
            << " \r\n\t" + QJsonDocument(library).toJson(QJsonDocument::Indented).replace("\n", "\r\n\t ") + " \n"
            << true;

        // Many records: each list keeps the file's order.
        QJsonArray reports = library.value(QStringLiteral("reports")).toArray();
        const QJsonObject first = reports.at(0).toObject();
        for (int i = 0; i < 400; ++i) {
            QJsonObject copy = first;
            copy.insert(QStringLiteral("fileName"), QStringLiteral("report %1.pdf").arg(i));
            copy.insert(QStringLiteral("id"), QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
            reports.append(copy);
        }
        QJsonObject many = library;
        many.insert(QStringLiteral("reports"), reports);
        QTest::newRow("many reports") << compact(many) << true;

        const QJsonObject quoted = withReportField(
            library, 1, QStringLiteral("fileName"), QStringLiteral("a \"quoted\" name\\ with ] and } in it\\"));
        QTest::newRow("escapes and brackets in a string") << compact(quoted) << true;

        QJsonObject nullList = library;
        nullList.insert(QStringLiteral("dataSheets"), QJsonValue::Null);
        QTest::newRow("a list null") << compact(nullList) << true;
        QJsonObject emptyList = library;
        emptyList.insert(QStringLiteral("measurements"), QJsonArray());
        QTest::newRow("a list empty") << compact(emptyList) << true;

        QTest::newRow("byte-order mark in a record")
            << insertedAfter(text, "\"fileName\":\"", "\xEF\xBB\xBF") << true;
        QTest::newRow("byte-order mark first") << QByteArray("\xEF\xBB\xBF") + text << true;
        QTest::newRow("list key escaped") << QByteArray(text).replace("\"reports\":", "\"\\u0072eports\":") << true;
        QTest::newRow("list key twice") << QByteArray("{\"reports\":[],") + text.mid(1) << true;
        QTest::newRow("record nested deep") << insertedAfter(text, "\"reports\":[{", "\"extra\":" + nested(300) + ",")
                                            << true;
        QTest::newRow("record nested too deep")
            << insertedAfter(text, "\"reports\":[{", "\"extra\":" + nested(1100) + ",") << false;

        QTest::newRow("records not objects") << QByteArray("{\"reports\":[1,2],\"measurements\":[]}") << false;
        QTest::newRow("record not valid JSON")
            << insertedAfter(text, "\"reports\":[{", "\"extra\" 1,") << false;
        QTest::newRow("record cut short") << text.chopped(3) + "]}" << false;
        QTest::newRow("separator missing") << QByteArray(text).replace("},{", "}{") << false;
        QTest::newRow("unterminated string") << text.left(text.indexOf("\"fileName\":\"") + 14) << false;
        QTest::newRow("something after the library") << text + " x" << false;
        QTest::newRow("two libraries") << text + text << false;
        QTest::newRow("one of many records malformed")
            << compact(withReportField(many, 250, QStringLiteral("status"), QStringLiteral("lost"))) << false;
    }

    // Reading record by record gives what reading one tree of the whole document gives: the same
    // library, or the same error.
    void sameAsOneTree()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, readable);
        const Outcome parts = outcomeOf([&] { return json::readLibrary(text); });
        const Outcome whole = outcomeOf([&] { return OrvuState::fromJson(json::parseObject(text)); });
        QCOMPARE(parts.state.has_value(), readable);
        QCOMPARE(whole.state.has_value(), readable);
        QCOMPARE(parts.state, whole.state);
        QCOMPARE(parts.errorKind, whole.errorKind);
        QCOMPARE(parts.errorKey, whole.errorKey);
        QCOMPARE(parts.errorMessage, whole.errorMessage);
    }

    // A key that no decoder reads, at any depth of the library, is counted, whichever way the
    // library is read (record by record, or as one tree when its outline is out of the ordinary).
    void aKeyNoDecoderReadsIsCounted_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"", "reports/0", "reports/0/analyses/1", "reports/0/analyses/0/analysis",
                                 "reports/0/analyses/0/analysis/markers/0", "reports/0/analyses/0/analysis/systems/0",
                                 "reports/0/analyses/0/analysis/actions/0", "reports/0/localScan",
                                 "reports/0/localScan/markers/0", "dataSheets/0", "dataSheets/0/biomarkers/1",
                                 "dataSheets/0/leftOutRows/0", "dataSheets/0/skippedSheets/0", "measurements/1"})
            QTest::newRow(*path ? path : "the library itself") << QString::fromLatin1(path);
    }

    void aKeyNoDecoderReadsIsCounted()
    {
        QFETCH(QString, path);
        const QStringList steps = path.isEmpty() ? QStringList() : path.split(QLatin1Char('/'));
        const QJsonObject library = everyRecord();
        const QByteArray own = compact(library);
        const QJsonValue withKey =
            withKeyAt(library, steps, QStringLiteral("archivedAt"), QStringLiteral("2031-05-01T10:00:00Z"));
        QVERIFY(withKey.isObject());
        const QByteArray later = compact(withKey.toObject());
        QCOMPARE(unreadKeysIn(own), 0);
        QCOMPARE(unreadKeysIn(later), 1);
        QCOMPARE(unreadKeysIn("\xEF\xBB\xBF" + later), 1);
        // The same library otherwise: the key changes nothing that is read.
        QCOMPARE(json::readLibrary(later), json::readLibrary(own));

        // A key whose value is null names nothing.
        const QByteArray nullKey =
            compact(withKeyAt(library, steps, QStringLiteral("archivedAt"), QJsonValue::Null).toObject());
        QCOMPARE(unreadKeysIn(nullKey), 0);
        QCOMPARE(unreadKeysIn("\xEF\xBB\xBF" + nullKey), 0);
    }

    // What this version writes, and the earlier form it still reads (a single analysis, with keys
    // that form ignores), leave no key unread; nor do keys beside the form that was read.
    void ownAndEarlierLibrariesLeaveNoKeyUnread_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray legacy = samples::fixtureBytes(QStringLiteral("library/legacy-library.json"));
        QTest::newRow("every record, as written") << OrvuState::decode(compact(everyRecord())).encode();
        QTest::newRow("current fixture") << samples::fixtureBytes(currentFixture);
        QTest::newRow("insights fixture") << samples::fixtureBytes(QStringLiteral("library/insights-library.json"));
        QTest::newRow("earlier form") << legacy;
        QTest::newRow("earlier form, written again") << OrvuState::decode(legacy).encode();
        QTest::newRow("both forms of an analysis")
            << compact(withKeyAt(everyRecord(), {QStringLiteral("reports"), QStringLiteral("0")},
                                 QStringLiteral("analysisVerified"), true)
                           .toObject());
        QTest::newRow("an empty library") << QByteArray("{}");
    }

    void ownAndEarlierLibrariesLeaveNoKeyUnread()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(unreadKeysIn(text), 0);
        QCOMPARE(unreadKeysIn("\xEF\xBB\xBF" + text), 0);
    }

    void errorNamesTheRecord()
    {
        QJsonObject library = samples::fixtureObject(currentFixture);
        QJsonArray reports = library.value(QStringLiteral("reports")).toArray();
        for (int i = 0; i < 40; ++i)
            reports.append(reports.at(0));
        QJsonObject bad = reports.at(31).toObject();
        bad.remove(QStringLiteral("importedAt"));
        reports.replace(31, bad);
        library.insert(QStringLiteral("reports"), reports);
        try {
            json::readLibrary(compact(library));
            QFAIL("a malformed library was read");
        } catch (const json::DecodingError &error) {
            QCOMPARE(error.key(), QStringLiteral("reports[31].importedAt"));
        }
    }
};

QTEST_GUILESS_MAIN(LibraryReaderTest)
#include "tst_libraryreader.moc"
