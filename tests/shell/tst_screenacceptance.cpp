// The screens as a person moves through them, in the real window (the development program under
// Xvfb) at the smallest and at the default size: End brings the last item of a page into view,
// Tab walks the health timeline to its last event with each one in view, the report's marker
// table keeps every row's marker name in sight when it scrolls sideways, and the sheets keep
// clear of the menu bar, the window's bottom edge and, for the palette, the sidebar. On the sample
// libraries "longitudinal" and "analysis".

#include "Acceptance.h"
#include "SampleLibraries.h"

using namespace orvu;
using namespace orvu::acceptance;

namespace {

QString describe(const QRect &box)
{
    return QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

// The one item of that name, shown whole; a null box when there is none.
QRect wholeBox(const Geometry &geometry, const QString &name)
{
    const QList<Geometry::Item> items = geometry.named(name);
    return items.size() == 1 && items.constFirst().whole() ? items.constFirst().box : QRect();
}

// The highest numbered timeline row on screen ("timeline.row.N"), or -1.
int lastTimelineRow(const Geometry &geometry)
{
    int last = -1;
    for (auto it = geometry.items.cbegin(); it != geometry.items.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("timeline.row.")))
            last = std::max(last, it.key().mid(13).toInt());
    }
    return last;
}

} // namespace

class ScreenAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    void seed(const QString &sample)
    {
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        test::samples::seed(sample, m_rig.path("data"));
    }
    void run(const QStringList &steps)
    {
        m_rig.expectClean(m_rig.runProgram(QStringList{"--wait-workspace"} + steps + QStringList{"--quit-after", "0"}));
    }
    Geometry geometry(const QString &name) const { return readGeometry(m_rig.path(name + ".geometry")); }
    QStringList dumpGeometry(const QString &name) const { return {"--dump-geometry", m_rig.path(name + ".geometry")}; }

    static void sizes()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("smallest") << "1080x726";
        QTest::newRow("default") << "1320x860";
    }

