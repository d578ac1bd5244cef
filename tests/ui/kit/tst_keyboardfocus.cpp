// Where a scroll area moves to bring the item the keyboard reached into view.

#include "ui/kit/KeyboardFocus.h"

#include <QTest>

using namespace orvu::ui;

// QTest calls revealedOffset once for each row that revealedOffset_data adds, so a new case needs
// only a new row.
class KeyboardFocusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void revealedOffset_data()
    {
        // A view 400 long over content it may start anywhere from 0 to 1000, a margin of 12.
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("bottom");
        QTest::addColumn<qreal>("viewStart");
        QTest::addColumn<qreal>("first");
        QTest::addColumn<qreal>("last");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("in view with room around: stays") << 100.0 << 140.0 << 50.0 << 0.0 << 1000.0 << 50.0;
        // The item's end plus the margin has to meet the view's end: 640 + 12 - 400 = 252.
        QTest::newRow("below the view: its end and the margin at the view's end")
            << 600.0 << 640.0 << 50.0 << 0.0 << 1000.0 << 252.0;
        QTest::newRow("above the view: its start less the margin at the view's start")
            << 100.0 << 140.0 << 300.0 << 0.0 << 1000.0 << 88.0;
        QTest::newRow("cut by the view's end") << 420.0 << 460.0 << 50.0 << 0.0 << 1000.0 << 72.0;
        QTest::newRow("cut by the view's start") << 40.0 << 80.0 << 50.0 << 0.0 << 1000.0 << 28.0;
        QTest::newRow("whole but within the margin of the end") << 400.0 << 445.0 << 50.0 << 0.0 << 1000.0 << 57.0;
        QTest::newRow("taller than the view: its start shows") << 500.0 << 1000.0 << 50.0 << 0.0 << 1000.0 << 488.0;
        // The item and both margins need 380 + 24 = 404, more than the view's 400. Aligning the
        // end would give 880 + 12 - 400 = 492, so the row holds that the start wins and the view
        // stays put.
        QTest::newRow("taller than the view less the margins, already at its start")
            << 500.0 << 880.0 << 488.0 << 0.0 << 1000.0 << 488.0;
        QTest::newRow("at the content's start: the view cannot give the margin")
            << 0.0 << 30.0 << 200.0 << 0.0 << 1000.0 << 0.0;
        // 1400 + 12 - 400 = 1012 lies past the last allowed start, so the result is held at 1000.
        QTest::newRow("at the content's end: the view stops at its last start")
            << 1380.0 << 1400.0 << 200.0 << 0.0 << 1000.0 << 1000.0;
        // The same item as two rows above, but here 0 - 12 = -12 is within range because the first
        // start is -20.
        QTest::newRow("a list with room before its first row") << 0.0 << 30.0 << 200.0 << -20.0 << 1000.0 << -12.0;
        QTest::newRow("content shorter than the view") << 100.0 << 140.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void revealedOffset()
    {
        QFETCH(qreal, top);
        QFETCH(qreal, bottom);
        QFETCH(qreal, viewStart);
        QFETCH(qreal, first);
        QFETCH(qreal, last);
        QFETCH(qreal, expected);
        // The expected numbers hold only for this view length of 400 and margin of 12; changing
        // either means working out the rows again.
        QCOMPARE(KeyboardFocus::revealedOffset(top, bottom, viewStart, 400, first, last, 12), expected);
    }
};

QTEST_GUILESS_MAIN(KeyboardFocusTest)
#include "tst_keyboardfocus.moc"
