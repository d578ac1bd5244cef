// Opening a vault whose folder, files or settings are not what they should be: unreadable
// folders, files of another user, FIFOs, links, an oversized library, a settings file with a
// deeply nested typed value. Each case shows why it is refused (or that it recovered) and leaves
// both library files as they were; a refused vault also refuses every save.

#include "CoordinatorTest.h"
#include "PermissionChecks.h"
#include "Records.h"
#include "app/RealPorts.h"
#include "model/Json.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/SecretServiceBackend.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;

namespace {

// An account that is not ours, for files of another user (made only when running as root).
constexpr uid_t otherUser = 65534;

// A file that cannot be opened gives a marker text and not empty bytes, so a comparison can tell
// it from a file that opens but holds nothing.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Uses lstat, so a link reports its own mode and not that of its target. The mask drops the file
// type bits and keeps the permission, set-id and sticky bits. A path that cannot be examined gives
// 0, the same as mode 000.
unsigned modeOf(const QString &path)
{
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// The id is random on each call, so two libraries share a record only when one was copied from the
// other. The encrypted path names a file that does not exist; a case that needs the stored
// original has to replace it.
HealthDataSheet sheet(const QString &fileName)
{
    HealthDataSheet result;
    result.id = QUuid::createUuid();
    result.fileName = fileName;
    result.importedAt = QDateTime(QDate(2026, 2, 5), QTime(7, 0), Qt::UTC);
    result.encryptedPath = QStringLiteral("/nowhere/sheet.orvu");
    SheetBiomarker row;
    row.name = QStringLiteral("Ferritin");
    row.resultText = QStringLiteral("42");
    row.numericValue = 42;
    row.hasNumericValue = true;
    row.unit = QStringLiteral("ng/mL");
    row.sourceSheet = QStringLiteral("Labs");
    row.sourceRow = 2;
    result.biomarkers = {row};
    return result;
}

// The first report is built with a different flag from the rest and serves below as the analysed
// one. Measurement values count up from 70, so five of them run from 70 to 74.
OrvuState libraryOf(int reports, int sheets, int measurements)
{
    OrvuState state;
    state.profileName = QStringLiteral("Sam Rivera");
    for (int i = 0; i < reports; ++i)
        state.reports.append(report(QStringLiteral("report-%1.pdf").arg(i), i == 0));
    for (int i = 0; i < sheets; ++i)
        state.dataSheets.append(sheet(QStringLiteral("labs-%1.csv").arg(i)));
    for (int i = 0; i < measurements; ++i)
        state.measurements.append(measurement(70 + i));
    return state;
}

// "@Variant(…)" holding `depth` lists inside one another, as QSettings writes a QVariant into an
// INI file (QDataStream 4.0: type 9 is a list, followed by its element count). QSettings, reading
// any key of the file, runs out of stack on it.
QByteArray nestedVariantValue(int depth)
{
    QByteArray stream;
    // Appends one list header: the four type bytes, then the element count with its high byte
    // first, which is the order QDataStream reads by default.
    const auto list = [&stream](quint32 count) {
        stream += QByteArray::fromHex("00000009");
        stream += char(count >> 24) + QByteArray() + char(count >> 16) + char(count >> 8) + char(count);
    };
    for (int i = 0; i < depth; ++i)
        list(1);
    // The innermost list is empty and ends the nesting. Depth 1 therefore gives a list with one
    // element, which is itself an empty list.
    list(0);
    QByteArray text = "@Variant(";
    for (const char c : std::as_const(stream)) {
        // The unsigned copy matters where char is signed: bytes from 0x80 up would otherwise
        // compare as negative and be formatted wrongly. One level comes out as \0\0\0\x9\0\0\0\x1,
        // which is 18 characters, so 30,000 levels make a value of 540,027 characters with the
        // wrapper and the empty inner list.
        const uchar u = uchar(c);
        if (u == 0)
            text += "\\0";
        else if (u < 0x20 || u >= 0x7f)
            text += "\\x" + QByteArray::number(u, 16);
        else
            text += c;
    }
    return text + ')';
}

} // namespace

// Each data row gets its own vault: init() builds it, the test function spoils one part of it and
// starts the model on it, and cleanup() restores access before the folder is removed. The ports
// and the model come from CoordinatorTest, and the path helpers below depend on the ports being
// open.
class HostileVaultTest : public QObject, CoordinatorTest
{
    Q_OBJECT

