// Plan actions, exports, the preview of originals and deletion: against the real vault on disk,
// the test session's keyring and the real settings file; the save dialog answers through gates.

#include "CoordinatorTest.h"
#include "Records.h"
#include "SecretTool.h"
#include "app/PresentationArea.h"
#include "model/Json.h"
#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/LocalEncryptedStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

namespace {

// The id of the first action that sampleLibrary() suggests: its number, category and title joined
// by bars. Completion keys put a scope in front of it, so a change to that action in the sample
// library has to be made here too.
const QString actionID = QStringLiteral("1|Lifestyle|Walk daily");

// A file that cannot be opened gives the same empty array as an empty file, so a test that cares
// about the difference checks for existence separately.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray sha256(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Two glucose values as the views hand them over.
QVariantList glucoseSeries()
{
    // Two points from two different reports: 5.1 on 10 January and 5.2 on 10 February. The map
    // keys are what the export functions read from the views, and sourceColumn is present but
    // null.
    QVariantList series;
    for (int month = 1; month <= 2; ++month) {
        series.append(QVariantMap{
            {QStringLiteral("reportID"), json::uuidText(QUuid::createUuid())},
            {QStringLiteral("reportName"), QStringLiteral("labs-%1").arg(month)},
            {QStringLiteral("date"), QDateTime(QDate(2026, month, 10), QTime(8, 0), Qt::UTC)},
            {QStringLiteral("markerName"), QStringLiteral("Glucose")},
            {QStringLiteral("value"), 5.0 + month / 10.0},
            {QStringLiteral("resultText"), QString::number(5.0 + month / 10.0)},
            {QStringLiteral("unit"), QStringLiteral("mmol/L")},
            {QStringLiteral("sourceID"), QStringLiteral("openai")},
            {QStringLiteral("sourcePage"), 1},
            {QStringLiteral("sourceColumn"), QVariant::fromValue(nullptr)},
        });
    }
    return series;
}

} // namespace

// Each test gets its own ports from init(), puts a library in place, calls the coordinator as a
// view would and then compares up to three things: the model's state, the library read back from
// disk and the toast. Work that waits for a dialog or an owner check stays suspended until the
// test resolves its gate and lets the event loop run with settle(). The order of arming a fault,
// acting and settling therefore decides what a test proves.
class TestActions : public QObject, CoordinatorTest
{
    Q_OBJECT

    OrvuState m_library;

    // Saves the state before the model starts, so the model reads it from the encrypted file and
    // not from memory. A QVERIFY that fails in here returns only from this helper: the test is
    // marked as failed, but its remaining lines still run.
    void startWith(const OrvuState &state)
    {
        m_library = state;
        m_ports->vault->saveState(state);
        startModel();
        QVERIFY(Access::isWorkspaceLoaded(model()));
    }
    // Decrypts the file on disk anew on each call and does not ask the model, so it shows whether
    // a change was really saved.
    OrvuState storedLibrary() { return m_ports->vault->loadStateWithRecovery().state; }
    QVariant stored(const QString &key) { return QSettings(m_ports->settingsPath(), QSettings::IniFormat).value(key); }
    QString vaultFolder() { return m_ports->folder.filePath(LocalEncryptedStore::folderName); }
    // A report whose original (a real file) is sealed in the vault.
    HealthReport storedReport(const QString &fixture, HealthReportSourceKind kind, bool analysed)
    {
        // report() fills in a path that does not exist; it is replaced here by the path of the
        // sealed file. The record is only returned, so the caller still has to add it to a
        // library. The kind must match the fixture, since nothing here derives it from the file.
        HealthReport stored = report(QFileInfo(fixture).fileName(), analysed);
        stored.sourceKind = kind;
        stored.encryptedPath = m_ports->vault->storeReport(fileBytes(fixture), stored.id);
        return stored;
    }
    static QString fixture(const QString &name) { return QStringLiteral(ORVU_FIXTURES_DIR "/intake/") + name; }

    // Ends the exports still waiting for their dialog, so none is left suspended.
    void answerEveryDialogWithCancel()
    {
        // An empty choice is what a cancelled dialog returns. Resolving a gate that is already
        // settled does nothing, so this may be called after some dialogs were answered.
        for (qsizetype i = 0; i < m_ports->saveLocation->choices.count(); ++i)
            m_ports->saveLocation->choices.at(i).resolve(std::nullopt);
        // The resumed exports need the event loop to run to their end before the ports are taken
        // down.
        settle();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
        // Credentials live in the test session's keyring and not in the temporary folder, so they
        // would outlast the folder and show up in the next test.
        for (AIProvider provider : allCases<AIProvider>())
            KeychainStore::deleteCredential(provider);
    }

    // --- plan actions ---------------------------------------------------------------------------

