// Importing records and data sheets: real files on disk (the intake fixtures, files made here,
// FIFOs, devices and links), the real intake, the real vault and the test session's keyring.

#include "CoordinatorTest.h"
#include "DocumentFixtures.h"
#include "HostileDocuments.h"
#include "Records.h"
#include "app/ChosenFile.h"
#include "app/ExtractionQueue.h"
#include "app/PresentationArea.h"
#include "app/SettingsArea.h"
#include "intake/HealthDataSheetImporter.h"
#include "intake/ReportDocumentError.h"
#include "model/Json.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SecureStoreError.h"

#include <QDirIterator>
#include <QFile>
#include <QMimeData>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// The limits count binary megabytes although the sentences speak of MB: 20 × 1,048,576 is
// 20,971,520 and 25 × 1,048,576 is 26,214,400. A file of exactly this size is still accepted.
constexpr qint64 recordLimit = 20'971'520;
constexpr qint64 sheetLimit = 26'214'400;
// These sentences are compared word for word with the model's toast, so a change of wording in the
// program has to be made here too.
const QString recordNotAFile = QStringLiteral("Choose a supported health-record file.");
const QString recordTooLarge = QStringLiteral("Choose a health record smaller than 20 MB.");
const QString sheetTooLarge = QStringLiteral("Choose a data sheet smaller than 25 MB.");
const QString duplicate = QStringLiteral("This exact file is already in the private library.");
const QString recordFallback = QStringLiteral("Orvu could not import this health record.");

// A file that cannot be opened gives an empty array, the same as an empty file. The
// before-and-after comparisons of the library file rest on this: they also hold when no library
// file has been written yet, as long as none appears in between.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The digest as another program computes it.
QString sha256sum(const QString &path)
{
    // The tool prints the digest first and the file's name after it. The first 64 characters are
    // the whole SHA-256 in hexadecimal, 32 bytes at two digits each.
    const auto out = fixtures::run(QStringLiteral("sha256sum"), {path});
    return out ? QString::fromLatin1(out->left(64)) : QString();
}

// A lab text of exactly `size` bytes: one line of markers, then padding lines.
QByteArray labTextOfSize(qint64 size)
{
    // Zero needs its own way out, because the marker line below is put in whatever the size. That
    // line is 29 bytes long, so `size` must be 0 or at least 29: for a size between them the text
    // would come out too long.
    if (size == 0)
        return QByteArray();
    QByteArray text = "Glucose 5.4 mmol/L 3.9 - 5.5\n";
    text.reserve(size);
    // Each padding line is 63 letters and a line break, 64 bytes. For 20,971,520 bytes, 20,971,491
    // remain after the marker line: 327,679 padding lines fit, and the last 35 bytes are filled
    // below without a line break.
    while (size - text.size() >= 64)
        text.append(QByteArray(63, 'x') + '\n');
    text.append(QByteArray(size - text.size(), 'y'));
    return text;
}