    QString root() const { return m_ports->dataFolder() + QStringLiteral("/Orvu"); }
    QString library() const { return root() + QStringLiteral("/library.orvu"); }
    QString previous() const { return root() + QStringLiteral("/library.previous.orvu"); }
    QString photo() const { return root() + QStringLiteral("/profile-photo.orvu"); }

    // Puts a new backend object in place of the one used so far, so the model does not start with
    // what that object held from the set-up saves.
    void forgetCachedKey() { KeychainStore::setBackend(std::make_shared<SecretServiceBackend>()); }

    QString fixture(const QString &name) const
    {
        return QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + name;
    }

private Q_SLOTS:
    // Runs before each data row, so no case sees the damage done by another.
    void init()
    {
        KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
        QVERIFY(openPorts());
        // A library of 3 reports, 2 sheets and 5 measurements, beside an older copy (2, 2, 2) from
        // before the newest report and measurements were added.
        const LocalEncryptedStore store(m_ports->dataFolder());
        const OrvuState newer = libraryOf(3, 2, 5);
        OrvuState older = newer;
        // Copying first keeps the ids equal in both libraries. Dropping the first of three reports
        // and keeping two of five measurements gives 2/2/2 against 3/2/5, so the counts alone tell
        // which library was opened.
        older.reports = newer.reports.mid(1);
        older.measurements = newer.measurements.mid(0, 2);
        // The order matters: saving the second state turns the first into the previous copy.
        store.saveState(older);
        store.saveState(newer);
        store.storeProfilePhoto(fileBytes(QStringLiteral(ORVU_FIXTURES_DIR "/intake/lab-small.png")));
        forgetCachedKey();
    }

    // Runs after failed and skipped rows too, so it cannot assume which state was reached. The
    // results of the calls are ignored because a path may be missing or may never have changed.
    void cleanup()
    {
        // The model goes first, while its ports are still open.
        m_model.reset();
        // Put back what the case took away, so the folder can be removed.
        for (const QString &path : {root(), library(), previous()}) {
            ::lchown(QFile::encodeName(path).constData(), ::getuid(), ::getgid());
            // lchown acts on a link itself, but chmod follows it. Without this check a run as root
            // would change the mode of /dev/zero in the row that links to it.
            if (!QFileInfo(path).isSymLink())
                ::chmod(QFile::encodeName(path).constData(), 0700);
        }
        closePorts();
    }

