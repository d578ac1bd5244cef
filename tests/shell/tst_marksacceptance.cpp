// Values marked for review in the real window, on the sample library "marks" (lipid panels of
// three years and a recheck read on this computer, three values marked): a value confirmed or
// corrected against its original counts in Review's "Reviewed" card, which says what it counts;
// the workbook exported from Biomarkers and from a report's page keeps every mark, read back with
// openpyxl; and History shows the mark of every marked value of a marker, whatever its unit, lists
// its rows in date order and takes the chart's unit from its series. At the smallest and the
// default window size.

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

const QString marked = QStringLiteral(" \u00B7 marked for review");

// A workbook's rows as openpyxl reads them: every cell's value as text.
QList<QStringList> workbookRows(const QString &path)
{
    // The system's Python, which the Debian package of openpyxl serves.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess reader;
    reader.start(python, {QStringLiteral(ORVU_FIXTURES_DIR "/../insights/read_workbook.py"), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {};
    QList<QStringList> rows;
    const QJsonArray read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value(u"rows").toArray();
    for (const QJsonValue &row : read) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray()) {
            const QJsonValue value = cell.toObject().value(u"value");
            cells << (value.isDouble() ? QString::number(value.toDouble()) : value.toString());
        }
        rows << cells;
    }
    return rows;
}

} // namespace

class MarksAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    // Runs the program on the sample through `steps`; "@name" writes the visible-text dump
    // name.txt and the geometry dump name.geometry.txt there. Returns the dumps by name.
    QHash<QString, Dump> run(const QStringList &steps)
    {
        QStringList arguments{"--wait-workspace"};
        QStringList names;
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1Char('@'))) {
                names << step.mid(1);
                arguments << "--settle-ms" << "400" << "--dump-visible-text" << m_rig.path(names.last() + ".txt")
                          << "--dump-geometry" << m_rig.path(names.last() + ".geometry.txt");
            } else {
                arguments << step;
            }
        }
        const Run run = m_rig.runProgram(arguments + QStringList{"--quit-after", "0"});
        m_rig.expectClean(run);
        QHash<QString, Dump> dumps;
        for (const QString &name : std::as_const(names))
            dumps.insert(name, readDump(m_rig.path(name + ".txt")));
        return dumps;
    }

    // History's rows as they stand on the screen, top to bottom: their dates.
    QStringList rowDatesOnScreen(const QString &name, const Dump &dump) const
    {
        // The boxes in the order the dump wrote them, as the texts are.
        QList<int> tops;
        QFile geometry(m_rig.path(name + ".geometry.txt"));
        if (geometry.open(QIODevice::ReadOnly)) {
            for (const QString &line : QString::fromUtf8(geometry.readAll()).split(QLatin1Char('\n'))) {
                const QStringList fields = line.split(QLatin1Char('\t'));
                if (fields.size() == 3 && fields[0] == QLatin1String("history.row.date"))
                    tops << fields[1].section(QLatin1Char(','), 1, 1).toInt();
            }
        }
        const QStringList dates = dump.named("history.row.date");
        QList<QPair<int, QString>> placed;
        for (qsizetype i = 0; i < std::min(tops.size(), dates.size()); ++i)
            placed.append({tops.at(i), dates.at(i)});
        std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList ordered;
        for (const auto &[y, date] : placed)
            ordered << date;
        return ordered;
    }

