// The review inbox, progress, care-team and biomarkers pages in the real window, on the sample
// library "longitudinal" (three reviewed reports, reviewed data sheets, a year of measurements,
// completed plan actions).

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <algorithm>
#include <QStandardPaths>

using namespace orvu;
using namespace orvu::acceptance;

class BioAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    // What the X clipboard holds now, or nothing.
    static QString clipboardText()
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        if (!xclip.waitForFinished(5000) || xclip.exitCode() != 0)
            return QString();
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    OrvuState m_sample;

    // Reports with a reviewed shown analysis, and reviewed sheets, of the sample.
    qsizetype reviewedReports() const
    {
        return std::count_if(m_sample.reports.cbegin(), m_sample.reports.cend(),
                             [](const HealthReport &report) { return !report.verifiedProviders.isEmpty(); });
    }
    qsizetype reviewedSheets() const
    {
        return std::count_if(m_sample.dataSheets.cbegin(), m_sample.dataSheets.cend(),
                             [](const HealthDataSheet &sheet) { return sheet.isReviewed; });
    }

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        m_sample = test::samples::make(QStringLiteral("longitudinal"), m_rig.path("data"));
        LocalEncryptedStore(m_rig.path("data")).saveState(m_sample);
    }

    // A data sheet's dates written with their times stay on one line in its card's DATE column
    // (as tall as the row's marker cell), whole, in every skin and scheme at the smallest window
    // and at the default one.
    void theDateColumnFitsADateTime_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("size");
        for (const char *skin : {"Liquid Glass", "CLI Terminal", "Mac OS 9", "Windows 95 Zen", "Notion"}) {
            for (const char *scheme : {"light", "dark"})
                QTest::addRow("%s, %s, 1080x726", skin, scheme) << skin << scheme << "1080x726";
        }
        QTest::newRow("Liquid Glass, light, 1320x860") << "Liquid Glass" << "light" << "1320x860";
    }
    void theDateColumnFitsADateTime()
    {
        QFETCH(QString, skin);
        QFETCH(QString, scheme);
        QFETCH(QString, size);
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("exports"), m_rig.path("data"));
        {
            QSettings settings(m_rig.path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
            settings.setValue("orvu.skin", skin);
            settings.setValue("orvu.appearance", scheme);
        }
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--resize", size, "--section", "Biomarkers", "--click",
                                            "dataSheetCard.observations.row.7", "--dump-geometry", m_rig.path("geometry.txt")});
        const Geometry geometry = readGeometry(m_rig.path("geometry.txt"));
        int rows = 0;
        for (int i = 0; i < 8; ++i) {
            const QString row = QStringLiteral("dataSheetCard.observations.row.%1").arg(i);
            const QString date = dump.named(row + ".date").value(0);
            if (date.isEmpty())
                continue;
            ++rows;
            QVERIFY2(date.contains(QLatin1Char(':')) && !date.endsWith(QLatin1String("[elided]")), qPrintable(date));
            const QRect dateBox = geometry.named(row + ".date").value(0).box;
            const QRect nameBox = geometry.named(row + ".name").value(0).box;
            QVERIFY2(dateBox.height() == nameBox.height() && dateBox.height() > 0,
                     qPrintable(QStringLiteral("%1: \"%2\" is %3 high, the row's marker %4")
                                    .arg(row, date)
                                    .arg(dateBox.height())
                                    .arg(nameBox.height())));
        }
        QCOMPARE(rows, 8);
    }

    void reviewInbox()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Review"});
        QVERIFY(dump.hasText("Review what matters."));
        QVERIFY(dump.has("review.blocked.label", "Blocked"));
        QVERIFY(dump.has("review.verify.label", "Verify"));
        QVERIFY(dump.has("review.reviewed.label", "Reviewed"));
        // Reviewed reports and reviewed sheets together.
        const QString reviewed = QString::number(reviewedReports() + reviewedSheets());
        QVERIFY2(dump.has("review.reviewed.value", reviewed), qPrintable(dump.named("review.reviewed.value").join(", ")));
    }

    void progress()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Progress"});
        QVERIFY(dump.hasText("Proof over promises."));
        QVERIFY(dump.hasText("Marked complete by you"));
        QVERIFY(dump.has("progress.metric.reports.value", QString::number(m_sample.reports.size())));
        QVERIFY(dump.has("progress.metric.measurements.value", QString::number(m_sample.measurements.size())));
        QVERIFY(dump.has("progress.metric.actions.value", QString::number(m_sample.completedActionIDs.size())));
        QVERIFY(dump.has("progress.report.0.status", "Extracted values reviewed against original"));
        QVERIFY(dump.hasText("View insights"));
    }

    void biomarkersPage()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Biomarkers"});
        QVERIFY(dump.hasText("Every number keeps its context."));
        QVERIFY(dump.has("dataSheetCard.glucose-diary.status", "TSV \u00b7 REVIEWED"));
        QVERIFY(dump.has("dataSheetCard.portal-export.row.2.date", "Not stated"));
    }

    // The sample's unreviewed sheet opens its row-by-row review from its card; a row's "Edit"
    // stacks the correction sheet of that row on top, and Escape closes only the correction.
    void dataSheetReviewAndCorrection()
    {
        const auto labs = std::find_if(m_sample.dataSheets.cbegin(), m_sample.dataSheets.cend(),
                                       [](const HealthDataSheet &sheet) { return sheet.fileName == "labs.csv"; });
        QVERIFY(labs != m_sample.dataSheets.cend() && !labs->isReviewed && !labs->biomarkers.isEmpty());
        const SheetBiomarker &firstRow = labs->biomarkers.constFirst();

        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Biomarkers", "--click", "dataSheetCard.labs.review",
                                      "--settle-ms", "400", "--dump-visible-text", m_rig.path("review.txt"), "--click",
                                      "review.edit", "--settle-ms", "400", "--dump-visible-text",
                                      m_rig.path("correction.txt"), "--keys", "Escape", "--settle-ms", "400"});
        const Dump review = readDump(m_rig.path("review.txt"));
        QVERIFY(review.hasText("SOURCE VERIFICATION"));
        QVERIFY(review.hasText("Mark rows reviewed"));
        QVERIFY(review.has("review.detected.value", QString::number(labs->biomarkers.size())));

        const Dump correction = readDump(m_rig.path("correction.txt"));
        QVERIFY(correction.hasText("CORRECT SOURCE ROW"));
        QVERIFY(correction.has("correction.source", firstRow.sourceLocation()));
        QVERIFY(correction.hasText("Save correction"));

        QVERIFY(dump.hasText("SOURCE VERIFICATION"));
        QVERIFY(!dump.hasText("CORRECT SOURCE ROW"));
    }

    // "Delete" on a data-sheet card removes the sheet at once: its card goes, the others and the
    // page stay, the toast says so, and nothing on the page reads the removed row (the run is
    // clean of QML messages).
    void deleteADataSheetFromItsCard()
    {
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Biomarkers", "--click",
                                            "dataSheetCard.glucose-diary.delete", "--settle-ms", "600"});
        QVERIFY(dump.hasText("Data sheet removed from this computer."));
        QVERIFY(dump.named("dataSheetCard.glucose-diary.status").isEmpty());
        QVERIFY(!dump.named("dataSheetCard.labs.status").isEmpty());
        QVERIFY(dump.hasText("Every number keeps its context."));
        const OrvuState stored = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        QCOMPARE(stored.dataSheets.size(), m_sample.dataSheets.size() - 1);
    }

    // On a large workspace the values are built off the GUI thread: until they are there the page
    // says it is preparing them, and never that there are none.
    void largeWorkspaceIsPreparedNeverEmpty()
    {
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("sheet20k"), m_rig.path("data"));
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--settle-ms", "0", "--section", "Biomarkers",
                                            "--dump-visible-text", m_rig.path("first.txt"), "--settle-ms", "100",
                                            "--dump-visible-text", m_rig.path("second.txt"), "--settle-ms", "10000"});
        for (const QString &name : {QStringLiteral("first.txt"), QStringLiteral("second.txt")}) {
            const Dump early = readDump(m_rig.path(name));
            QVERIFY2(!early.hasText("No reviewed biomarkers yet."), qPrintable(name));
            QVERIFY(!early.hasText("Choose a health record"));
            QVERIFY(early.hasText("Every number keeps its context."));
            QVERIFY2(early.has("biomarkers.preparing", "Preparing\u2026") || !early.named("biomarkers.count").isEmpty(),
                     qPrintable(name));
        }
        QVERIFY(!dump.hasText("No reviewed biomarkers yet."));
        QVERIFY(dump.named("biomarkers.preparing").isEmpty());
        QVERIFY2(dump.named("biomarkers.count").value(0).endsWith(QStringLiteral(" SOURCE VALUES")),
                 qPrintable(dump.named("biomarkers.count").join(", ")));
    }

    // Sheets as people save them: a card and its review say what the import left out and why,
    // and the review marks the rows whose numbers read two ways, each row and in one sentence.
    void reviewSaysWhatWasLeftOut_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("onCard");
        QTest::addColumn<int>("marked");
        QTest::newRow("text answers") << "observations.csv"
                                      << "5 text rows left out: answers without a number; 20 survey answers left "
                                         "out: answers to questions, not measurements"
                                      << 0;
        QTest::newRow("a repeated sheet") << "readings.xlsx"
                                          << "Sheet \u201CSoln\u201D skipped: it repeats sheet \u201CData\u201D (the "
                                             "same dates, names and values); Sheet \u201CNotes\u201D skipped: no "
                                             "table of results"
                                          << 0;
        // Of its two specific gravities written "1.025" and "1.020" among decimal commas, the span of
        // specific gravity decides the strip's; the instrument's name no table knows stays marked.
        QTest::newRow("numbers that read two ways") << "esami.csv" << "" << 1;
    }
    void reviewSaysWhatWasLeftOut()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, onCard);
        QFETCH(int, marked);
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("exports"), m_rig.path("data"));
        const QString card = QStringLiteral("dataSheetCard.") + QFileInfo(fileName).completeBaseName();
        // The review, then the cards (the window tall enough for the second card's header).
        const Dump cards = m_rig.runAndDump({"--wait-workspace", "--resize", "1320x1040", "--section", "Biomarkers",
                                             "--click", card + ".review",
                                             "--settle-ms", "500", "--dump-visible-text", m_rig.path("review.txt"),
                                             "--keys", "Escape", "--settle-ms", "400"});
        QVERIFY(!cards.hasText("SOURCE VERIFICATION"));
        QCOMPARE(cards.named(card + ".leftOut").value(0), onCard);

        // The review gives each reason a sentence of its own.
        const Dump dump = readDump(m_rig.path("review.txt"));
        QVERIFY(dump.hasText("SOURCE VERIFICATION"));
        QCOMPARE(dump.named("review.leftOut").value(0),
                 onCard.isEmpty() ? QString() : QString(onCard).replace(QStringLiteral("; "), QStringLiteral(". ")) + '.');
        QCOMPARE(dump.named("review.cell.check").size(), marked);
        QCOMPARE(dump.named("review.marked").value(0),
                 marked == 0   ? QString()
                 : marked == 1 ? QStringLiteral("1 row marked CHECK: its number reads two ways, so compare it with the sheet.")
                               : QString::number(marked)
                                     + " rows marked CHECK: their numbers read two ways, so compare them with the sheet.");
    }

    // The review of the largest accepted sheet shows at least eight whole rows of its table at
    // the default and at the minimum size, a scroll handle that can be seen and taken, and its
    // counts grouped in the user's locale.
    void largeSheetReviewFits_data()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("default") << "1320x860";
        QTest::newRow("minimum") << "1080x726";
        QTest::newRow("700 high in all") << "1080x700";
    }
    void largeSheetReviewFits()
    {
        QFETCH(QString, size);
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("sheet20k"), m_rig.path("data"));
        const OrvuState stored = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        QCOMPARE(stored.dataSheets.size(), 1);
        const qsizetype rows = stored.dataSheets.constFirst().biomarkers.size();
        QVERIFY(rows >= 1000);
        m_rig.extraEnvironment.insert("LC_ALL", "en_US.UTF-8");
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--resize", size, "--section", "Biomarkers",
                                            "--click", "dataSheetCard.lab-history.review", "--settle-ms", "800",
                                            "--dump-geometry", m_rig.path("geometry.txt")});

        const QString grouped = QLocale(QLocale::English, QLocale::UnitedStates).toString(qlonglong(rows));
        QVERIFY(grouped.contains(QLatin1Char(',')));
        QVERIFY2(dump.has("review.detected.value", grouped), qPrintable(dump.named("review.detected.value").join(", ")));
        QVERIFY2(dump.has("review.shownCount", grouped + " shown"), qPrintable(dump.named("review.shownCount").join(", ")));

        const Geometry geometry = readGeometry(m_rig.path("geometry.txt"));
        const QList<Geometry::Item> tables = geometry.named("review.table");
        QCOMPARE(tables.size(), 1);
        const QRect table = tables.constFirst().shown;
        qsizetype whole = 0;
        for (const Geometry::Item &cell : geometry.named("review.cell.name"))
            whole += cell.whole() && table.contains(cell.box) ? 1 : 0;
        QVERIFY2(whole >= 8, qPrintable(QStringLiteral("%1 whole rows in a table %2 high").arg(whole).arg(table.height())));
        const QList<Geometry::Item> handles = geometry.named("review.tableHandle");
        QCOMPARE(handles.size(), 1);
        QVERIFY2(handles.constFirst().box.height() >= 24,
                 qPrintable(QStringLiteral("handle %1 high").arg(handles.constFirst().box.height())));
        QVERIFY(handles.constFirst().box.width() >= 6);
        for (const char *name : {"sheetHeader.title", "sheet.close", "review.markReviewed", "review.cancel"}) {
            const QList<Geometry::Item> items = geometry.named(QString::fromLatin1(name));
            QVERIFY2(items.size() == 1 && items.constFirst().whole(), name);
        }
    }

    // A row correction with a date in the future is refused as typed: the date is not replaced
    // by another, the correction stays open with it, and nothing is saved.
    void futureObservationDateIsRefused()
    {
        const auto labs = std::find_if(m_sample.dataSheets.cbegin(), m_sample.dataSheets.cend(),
                                       [](const HealthDataSheet &sheet) { return sheet.fileName == "labs.csv"; });
        QVERIFY(labs != m_sample.dataSheets.cend() && !labs->biomarkers.isEmpty());
        QStringList steps{"--wait-workspace", "--section", "Biomarkers", "--click", "dataSheetCard.labs.review",
                          "--settle-ms", "400", "--click", "review.edit", "--settle-ms", "400"};
        if (!labs->biomarkers.constFirst().observedAt)
            steps << "--click" << "correction.hasDate" << "--settle-ms" << "200";
        steps << "--click" << "correction.observed" << "--keys" << "Ctrl+A" << "--keys" << "Backspace" << "--type"
              << "correction.observed" << "2030-01-01 10:00" << "--click" << "correction.save" << "--settle-ms" << "400";
        const Dump dump = m_rig.runAndDump(steps);

        QVERIFY2(dump.hasText("Choose an observation time that is not in the future."),
                 qPrintable(dump.named("toast.message").join(", ")));
        QVERIFY(!dump.hasText("Source row updated. Review the sheet again before it enters trends."));
        QVERIFY(dump.hasText("CORRECT SOURCE ROW"));
        QVERIFY(dump.has("correction.observed", "2030-01-01 10:00"));
        QVERIFY(LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state.dataSheets == m_sample.dataSheets);
    }

    // The reviewed sheets' values leave as a workbook through the save panel.
    void biomarkersExcelExport()
    {
        const QString target = m_rig.path("biomarkers.xlsx");
        const Dump dump = m_rig.runAndDump({"--wait-workspace", "--section", "Biomarkers", "--save-to", target, "--click",
                                      "biomarkers.exportExcel", "--settle-ms", "600"});
        QVERIFY(dump.hasText("Excel biomarker export saved."));
        QFile workbook(target);
        QVERIFY(workbook.open(QIODevice::ReadOnly));
        QCOMPARE(workbook.read(2), QByteArray("PK"));
    }

    // The summary of the selected, reviewed analysis reaches the X clipboard while the program
    // runs (it owns the selection until it quits).
    void careTeamCopiesTheSummary()
    {
        QProcess program;
        m_rig.startProgram(program, {"--wait-workspace", "--section", "careTeam", "--click", "careTeam.copy",
                                     "--dump-visible-text", m_rig.path("dump.txt"), "--quit-after", "8000"});
        QString copied;
        QElapsedTimer waited;
        waited.start();
        while (copied.isEmpty() && waited.elapsed() < 60000 && program.state() != QProcess::NotRunning) {
            QTest::qWait(250);
            if (QFile::exists(m_rig.path("dump.txt")))
                copied = clipboardText();
        }
        QVERIFY(program.waitForFinished(60000));
        m_rig.expectClean(Rig::finished(program));
        const Dump dump = readDump(m_rig.path("dump.txt"));
        QVERIFY(dump.hasText("A user-reviewed summary is ready."));
        QVERIFY(dump.hasText("Clinician-ready summary copied. It clears from the clipboard after 60 seconds."));
        QVERIFY2(copied.startsWith(QStringLiteral("ORVU CLINICIAN-READY SUMMARY\nSource: blood-panel-2026-03.pdf\n")),
                 qPrintable(copied));
        QVERIFY(copied.contains(QStringLiteral("Glucose")));
    }
};

QTEST_GUILESS_MAIN(BioAcceptance)
#include "tst_bioacceptance.moc"
