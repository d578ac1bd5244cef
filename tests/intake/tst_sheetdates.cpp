// A sheet's dates and times as written, wherever the computer is: CTest runs this suite under
// four TZ values (tests/intake/CMakeLists.txt), the process's own zone each time.
#include "intake/HealthDataSheetImporter.h"
#include "model/Fmt.h"
#include "model/HealthDateParser.h"
#include "model/Json.h"

#include <QFile>
#include <QSet>
#include <QTimeZone>
#include <QTest>

using namespace orvu;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

} // namespace

class SheetDatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qInfo("TZ=%s", qgetenv("TZ").constData());
    }

    // Each pulse reading shows the day and the time its cell wrote, offset or none, in whatever
    // zone this computer is; the stored library keeps them so.
    void offsetsKeepTheirDay_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("dayAndTime");
        QTest::newRow("+02:00 after midnight") << 0 << "Mar 3, 2026" << "Mar 3, 2026, 1:30\u202FAM";
        QTest::newRow("no offset") << 1 << "Mar 3, 2026" << "Mar 3, 2026, 1:30\u202FAM";
        QTest::newRow("-08:00 late at night") << 2 << "Mar 3, 2026" << "Mar 3, 2026, 11:15\u202FPM";
        QTest::newRow("Z just after midnight") << 3 << "Mar 4, 2026" << "Mar 4, 2026, 12:10\u202FAM";
        QTest::newRow("+13:00 at noon") << 4 << "Mar 4, 2026" << "Mar 4, 2026, 12:00\u202FPM";
    }

    void offsetsKeepTheirDay()
    {
        QFETCH(int, row);
        QFETCH(QString, day);
        QFETCH(QString, dayAndTime);
        const ParsedHealthDataSheet parsed =
            HealthDataSheetImporter::parse(fixture(QStringLiteral("pulse_offsets.csv")), QStringLiteral("pulse.csv"));
        QCOMPARE(parsed.biomarkers.size(), 5);
        const SheetBiomarker &value = parsed.biomarkers.at(row);
        QVERIFY(value.observedAt);
        QCOMPARE(Fmt::abbreviatedDate(*value.observedAt), day);
        QCOMPARE(Fmt::abbreviatedDateTime(*value.observedAt), dayAndTime);
        QCOMPARE(Fmt::shownDay(*value.observedAt).toString(Qt::ISODate),
                 QLocale::c().toDate(day, QStringLiteral("MMM d, yyyy")).toString(Qt::ISODate));
        // Saved and read back, the value keeps its offset and shows the same.
        const SheetBiomarker reread = SheetBiomarker::fromJson(value.toJson());
        QCOMPARE(reread, value);
        QCOMPARE(Fmt::abbreviatedDateTime(*reread.observedAt), dayAndTime);
    }

    // A written offset keeps the instant it names: the readings stay in the order of their
    // instants, whatever the zone.
    void writtenOffsetsKeepTheirInstant()
    {
        const auto plus2 = HealthDateParser::parseAsWritten(u"2026-03-03T01:30:00+02:00");
        QVERIFY(plus2);
        QCOMPARE(plus2->toUTC(), QDateTime(QDate(2026, 3, 2), QTime(23, 30), Qt::UTC));
        const auto local = HealthDateParser::parseAsWritten(u"2026-03-03 01:30");
        QVERIFY(local);
        QCOMPARE(local->toLocalTime().time(), QTime(1, 30));
        QCOMPARE(json::parseWrittenDate(json::formatWrittenDate(*plus2)), *plus2);
        QCOMPARE(json::formatWrittenDate(*plus2), QStringLiteral("2026-03-03T01:30:00+02:00"));
        // A day alone stays midnight UTC, as every document's date.
        QCOMPARE(*HealthDateParser::parseAsWritten(u"2026-03-03"), QDateTime(QDate(2026, 3, 3), QTime(0, 0), Qt::UTC));
        QCOMPARE(json::formatWrittenDate(QDateTime(QDate(2026, 3, 3), QTime(0, 0), Qt::UTC)),
                 QStringLiteral("2026-03-03T00:00:00Z"));
    }

    // Times written without a zone take this computer's offset at that time of that day, on the
    // days its clocks change too (a skipped time takes the offset after the change): a sheet's
    // readings get the offsets each time gets read alone, and show the day and time written.
    void timesAcrossClockChanges()
    {
        const QByteArray data = fixture(QStringLiteral("clock_change_readings.csv"));
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(data, QStringLiteral("glucose.csv"));
        const QList<QByteArray> lines = data.trimmed().split('\n').mid(1);
        QCOMPARE(parsed.biomarkers.size(), lines.size());
        QSet<int> offsets;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString written = QString::fromUtf8(lines.at(i).split(',').first());
            const SheetBiomarker &value = parsed.biomarkers.at(i);
            QVERIFY(value.observedAt);
            const auto alone = HealthDateParser::parseAsWritten(written);
            QVERIFY(alone);
            QCOMPARE(value.observedAt->offsetFromUtc(), alone->offsetFromUtc());
            QCOMPARE(*value.observedAt, *alone);
            QCOMPARE(value.observedAt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), written);
            offsets.insert(value.observedAt->offsetFromUtc());
        }
        // A zone with summer time gives the sheet two offsets.
        const QTimeZone local = QTimeZone::systemTimeZone();
        if (local.hasDaylightTime())
            QCOMPARE(offsets.size(), 2);
    }
};

QTEST_GUILESS_MAIN(SheetDatesTest)

#include "tst_sheetdates.moc"