    // The state texts are matched word for word by the test function, and parts of them carry
    // meaning: the ending " other" marks a row that needs root, and the beginning "settings" makes
    // the settings be read again. A renamed state must be changed in both places.
    void openingShowsWhyAndKeepsTheLibrary_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown"); // "ready 3/2/5", "recovered 2/2/2", or the blocked status
        // The reason is taken from the system, so the expected text follows the platform's own
        // wording for a refused access.
        const QString denied = QString::fromLocal8Bit(strerror(EACCES));
        const QString folder = QStringLiteral("Orvu cannot read its vault folder “%1”: %2. No data was overwritten.");
        // ROOT stands in for the vault path, because Qt Test collects the rows before init() has
        // opened the ports for any of them.
        QTest::newRow("vault folder mode 000") << "folder 000" << folder.arg(QStringLiteral("ROOT"), denied);
        // Mode 600 still lets the owner list the names in the folder, but without the search bit
        // no file inside can be opened.
        QTest::newRow("vault folder mode 600") << "folder 600" << folder.arg(QStringLiteral("ROOT"), denied);
        QTest::newRow("vault folder of another user") << "folder other" << folder.arg(QStringLiteral("ROOT"), denied);
        QTest::newRow("vault folder is a link")
            << "folder link" << folder.arg(QStringLiteral("ROOT"), QStringLiteral("it is a symbolic link"));
        const QString file = QStringLiteral("The file “%1” could not be read: %2. No data was overwritten.");
        QTest::newRow("newest library mode 000") << "library 000" << file.arg(QStringLiteral("library.orvu"), denied);
        QTest::newRow("newest library of another user")
            << "library other" << file.arg(QStringLiteral("library.orvu"), denied);
        QTest::newRow("library is a FIFO")
            << "library fifo" << file.arg(QStringLiteral("library.orvu"), QStringLiteral("it is not a regular file"));
        QTest::newRow("library is a link")
            << "library link" << file.arg(QStringLiteral("library.orvu"), QStringLiteral("it is a symbolic link"));
        QTest::newRow("library is a link to /dev/zero")
            << "library zero" << file.arg(QStringLiteral("library.orvu"), QStringLiteral("it is a symbolic link"));
        // The library itself is good here, so an unusable copy does not stop the vault from
        // opening. In the next row the library is damaged, the copy is needed, and the refusal
        // names the copy.
        QTest::newRow("previous copy is a FIFO") << "previous fifo" << "ready 3/2/5";
        QTest::newRow("previous copy is a FIFO, library damaged")
            << "previous fifo, library damaged"
            << file.arg(QStringLiteral("library.previous.orvu"), QStringLiteral("it is not a regular file"));
        QTest::newRow("profile photo is a FIFO") << "photo fifo" << "ready 3/2/5, no photo";
        // A library that is too large is handled like a damaged one and replaced by its copy,
        // unlike the unreadable ones above, which block the vault.
        QTest::newRow("library over the read limit") << "library over limit" << "recovered 2/2/2";
        QTest::newRow("settings file is a FIFO") << "settings fifo" << "ready 3/2/5";
        QTest::newRow("settings with 30,000 nested lists") << "settings nested" << "ready 3/2/5";
    }