// The folder comes from the build as a macro that is joined to the literal at compile time. If the
// fixture is missing the result is empty, which a caller has to check when its test would
// otherwise still seem to make sense.
QByteArray sheetFixture()
{
    return fileBytes(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/labs_excel.csv"));
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for it from the slot of the same
// name ending in _data. QObject must stay the first base class, since moc requires it.
class TestImport : public QObject, CoordinatorTest
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_chosen; // where the user's files lie, away from the vault

    // A coordinator with an empty library loaded; extraction work waits for the test.
    void start()
    {
        // The mode is set before the model starts, so that the start-up work is held as well and
        // runs at a known point, in runAll below. From then on a test decides when a step of an
        // import takes place.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        startModel();
        m_ports->executor->runAll(); // the start-up's look at the empty vault
        // The empty state is loaded after the start-up work has run, so that the work cannot
        // replace it. Tests that need records in the library load their own state after calling
        // start().
        Access::load(model(), OrvuState());
    }
    QString chosen(const QString &name) const { return m_chosen->filePath(name); }
    QString writeChosen(const QString &name, const QByteArray &bytes)
    {
        // The file is closed, and its buffered bytes written out, when `file` goes out of scope on
        // return. Callers can therefore read or import the path at once.
        QFile file(chosen(name));
        // A failure ends the whole program with qFatal. QVERIFY is no choice here, as it leaves
        // the function without a value and this one has to return a path.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return chosen(name);
    }
    QString copyFixture(const QString &fixture, const QString &name)
    {
        return writeChosen(name, fixtures::read(fixture));
    }
    static QUrl url(const QString &path) { return QUrl::fromLocalFile(path); }
    QStringList vaultFiles() const
    {
        // Hidden and special files are listed too, so a temporary file with a leading dot left
        // behind by a failed import would be noticed. A vault folder that does not exist gives an
        // empty list, which is why "nothing sealed" can be tested with isEmpty() in either case.
        const QString folder = m_ports->folder.filePath(QStringLiteral("Orvu/Vault"));
        QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }
    // Nothing under the data folder holds `bytes` in the clear.
    void verifyNoClearCopy(const QByteArray &bytes)
    {
        // The walk covers the data folder with its subfolders. The user's own file is not met,
        // because it lies in the separate folder m_chosen.
        QDirIterator files(m_ports->folder.path(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        // The first 4,096 bytes are enough to recognise a copy, and a shorter file is searched for
        // whole. `bytes` must not be empty: an empty probe is contained in everything, and the
        // check would fail on the first file.
        const QByteArray probe = bytes.left(4096);
        while (files.hasNext()) {
            const QString path = files.next();
            // A failed check returns from this helper only. The test is marked as failed, but the
            // calling test function goes on with its next line; the path is printed to show which
            // file held the bytes.
            QVERIFY2(!fileBytes(path).contains(probe), qPrintable(path));
        }
    }
    // What a refused import must leave: the same list, the same library file, nothing sealed.
    void verifyUnchanged(const QByteArray &libraryBefore, int reportsBefore, int sheetsBefore)
    {
        QCOMPARE(model().reportList().size(), reportsBefore);
        QCOMPARE(model().dataSheetList().size(), sheetsBefore);
        QCOMPARE(fileBytes(m_ports->libraryPath()), libraryBefore);
        // An accepted import seals once, so the number of seals equals the number of entries
        // imported in this test. After one accepted record and a refused duplicate the count must
        // be 1; a 2 would mean the duplicate was sealed before it was refused. Entries put into
        // the library without an import would break this sum.
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::storeReport), reportsBefore + sheetsBefore);
    }

private Q_SLOTS:
    // Runs before every data row, not just once per test function, so each row has new ports and a
    // new folder and names such as report.pdf can be used again.
    void init()
    {
        QVERIFY(openPorts());
        m_chosen = std::make_unique<QTemporaryDir>();
        QVERIFY(m_chosen->isValid());
    }

    void cleanup()
    {
        closePorts();
        m_chosen.reset();
    }

    void recordsOfEveryKindAreSealedAndListed_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("toast");
        // The spelling of the extensions varies on purpose: the kind must be found whatever the
        // case of the letters, while the listed name keeps them as the user wrote them.
        QTest::newRow("text PDF, upper-case extension") << "text-report.pdf" << "REPORT.PDF" << int(HealthReportSourceKind::pdf)
                                                        << "Pdf encrypted. Local extraction is starting.";
        QTest::newRow("scanned PDF") << "scanned-report.pdf" << "scan.pdf" << int(HealthReportSourceKind::pdf)
                                     << "Pdf encrypted. Local extraction is starting.";
        QTest::newRow("PNG, mixed case") << "lab-small.png" << "Lab Photo.Png" << int(HealthReportSourceKind::image)
                                         << "Medical-Report Image encrypted. Local extraction is starting.";
        QTest::newRow("HEIC") << "lab-small.heic" << "phone.heic" << int(HealthReportSourceKind::image)
                              << "Medical-Report Image encrypted. Local extraction is starting.";
        // The size and the digest are those of the file's UTF-16 bytes, not of the text decoded
        // from them, because both are compared with the file on disk below.
        QTest::newRow("text, UTF-16") << "lab-utf16le.txt" << "labs.TxT" << int(HealthReportSourceKind::text)
                                      << "Text Report encrypted. Local extraction is starting.";
        // No fixture is named here. The test takes the empty name as the sign to write its own
        // small Markdown table.
        QTest::newRow("Markdown") << QString() << "notes.Markdown" << int(HealthReportSourceKind::markdown)
                                  << "Markdown Report encrypted. Local extraction is starting.";
    }

    void recordsOfEveryKindAreSealedAndListed()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, toast);
        start();
        const QString path = fixture.isEmpty()
                                 ? writeChosen(name, "# Lipids\n\n| Marker | Value |\n|---|---|\n| LDL | 2.9 mmol/L |\n")
                                 : copyFixture(fixture, name);
        // Read back from disk before the import, so that the later comparisons are with what the
        // user's file really held.
        const QByteArray original = fileBytes(path);

        // With work held, runUntilDone has to carry the import through its steps on the executor.
        // It stops when the import has its answer, so the extraction that the import queued is
        // still waiting in the checks below.
        QVERIFY(m_ports->executor->runUntilDone(model().importHealthRecord(url(path))));

        QCOMPARE(model().reportList().size(), 1);
        const HealthReport report = model().reportList().constFirst();
        QCOMPARE(report.fileName, name);
        QCOMPARE(int(report.sourceKind), kind);
        QCOMPARE(report.byteCount, qint64(original.size()));
        // The fingerprint is compared with the digest of a separate program and not with the
        // application's own function, which would repeat its own mistakes. A missing fingerprint
        // becomes an empty string and does not match a digest.
        QCOMPARE(report.contentFingerprint.value_or(QString()), sha256sum(path));
        QCOMPARE(report.importedAt, m_ports->clock->now());
        // The record is ready as soon as it is sealed, with no analysis, scan or error yet:
        // extraction comes later and does not hold the import back.
        QCOMPARE(report.status, ReportStatus::ready);
        QVERIFY(report.analyses.isEmpty() && !report.localScan && !report.localScanError && !report.errorMessage);
        // Only a PDF has pages to count. An image or a text is listed as one page, however long it
        // is.
        const int expectedPages = kind == int(HealthReportSourceKind::pdf) ? fixtures::pdfPageCount(original) : 1;
        QCOMPARE(report.pageCount, qint64(expectedPages));

        // Sealed: nonce and tag around the bytes, opened again it is the original, and no copy of
        // the original lies anywhere in the clear.
        QCOMPARE(vaultFiles(), QStringList{QFileInfo(report.encryptedPath).fileName()});
        // Sealing adds a fixed 28 bytes whatever the length, so an original of 1,000 bytes gives a
        // file of 1,028.
        QCOMPARE(QFileInfo(report.encryptedPath).size(), qint64(original.size()) + 28);
        QCOMPARE(m_ports->vault->loadReport(report.encryptedPath), original);
        verifyNoClearCopy(original);

        // Published, saved, announced, and handed to extraction.
        QCOMPARE(model().selectedReportUuid(), std::optional<QUuid>(report.id));
        QCOMPARE(model().presentationArea().selection(), OrvuSection::records);
        QCOMPARE(model().toastText().value_or(QString()), toast);
        // The library is read again through the vault and compared with the list in memory, so a
        // record that is shown but was not saved would be found here.
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.reports, model().reportList());
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>(report.id));
        QCOMPARE(model().scanProgress().isEmpty(), false);
    }

    // An empty file is refused as empty, whatever its name says it is: not as too large.
    void theSizeBoundsCountBytes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("refusal");
        // The rows come in pairs around the bound: 20,971,520 bytes are imported and 20,971,521
        // are refused. An error of one in the comparison would turn one of the two rows.
        QTest::newRow("record of exactly 20 MB") << "labs.txt" << recordLimit << true << QString();
        QTest::newRow("record one byte over") << "labs.txt" << recordLimit + 1 << false << recordTooLarge;
        QTest::newRow("empty record") << "labs.txt" << qint64(0) << false << QStringLiteral("The health record is empty.");
        QTest::newRow("empty PDF") << "scan.pdf" << qint64(0) << false << QStringLiteral("The health record is empty.");
        QTest::newRow("sheet of exactly 25 MB") << "labs.csv" << sheetLimit << true << QString();
        QTest::newRow("sheet one byte over") << "labs.csv" << sheetLimit + 1 << false << sheetTooLarge;
        QTest::newRow("empty sheet") << "labs.csv" << qint64(0) << false << QStringLiteral("The data sheet is empty.");
        QTest::newRow("empty workbook") << "labs.xlsx" << qint64(0) << false << QStringLiteral("The data sheet is empty.");
    }

    void theSizeBoundsCountBytes()
    {
        QFETCH(QString, fileName);
        QFETCH(qint64, size);
        QFETCH(bool, imported);
        QFETCH(QString, refusal);
        // Records and sheets go through different calls with different limits, so the test itself
        // picks the call from the name. Both endings have to be listed, or the empty workbook
        // would be sent in as a record.
        const bool sheet = fileName.endsWith(QLatin1String(".csv")) || fileName.endsWith(QLatin1String(".xlsx"));
        start();
        QByteArray bytes;
        if (sheet) {
            // A real lab sheet, padded with blank lines to the size.
            bytes = sheetFixture();
            // Without this check a missing fixture would give a file of line breaks alone, and the
            // row would fail for a reason that has nothing to do with its size.
            QVERIFY(!bytes.isEmpty());
            if (size == 0)
                bytes.clear();
            else
                bytes.append(QByteArray(size - bytes.size(), '\n'));
        } else {
            bytes = labTextOfSize(size);
        }
        // Makes sure the padding reached exactly the size of the row; one byte too many or too few
        // would test the wrong side of the bound.
        QCOMPARE(qint64(bytes.size()), size);
        const QString path = writeChosen(fileName, bytes);

        const bool result = sheet ? m_ports->executor->runUntilDone(model().importDataSheet(url(path))) : m_ports->executor->runUntilDone(model().importHealthRecord(url(path)));
        QCOMPARE(result, imported);
        if (imported) {
            const qint64 stored = sheet ? model().dataSheetList().constFirst().byteCount
                                        : model().reportList().constFirst().byteCount;
            // The listed size must be the full one, so a file at the limit was not accepted by
            // cutting it.
            QCOMPARE(stored, size);
        } else {
            QCOMPARE(model().toastText().value_or(QString()), refusal);
            QVERIFY(vaultFiles().isEmpty());
        }
    }

    void duplicatesAreFoundByContent_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<bool>("firstAsSheet");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<bool>("secondAsSheet");
        // Of the five rows, the first three vary only the name, and the last two cross between
        // records and sheets: one fingerprint has to be looked up in both lists.
        QTest::newRow("the same PDF twice") << "report.pdf" << false << "report.pdf" << false;
        QTest::newRow("another name") << "report.pdf" << false << "copy of report.pdf" << false;
        QTest::newRow("another extension") << "report.pdf" << false << "report.txt" << false;
        QTest::newRow("a sheet imported as a record") << "labs.csv" << true << "labs.csv" << false;
        QTest::newRow("a record imported as a sheet") << "report.pdf" << false << "report.csv" << true;
    }

    void duplicatesAreFoundByContent()
    {
        QFETCH(QString, firstName);
        QFETCH(bool, firstAsSheet);
        QFETCH(QString, secondName);
        QFETCH(bool, secondAsSheet);
        start();
        // Both files get the same bytes, so whatever else differs, the content alone makes the
        // second one a duplicate.
        const QByteArray content = firstAsSheet ? sheetFixture()
                                                : fixtures::read(QStringLiteral("text-report.pdf"));
        // The second file lies in a subfolder so that it may have the same name as the first. In
        // one folder it would overwrite the first.
        QDir(m_chosen->path()).mkdir(QStringLiteral("again"));
        const QString first = writeChosen(firstName, content);
        const QString second = writeChosen(QStringLiteral("again/") + secondName, content);
        QVERIFY(firstAsSheet ? m_ports->executor->runUntilDone(model().importDataSheet(url(first))) : m_ports->executor->runUntilDone(model().importHealthRecord(url(first))));
        // Taken after the first import, because the library with that one entry in it is what the
        // refused second import must leave untouched.
        const QByteArray library = fileBytes(m_ports->libraryPath());

        QVERIFY(!(secondAsSheet ? m_ports->executor->runUntilDone(model().importDataSheet(url(second))) : m_ports->executor->runUntilDone(model().importHealthRecord(url(second)))));
        QCOMPARE(model().toastText().value_or(QString()), duplicate);
        // Exactly one entry and one seal are expected, in the list that fits the first import. The
        // duplicate is therefore found before sealing, not removed afterwards.
        verifyUnchanged(library, firstAsSheet ? 0 : 1, firstAsSheet ? 1 : 0);
    }

    void aRecordWithoutAFingerprintIsNoDuplicate()
    {
        start();
        const QString path = copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("report.pdf"));
        HealthReport legacy = report(QStringLiteral("report.pdf"));
        // The entry has the same name as the file to be imported but no fingerprint. Neither the
        // equal name nor the absent value may count as a match, so the import must succeed and
        // leave two entries.
        legacy.contentFingerprint.reset();
        OrvuState library;
        library.reports = {legacy};
        // Must come after start(), which loads an empty library and would throw this one away.
        loadLibrary(library);
        QVERIFY(m_ports->executor->runUntilDone(model().importHealthRecord(url(path))));
        QCOMPARE(model().reportList().size(), 2);
    }

    void intakeRefusalsKeepTheirSentence_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("toast");
        using Kind = ReportDocumentError::Kind;
        const QByteArray pdf = fixtures::read(QStringLiteral("text-report.pdf"));
        // The bytes in this row and the next are those of a good PDF, so the refusal can come from
        // the name alone.
        QTest::newRow("Word document") << "report.docx" << pdf << ReportDocumentError::description(Kind::unsupported);
        QTest::newRow("no extension") << "report" << pdf << ReportDocumentError::description(Kind::unsupported);
        QTest::newRow("PDF cut short") << "report.pdf" << pdf.left(400) << ReportDocumentError::description(Kind::unreadablePDF);
        QTest::newRow("text named PNG") << "scan.png" << QByteArray("Glucose 5.4 mmol/L") << ReportDocumentError::description(Kind::unreadableImage);
        // The text decodes well but holds digits and punctuation without a single letter, which is
        // a different refusal from bytes that do not decode.
        QTest::newRow("text without words") << "labs.txt" << QByteArray("1 2 3 ... --") << ReportDocumentError::description(Kind::noReadableText);
        // The bytes FF FE are the mark of little-endian UTF-16, and the one byte after them is
        // only half a unit. As UTF-8 they are invalid too, since FF never occurs there.
        QTest::newRow("bytes that are no text") << "labs.md" << QByteArray("\xff\xfe\xc3") << ReportDocumentError::description(Kind::unreadableText);
    }

    void intakeRefusalsKeepTheirSentence()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toast);
        start();
        const QByteArray library = fileBytes(m_ports->libraryPath());
        QVERIFY(!m_ports->executor->runUntilDone(model().importHealthRecord(url(writeChosen(name, bytes)))));
        // The model must pass on the intake's own sentence. The general sentence about a failed
        // import would hide from the user what is wrong with the file.
        QCOMPARE(model().toastText().value_or(QString()), toast);
        verifyUnchanged(library, 0, 0);
        QVERIFY(vaultFiles().isEmpty());
    }

    void aSheetThatDoesNotParseKeepsTheImportersSentence()
    {
        start();
        const QByteArray bytes = "name,colour\nsky,blue\n";
        QString expected;
        // The importer is asked directly for its sentence, so the test does not repeat the
        // wording. The name is the same as in the import below, as it is one of the importer's
        // inputs.
        try {
            (void)HealthDataSheetImporter::parse(bytes, QStringLiteral("colours.csv"));
        } catch (const HealthDataSheetImportError &error) {
            expected = error.message();
        }
        // If the importer did not throw, `expected` would still be empty and could match a missing
        // toast. This check stops the test first.
        QVERIFY(!expected.isEmpty());
        QVERIFY(!m_ports->executor->runUntilDone(model().importDataSheet(url(writeChosen(QStringLiteral("colours.csv"), bytes)))));
        QCOMPARE(model().toastText().value_or(QString()), expected);
        QVERIFY(vaultFiles().isEmpty());
    }

    // Files that are not what they seem: refused at once, without waiting on them and without
    // reading more than the limit, and nothing changes.
    // Files that would take the reader minutes or gigabytes are refused with what is wrong with
    // them, and nothing is stored.
    void filesBeyondTheReadersBoundsAreRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("toast");
        // The shift gives 1,073,741,824 bytes once unpacked. The packed file itself has to stay
        // below the size limit for its kind, or it would be refused as too large before a reader
        // looked into it.
        QTest::newRow("PDF unpacking to 1 GiB")
            << "bomb.pdf" << test::hostile::inflatingPdf(qint64(1) << 30)
            << ReportDocumentError::description(ReportDocumentError::Kind::pdfTooMuchData);
        QTest::newRow("PDF with pages nested 100,000 levels deep")
            << "deep.pdf" << test::hostile::deepPageTreePdf(100'000)
            << ReportDocumentError::description(ReportDocumentError::Kind::pdfPageTreeTooLarge);
        QTest::newRow("workbook unpacking to 1 GiB")
            << "bomb.xlsx" << test::hostile::inflatingWorkbook(qint64(1) << 30)
            << HealthDataSheetImportError(HealthDataSheetImportError::Kind::unpackedTooLarge).message();
    }

    void filesBeyondTheReadersBoundsAreRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toast);
        start();
        const QString path = writeChosen(fileName, bytes);
        const QByteArray library = fileBytes(m_ports->libraryPath());
        const bool sheet = fileName.endsWith(QLatin1String(".xlsx"));
        QVERIFY(!m_ports->executor->runUntilDone(sheet ? model().importDataSheet(url(path))
                                                       : model().importHealthRecord(url(path))));
        // The sentence is what tells the bounds apart: too much data, too large a page tree and
        // too large a workbook are each refused for their own reason, not by a general failure.
        QCOMPARE(model().toastText().value_or(QString()), toast);
        verifyUnchanged(library, 0, 0);
        QVERIFY(vaultFiles().isEmpty());
    }

    void hostileFilesAreRefused_data()
    {
        // The test builds its target from this word, partly by how the word begins: "fifo" and
        // "fifo link" make the same pipe, and the ending " link" puts a symbolic link in front of
        // it. A new row has to keep to this scheme.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("toast");
        QTest::newRow("folder") << "folder" << recordNotAFile;
        QTest::newRow("FIFO without a writer") << "fifo" << recordNotAFile;
        QTest::newRow("link to a FIFO") << "fifo link" << recordNotAFile;
        QTest::newRow("endless device") << "device" << recordNotAFile;
        QTest::newRow("link to a device") << "device link" << recordNotAFile;
        QTest::newRow("sparse file over the limit") << "sparse" << recordTooLarge;
        QTest::newRow("file that holds less than it says") << "shrinking" << recordFallback;
        QTest::newRow("missing file") << "missing"
                                      << QStringLiteral("The file “gone.pdf” could not be read: No such file or directory.");
        QTest::newRow("file without read permission") << "unreadable"
                                                       << QStringLiteral("The file “locked.pdf” could not be read: Permission denied.");
        QTest::newRow("not a local file") << "remote" << recordNotAFile;
    }

    void hostileFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, toast);
        start();
        QUrl target;
        const QString fifo = chosen(QStringLiteral("pipe.pdf"));
        if (kind == QLatin1String("folder")) {
            QDir(m_chosen->path()).mkdir(QStringLiteral("folder.pdf"));
            target = url(chosen(QStringLiteral("folder.pdf")));
        } else if (kind.startsWith(QLatin1String("fifo"))) {
            // Opening a pipe for reading normally waits until a writer opens it, and none ever
            // does here. An import that simply opened the path would hang the test instead of
            // failing it.
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            target = url(fifo);
        } else if (kind.startsWith(QLatin1String("device"))) {
            // This device delivers zeros without end, so reading until the end of the file would
            // never finish. Its kind has to be looked at before its content.
            target = url(QStringLiteral("/dev/zero"));
        } else if (kind == QLatin1String("sparse")) {
            QFile file(chosen(QStringLiteral("huge.pdf")));
            // Growing the file by resize makes it sparse, so it takes almost no room on disk. Its
            // size is 4,294,967,296 bytes, exactly 2 to the power of 32: held in 32 bits it would
            // become 0 and be called empty, not too large.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(4LL * 1024 * 1024 * 1024));
            target = url(file.fileName());
        } else if (kind == QLatin1String("shrinking")) {
            // The kernel's files say 4096 bytes and hold a few.
            const QString source = QStringLiteral("/sys/devices/system/cpu/online");
            // Some systems and containers have no such file. The row is then skipped, since an
            // ordinary file cannot claim more bytes than it delivers.
            if (!QFileInfo(source).isFile())
                QSKIP("no sysfs here");
            // The name has no extension that would be accepted, yet the expected sentence is the
            // general one and not that of an unsupported kind. The short read is therefore noticed
            // before the name is judged.
            target = url(source);
        } else if (kind == QLatin1String("missing")) {
            target = url(chosen(QStringLiteral("gone.pdf")));
        } else if (kind == QLatin1String("unreadable")) {
            QString path = copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("locked.pdf"));
            // The owner may write but not read, so opening the file for reading fails with
            // "Permission denied".
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            if (::geteuid() == 0) {
                // The superuser reads any file; the kernel's write-only files it may not.
                path = QStringLiteral("/sys/bus/pci/rescan");
                if (!QFileInfo(path).isFile())
                    QSKIP("no write-only file that the superuser cannot read");
                // The sentence names the file it is about, so with the other file the expected
                // name has to change as well. The rest of the sentence stays the same.
                toast.replace(QStringLiteral("locked.pdf"), QStringLiteral("rescan"));
            }
            target = url(path);
        } else if (kind == QLatin1String("remote")) {
            target = QUrl(QStringLiteral("https://example.org/report.pdf"));
        }
        // The link is made last, when the target is known. Its own name ends in .pdf, so the name
        // gives no ground for a refusal and what the link leads to has to decide.
        if (kind.endsWith(QLatin1String(" link"))) {
            const QString link = chosen(QStringLiteral("link.pdf"));
            QVERIFY(QFile::link(target.toLocalFile(), link));
            target = url(link);
        }
        const QByteArray library = fileBytes(m_ports->libraryPath());

        QVERIFY(!m_ports->executor->runUntilDone(model().importHealthRecord(target)));
        QCOMPARE(model().toastText().value_or(QString()), toast);
        // The library was read just before the import, so this comparison covers the import alone
        // and not the preparation of the target.
        verifyUnchanged(library, 0, 0);
        QVERIFY(vaultFiles().isEmpty());
        // A file that cannot be imported is the file's problem: the vault stays open and the next
        // import can go ahead.
        QVERIFY(model().isLocalVaultReady());
    }

    // A file another program keeps appending to while it is imported: whatever the timing, no
    // more than the limit is read and what is kept is one consistent prefix of the file.
    void aGrowingFileIsNeverReadPastTheLimit()
    {
        start();
        // The file starts 4,096 bytes below the limit, at 20,967,424, so that the writer may carry
        // it over the limit at any moment: before the size is taken, while the file is read, or
        // after it.
        const QString path = writeChosen(QStringLiteral("growing.txt"), labTextOfSize(recordLimit - 4096));
        // Written by this thread and read by the other, so it has to be atomic; with a plain bool
        // the loop might never see the change.
        std::atomic<bool> stop = false;
        std::thread writer([&] {
            QFile file(path);
            if (!file.open(QIODevice::Append))
                return;
            while (!stop) {
                file.write("z");
                file.flush();
            }
        });
        const bool imported = m_ports->executor->runUntilDone(model().importHealthRecord(url(path)));
        // The writer is stopped and joined before the first check. A failed check returns from the
        // function, and a std::thread destroyed while still running ends the program. It also
        // means the file no longer changes when it is compared below.
        stop = true;
        writer.join();

        if (imported) {
            const HealthReport report = model().reportList().constFirst();
            QVERIFY(report.byteCount <= recordLimit);
            // The writer only appends, so the first byteCount bytes of the finished file are the
            // same as at the time of the import. Had the import mixed two states of the file, or
            // recorded a wrong length, this comparison would fail.
            QCOMPARE(m_ports->vault->loadReport(report.encryptedPath), fileBytes(path).left(report.byteCount));
        } else {
            // Which of the two sentences appears depends on when the growth was noticed, so both
            // are accepted. In either case nothing may be listed or sealed.
            QVERIFY(model().toastText() == recordFallback || model().toastText() == recordTooLarge);
            QVERIFY(model().reportList().isEmpty());
            QVERIFY(vaultFiles().isEmpty());
        }
    }

    // --- where the work runs, and in which order imports land -----------------------------------------

    void everySlowStepRunsOnTheExecutor()
    {
        start();
        const QString path = copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("report.pdf"));
        const QByteArray libraryBefore = fileBytes(m_ports->libraryPath());

        // The task begins at once and runs up to its first wait on the executor. It is kept in a
        // variable so that the test can look at the state between the steps, which runUntilDone
        // would pass over.
        QCoro::Task<bool> import = model().importHealthRecord(url(path));
        // The call returns at once; the read and the fingerprint wait on the executor.
        QVERIFY(!import.isReady());
        // Exactly one piece of work is held at a time, because each step is queued only when the
        // one before it has finished. A second one here would mean that steps no longer wait for
        // each other.
        QCOMPARE(m_ports->executor->heldCount(), 1);
        m_ports->executor->runNext();
        // Then the validation and the sealing (which reads the vault key) as one step.
        QVERIFY(!import.isReady());
        // Still no seal: the first step has only read the file, and a file that fails validation
        // must not reach the vault.
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::storeReport), 0);
        QCOMPARE(m_ports->executor->heldCount(), 1);
        m_ports->executor->runNext();
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::storeReport), 1);
        // Then the library save: the record is listed, the disk does not have it yet, the sheet
        // has no answer yet.
        QVERIFY(!import.isReady());
        QCOMPARE(model().reportList().size(), 1);
        // The list changes before the disk does. This is why a failed save has to take the entry
        // out of the list again, which aFailedSaveTakesTheSealedCopyAway tests.
        QCOMPARE(fileBytes(m_ports->libraryPath()), libraryBefore);
        QCOMPARE(model().toastText(), std::nullopt);
        // The third and last step saves the library. The answer and the toast come only after it,
        // so the user is not told of an import that could still be lost.
        m_ports->executor->runNext();

        QVERIFY(import.isReady());
        // The task has already finished, so waitFor returns its result without waiting.
        QVERIFY(QCoro::waitFor(import));
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.reports.size(), 1);
        QCOMPARE(model().toastText(), QStringLiteral("Pdf encrypted. Local extraction is starting."));
    }

    void importsLandInTheOrderTheyWereStarted_data()
    {
        QTest::addColumn<bool>("sameContent");
        QTest::newRow("two files") << false;
        QTest::newRow("the same file twice") << true;
    }

    void importsLandInTheOrderTheyWereStarted()
    {
        QFETCH(bool, sameContent);
        start();
        // The first is the slower one: a PDF, then a small text.
        const QString first = copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("first.pdf"));
        const QString second = sameContent ? copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("second.pdf"))
                                           : writeChosen(QStringLiteral("second.txt"), "Glucose 5.1 mmol/L\n");

        QCoro::Task<bool> firstImport = model().importHealthRecord(url(first));
        // Started before any work of the first import has run. This is the case in which two
        // imports could overtake each other.
        QCoro::Task<bool> secondImport = model().importHealthRecord(url(second));
        // Only the first has started: the second waits for its turn.
        QCOMPARE(m_ports->executor->heldCount(), 1);
        QVERIFY(m_ports->executor->runUntilDone(std::move(firstImport)));
        // With the same content the second must fail although the library was empty when both were
        // started: it looks for duplicates when its turn comes, after the first one has landed.
        // Run side by side, neither would find the other.
        QCOMPARE(m_ports->executor->runUntilDone(std::move(secondImport)), !sameContent);

        QStringList names;
        for (const HealthReport &report : model().reportList())
            names.append(report.fileName);
        // New records go to the front of the list, so the file imported last stands first.
        const QStringList expected = sameContent ? QStringList{QStringLiteral("first.pdf")}
                                                 : QStringList{QStringLiteral("second.txt"), QStringLiteral("first.pdf")};
        QCOMPARE(names, expected);
        if (sameContent)
            QCOMPARE(model().toastText(), duplicate);
        QCOMPARE(vaultFiles().size(), names.size());
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.reports.size(), names.size());
    }

    // A vault error while sealing blocks the vault; a file error does not, and says what went
    // wrong: for want of room, what to do about it (not the sealed file's internal name).
    void aVaultThatCannotSealBlocksTheVault_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("toast");
        const QString noRoom =
            QStringLiteral("There is not enough free space to import this file. Free some disk space and try again.");
        // Only this row blocks the vault: without its key, nothing more can be sealed or opened.
        // The other rows are troubles of the disk, after which the user can try again.
        QTest::newRow("vault error") << "vault" << true << SecureStoreError::missingVaultKey().message();
        QTest::newRow("disk failing") << "EIO" << false
                                      << QStringLiteral("The file “library.orvu” could not be written: Input/output error.");
        QTest::newRow("disk full") << "ENOSPC" << false << noRoom;
        // A used-up quota reaches the program as another error number than a full disk, but the
        // user can do the same about both, so both get one sentence.
        QTest::newRow("quota used up") << "EDQUOT" << false << noRoom;
    }

    void aVaultThatCannotSealBlocksTheVault()
    {
        QFETCH(QString, failure);
        QFETCH(bool, blocked);
        QFETCH(QString, toast);
        start();
        const QString path = copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("report.pdf"));
        if (failure == QLatin1String("vault")) {
            // The first seal from here on throws the given error in place of storing the file, so
            // the import fails at the seal and not before.
            m_ports->vault->failNth(FailingVault::Operation::storeReport, 1,
                                    [] { throw SecureStoreError::missingVaultKey(); });
        } else {
            const int error = failure == QLatin1String("ENOSPC") ? ENOSPC : failure == QLatin1String("EDQUOT") ? EDQUOT : EIO;
            // A random name as the vault would give it. The expected sentence for want of room
            // does not contain it, so a toast that shows the internal path fails the comparison.
            const QString sealed = m_ports->folder.filePath(QStringLiteral("Orvu/Vault/") + json::uuidText(QUuid::createUuid())
                                                            + QStringLiteral(".orvu"));
            // The values are captured by copy because the function is called during the import
            // below, when this block and its variables are gone.
            m_ports->vault->failNth(FailingVault::Operation::storeReport, 1, [error, failure, sealed] {
                throw FileSystemError(FileSystemError::Operation::write,
                                      failure == QLatin1String("EIO") ? QStringLiteral("library.orvu") : sealed, error);
            });
        }
        QVERIFY(!m_ports->executor->runUntilDone(model().importHealthRecord(url(path))));
        // Checked together with the toast, since the same failed import has to leave the vault
        // open or blocked depending on the type of the error.
        QCOMPARE(model().isLocalVaultReady(), !blocked);
        QCOMPARE(model().toastText().value_or(QString()), toast);
        QVERIFY(model().reportList().isEmpty());
    }

    // A save that fails takes the import's sealed copy away; one that found no room says how to
    // make room for the import.
    void aFailedSaveTakesTheSealedCopyAway_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("noRoom");
        QTest::addColumn<QString>("toast");
        const QString failed = QStringLiteral("Orvu could not save the encrypted library.");
        const QString noRoom =
            QStringLiteral("There is not enough free space to import this file. Free some disk space and try again.");
        QTest::newRow("record") << false << false << failed;
        QTest::newRow("data sheet") << true << false << failed;
        QTest::newRow("record, disk full") << false << true << noRoom;
        QTest::newRow("data sheet, disk full") << true << true << noRoom;
    }

    void aFailedSaveTakesTheSealedCopyAway()
    {
        QFETCH(bool, sheet);
        QFETCH(bool, noRoom);
        QFETCH(QString, toast);
        start();
        const QString path = sheet ? writeChosen(QStringLiteral("labs.csv"),
                                                 sheetFixture())
                                   : copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("report.pdf"));
        const QByteArray library = fileBytes(m_ports->libraryPath());
        if (noRoom) {
            const QString libraryPath = m_ports->libraryPath();
            // Captured by copy: libraryPath ends with this block, while the save that calls the
            // function runs later. The path is the real library's, and the expected sentence
            // leaves it out.
            m_ports->vault->failNth(FailingVault::Operation::saveState, 1, [libraryPath] {
                throw FileSystemError(FileSystemError::Operation::write, libraryPath, ENOSPC);
            });
        } else {
            // Without a function of its own the vault fails in its default way, for which the
            // expected toast is the general sentence about saving.
            m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        }

        QVERIFY(!(sheet ? m_ports->executor->runUntilDone(model().importDataSheet(url(path))) : m_ports->executor->runUntilDone(model().importHealthRecord(url(path)))));
        // The entry was already in the list when the save failed, so an empty list shows that it
        // was taken out again. The selection made for it has to go too, or it would point to a
        // record that no longer exists.
        QVERIFY(model().reportList().isEmpty() && model().dataSheetList().isEmpty());
        QCOMPARE(model().selectedReportUuid(), std::optional<QUuid>());
        QCOMPARE(model().toastText().value_or(QString()), toast);
        // The seal itself succeeded here, so verifyUnchanged does not fit: it would count one seal
        // too many. The library file and the vault folder are compared directly.
        QCOMPARE(fileBytes(m_ports->libraryPath()), library);
        QVERIFY(vaultFiles().isEmpty());
        // Nothing is left for a later start to finish either.
        QVERIFY(!QFileInfo::exists(m_ports->folder.filePath(QStringLiteral("Orvu/journal.orvu"))));
        // Extraction must not have been handed a record whose sealed file has just been removed.
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>());
    }

    // Everything is deleted while an import's original waits to be sealed: the late seal writes
    // nothing, so no vault folder, vault key or sealed file comes back for an import that is gone.
    void deletingEverythingBeforeTheSealLeavesNothingBehind_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::newRow("record") << false;
        QTest::newRow("data sheet") << true;
    }

    void deletingEverythingBeforeTheSealLeavesNothingBehind()
    {
        QFETCH(bool, sheet);
        start();
        const QString path = sheet ? writeChosen(QStringLiteral("labs.csv"), sheetFixture())
                                   : copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("report.pdf"));
        // Not run through with runUntilDone, because the deletion has to fall between the first
        // step and the second.
        QCoro::Task<bool> import = sheet ? model().importDataSheet(url(path)) : model().importHealthRecord(url(path));
        m_ports->executor->runNext(); // read and fingerprinted; the validation and the seal wait
        QCOMPARE(m_ports->executor->heldCount(), 1);

        model().deleteAllData();
        // Kept in order to show that the import, when it ends later, does not put its own message
        // over the one about the deletion.
        const std::optional<QString> toast = model().toastText();
        QVERIFY(!m_ports->keyring->hasExistingVaultKey());

        // The held step still runs after the deletion. It has to notice that its import is no
        // longer wanted and answer false.
        QVERIFY(!m_ports->executor->runUntilDone(std::move(import)));
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::storeReport), 0);
        // The whole folder must stay away, not just the sealed file: merely creating it again
        // would leave a trace after everything was deleted.
        QVERIFY(!QFileInfo::exists(m_ports->folder.filePath(QStringLiteral("Orvu"))));
        QVERIFY(!m_ports->keyring->hasExistingVaultKey());
        QVERIFY(model().reportList().isEmpty() && model().dataSheetList().isEmpty());
        QCOMPARE(model().toastText(), toast);
    }

    void aDataSheetIsSealedForReview()
    {
        start();
        const QString path = writeChosen(QStringLiteral("Labs.CSV"),
                                         sheetFixture());
        const QByteArray original = fileBytes(path);
        // The sheet is parsed here a second time, apart from the model, to know which kind and
        // which values the stored sheet must have.
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(original, QStringLiteral("Labs.CSV"));

        // Taken before the import for the comparison at the end. A record leaves extraction work
        // waiting on the executor; a sheet is already parsed and must leave the number as it was.
        const qsizetype heldBefore = m_ports->executor->heldCount();
        QVERIFY(m_ports->executor->runUntilDone(model().importDataSheet(url(path))));
        QCOMPARE(model().dataSheetList().size(), 1);
        const HealthDataSheet sheet = model().dataSheetList().constFirst();
        QCOMPARE(sheet.fileName, QStringLiteral("Labs.CSV"));
        QCOMPARE(sheet.kind, parsed.kind);
        QCOMPARE(sheet.biomarkers, parsed.biomarkers);
        // The count is set only when values were cut, so an empty one means that the sheet keeps
        // all the values found.
        QCOMPARE(sheet.foundValueCount, std::nullopt);
        QCOMPARE(sheet.byteCount, qint64(original.size()));
        QCOMPARE(sheet.contentFingerprint.value_or(QString()), sha256sum(path));
        // A new sheet waits for the user's review; the import itself must never mark it as
        // reviewed.
        QVERIFY(!sheet.isReviewed && !sheet.reviewedAt);
        QCOMPARE(QFileInfo(sheet.encryptedPath).size(), qint64(original.size()) + 28);
        QCOMPARE(m_ports->vault->loadReport(sheet.encryptedPath), original);
        verifyNoClearCopy(original);

        QCOMPARE(model().presentationArea().selection(), OrvuSection::biomarkers);
        // Its one result in words is said to be left out.
        QCOMPARE(model().toastText().value_or(QString()),
                 QStringLiteral("Data sheet encrypted: 1 text row left out: answers without a number. Review the "
                                "detected rows before using them in trends."));
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.dataSheets, model().dataSheetList());
        QCOMPARE(model().selectedReportUuid(), std::optional<QUuid>());
        QCOMPARE(model().extractionQueue().scanningReport(), std::optional<QUuid>());
        QCOMPARE(m_ports->executor->heldCount(), heldBefore); // nothing queued for extraction
    }

    // A sheet with more values than the importer keeps says how many it held, in the toast and
    // in the stored sheet (which the sheet cards read); the library keeps it.
    void aCutSheetSaysHowManyValuesItHeld()
    {
        start();
        QByteArray csv = "Date,Glucose (mg/dL),Sodium (mmol/L)\n";
        // Two values in each of 10,050 rows make 20,100, of which 20,000 are kept and 100 dropped.
        // Row 45, for example, reads 85 and 145. The number of rows stays far below the 20,000 a
        // text sheet is read to, so only the bound on values takes effect. The rows repeat every
        // 40, and repeated values are counted all the same.
        for (int r = 0; r < 10'050; ++r)
            csv += "2024-01-05," + QByteArray::number(80 + r % 40) + ",14" + QByteArray::number(r % 10) + "\n";
        const QString path = writeChosen(QStringLiteral("wearable.csv"), csv);
        QVERIFY(m_ports->executor->runUntilDone(model().importDataSheet(url(path))));
        const HealthDataSheet sheet = model().dataSheetList().constFirst();
        QCOMPARE(sheet.biomarkers.size(), 20'000);
        QCOMPARE(sheet.foundValueCount, std::optional<qint64>(20'100));
        QCOMPARE(model().toastText().value_or(QString()),
                 QStringLiteral("Data sheet encrypted with the first 20,000 of 20,100 values found, the most Orvu keeps "
                                "from one sheet. Review the detected rows before using them in trends."));
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.dataSheets, model().dataSheetList());
    }

    // Rows past the 20000 a text sheet is read to, dated rows without a readable date and rows
    // lost to a cell too long are counted: the toast says how many data rows (the header row is
    // none) were read of how many, and the stored sheet keeps both numbers for its cards.
    void rowsNotReadAreSaid_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<std::optional<qint64>>("tableRows");
        QTest::addColumn<std::optional<qint64>>("readRows");
        QTest::addColumn<QString>("toast");

        // With the header the sheet has 21,700 rows. The first 20,000 are read, header included,
        // which gives 19,999 data rows and leaves 21,699 − 19,999 = 1,700 out. One column of
        // values keeps the total at 19,999, just under the bound on values, so the toast speaks of
        // rows alone.
        QByteArray past = "Date,Glucose (mg/dL)\n";
        for (int r = 0; r < 21'699; ++r)
            past += "2024-01-05," + QByteArray::number(80 + r % 40) + "\n";
        QTest::newRow("past the row cap")
            << past << std::optional<qint64>(21'699) << std::optional<qint64>(19'999)
            << QStringLiteral("Data sheet encrypted: 19,999 of 21,699 rows read (Orvu reads the first 20,000 rows of "
                              "a sheet, its header row among them: 1,700 rows left out). Review the detected rows "
                              "before using them in trends.");
        // 13/4/2016 can only have the day first and 4/14/2016 only the month first, while the
        // other two dates fit either order. The column as a whole settles on no order, and two of
        // the four rows are lost.
        QTest::newRow("dates that disagree")
            << QByteArray("Date,Glucose (mg/dL)\n13/4/2016,95\n4/14/2016,96\n5/2/2016,97\n6/3/2016,98\n")
            << std::optional<qint64>(4) << std::optional<qint64>(2)
            << QStringLiteral("Data sheet encrypted: 2 of 4 rows read (2 rows had a date Orvu could not read). Review "
                              "the detected rows before using them in trends.");
        // Each bad row has a cause of its own, and the toast must count the two causes apart: 1 +
        // 1 rows lost, 2 of 4 read. The good last row shows that reading goes on after both.
        QTest::newRow("a cell too long, and an unreadable date")
            << QByteArray("Date,Glucose (mg/dL)\n2024-01-05,95\n2024-01-06,") + QByteArray(10'000, '9')
                   + "\nsoon,97\n2024-01-08,98\n"
            << std::optional<qint64>(4) << std::optional<qint64>(2)
            << QStringLiteral("Data sheet encrypted: 2 of 4 rows read (1 row had a date Orvu could not read; 1 row had "
                              "a cell too long to read). Review the detected rows before using them in trends.");
        // Here 4/13/2016 settles that the month comes first, so 5/2/2016 can be read as well. With
        // nothing left out both counts stay empty, and the toast has no part about rows.
        QTest::newRow("every row read")
            << QByteArray("Date,Glucose (mg/dL)\n4/13/2016,95\n5/2/2016,97\n")
            << std::optional<qint64>() << std::optional<qint64>()
            << QStringLiteral("Data sheet encrypted. Review the detected rows before using them in trends.");
    }

    void rowsNotReadAreSaid()
    {
        QFETCH(QByteArray, csv);
        QFETCH(std::optional<qint64>, tableRows);
        QFETCH(std::optional<qint64>, readRows);
        QFETCH(QString, toast);
        start();
        const QString path = writeChosen(QStringLiteral("export.csv"), csv);
        QVERIFY(m_ports->executor->runUntilDone(model().importDataSheet(url(path))));
        const HealthDataSheet sheet = model().dataSheetList().constFirst();
        QCOMPARE(sheet.tableRowCount, tableRows);
        QCOMPARE(sheet.readRowCount, readRows);
        QCOMPARE(model().toastText().value_or(QString()), toast);
        QCOMPARE(m_ports->vault->loadStateWithRecovery().state.dataSheets, model().dataSheetList());
    }

    // A sheet of several people's rows is refused with the importer's sentence; nothing is kept.
    void aSheetOfSeveralPeopleIsRefused()
    {
        start();
        // The two rows differ in the patient column, and that alone has to be enough: test, unit
        // and date are the same.
        const QString path = writeChosen(QStringLiteral("clinic.csv"),
                                         "Patient ID,Test,Result,Unit,Date\nP-1001,Glucose,92,mg/dL,2024-02-06\n"
                                         "P-1002,Glucose,131,mg/dL,2024-02-06\n");
        QVERIFY(!m_ports->executor->runUntilDone(model().importDataSheet(url(path))));
        QVERIFY(model().dataSheetList().isEmpty());
        QCOMPARE(model().toastText().value_or(QString()),
                 QStringLiteral("This sheet holds values of 2 people (column Patient ID): Orvu keeps one person's "
                                "record, so import a sheet with only one person's rows."));
        // The people are counted before sealing, so the refused sheet never reaches the vault and
        // there is no copy to take away.
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::storeReport), 0);
    }

    // --- file names that are not UTF-8 ------------------------------------------------------------

    // A URL names a local file by the bytes of its path, percent-encoded.
    void aLocalFileUrlGivesThePathsBytes_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("path");
        // For names that are valid UTF-8, Qt's own conversion is right and serves as the expected
        // value. The rows after the loop spell out their bytes, because there that conversion
        // would lose some.
        const auto same = [](const QUrl &url) { return QFile::encodeName(url.toLocalFile()); };
        // The second name contains %, # and ?, which have a meaning of their own in a URL. They
        // are encoded by fromLocalFile and must come back as plain characters of the name.
        for (const QString &name : {QStringLiteral("/tmp/report.pdf"), QStringLiteral("/tmp/50% of a #1 report?.pdf"),
                                    QStringLiteral("/tmp/Blutbild-Ärztin.pdf"), QStringLiteral("/tmp/検査.pdf")}) {
            const QUrl url = QUrl::fromLocalFile(name);
            QTest::newRow(qPrintable(name)) << url << same(url);
        }
        // A URL with a host is still a local file for Qt, whose conversion gives a path that
        // starts with //server/share.
        const QUrl share(QStringLiteral("file://server/share/report.pdf"));
        QTest::newRow("a share") << share << same(share);
        // The byte FF occurs nowhere in UTF-8, so no QString could carry this name faithfully; the
        // result is compared as bytes.
        QTest::newRow("a byte that starts no character")
            << QUrl(QStringLiteral("file:///tmp/report-%FF.pdf")) << QByteArray("/tmp/report-\xff.pdf");
        // C3 begins a character of two bytes, but a slash follows. The slash must stay a separator
        // and not be swallowed as the missing second byte.
        QTest::newRow("a character cut short, in a folder name")
            << QUrl(QStringLiteral("file:///tmp/Befund-%C3/lab.png")) << QByteArray("/tmp/Befund-\xc3/lab.png");
        // E9 is é in Latin-1, and C3 A9 is é in UTF-8. The valid pair must not lead the function
        // to treat the lone byte as text too: both are passed on as they are.
        QTest::newRow("Latin-1 beside UTF-8")
            << QUrl(QStringLiteral("file:///tmp/%E9t%C3%A9.txt")) << QByteArray("/tmp/\xe9t\xc3\xa9.txt");
        // A URL that is no local file gives an empty path, which the import refuses with the
        // sentence tested in hostileFilesAreRefused.
        QTest::newRow("not a local file") << QUrl(QStringLiteral("https://example.org/report.pdf")) << QByteArray();
    }
    void aLocalFileUrlGivesThePathsBytes()
    {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, path);
        QCOMPARE(localFilePath(url), path);
    }

    // A file whose name holds bytes that are not UTF-8, dropped on the window (the URL list a
    // file manager hands over), is read from its own name, not from the name Qt's conversion of
    // the URL gives.
    void aFileWhoseNameIsNotUtf8IsImported_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QByteArray>("name");
        // In these literals a hexadecimal escape takes in all the hexadecimal digits that follow
        // it. It ends here because a dot or a t comes next; a letter from a to f would have become
        // part of the number.
        QTest::newRow("PDF record") << "record" << QByteArray("report-\xff.pdf");
        QTest::newRow("data sheet, a character cut short") << "sheet" << QByteArray("Laborwerte-\xc3.csv");
        QTest::newRow("profile photo, Latin-1") << "photo" << QByteArray("Portr\xe4t.png");
    }
    void aFileWhoseNameIsNotUtf8IsImported()
    {
        QFETCH(QString, what);
        QFETCH(QByteArray, name);
        start();
        const QByteArray content = what == QLatin1String("sheet") ? sheetFixture()
                                   : what == QLatin1String("photo") ? fixtures::read(QStringLiteral("lab-small.png"))
                                                                   : fixtures::read(QStringLiteral("text-report.pdf"));
        // The path is put together as bytes, since a QString would already have replaced the
        // invalid one.
        const QByteArray path = QFile::encodeName(m_chosen->path()) + '/' + name;
        // QFile takes its name as a QString and could not create this file, hence the system call.
        // O_EXCL makes it fail if the name is already there.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // The result is kept and the descriptor closed before the check, because a failed QVERIFY
        // returns at once and would leave the file open. A short write counts as a failure.
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        QVERIFY(written);
        QMimeData drop;
        drop.setData(QStringLiteral("text/uri-list"), "file://" + path.toPercentEncoding("/") + "\r\n");
        QCOMPARE(drop.urls().size(), 1);
        const QUrl dropped = drop.urls().constFirst();
        // The name Qt decodes is another file.
        QVERIFY(!QFileInfo::exists(dropped.toLocalFile()));

        if (what == QLatin1String("photo")) {
            // The photo is imported in a direct call whose result is there at once, so it needs no
            // executor and the row ends here, before the checks on sealed files.
            QVERIFY(model().importProfilePhoto(dropped));
            QCOMPARE(model().settingsArea().profilePhotoBytes(), std::optional<QByteArray>(content));
            return;
        }
        const bool sheet = what == QLatin1String("sheet");
        QVERIFY(m_ports->executor->runUntilDone(sheet ? model().importDataSheet(dropped)
                                                      : model().importHealthRecord(dropped)));
        const QString encryptedPath = sheet ? model().dataSheetList().constFirst().encryptedPath
                                            : model().reportList().constFirst().encryptedPath;
        const QString fileName = sheet ? model().dataSheetList().constFirst().fileName
                                       : model().reportList().constFirst().fileName;
        // Equal content shows that the right file was opened, whatever name is displayed for it.
        QCOMPARE(m_ports->vault->loadReport(encryptedPath), content);
        // Shown with a replacement character where the name's bytes say nothing.
        QCOMPARE(fileName, QFile::decodeName(name));
        // Checks the test's own case: had the name decoded without loss, the row would have tested
        // nothing special.
        QVERIFY(fileName.contains(QChar::ReplacementCharacter));
    }

    // With the library not loaded (a blocked vault) nothing is sealed: sealing would make a new
    // vault key and leave the stored library unreadable.
    void nothingIsImportedWhileTheLibraryIsNotLoaded()
    {
        // The steps of start() are not used here, because it ends by loading a library and this
        // test needs the state in which none is loaded.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        startModel();
        Access::setWorkspaceLoaded(model(), false);
        const QString path = copyFixture(QStringLiteral("text-report.pdf"), QStringLiteral("report.pdf"));
        // The number of keys made so far is the baseline. Comparing it afterwards also catches a
        // key that was made and then removed, which the look into the keyring below would miss.
        const int keysBefore = m_ports->keyring->keyCreations();
        QVERIFY(!m_ports->executor->runUntilDone(model().importHealthRecord(url(path))));
        QVERIFY(!m_ports->executor->runUntilDone(model().importDataSheet(url(path))));
        // Some message must tell the user why nothing happened; which one is left open here.
        QVERIFY(model().toastText().has_value());
        QCOMPARE(m_ports->keyring->keyCreations(), keysBefore);
        QVERIFY(!KeychainStore::existingVaultKey());
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::storeReport), 0);
    }
};

// Supplies main() with the application object and runs the slots. The moc output is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
