// After a lock and after deleting everything, nothing the coordinator publishes still holds
// record data: every property of AppModel, every row and role of its list models and every
// property of the objects it exposes is read through the meta-object and searched for the
// library's names, values, texts and the photo.

#include "CoordinatorTest.h"
#include "Records.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// Texts and a value that occur only in the library.
const QString sentinelName = QStringLiteral("Quillonia Zephyrax");
// Lower case on purpose: the searches ignore case, so this one word also finds "Zephyrax walk" and
// "Zephyraxin".
const QString sentinelWord = QStringLiteral("zephyrax");
// The same digits as the numeric 987.65 below, so a value published as a double is found as well
// as one published as text.
const QString sentinelValue = QStringLiteral("987.65");

// Puts a sentinel into each kind of record: profile name, report file names, analysis, data sheet,
// measurement and completed actions. A new kind of record needs one here too, or the sweep cannot
// notice it.
OrvuState sentinelLibrary()
{
    OrvuState state;
    state.profileName = sentinelName;
    HealthReport analysed = report(sentinelWord + QStringLiteral("-panel.pdf"));
    MedicalAnalysis result = analysis(sentinelValue);
    result.markers[0].name = QStringLiteral("Zephyraxin");
    result.patientName = sentinelName;
    result.simpleSummary = {QStringLiteral("Zephyrax summary sentence.")};
    result.actions = {HealthAction{1, QStringLiteral("Lifestyle"), QStringLiteral("Zephyrax walk"), QString(), QString()}};
    analysed.setAnalysis(result, AIProvider::claude);
    analysed.status = ReportStatus::analyzed;
    state.reports = {analysed, report(QStringLiteral("second-") + sentinelWord + QStringLiteral(".pdf"))};
    HealthDataSheet sheet;
    sheet.id = QUuid::createUuid();
    sheet.fileName = sentinelWord + QStringLiteral("-labs.csv");
    sheet.importedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
    SheetBiomarker row;
    row.name = QStringLiteral("Zephyrax ratio");
    row.resultText = sentinelValue;
    row.numericValue = 987.65;
    row.hasNumericValue = true;
    row.unit = QStringLiteral("mg/dL");
    row.sourceSheet = QStringLiteral("Sheet1");
    row.sourceRow = 2;
    sheet.biomarkers = {row};
    state.dataSheets = {sheet};
    ManualMeasurement measured = measurement(987.65);
    measured.note = QStringLiteral("Zephyrax note");
    state.measurements = {measured};
    // Repeats the number, category and title of the action above, so the completed entry belongs
    // to an action that exists. The date below uses the same key.
    state.completedActionIDs = {QStringLiteral("unscoped|1|Lifestyle|Zephyrax walk")};
    state.completedActionDates = {{QStringLiteral("unscoped|1|Lifestyle|Zephyrax walk"), QDateTime::currentDateTimeUtc()}};
    return state;
}

// Everything readable from a value, as text (bytes in hex too, so a photo is found).
void collect(const QVariant &value, QStringList &out, int depth);

// Reads the properties, inherited ones included, and for a list model each row under each named
// role. The depth limit ends cycles, such as an object whose property leads back to its owner: the
// root is depth 0, an object in one of its properties depth 1, and nothing is read below depth 4.
void collectObject(const QObject *object, QStringList &out, int depth)
{
    if (!object || depth > 4)
        return;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        collect(meta->property(i).read(object), out, depth + 1);
    if (const auto *model = qobject_cast<const QAbstractItemModel *>(object)) {
        const QList<int> roles = model->roleNames().keys();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int role : roles)
                collect(model->index(row, 0).data(role), out, depth + 1);
    }
}