private Q_SLOTS:
    void init() { m_rig.prepare(); }

    // Records, History and the Health Timeline are taller than the window; End shows each one's
    // end: the page's last part is in the view, the timeline's last event whole and drawn.
    void endShowsTheLastItem_data() { sizes(); }
    void endShowsTheLastItem()
    {
        QFETCH(QString, size);
        seed(QStringLiteral("longitudinal"));
        const QStringList pages{"records", "history", "timeline"};
        QStringList steps{"--resize", size};
        for (const QString &page : pages)
            steps << QStringList{"--section", page, "--settle-ms", "300", "--keys", "End", "--settle-ms", "600"}
                  << dumpGeometry(page);
        run(steps);
        for (const QString &page : pages) {
            const Geometry shown = geometry(page);
            const QRect area = shown.named("root.screenArea").value(0).shown;
            const QList<Geometry::Item> screens = shown.named("screen." + page);
            QVERIFY2(!area.isEmpty() && screens.size() == 1, qPrintable(page));
            const QRect screen = screens.constFirst().box;
            QVERIFY2(screen.height() > area.height(), qPrintable(page + ": the page must be taller than the view"));
            QVERIFY2(screen.bottom() <= area.bottom() && screen.bottom() >= area.bottom() - 60,
                     qPrintable(QStringLiteral("%1 ends at %2, the view at %3").arg(page).arg(screen.bottom()).arg(area.bottom())));
        }
        const Geometry timeline = geometry("timeline");
        const int last = lastTimelineRow(timeline);
        QVERIFY(last > 20);
        const QRect row = wholeBox(timeline, QStringLiteral("timeline.row.%1").arg(last));
        const QRect card = timeline.named("timeline.card").value(0).box;
        QVERIFY2(!row.isEmpty() && card.bottom() - row.bottom() <= 24,
                 qPrintable(QStringLiteral("the last event at %1, the card ends at %2").arg(describe(row)).arg(card.bottom())));
    }

    // From the page, Tab goes through the timeline's events one after the other, each in view when
    // it has the focus, up to the last, and then leaves the timeline.
    void tabReachesTheLastTimelineEvent_data() { sizes(); }
    void tabReachesTheLastTimelineEvent()
    {
        QFETCH(QString, size);
        seed(QStringLiteral("longitudinal"));
        constexpr int presses = 52;
        QStringList steps{"--resize", size, "--section", "timeline", "--settle-ms", "400"};
        for (int i = 0; i < presses; ++i) {
            steps << QStringList{"--keys", "Tab", "--settle-ms", "40", "--dump-visible-text",
                                 m_rig.path(QStringLiteral("tab%1.txt").arg(i))}
                  << dumpGeometry(QStringLiteral("tab%1").arg(i));
        }
        run(steps);
        int expected = 0;
        bool left = false;
        for (int i = 0; i < presses && !left; ++i) {
            const QString focus = readDump(m_rig.path(QStringLiteral("tab%1.txt").arg(i))).focus;
            if (!focus.startsWith(QLatin1String("timeline.row."))) {
                left = expected > 0;
                continue;
            }
            QCOMPARE(focus, QStringLiteral("timeline.row.%1").arg(expected));
            const Geometry shown = geometry(QStringLiteral("tab%1").arg(i));
            const QRect row = wholeBox(shown, focus);
            QVERIFY2(!row.isEmpty() && shown.named("root.screenArea").value(0).shown.contains(row),
                     qPrintable(focus + QStringLiteral(" has the focus but is not in view")));
            ++expected;
        }
        QVERIFY2(left, qPrintable(QStringLiteral("Tab stopped after %1 events").arg(expected)));
        QVERIFY(expected > 20);
        // The last event reached is the timeline's last: End shows no later one.
        run(QStringList{"--resize", size, "--section", "timeline", "--keys", "End", "--settle-ms", "600"} + dumpGeometry("end"));
        QCOMPARE(lastTimelineRow(geometry("end")), expected - 1);
    }

    // Scrolled sideways, by the scroll bar or by Tab to a row's Edit, the marker table keeps the
    // marker column where it was: each shown row's marker name whole beside its Edit button.
    void markerNameStaysInSight_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("byTab");
        QTest::newRow("smallest, dragged") << "1080x726" << false;
        QTest::newRow("smallest, Tab to Edit") << "1080x726" << true;
        QTest::newRow("default, dragged") << "1320x860" << false;
        QTest::newRow("default, Tab to Edit") << "1320x860" << true;
    }
    void markerNameStaysInSight()
    {
        QFETCH(QString, size);
        QFETCH(bool, byTab);
        seed(QStringLiteral("analysis"));
        // Row 4 at the view's bottom: the first rows whole above it.
        QStringList steps{"--resize", size, "--section", "Trends", "--click", "markerTable.row4.name", "--wait-visible",
                          "markerTable.scrollBar"};
        steps << dumpGeometry("before");
        constexpr int presses = 40;
        if (byTab) {
            for (int i = 0; i < presses; ++i)
                steps << QStringList{"--keys", "Tab", "--settle-ms", "40", "--dump-visible-text",
                                     m_rig.path(QStringLiteral("tab%1.txt").arg(i))}
                      << dumpGeometry(QStringLiteral("tab%1").arg(i));
        } else {
            steps << QStringList{"--drag", "markerTable.scrollBar", "600", "0", "--settle-ms", "300"} << dumpGeometry("after");
        }
        run(steps);
        QString after = QStringLiteral("after");
        if (byTab) {
            after.clear();
            for (int i = 0; i < presses && after.isEmpty(); ++i) {
                if (readDump(m_rig.path(QStringLiteral("tab%1.txt").arg(i))).focus == QLatin1String("markerTable.row1.edit"))
                    after = QStringLiteral("tab%1").arg(i);
            }
            QVERIFY2(!after.isEmpty(), "Tab does not reach the first row's Edit");
        }
        const Geometry before = geometry("before");
        const Geometry scrolled = geometry(after);
        const QRect name = wholeBox(scrolled, "markerTable.row1.name");
        const QRect edit = wholeBox(scrolled, "markerTable.row1.edit");
        QVERIFY2(!name.isEmpty() && !edit.isEmpty(), "the marker name and Edit show whole together");
        QCOMPARE(name.x(), wholeBox(before, "markerTable.row1.name").x());
        QVERIFY(name.right() < edit.left());
        // The table did move: the result column has gone under the marker column.
        QVERIFY2(scrolled.named("markerTable.row1.result").isEmpty() || !scrolled.named("markerTable.row1.result").constFirst().whole(),
                 "the table did not scroll sideways");
    }

    // The preview of an original, the provider picker and the command palette open below the menu
    // bar and above the window's bottom edge, each by at least the sheets' margin, whole; the
    // palette also keeps that margin to the sidebar.
    void sheetsKeepTheirPlace_data()
    {
        sizes();
        QTest::newRow("700 high in all") << "1080x700";
    }
    void sheetsKeepTheirPlace()
    {
        QFETCH(QString, size);
        seed(QStringLiteral("longitudinal"));
        const QString report = QStringLiteral("reportCard.blood-panel-2026-03");
        run(QStringList{"--resize", size, "--section", "records", "--click", report + ".original", "--settle-ms", "700"}
            + dumpGeometry("preview")
            + QStringList{"--keys", "Escape", "--settle-ms", "300", "--click", report + ".analyzeAgain", "--settle-ms", "500"}
            + dumpGeometry("picker")
            + QStringList{"--keys", "Escape", "--settle-ms", "300", "--keys", "Ctrl+K", "--settle-ms", "400"}
            + dumpGeometry("palette"));
        constexpr int margin = 16;
        for (const auto &[sheet, frame] : QList<QPair<QString, QString>>{
                 {"preview", "preview.content"}, {"picker", "sheet.fill"}, {"palette", "sheet.fill"}}) {
            const Geometry shown = geometry(sheet);
            const QRect bar = shown.named("menu.bar").value(0).box;
            const QRect box = wholeBox(shown, frame);
            QVERIFY2(!bar.isEmpty() && !box.isEmpty(), qPrintable(sheet + QStringLiteral(" does not show whole")));
            QVERIFY2(box.top() >= bar.bottom() + 1 + margin && box.bottom() + 1 <= shown.windowSize.height() - margin,
                     qPrintable(QStringLiteral("%1 at %2 in a window of %3 high, the menu bar to %4")
                                    .arg(sheet, describe(box)).arg(shown.windowSize.height()).arg(bar.bottom())));
            if (sheet == QLatin1String("palette")) {
                const QRect sidebar = shown.named("root.sidebar").value(0).box;
                QVERIFY2(box.left() >= sidebar.right() + 1 + margin,
                         qPrintable(QStringLiteral("the palette at %1, the sidebar to %2").arg(describe(box)).arg(sidebar.right())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(ScreenAcceptance)
#include "tst_screenacceptance.moc"