    void anActionIsDoneForTheShownReportAndProvider()
    {
        OrvuState library = sampleLibrary();
        // The sample library already has this action ticked off for its older report. Clearing
        // both collections lets the checks below compare against exactly one key.
        library.completedActionIDs.clear();
        library.completedActionDates.clear();
        // The analysis comes from Claude here while the other report has one from OpenAI, so the
        // expected key differs in both its report and its provider part.
        library.reports[0].setAnalysis(analysis(), AIProvider::claude);
        library.reports[0].status = ReportStatus::analyzed;
        startWith(library);
        const HealthReport shown = library.reports[0];
        model().setSelectedReportID(json::uuidText(shown.id));
        // Moves the clock from its 09:00 start to 10:30, so the completion date checked below can
        // only match if it was read at the toggle and not when the model started.
        m_ports->clock->advance(90min);

        model().toggleAction(actionID);
        const QString key = json::uuidText(shown.id) + QStringLiteral("|claude|") + actionID;
        QCOMPARE(model().completedActionIDSet(), QSet<QString>{key});
        QCOMPARE(model().completedActionDateMap().value(key), m_ports->clock->now());
        QVERIFY(model().isActionComplete(actionID));
        QCOMPARE(storedLibrary().completedActionIDs, QSet<QString>{key});

        // The same action for another report is not done.
        model().setSelectedReportID(json::uuidText(library.reports[1].id));
        QVERIFY(!model().isActionComplete(actionID));

        // Back on the first report, the second toggle has to remove the id together with its date,
        // in memory and on disk; a date left behind would belong to no completed action.
        model().setSelectedReportID(json::uuidText(shown.id));
        model().toggleAction(actionID);
        QVERIFY(model().completedActionIDSet().isEmpty());
        QVERIFY(model().completedActionDateMap().isEmpty());
        QVERIFY(storedLibrary().completedActionIDs.isEmpty());
    }

    void olderFormsCountAndGoTogether_data()
    {
        // The rows use placeholders because the report's identifier is random and not known until
        // the test body has built the library.
        QTest::addColumn<QStringList>("forms");
        QTest::newRow("bare id") << QStringList{QStringLiteral("<id>")};
        QTest::newRow("provider key") << QStringList{QStringLiteral("openai|<id>")};
        QTest::newRow("all three") << QStringList{QStringLiteral("<scope>|<id>"), QStringLiteral("openai|<id>"),
                                                  QStringLiteral("<id>")};
    }

    void olderFormsCountAndGoTogether()
    {
        QFETCH(QStringList, forms);
        OrvuState library = sampleLibrary();
        const HealthReport shown = library.reports[1]; // analysed by OpenAI
        library.completedActionIDs.clear();
        library.completedActionDates.clear();
        for (QString form : forms) {
            // With the placeholders filled in, the three forms read
            // "<report>|openai|1|Lifestyle|Walk daily", "openai|1|Lifestyle|Walk daily" and
            // "1|Lifestyle|Walk daily". The loop takes each form by value, so the fetched list
            // keeps its placeholders.
            form.replace(QStringLiteral("<scope>"), json::uuidText(shown.id) + QStringLiteral("|openai"));
            form.replace(QStringLiteral("<id>"), actionID);
            library.completedActionIDs.insert(form);
            library.completedActionDates.insert(form, QDateTime(QDate(2026, 1, 5), QTime(7, 0), Qt::UTC));
        }
        // Another action's key, which has to survive. It shows that the toggle removes the forms
        // of one action and does not clear the whole set.
        const QString unrelated = QStringLiteral("unscoped|2|Diet|More fibre");
        library.completedActionIDs.insert(unrelated);
        startWith(library);
        model().setSelectedReportID(json::uuidText(shown.id));
        QVERIFY(model().isActionComplete(actionID));

        // One toggle has to drop each stored form. If only the full key went, the provider key or
        // the bare id would still make the action count as done, and the user could not untick it.
        model().toggleAction(actionID);
        QVERIFY(!model().isActionComplete(actionID));
        QCOMPARE(model().completedActionIDSet(), QSet<QString>{unrelated});
        QVERIFY(model().completedActionDateMap().isEmpty());
        QCOMPARE(storedLibrary().completedActionIDs, QSet<QString>{unrelated});
    }

    void withoutAScopeTheKeyIsUnscoped_data()
    {
        QTest::addColumn<bool>("hasReports");
        QTest::newRow("no report") << false;
        QTest::newRow("report without a selected provider") << true;
    }

    void withoutAScopeTheKeyIsUnscoped()
    {
        // Without a report, or with one that has no analysis, there is no report and provider to
        // build a scope from, so the key falls back to "unscoped|1|Lifestyle|Walk daily". Reading
        // and unticking have to use the same fallback, which the two checks after each toggle
        // cover.
        QFETCH(bool, hasReports);
        OrvuState library = OrvuState::empty();
        library.profileName = QStringLiteral("Ada");
        if (hasReports)
            library.reports = {report(QStringLiteral("plain.pdf"))};
        startWith(library);
        model().toggleAction(actionID);
        QCOMPARE(model().completedActionIDSet(), QSet<QString>{QStringLiteral("unscoped|") + actionID});
        QVERIFY(model().isActionComplete(actionID));
        model().toggleAction(actionID);
        QVERIFY(model().completedActionIDSet().isEmpty());
    }

