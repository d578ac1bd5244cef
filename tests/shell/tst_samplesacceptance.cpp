// The sample libraries of orvu_seed_vault, each seeded by the program itself and opened by the
// development program: the vault holds every original the library names, sealed and whole, and
// the window opens on the library with its profile name and record count and without a fault.

#include "Acceptance.h"
#include "SampleLibraries.h"
#include "app/RecordFingerprint.h"
#include "model/Fmt.h"

using namespace orvu;
using namespace orvu::acceptance;

namespace {

// Why the sealed file at `path` does not open to `byteCount` bytes with the recorded
// fingerprint, or "" when it does.
QString originalProblem(const LocalEncryptedStore &store, const QString &path, qint64 byteCount,
                        const std::optional<QString> &fingerprint)
{
    try {
        const QByteArray bytes = store.loadReport(path);
        if (bytes.size() != byteCount)
            return QStringLiteral("%1 holds %2 bytes, not %3").arg(path).arg(bytes.size()).arg(byteCount);
        if (fingerprint && app::RecordFingerprint::make(bytes) != *fingerprint)
            return path + QStringLiteral(" does not match its fingerprint");
    } catch (const std::exception &error) {
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(error.what());
    }
    return {};
}

} // namespace

class SamplesAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        // A home without a vault: the seeder makes it.
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
    }

    void everySampleOpens_data()
    {
        QTest::addColumn<QString>("sample");
        for (const QString &name : test::samples::names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everySampleOpens()
    {
        QFETCH(QString, sample);
        QProcess seeder;
        seeder.start(QStringLiteral(ORVU_SEED_PROGRAM), {m_rig.path("data"), m_rig.path("secrets.json"), sample});
        QVERIFY(seeder.waitForFinished(180000));
        QVERIFY2(seeder.exitStatus() == QProcess::NormalExit && seeder.exitCode() == 0,
                 seeder.readAllStandardError().constData());

        KeychainStore::setBackend(std::make_shared<harness::FileKeychainBackend>(m_rig.path("secrets.json")));
        const LocalEncryptedStore store(m_rig.path("data"));
        const LocalEncryptedStore::StateLoadResult loaded = store.loadStateWithRecovery();
        QVERIFY(!loaded.recoveredFromBackup);
        const OrvuState &state = loaded.state;
        QVERIFY(!state.profileName.isEmpty());
        for (const HealthReport &report : state.reports) {
            const QString problem = originalProblem(store, report.encryptedPath, report.byteCount, report.contentFingerprint);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        for (const HealthDataSheet &sheet : state.dataSheets) {
            const QString problem = originalProblem(store, sheet.encryptedPath, sheet.byteCount, sheet.contentFingerprint);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }

        const Run run = m_rig.runProgram({"--wait-workspace", "--dump-visible-text", m_rig.path("open.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump open = readDump(m_rig.path("open.txt"));
        QVERIFY2(open.has("sidebar.displayName", state.profileName), qPrintable(open.named("sidebar.displayName").join(", ")));
        // Records counts its reports and its data sheets, grouped as every count is ("1,000").
        const qsizetype records = state.reports.size() + state.dataSheets.size();
        QCOMPARE(open.named("nav.records.badge"), records == 0 ? QStringList() : QStringList{Fmt::number(double(records), 0)});
        // No cover and no sheet over the workspace: the library opened, and it has a name.
        QVERIFY(open.named("vaultOpening.title").isEmpty());
        QVERIFY(open.named("sheetHeader.title").isEmpty());
    }
};

QTEST_GUILESS_MAIN(SamplesAcceptance)
#include "tst_samplesacceptance.moc"
