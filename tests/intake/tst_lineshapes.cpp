// The parser against generated report lines: Mexican and Gulf-hospital templates composed from
// independent parts (LineShapes.h), each line labelled by construction. A wrong number that is not
// marked for review is what would reach a chart, so none may come out; a line may be missed, or
// marked where nothing on it decides between two readings.
#include "LineShapes.h"

#include <QTest>

using namespace orvu;

class LineShapesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noWrongUnmarkedNumber_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("reports");
        // The sweep bench_line_parser --sweep prints, and two draws of other templates.
        QTest::newRow("sweep") << lineshapes::sweepSeed << lineshapes::sweepReports;
        QTest::newRow("second draw") << lineshapes::sweepSeed + 1 << lineshapes::sweepReports;
        QTest::newRow("third draw") << lineshapes::sweepSeed + 2 << lineshapes::sweepReports;
    }

    void noWrongUnmarkedNumber()
    {
        QFETCH(quint32, seed);
        QFETCH(int, reports);
        const QList<lineshapes::Report> generated = lineshapes::generate(seed, reports, lineshapes::sweepLines);
        const QList<lineshapes::Outcome> outcomes = lineshapes::outcomes(generated);
        QStringList wrong;
        qsizetype right = 0;
        for (const auto &outcome : outcomes) {
            if (outcome.kind == lineshapes::Outcome::Kind::wrong)
                wrong.append(lineshapes::describe(outcome));
            right += outcome.kind == lineshapes::Outcome::Kind::right ? 1 : 0;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong numbers, not marked:\n").arg(wrong.size())
                                             + wrong.join(QLatin1Char('\n'))));
        // The sweep reads: most lines give their value (a parser that gave none would pass the
        // check above).
        QVERIFY2(right * 4 > outcomes.size() * 3,
                 qPrintable(QStringLiteral("%1 of %2 lines read right").arg(right).arg(outcomes.size())));
    }
};

QTEST_GUILESS_MAIN(LineShapesTest)
#include "tst_lineshapes.moc"