// The order of the branches matters. Byte arrays also convert to a string, so they must be caught
// before the last branch, and maps are taken apart before the general list case so that their keys
// are kept.
void collect(const QVariant &value, QStringList &out, int depth)
{
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        collectObject(value.value<QObject *>(), out, depth);
    } else if (value.typeId() == QMetaType::QByteArray) {
        // Latin-1 gives one character per byte, so bytes that are not valid UTF-8 are not lost.
        out.append(QString::fromLatin1(value.toByteArray()));
        out.append(QString::fromLatin1(value.toByteArray().toHex()));
    } else if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out.append(it.key());
            collect(it.value(), out, depth + 1);
        }
    } else if (value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString) {
        // Takes string lists and other sequences too. A plain string is excluded so that it
        // reaches the last branch whole.
        for (const QVariant &item : value.toList())
            collect(item, out, depth + 1);
    } else if (value.canConvert<QString>()) {
        // Numbers, dates and URLs arrive here as well; the double 987.65 becomes "987.65".
        out.append(value.toString());
    }
}

// Called once for the file to import and again for the text to search for, so it must give the
// same bytes each time: a fixed size, one colour and no random content.
QByteArray photoBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(12, 34, 56));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestRecordSweep : public QObject, CoordinatorTest
{
    Q_OBJECT

    QStringList published()
    {
        // Walks the model afresh on each call, so the lists before and after are independent.
        QStringList texts;
        collectObject(m_model.get(), texts, 0);
        return texts;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
    }

    void nothingOfTheLibraryIsLeft_data()
    {
        QTest::addColumn<bool>("lock");
        QTest::newRow("after a lock") << true;
        QTest::newRow("after deleting everything") << false;
    }

    void nothingOfTheLibraryIsLeft()
    {
        QFETCH(bool, lock);
        const OrvuState library = sentinelLibrary();
        // Saved before the model starts, so the library comes in by the ordinary loading path.
        m_ports->vault->saveState(library);
        startModel();
        QVERIFY(Access::isWorkspaceLoaded(model()));
        const QString photoPath = m_ports->folder.filePath(QStringLiteral("photo.png"));
        {
            // The scope closes the file, so all bytes are written before the import reads it.
            QFile file(photoPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(photoBytes());
        }
        QVERIFY(model().importProfilePhoto(QUrl::fromLocalFile(photoPath)));
        model().setSelectedReportID(library.reports[0].id.toString(QUuid::WithoutBraces));
        // The query is the user's own text (kept by a lock); its hits are record data.
        model().setSearchQuery(QStringLiteral("panel"));
        model().setChatDraft(QStringLiteral("Zephyrax question"));
        Access::presentSensitiveData(model(), QByteArray("%PDF-1.4 Zephyrax"), library.dataSheets[0],
                                     AnalysisRequest{library.reports[0], AIProvider::claude}, library.reports[1]);

        // The sweep sees the library while it is open.
        const QString photoHex = QString::fromLatin1(photoBytes().toHex());
        // Without this first sweep, a missing text afterwards could simply mean that the sweep
        // never reached the place where it was published.
        const QStringList before = published();
        // "panel" occurs in the first report's file name, zephyrax-panel.pdf, so there are hits
        // that must vanish later.
        QVERIFY(model().workspaceSearchResults()->rowCount() > 0);
        for (const QString &needle : {sentinelName, sentinelWord, sentinelValue, photoHex})
            QVERIFY2(before.join(QLatin1Char('\n')).contains(needle, Qt::CaseInsensitive), qPrintable(needle));

        if (lock) {
            // Turning the lock on waits for an owner check. The test answers the pending one and
            // lets the model finish; only then does lockPrivacy() have a lock to apply.
            model().setPrivacyLockEnabled(true, QStringLiteral("pw"));
            m_ports->ownerCheck->checks.last().resolve({});
            settle();
            QVERIFY(model().privacyLockEnabled());
            model().lockPrivacy();
            QVERIFY(model().isPrivacyLocked());
        } else {
            // The deletion goes on after the call returns, so the sweep has to wait for it to
            // settle.
            model().deleteAllData();
            settle();
        }

        // Joined with line breaks, so that the end of one text and the start of the next cannot
        // form a match.
        const QString after = published().join(QLatin1Char('\n'));
        for (const QString &needle : {sentinelName, sentinelWord, sentinelValue, photoHex})
            QVERIFY2(!after.contains(needle, Qt::CaseInsensitive), qPrintable(needle));
    }
};

QTEST_MAIN(TestRecordSweep)
#include "tst_recordsweep.moc"