    void aFailedSaveTakesTheToggleBack()
    {
        startWith(sampleLibrary());
        const QSet<QString> before = model().completedActionIDSet();
        // Armed after startWith(), which has itself saved through this vault; armed earlier, the
        // fault would hit the setup instead of the toggle.
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        model().toggleAction(actionID);
        QCOMPARE(model().completedActionIDSet(), before);
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
    }

    // --- exports ---------------------------------------------------------------------------------

    void theProposedTrendFileName_data()
    {
        // The expected name is the cleaned title followed by " Trend.png". An empty title is
        // replaced by "Orvu Trend", which is why the word appears twice in that row.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("marker") << "Glucose" << "Glucose Trend.png";
        QTest::newRow("empty title") << "" << "Orvu Trend Trend.png";
        QTest::newRow("slash") << "Cholesterol/HDL ratio" << "Cholesterol-HDL ratio Trend.png";
        // Each ".." and each slash becomes one dash: two of both in front of ".ssh" give four
        // dashes, and the last slash gives the fifth. No path separator is left that could lead
        // out of the chosen folder.
        QTest::newRow("climbing out") << "../../.ssh/id" << "----.ssh-id Trend.png";
        QTest::newRow("leading dot and blanks") << "  .hidden" << "hidden Trend.png";
        // The tab turns into a dash, so the dot after it no longer leads the name and stays. In
        // the row above, the blanks are trimmed and the dot then comes first, so it is dropped.
        QTest::newRow("leading tab") << "\t.hidden" << "-.hidden Trend.png";
        // QStringLiteral keeps the embedded null character; a plain string literal would end at
        // it, and the rest of the title would go untested.
        QTest::newRow("control characters") << QStringLiteral("A\nB\u0000C\u007fD") << "A-B-C-D Trend.png";
        QTest::newRow("only dots") << ".." << "- Trend.png";
        QTest::newRow("nothing left") << "  " << "Orvu Trend Trend.png";
    }