    void openingShowsWhyAndKeepsTheLibrary()
    {
        QFETCH(QString, state);
        QFETCH(QString, shown);
        shown.replace(QStringLiteral("ROOT"), root());
        if (state.endsWith(QLatin1String(" other")) && !PermissionChecks::runsAsRoot())
            QSKIP("files of another user can only be made as root");

        const QString linkTarget = m_ports->folder.filePath(QStringLiteral("elsewhere"));
        // mkfifo fails on a path that exists, so the file is removed first. A plain open for
        // reading would wait on a FIFO until a writer appears, and no row supplies one.
        const auto fifoAt = [](const QString &path) {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        };
        const auto native = [](const QString &path) { return QFile::encodeName(path); };
        // Read before the state is applied, while the file is still whole; the row with a damaged
        // library starts from these bytes.
        const QByteArray goodLibrary = fileBytes(library());

        if (state == QLatin1String("folder 000")) {
            QCOMPARE(::chmod(native(root()).constData(), 0), 0);
        } else if (state == QLatin1String("folder 600")) {
            QCOMPARE(::chmod(native(root()).constData(), 0600), 0);
        } else if (state == QLatin1String("folder other")) {
            QCOMPARE(::chown(native(root()).constData(), otherUser, otherUser), 0);
        } else if (state == QLatin1String("folder link")) {
            QVERIFY(QDir().rename(root(), linkTarget));
            // A mode wider than the owner's alone, so that a change of permissions made through
            // the link would show in the check near the end.
            QCOMPARE(::chmod(native(linkTarget).constData(), 0755), 0);
            QVERIFY(QFile::link(linkTarget, root()));
        } else if (state == QLatin1String("library 000")) {
            QCOMPARE(::chmod(native(library()).constData(), 0), 0);
        } else if (state == QLatin1String("library other")) {
            QCOMPARE(::chown(native(library()).constData(), otherUser, otherUser), 0);
        } else if (state == QLatin1String("library fifo")) {
            fifoAt(library());
        } else if (state == QLatin1String("library link")) {
            QVERIFY(QFile::rename(library(), linkTarget));
            QVERIFY(QFile::link(linkTarget, library()));
        } else if (state == QLatin1String("library zero")) {
            QVERIFY(QFile::remove(library()));
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), library()));
        } else if (state == QLatin1String("previous fifo")) {
            fifoAt(previous());
        } else if (state == QLatin1String("previous fifo, library damaged")) {
            fifoAt(previous());
            QByteArray damaged = goodLibrary;
            // Flips a single bit in the middle and leaves the length as it was, so the damage can
            // be noticed by the content but not by the size.
            damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x20);
            QFile file(library());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(damaged) == damaged.size());
        } else if (state == QLatin1String("photo fifo")) {
            fifoAt(photo());
        } else if (state == QLatin1String("library over limit")) {
            QFile file(library());
            // One byte past the limit, the smallest size that has to be turned down.
            QVERIFY(file.resize(LocalEncryptedStore::libraryReadLimit + 1));
        } else if (state == QLatin1String("settings fifo")) {
            // fifoAt() is not used because no settings file exists yet, and its removal step would
            // fail.
            QCOMPARE(::mkfifo(native(m_ports->settingsPath()).constData(), 0600), 0);
        } else if (state == QLatin1String("settings nested")) {
            QFile file(m_ports->settingsPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The plain key and the nested one share a group, so the checks below can show that
            // one bad value does not cost its neighbour. The file is closed at the end of this
            // block, before the settings are read.
            file.write("[General]\norvu.appearance=dark\norvu.skin=" + nestedVariantValue(30000) + '\n');
        }
        // The settings object from openPorts() was made before this file was put in place, so a
        // new one has to read it.
        if (state.startsWith(QLatin1String("settings")))
            m_ports->settings = makeRealSettings(m_ports->settingsPath());

        // Describes links and special files without opening them: reading a FIFO would block and
        // reading /dev/zero would not end. The link test comes first because exists() and isFile()
        // look at the target.
        const auto bytesOf = [&](const QString &path) {
            const QFileInfo info(path);
            if (info.isSymLink())
                return QByteArray("link to ") + QFile::encodeName(info.symLinkTarget());
            if (info.exists() && !info.isFile())
                return QByteArray("not a file");
            return fileBytes(path);
        };
        QByteArray libraryBefore;
        QByteArray previousBefore;
        QByteArray targetBefore;
        {
            // Taken with the same rights as the later comparison. Otherwise a run as root would
            // read real bytes here and get the unreadable marker afterwards, and unchanged files
            // would seem to differ.
            const PermissionChecks checked;
            libraryBefore = bytesOf(library());
            previousBefore = bytesOf(previous());
        }
        // True in the row with a linked folder. In the row with a linked library the target is a
        // file, so targetBefore stays empty and the checks on it are skipped.
        if (QFileInfo(linkTarget).isDir())
            targetBefore = fileBytes(linkTarget + QStringLiteral("/library.orvu"));
        const unsigned rootMode = modeOf(root());
        const QByteArray settingsBefore = state == QLatin1String("settings nested") ? fileBytes(m_ports->settingsPath()) : QByteArray();

        {
            // As the user: root's way past permission bits is set aside.
            const PermissionChecks checked;
            startModel();
            // Loading has to be finished when startModel() returns, since the lists and the status
            // are read straight away.
            QVERIFY(!m_model->isLoadingWorkspace());

            QString actual;
            const auto counts = [&] {
                return QStringLiteral("%1/%2/%3")
                    .arg(m_model->reportList().size())
                    .arg(m_model->dataSheetList().size())
                    .arg(m_model->measurementList().size());
            };
            // Readiness and status text together give three outcomes: not ready means blocked,
            // ready with a text means recovered, and ready without one means a normal start.
            if (!m_model->isLocalVaultReady())
                actual = m_model->vaultStatusText().value_or(QString());
            else if (m_model->vaultStatusText())
                actual = QStringLiteral("recovered ") + counts();
            else
                actual = QStringLiteral("ready ") + counts();
            // A lost photo is reported beside the counts and does not keep the vault from being
            // ready.
            if (m_model->isLocalVaultReady() && !m_model->profilePhotoError().isNull() && m_model->profilePhotoError().isValid())
                actual += QStringLiteral(", no photo");
            QCOMPARE(actual, shown);

            if (!m_model->isLocalVaultReady()) {
                // Every way of saving stays refused, and says why.
                m_model->saveProfileName(QStringLiteral("Someone Else"));
                QCOMPARE(m_model->toastText().value_or(QString()), shown);
                // waitFor runs the event loop until the import coroutine is done, so a refusal
                // that arrives late is still seen.
                QVERIFY(!QCoro::waitFor(m_model->importHealthRecord(QUrl::fromLocalFile(fixture(QStringLiteral("text-report.pdf"))))));
                QVERIFY(!QCoro::waitFor(m_model->importDataSheet(QUrl::fromLocalFile(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/labs_excel.csv")))));
                QVERIFY(!m_model->importProfilePhoto(QUrl::fromLocalFile(fixture(QStringLiteral("lab-small.png")))));
                m_model->removeProfilePhoto();
                QVERIFY(!m_model->addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("71"), QString(),
                                                 QStringLiteral("kg"), m_ports->clock->now(), QString()));
                m_model->toggleAction(QStringLiteral("sleep"));
                QCOMPARE(m_model->toastText().value_or(QString()), shown);
                // Ending the model here brings anything it might write on the way out into the
                // comparison below. In the rows that open, the model stays alive for the settings
                // checks.
                m_model.reset();
            }

            // The library files stand as they did: a refusal writes nothing, and only a library
            // whose bytes are damaged is replaced, by its copy.
            if (shown.startsWith(QLatin1String("recovered"))) {
                // Recovery leaves the copy in place, so afterwards both files hold the same bytes.
                QCOMPARE(bytesOf(previous()), previousBefore);
                QCOMPARE(bytesOf(library()), previousBefore);
            } else {
                QCOMPARE(bytesOf(library()), libraryBefore);
                QCOMPARE(bytesOf(previous()), previousBefore);
            }
        }
        // The folder's mode is not repaired on opening either: a folder at 000 is still at 000.
        QCOMPARE(modeOf(root()), rootMode);
        if (!targetBefore.isEmpty()) {
            QCOMPARE(modeOf(linkTarget), 0755u);
            QCOMPARE(fileBytes(linkTarget + QStringLiteral("/library.orvu")), targetBefore);
        }
        if (state == QLatin1String("settings nested")) {
            QCOMPARE(m_model->appearance(), AppModel::Appearance::Dark); // the readable key still counts
            QCOMPARE(m_model->skin(), AppModel::Skin::Glass);          // the typed one reads as absent
            // Reading the settings does not rewrite the file, even though one value was passed
            // over.
            QCOMPARE(fileBytes(m_ports->settingsPath()), settingsBefore);
            // A change keeps the file's other lines as they stood.
            m_model->setSkin(AppModel::Skin::Notion);
            // The file is read directly after the change, so setSkin() must have written it by the
            // time it returns.
            const QByteArray after = fileBytes(m_ports->settingsPath());
            QVERIFY(after.contains("orvu.skin=Notion"));
            QVERIFY(after.contains("orvu.appearance=dark"));
        }
        if (state == QLatin1String("settings fifo")) {
            m_model->setSkin(AppModel::Skin::Notion); // lasts for this run; the FIFO is left alone
            QCOMPARE(m_model->skin(), AppModel::Skin::Notion);
            // Still not a regular file, so the change was not saved by putting a new file in place
            // of the FIFO.
            QVERIFY(!QFileInfo(m_ports->settingsPath()).isFile());
        }
    }

    void aDeletedRecordDoesNotComeBackFromTheCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("toast");
        QTest::newRow("report") << "report" << "Report and all provider analyses deleted from this computer.";
        QTest::newRow("data sheet") << "data sheet" << "Data sheet removed from this computer.";
        QTest::newRow("measurement") << "measurement" << "Measurement removed.";
    }

    // After a deletion is saved, the previous copy no longer holds what was deleted: a damaged
    // library recovers without it.
    void aDeletedRecordDoesNotComeBackFromTheCopy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, toast);
        const LocalEncryptedStore store(m_ports->dataFolder());
        // New random ids, so none of these records matches one from the library that init() saved.
        OrvuState state = libraryOf(3, 2, 5);
        // Gives the reports, and below them the sheets, a real stored original in place of a
        // made-up path, so that the deletion has a file to work on.
        for (HealthReport &entry : state.reports)
            entry.encryptedPath = store.storeReport("%PDF-1.4 original", entry.id);
        for (HealthDataSheet &entry : state.dataSheets)
            entry.encryptedPath = store.storeReport("Marker,Value\nFerritin,42\n", entry.id);
        store.saveState(state);
        // The second save makes the copy hold this state as well. After a single save the copy
        // would still be the library from init(), which never had the record, and its absence
        // later would prove nothing.
        store.saveState(state);
        forgetCachedKey();

        startModel();
        QCOMPARE(m_model->reportList().size(), 3);
        QString deletedID;
        if (kind == QLatin1String("report")) {
            deletedID = json::uuidText(state.reports.constFirst().id); // the analysed one
            m_model->deleteReport(deletedID);
        } else if (kind == QLatin1String("data sheet")) {
            deletedID = json::uuidText(state.dataSheets.constFirst().id);
            m_model->deleteDataSheet(deletedID);
        } else {
            deletedID = json::uuidText(state.measurements.constFirst().id);
            m_model->deleteMeasurement(deletedID);
        }
        QCOMPARE(m_model->toastText().value_or(QString()), toast);
        // The first run has to be over before the file is damaged, so that nothing it writes can
        // undo the damage.
        m_model.reset();

        // The library is damaged before the next start.
        QByteArray damaged = fileBytes(library());
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x20);
        QFile file(library());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(damaged) == damaged.size());
        // The file object lives until the end of the function, so it is closed by hand to get the
        // buffered bytes to disk before the next start.
        file.close();
        forgetCachedKey();

        startModel();
        QVERIFY(m_model->isLocalVaultReady());
        // Compares the beginning alone, which leaves room for further text after these sentences.
        QVERIFY(m_model->vaultStatusText().value_or(QString()).startsWith(
            QStringLiteral("Orvu recovered the encrypted library from its last known-good local state. The "
                           "library that could not be opened was kept as library.damaged.")));
        const OrvuState recovered = AppModelTestAccess::currentState(*m_model);
        QStringList ids;
        for (const HealthReport &entry : recovered.reports)
            ids << json::uuidText(entry.id);
        for (const HealthDataSheet &entry : recovered.dataSheets)
            ids << json::uuidText(entry.id);
        for (const ManualMeasurement &entry : recovered.measurements)
            ids << json::uuidText(entry.id);
        // Nine of the ten records must be back. A copy from before the deletion would give ten,
        // and one that lost more than the deleted record would give fewer.
        QCOMPARE(ids.size(), 3 + 2 + 5 - 1);
        QVERIFY(!ids.contains(deletedID));
    }
};

// Runs on a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(HostileVaultTest)
#include "tst_hostilevault.moc"