private Q_SLOTS:
    void init()
    {
        m_rig.prepare();
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(QStringLiteral("marks"), m_rig.path("data"));
    }

    // Confirmed or corrected in History's correction sheet, the 2025 triglycerides count in
    // Review's "Reviewed" card, whose detail says it counts a value; the value stays unmarked in
    // the library with why it was marked.
    void aCheckCountsInReview_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("correct");
        QTest::newRow("confirmed, 1080x726") << QStringLiteral("1080x726") << false;
        QTest::newRow("corrected, 1320x860") << QStringLiteral("1320x860") << true;
    }
    void aCheckCountsInReview()
    {
        QFETCH(QString, size);
        QFETCH(bool, correct);
        QStringList steps{"--resize", size, "--section", "Review", "@before", "--section", "History", "--click",
                          "history.marker", "--click", "menuPicker.entry.2", "--click", "history.marked.point.0.check"};
        if (correct)
            steps << "--click" << "editMarker.numeric" << "--keys" << "Ctrl+A" << "--keys" << "Backspace" << "--type"
                  << "editMarker.numeric" << "205" << "--click" << "editMarker.save";
        else
            steps << "--click" << "editMarker.confirm";
        steps << "--settle-ms" << "600" << "--section" << "Review" << "@after";
        const QHash<QString, Dump> dumps = run(steps);

        const Dump &before = dumps.value("before");
        QCOMPARE(before.named("review.reviewed.value"), QStringList{"0"});
        QCOMPARE(before.named("review.reviewed.detail"), QStringList{"Nothing checked against an original yet"});
        QCOMPARE(before.named("review.verify.value"), QStringList{"3"});
        const Dump &after = dumps.value("after");
        QCOMPARE(after.named("review.reviewed.value"), QStringList{"1"});
        QCOMPARE(after.named("review.reviewed.detail"), QStringList{"1 value checked against its original"});
        QCOMPARE(after.named("review.verify.value"), QStringList{"2"});

        const OrvuState saved = LocalEncryptedStore(m_rig.path("data")).loadStateWithRecovery().state;
        const auto report = std::find_if(saved.reports.cbegin(), saved.reports.cend(), [](const HealthReport &r) {
            return r.fileName == QLatin1String("lipids-2025.md");
        });
        QVERIFY(report != saved.reports.cend());
        const OCRMarkerCandidate &value = report->localScan->markers.constFirst();
        QCOMPARE(value.name, QStringLiteral("Triglycerides"));
        QCOMPARE(value.numericValue, correct ? 205.0 : 210.0);
        QVERIFY(!value.needsReview);
        QCOMPARE(value.reviewReason, QStringLiteral("number"));
    }

    // The workbooks of Biomarkers (every local value) and of a report's page (its local trend's
    // values) list each marked value with its mark in the Source Location cell, the seven
    // columns as they are, and no other value marked.
    void theWorkbookKeepsEveryMark_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("button");
        QTest::newRow("Biomarkers") << QStringLiteral("Biomarkers") << QStringLiteral("biomarkers.exportExcel");
        QTest::newRow("a report's page") << QStringLiteral("Trends") << QStringLiteral("trends.localExcel");
    }
    void theWorkbookKeepsEveryMark()
    {
        QFETCH(QString, section);
        QFETCH(QString, button);
        const QString target = m_rig.path("export.xlsx");
        const QHash<QString, Dump> dumps =
            run({"--section", section, "--save-to", target, "--click", button, "--settle-ms", "600", "@saved"});
        QVERIFY(dumps.value("saved").hasText(QStringLiteral("Excel biomarker export saved.")));

        const QList<QStringList> rows = workbookRows(target);
        QCOMPARE(rows.value(0), (QStringList{"Date", "Biomarker", "Result", "Numeric Value", "Unit", "Source",
                                            "Source Location"}));
        QStringList marks;
        for (const QStringList &row : rows.mid(1)) {
            QCOMPARE(row.size(), 7);
            if (row.at(6).endsWith(marked))
                marks << row.at(1) + QLatin1Char(' ') + row.at(2) + QLatin1Char(' ') + row.at(4) + QLatin1Char(' ')
                             + row.at(6);
            else
                QCOMPARE(row.at(6), QStringLiteral("Page 1"));
        }
        std::sort(marks.begin(), marks.end());
        QCOMPARE(marks, (QStringList{"Platelets 240 K/\u00B5L Page 1" + marked, "Triglycerides 1.9 mmol/L Page 1" + marked,
                                     "Triglycerides 210 mg/dL Page 1" + marked}));
        QCOMPARE(rows.size(), 11); // the header and the ten local values
    }

    // History on triglycerides lists both marked values, the one in mmol/L too, with its source
    // line and a "Check" button, says which is on the chart, and lists the rows of the series in
    // date order on the screen; on platelets, whose oldest value is marked and written K/µL, the
    // chart's unit is the series' 10^3/µL.
    void historyShowsEveryMark_data() { addWindowSizes(); }
    void historyShowsEveryMark()
    {
        QFETCH(QString, size);
        const QHash<QString, Dump> dumps =
            run({"--resize", size, "--section", "History", "--click", "history.marker", "--click", "menuPicker.entry.2",
                 "--click", "history.marked", "@triglycerides", "--click", "history.rowsCard", "@rows", "--click",
                 "history.marker", "--click", "menuPicker.entry.1", "--click", "history.marked", "@platelets"});

        const Dump &triglycerides = dumps.value("triglycerides");
        QVERIFY2(triglycerides.has("sectionLabel.detail",
                                   "2 OCR PREVIEW POINTS \u00B7 1 MARKED FOR REVIEW \u00B7 mg/dL"),
                 qPrintable(triglycerides.named("sectionLabel.detail").join(", ")));
        QCOMPARE(triglycerides.named("history.marked.why"),
                 QStringList{"2 values of this marker are marked for review: the reading was in doubt, so they stay off "
                             "the line (1 is a ring on the chart; 1 is in another unit and not on it) until you confirm "
                             "or correct them."});
        QCOMPARE(triglycerides.named("history.marked.point.0.result"), QStringList{"210 mg/dL"});
        QCOMPARE(triglycerides.named("history.marked.point.1.result"), QStringList{"1.9 mmol/L"});
        QCOMPARE(triglycerides.named("history.marked.point.1.source"),
                 QStringList{"\u201C- Triglycerides 1.9 mmol/L (< 1.7)\u201D"});
        const Dump &rows = dumps.value("rows");
        QCOMPARE(rowDatesOnScreen("rows", rows), (QStringList{"Feb 10, 2024", "Feb 12, 2025", "Feb 14, 2026"}));
        QCOMPARE(rows.named("history.row.result"), (QStringList{"150 mg/dL", "210 mg/dL" + marked, "140 mg/dL"}));

        const Dump &platelets = dumps.value("platelets");
        QVERIFY2(platelets.has("sectionLabel.detail", "2 OCR PREVIEW POINTS \u00B7 1 MARKED FOR REVIEW \u00B7 10^3/\u00B5L"),
                 qPrintable(platelets.named("sectionLabel.detail").join(", ")));
        QCOMPARE(platelets.named("history.marked.point.0.result"), QStringList{"240 K/\u00B5L"});
    }
};

QTEST_GUILESS_MAIN(MarksAcceptance)
#include "tst_marksacceptance.moc"