    void theProposedTrendFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        startWith(sampleLibrary());
        model().exportTrendPNG(glucoseSeries(), title);
        // Compared without settle(): the name has to be proposed within the export call itself,
        // while the dialog is still unanswered.
        QCOMPARE(m_ports->saveLocation->suggestedNames, QStringList{expected});
        answerEveryDialogWithCancel();
    }


    void aLongTitleIsCutOnACharacter()
    {
        startWith(sampleLibrary());
        // 188 bytes of "é", then a four-byte character that no longer fits whole.
        const QString kept(94, QChar(0x00E9));
        // The first emoji would bring the title from 188 to 192 bytes, over the 190 that the
        // ending leaves free. It has to go whole, since cutting through it would leave invalid
        // text; the proposed name is then 198 bytes long.
        model().exportTrendPNG(glucoseSeries(), kept + QStringLiteral("\U0001F600\U0001F600"));
        QCOMPARE(m_ports->saveLocation->suggestedNames, QStringList{kept + QStringLiteral(" Trend.png")});
        // At the limit exactly: 190 bytes of title and the ending.
        m_ports->saveLocation->suggestedNames.clear();
        // 150 characters of two bytes are 300 bytes, so 95 of them are kept. Their 190 bytes and
        // the 10 of " Trend.png" make the 200 checked below.
        model().exportTrendPNG(glucoseSeries(), QString(150, QChar(0x00E9)));
        // value(0) gives an empty string when no name was recorded, so the size check fails
        // cleanly where an index into an empty list would stop the program.
        const QString proposed = m_ports->saveLocation->suggestedNames.value(0);
        QCOMPARE(proposed.toUtf8().size(), 200);
        QVERIFY(proposed.endsWith(QStringLiteral(" Trend.png")));    answerEveryDialogWithCancel();
    }

    void exportsAreWrittenWhereTheUserChooses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("trend") << "png";
        QTest::newRow("workbook") << "xlsx";
    }

    void exportsAreWrittenWhereTheUserChooses()
    {
        QFETCH(QString, kind);
        startWith(sampleLibrary());
        const QString path = m_ports->folder.filePath(QStringLiteral("export.") + kind);
        if (kind == QLatin1String("png"))
            model().exportTrendPNG(glucoseSeries(), QStringLiteral("Glucose"));
        else
            model().exportBiomarkersExcel(glucoseSeries(), QStringLiteral("Labs Biomarkers"));
        // Checked before the answer, because last() on an empty list of choices is not allowed.
        QCOMPARE(m_ports->saveLocation->choices.count(), 1);
        // The export is suspended on this gate. Resolving it supplies the destination, and
        // settle() lets the rest of the export run before the file is read.
        m_ports->saveLocation->choices.last().resolve(path);
        settle();

        const QByteArray written = fileBytes(path);
        if (kind == QLatin1String("png")) {
            QCOMPARE(m_ports->saveLocation->suggestedNames, QStringList{QStringLiteral("Glucose Trend.png")});
            const QImage image = QImage::fromData(written, "PNG");
            QCOMPARE(image.size(), QSize(1600, 940));
            QCOMPARE(model().toastText(), QStringLiteral("PNG trend export saved."));
        } else {
            // The workbook's title is not used for its file name: "Labs Biomarkers" goes in, and
            // the fixed name "Orvu Biomarkers.xlsx" is proposed.
            QCOMPARE(m_ports->saveLocation->suggestedNames, QStringList{QStringLiteral("Orvu Biomarkers.xlsx")});
            // An xlsx file is a ZIP package, and these four bytes open a ZIP archive that has
            // entries.
            QVERIFY(written.startsWith("PK\x03\x04"));
            // Finding the marker name as plain bytes relies on its entry being packed
            // uncompressed. If the writer starts to compress, this check has to unpack the sheet
            // first.
            QVERIFY(written.contains("Glucose"));
            QCOMPARE(model().toastText(), QStringLiteral("Excel biomarker export saved."));
        }
    }

    void nothingToExportOpensNoDialog()
    {
        startWith(sampleLibrary());
        // The typed empty list selects the overload that takes history points and not the one for
        // the views' variant lists. With no dialog counted at the end, the check for data has to
        // come before the dialog opens.
        model().exportBiomarkersExcel(QList<HistoryPoint>{}, QStringLiteral("Labs Biomarkers"));
        QCOMPARE(model().toastText(), QStringLiteral("There is no biomarker data to export yet."));
        model().exportTrendPNG(QList<HistoryPoint>{}, QStringLiteral("Glucose"));
        QVERIFY(model().toastText().has_value());
        QCOMPARE(m_ports->saveLocation->choices.count(), 0);
    }

    void anExportWritesNothingUnlessItStillBelongs_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("dialog cancelled") << "cancel";
        QTest::newRow("locked while the dialog is open") << "lock";
        QTest::newRow("everything deleted while the dialog is open") << "delete";
        QTest::newRow("coordinator gone") << "gone";
    }

    void anExportWritesNothingUnlessItStillBelongs()
    {
        QFETCH(QString, meanwhile);
        startWith(sampleLibrary());
        const QString path = m_ports->folder.filePath(QStringLiteral("export.png"));
        model().exportTrendPNG(glucoseSeries(), QStringLiteral("Glucose"));
        // A marker toast: a cancelled export has to leave it standing, which shows that cancelling
        // is silent and not reported as a failure or a success.
        model().showToast(QStringLiteral("before"));
        if (meanwhile == QLatin1String("cancel")) {
            m_ports->saveLocation->choices.last().resolve(std::nullopt);
        } else {
            if (meanwhile == QLatin1String("lock")) {
                // The switch as a confirmed owner turned it on.
                model().setPrivacyLockEnabled(true, QStringLiteral("pw"));
                // Turning the lock on waits for the owner check, which is a gate too. It has to be
                // answered and settled before lockPrivacy(), so that the lock is on when the test
                // locks.
                m_ports->ownerCheck->checks.last().resolve({});
                settle();
                model().lockPrivacy();
            } else if (meanwhile == QLatin1String("delete")) {
                model().deleteAllData();
            } else {
                // Destroys the coordinator while its export waits. The gate belongs to the ports
                // and outlives it, so the path can still be delivered below; the checks at the end
                // test m_model for this case.
                m_model.reset();
            }
            // The path is valid and arrives after the interruption. The write would therefore
            // succeed, and only a check made by the export after the dialog returns can prevent
            // it.
            m_ports->saveLocation->choices.last().resolve(path);
        }
        settle();
        QVERIFY(!QFile::exists(path));
        if (m_model && meanwhile == QLatin1String("cancel"))
            QCOMPARE(model().toastText(), QStringLiteral("before"));
        if (m_model && meanwhile != QLatin1String("cancel"))
            QVERIFY(model().toastText() != QStringLiteral("PNG trend export saved."));
    }

    void aWriteFailureIsShown()
    {
        startWith(sampleLibrary());
        // The parent folder is never created, so the write fails in the file system, and the
        // system's own reason has to reach the toast.
        const QString path = m_ports->folder.filePath(QStringLiteral("missing-folder/export.png"));
        model().exportTrendPNG(glucoseSeries(), QStringLiteral("Glucose"));
        m_ports->saveLocation->choices.last().resolve(path);
        settle();
        QVERIFY(!QFile::exists(path));
        QVERIFY(model().toastText().has_value());
        QVERIFY(model().toastText() != QStringLiteral("PNG trend export saved."));
        QVERIFY2(model().toastText()->contains(QStringLiteral("No such file or directory")), qPrintable(*model().toastText()));
    }

    // --- the preview -------------------------------------------------------------------------------

    void thePreviewShowsTheOriginalExactly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        // The kind travels as an int and is cast back in the test. The title is the file name
        // without its extension.
        QTest::newRow("PDF") << "text-report.pdf" << int(HealthReportSourceKind::pdf) << "text-report";
        QTest::newRow("image") << "lab-screen.png" << int(HealthReportSourceKind::image) << "lab-screen";
        // A UTF-16 file, so a preview that decoded or re-encoded the text would no longer match
        // the original's bytes.
        QTest::newRow("text") << "lab-utf16le.txt" << int(HealthReportSourceKind::text) << "lab-utf16le";
    }

    void thePreviewShowsTheOriginalExactly()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(QString, title);
        startWith(OrvuState::empty());
        OrvuState library = sampleLibrary();
        library.reports.append(storedReport(fixture(file), HealthReportSourceKind(kind), false));
        loadLibrary(library);

        model().previewReport(json::uuidText(library.reports.last().id));
        QVERIFY(model().showingPreview());
        QVERIFY(model().presentationArea().previewBytes().has_value());
        // Compares digests of the decrypted preview and the fixture file, so a mismatch prints 32
        // bytes and not a whole document.
        QCOMPARE(sha256(*model().presentationArea().previewBytes()), sha256(fileBytes(fixture(file))));
        QCOMPARE(model().previewTitle(), title);
        QCOMPARE(int(model().previewKind()), kind);

        // Held only while shown.
        model().setShowingPreview(false);
        QCOMPARE(model().presentationArea().previewBytes(), std::nullopt);
    }

    void aPreviewThatCannotOpenChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("path outside the vault") << "outside";
        QTest::newRow("file missing") << "missing";
        QTest::newRow("file tampered with") << "tampered";
        QTest::newRow("no such report") << "unknown";
    }

    void aPreviewThatCannotOpenChangesNothing()
    {
        QFETCH(QString, fault);
        startWith(OrvuState::empty());
        OrvuState library = sampleLibrary();
        HealthReport stored = storedReport(fixture(QStringLiteral("text-report.pdf")), HealthReportSourceKind::pdf, false);
        // The file's location is taken while the record still holds its true path; the "outside"
        // case changes that path below.
        const QString sealed = m_ports->vault->validatedVaultFilePath(stored.encryptedPath);
        if (fault == QLatin1String("outside")) {
            const QString elsewhere = m_ports->folder.filePath(QStringLiteral("elsewhere.orvu"));
            // The copy is intact and could be decrypted, so its place outside the vault is the
            // only reason left to refuse it.
            QVERIFY(QFile::copy(sealed, elsewhere));
            stored.encryptedPath = elsewhere;
        } else if (fault == QLatin1String("missing")) {
            QVERIFY(QFile::remove(sealed));
        } else if (fault == QLatin1String("tampered")) {
            QByteArray bytes = fileBytes(sealed);
            // Flips a single bit in the middle. The file keeps its length and its name, so only a
            // check of the content can notice the change.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            // The file object goes out of scope at the end of this block, which closes it and
            // writes the bytes out before the preview reads them.
            QFile file(sealed);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        library.reports.append(stored);
        Access::load(model(), library);

        model().previewReport(fault == QLatin1String("unknown") ? json::uuidText(QUuid::createUuid())
                                                                : json::uuidText(stored.id));
        QVERIFY(!model().showingPreview());
        QCOMPARE(model().presentationArea().previewBytes(), std::nullopt);
        QCOMPARE(model().previewTitle(), QStringLiteral("Medical report"));
        // An unknown identifier stays silent, while an original that exists in the library but
        // cannot be opened is reported. The other three faults share one message, which does not
        // tell them apart.
        if (fault == QLatin1String("unknown"))
            QCOMPARE(model().toastText(), std::nullopt);
        else
            QCOMPARE(model().toastText(), QStringLiteral("The encrypted original could not be opened."));
    }

    // --- deleting a report -----------------------------------------------------------------------------

    void deletingAReport_data()
    {
        // A missing original counts as deleted, since the wanted end is already reached. When the
        // save or the removal fails, the report has to stay in the library, both in memory and on
        // disk.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("toast");
        QTest::newRow("removed") << "" << true << "Report and all provider analyses deleted from this computer.";
        QTest::newRow("original already gone") << "gone" << true
                                               << "Report and all provider analyses deleted from this computer.";
        QTest::newRow("save fails") << "save" << false << "Orvu could not save the encrypted library.";
        QTest::newRow("original cannot be removed") << "remove" << false << "The report could not be deleted.";
    }

    void deletingAReport()
    {
        QFETCH(QString, fault);
        QFETCH(bool, deleted);
        QFETCH(QString, toast);
        startWith(OrvuState::empty());
        OrvuState library = sampleLibrary();
        const HealthReport doomed = storedReport(fixture(QStringLiteral("text-report.pdf")), HealthReportSourceKind::pdf, false);
        const HealthReport analysed = storedReport(fixture(QStringLiteral("lab-screen.png")), HealthReportSourceKind::image, true);
        // The unanalysed sample report sits between the two sealed ones, so a selection that
        // simply moved to the next report would pick the wrong one.
        library.reports = {doomed, library.reports[0], analysed};
        loadLibrary(library);
        model().setSelectedReportID(json::uuidText(doomed.id));
        const QString sealed = m_ports->vault->validatedVaultFilePath(doomed.encryptedPath);
        QVERIFY(QFile::exists(sealed));

        // The faults are armed after the library is in place, so the saves made during setup do
        // not use them up.
        if (fault == QLatin1String("gone"))
            QVERIFY(QFile::remove(sealed));
        else if (fault == QLatin1String("save"))
            m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        else if (fault == QLatin1String("remove"))
            m_ports->vault->failNth(FailingVault::Operation::deleteReport, 1);

        model().deleteReport(json::uuidText(doomed.id));
        QCOMPARE(model().toastText(), toast);
        if (deleted) {
            QCOMPARE(model().reportList().size(), 2);
            QVERIFY(!QFile::exists(sealed));
            QCOMPARE(storedLibrary().reports, model().reportList());
            // The selection moves to the first analysed report.
            QCOMPARE(model().selectedReportUuid(), analysed.id);
        } else {
            // For the "remove" fault this means the library is put back after a save that had
            // already succeeded; otherwise the original would stay on disk with no record naming
            // it.
            QCOMPARE(model().reportList(), library.reports);
            QCOMPARE(storedLibrary().reports, library.reports);
            QVERIFY(QFile::exists(sealed));
        }
    }

    // The library is written on the executor, off the GUI thread; the original is removed only
    // once the library that no longer names it is on disk.
    void aDeletedReportsOriginalGoesAfterTheSave()
    {
        startWith(OrvuState::empty());
        OrvuState library = sampleLibrary();
        const HealthReport doomed = storedReport(fixture(QStringLiteral("text-report.pdf")), HealthReportSourceKind::pdf, false);
        library.reports.prepend(doomed);
        loadLibrary(library);
        const QString sealed = m_ports->vault->validatedVaultFilePath(doomed.encryptedPath);

        // Holds the save back so that the state in between can be seen: the model's list is
        // already shorter, while the disk still has the old library and the original, and no toast
        // claims success.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        model().deleteReport(json::uuidText(doomed.id));
        QCOMPARE(model().reportList().size(), library.reports.size() - 1);
        QVERIFY(QFile::exists(sealed));
        QCOMPARE(storedLibrary().reports, library.reports);
        QCOMPARE(model().toastText(), std::nullopt);

        // Runs the held save and what follows it. A crash before this point would have left a
        // library whose records still have their files.
        m_ports->executor->runAll();
        QVERIFY(!QFile::exists(sealed));
        QCOMPARE(storedLibrary().reports, model().reportList());
        QCOMPARE(model().toastText(), QStringLiteral("Report and all provider analyses deleted from this computer."));
    }

    // A data folder moved whole (or restored under another home) keeps the stored paths its
    // records were saved with: each original is found by its own name in this Vault folder, so
    // its preview opens and its deletion removes it, and the records that stay keep their stored
    // paths as they were.
    void originalsOfAMovedDataFolderOpenAndDelete()
    {
        const QString oldData = m_ports->folder.filePath(QStringLiteral("old-home/.local/share"));
        QVERIFY(QDir().mkpath(oldData));
        // A second store on another data folder writes the originals and the library, so the
        // stored paths point into the old place.
        const LocalEncryptedStore old(oldData);
        OrvuState library = sampleLibrary();
        HealthReport kept = report(QStringLiteral("text-report.pdf"));
        kept.sourceKind = HealthReportSourceKind::pdf;
        kept.encryptedPath = old.storeReport(fileBytes(fixture(QStringLiteral("text-report.pdf"))), kept.id);
        HealthReport doomed = report(QStringLiteral("lab-screen.png"));
        doomed.sourceKind = HealthReportSourceKind::image;
        doomed.encryptedPath = old.storeReport(fileBytes(fixture(QStringLiteral("lab-screen.png"))), doomed.id);
        library.reports = {kept, doomed, library.reports[0]};
        old.saveState(library);
        // The model is started only after this move. startWith() would create a vault folder here
        // first, and the rename would not replace it.
        QVERIFY(QDir().rename(oldData + QLatin1Char('/') + LocalEncryptedStore::folderName, vaultFolder()));
        const QString doomedHere = vaultFolder() + QStringLiteral("/Vault/") + QFileInfo(doomed.encryptedPath).fileName();
        QVERIFY(QFile::exists(doomedHere));
        // The stored path is now dead, so a preview that succeeds below must have found the file
        // by its name in the new folder.
        QVERIFY(!QFile::exists(doomed.encryptedPath));

        startModel();
        QCOMPARE(model().reportList(), library.reports);

        model().previewReport(json::uuidText(kept.id));
        QVERIFY(model().showingPreview());
        QCOMPARE(sha256(model().presentationArea().previewBytes().value_or(QByteArray())),
                 sha256(fileBytes(fixture(QStringLiteral("text-report.pdf")))));
        model().setShowingPreview(false);

        model().deleteReport(json::uuidText(doomed.id));
        QCOMPARE(model().toastText(), QStringLiteral("Report and all provider analyses deleted from this computer."));
        QVERIFY(!QFile::exists(doomedHere));
        const OrvuState stored = storedLibrary();
        QCOMPARE(stored.reports, (QList<HealthReport>{kept, library.reports[2]}));
        // The save made by the deletion must not rewrite the path of the report that stays.
        QVERIFY(stored.reports[0].encryptedPath.startsWith(oldData));
        // Nothing is left for a later start to finish.
        QVERIFY(!QFile::exists(vaultFolder() + QLatin1Char('/') + LocalEncryptedStore::journalFileName));
    }

    void deletingAnUnknownReportDoesNothing()
    {
        startWith(sampleLibrary());
        // The first identifier is well formed but matches no report, and the second does not parse
        // as one. The call count at the end shows that neither got as far as the vault.
        model().deleteReport(json::uuidText(QUuid::createUuid()));
        model().deleteReport(QStringLiteral("not an identifier"));
        QCOMPARE(model().reportList(), m_library.reports);
        QCOMPARE(model().toastText(), std::nullopt);
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::deleteReport), 0);
    }

    // --- deleting everything -----------------------------------------------------------------------------

    void deletingEverything()
    {
        startWith(sampleLibrary());
        for (AIProvider provider : allCases<AIProvider>())
            m_ports->keyring->saveCredential(QStringLiteral("secret-") + rawValue(provider), provider);
        // The only settings that may survive; the list is compared with the whole file after the
        // deletion, so a new setting that should be kept has to be added here.
        const QStringList kept = {QStringLiteral("orvu.appearance"), QStringLiteral("orvu.ocrMode"),
                                  QStringLiteral("orvu.darkMode")};
        m_ports->settings->setValue(QStringLiteral("orvu.appearance"), QStringLiteral("dark"));
        m_ports->settings->setValue(QStringLiteral("orvu.ocrMode"), QStringLiteral("tesseract"));
        m_ports->settings->setValue(QStringLiteral("orvu.darkMode"), true);
        m_ports->settings->setValue(QStringLiteral("orvu.skin"), QStringLiteral("Terminal"));
        m_ports->settings->setValue(QStringLiteral("orvu.clientName"), QStringLiteral("Ada"));
        m_ports->settings->setValue(QStringLiteral("orvu.privacyLockEnabled"), false);
        m_ports->settings->setValue(QStringLiteral("orvu.chatContextScope"), QStringLiteral("none"));
        // Writes each provider's settings with a filler value, because only the presence of the
        // keys matters for the comparison afterwards.
        for (AIProvider provider : allCases<AIProvider>()) {
            const QString prefix = QStringLiteral("orvu.") + rawValue(provider);
            for (const char *suffix : {".connectionVerified", ".endpoint", ".model", ".modelIsRemote"})
                m_ports->settings->setValue(prefix + QLatin1String(suffix), QStringLiteral("x"));
        }
        // The writes above go to the settings port directly. The model's own values are set as
        // well, so that the later checks see a skin that was reset and an OCR mode that was kept.
        model().setOCRMode(AppModel::OCRMode::Tesseract);
        model().setSkin(AppModel::Skin::Terminal);
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        // Fills the preview, the sheet under review, the consent request and the provider picker,
        // so the holdsPresentedData() check at the end has something that must have been cleared.
        Access::presentSensitiveData(model(), QByteArray("decrypted"), sheet,
                                     AnalysisRequest{m_library.reports[0], AIProvider::openAI}, m_library.reports[0]);
        QVERIFY(QDir(vaultFolder()).exists());
        const qint64 generation = model().workspaceGeneration();

        model().deleteAllData();

        QCOMPARE(model().toastText(), QStringLiteral("All Orvu data was removed from this computer."));
        QVERIFY(!QDir(vaultFolder()).exists());
        // Asks the keyring directly and not through the port, so a deletion that the port merely
        // reported would not pass.
        QCOMPARE(secrettool::count(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount), 0);
        for (AIProvider provider : allCases<AIProvider>()) {
            const KeychainStore::Item item = KeychainStore::credentialItem(provider);
            QCOMPARE(secrettool::count(item.service, item.account), 0);
        }
        QSettings settings(m_ports->settingsPath(), QSettings::IniFormat);
        QStringList left = settings.allKeys();
        // Both lists are sorted because the order of the keys in the file is not what is being
        // tested.
        left.sort();
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(left, expected);

        QCOMPARE(model().workspaceGeneration(), generation + 1);
        QVERIFY(model().reportList().isEmpty());
        QVERIFY(model().measurementList().isEmpty());
        QVERIFY(model().completedActionIDSet().isEmpty());
        QCOMPARE(model().clientName(), QString());
        QCOMPARE(model().skin(), AppModel::Skin::Glass);
        QCOMPARE(model().ocrMode(), AppModel::OCRMode::Tesseract);
        QCOMPARE(model().chatContextScope(), AppModel::ChatScope::CurrentReport);
        QVERIFY(!model().privacyLockEnabled());
        QVERIFY(model().isLocalVaultReady());
        QVERIFY(model().showingProfileSetup());
        QVERIFY(!Access::holdsPresentedData(model()));

        // The next save makes a new vault with a new key.
        model().saveProfileName(QStringLiteral("Grace"));
        // Reading the name back proves that the new library can be decrypted, so the model did not
        // go on using the key that was deleted.
        QCOMPARE(storedLibrary().profileName, QStringLiteral("Grace"));
        QCOMPARE(storedLibrary().reports.size(), 0);
    }

    void whenTheVaultFolderStaysNothingElseIsTouched()
    {
        OrvuState library = sampleLibrary();
        startWith(library);
        m_ports->keyring->saveCredential(QStringLiteral("secret"), AIProvider::claude);
        m_ports->settings->setValue(QStringLiteral("orvu.skin"), QStringLiteral("Terminal"));
        // Runs were under way: their reports are analysing.
        QList<HealthReport> reports = model().reportList();
        // Both reports are marked as analysing, but only the second has an earlier analysis. Once
        // the runs are cancelled, the first has to fall back to ready and the second to analyzed,
        // with its message cleared.
        reports[0].status = ReportStatus::analyzing;
        reports[1].status = ReportStatus::analyzing;
        reports[1].errorMessage = QStringLiteral("waiting");
        Access::setReports(model(), reports);
        const QByteArray onDisk = fileBytes(m_ports->libraryPath());
        // The vault folder cannot be moved aside (as where the file system refuses it); the toast
        // names the cause.
        m_ports->vault->failNth(FailingVault::Operation::deleteAll, 1, [this] {
            // The toast is built from this error: the last part of the path gives “Orvu”, the move
            // operation gives the verb, and EIO gives "Input/output error".
            throw FileSystemError(FileSystemError::Operation::move, vaultFolder(), EIO);
        });
        const qint64 generation = model().workspaceGeneration();

        model().deleteAllData();

        QCOMPARE(model().toastText(),
                 QStringLiteral("The encrypted local library could not be removed. No encryption key was deleted. "
                                "“Orvu” could not be moved: Input/output error."));
        // The generation rises although nothing was deleted, so it marks the attempt and not its
        // success.
        QCOMPARE(model().workspaceGeneration(), generation + 1);
        QCOMPARE(fileBytes(m_ports->libraryPath()), onDisk);
        // The folder has to go before the key. The library that stayed can be read only with this
        // key, so deleting the key first would make the data unrecoverable after a failed move.
        QCOMPARE(secrettool::count(KeychainStore::vaultKeyService, KeychainStore::vaultKeyAccount), 1);
        const KeychainStore::Item claude = KeychainStore::credentialItem(AIProvider::claude);
        QCOMPARE(secrettool::count(claude.service, claude.account), 1);
        QCOMPARE(stored(QStringLiteral("orvu.skin")).toString(), QStringLiteral("Terminal"));
        QCOMPARE(model().clientName(), QStringLiteral("Ada"));
        // The cancelled runs leave no report analysing.
        QCOMPARE(model().reportList().size(), 2);
        QCOMPARE(model().reportList()[0].status, ReportStatus::ready);
        QCOMPARE(model().reportList()[1].status, ReportStatus::analyzed);
        QCOMPARE(model().reportList()[1].errorMessage, std::nullopt);
    }

    void keyringItemsThatStayAreNamed()
    {
        startWith(sampleLibrary());
        // Only the keyring refuses here. The vault folder is already gone by then, so the model
        // still has to be emptied and profile setup shown; the toast alone tells the user what is
        // left to do.
        m_ports->keyring->setDeletionsFail(true);
        model().deleteAllData();
        QCOMPARE(model().toastText(),
                 QStringLiteral("Local data was cleared. Remove any remaining Orvu items in your keyring manager."));
        QVERIFY(!QDir(vaultFolder()).exists());
        QVERIFY(model().reportList().isEmpty());
        QVERIFY(model().showingProfileSetup());
    }
};

// Supplies main() with an application object, which the event loop in settle() needs. The class
// with Q_OBJECT is defined in this .cpp file, so its generated moc code has to be included after
// it.
QTEST_MAIN(TestActions)
#include "tst_actions.moc"
