// The window by the keyboard alone, driven for real (the development program under Xvfb): Tab
// walks every page and every sheet in every skin and scheme, at the smallest and the default size,
// and each control it stops at is named, in view and shows that it holds the keyboard; a sheet
// opened from the keyboard starts on its first field and gives the keyboard back to what opened
// it; the palette moves by the arrows and runs its row on Return; what is typed after Ctrl+/
// lands in the question; a picker chosen with the pointer leaves the page keys to the page; and
// the harness reaches an entry far down a menu by scrolling the menu.

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QImage>
#include <QSettings>

#include <cmath>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

// One stop of the keyboard, as the focus dump writes it.
struct Stop
{
    QString name;
    QString type;
    QString within;
    bool tabStop = false;
    QRect box;
    QRect shown;
    bool highlighted = false;
    int ring = 0;

    QString describe() const
    {
        return QStringLiteral("%1 (%2 in %3) at %4,%5 %6x%7")
            .arg(name, type, within)
            .arg(box.x())
            .arg(box.y())
            .arg(box.width())
            .arg(box.height());
    }
    // In view: whole, or where it is taller than the window's content its top part fills the view.
    bool inView(int windowHeight) const
    {
        return shown == box || (box.height() > windowHeight / 2 && shown.top() == box.top() && shown.height() > 100);
    }
    // It shows that it holds the keyboard: what changes when the keyboard leaves it would at least
    // outline half its edge (a ring, a thicker border in another colour, a fill), or it is a menu's
    // entry drawn highlighted.
    bool showsFocus() const { return highlighted || ring >= box.width() + box.height(); }
};

QRect rect(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    return QRect(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(), parts.value(3).toInt());
}

// The stops of a focus dump or of a Tab walk, in order.
QList<Stop> readStops(const QString &path)
{
    QList<Stop> stops;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stops;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('\t'), 0, 0);
        const QString value = line.section(QLatin1Char('\t'), 1);
        if (key == QLatin1String("focus"))
            stops.append({value, {}, {}, false, {}, {}, false, 0});
        else if (stops.isEmpty())
            continue;
        else if (key == QLatin1String("focus.type"))
            stops.last().type = value;
        else if (key == QLatin1String("focus.within"))
            stops.last().within = value;
        else if (key == QLatin1String("focus.tabStop"))
            stops.last().tabStop = value == QLatin1String("yes");
        else if (key == QLatin1String("focus.box"))
            stops.last().box = rect(value);
        else if (key == QLatin1String("focus.shown"))
            stops.last().shown = rect(value);
        else if (key == QLatin1String("focus.highlighted"))
            stops.last().highlighted = value == QLatin1String("yes");
        else if (key == QLatin1String("focus.ring"))
            stops.last().ring = value.toInt();
    }
    return stops;
}

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QStringList &skins()
{
    static const QStringList list{"Liquid Glass", "CLI Terminal", "Mac OS 9", "Windows 95 Zen", "Notion"};
    return list;
}

// A sheet, menu or question opened from the keyboard: the section, the control that opens it (the
// keyboard is brought to it, then the keys are pressed), and the item the keyboard should start on.
struct Flow
{
    const char *tag;
    const char *section;
    const char *opener;
    const char *keys;
    const char *first;
};

// On the sample library "longitudinal". The report card's flows come before the measurements' at
// the page's foot: once the page has scrolled down there, the card is no longer made.
const QList<Flow> &flows()
{
    static const QList<Flow> list{
        {"search", "today", "topbar.search", "Return", "palette.query"},
        {"add measurement", "today", "topbar.addMeasurement", "Return", "measure.value"},
        {"ask AI", "today", "topbar.askAI", "Return", "chat.draft"},
        {"File menu", "today", "topbar.search", "Alt+F", "menu.addHealthRecord.item"},
        {"add record", "records", "pageHeader.action", "Return", "addReport.choose"},
        {"add data sheet", "records", "records.addDataSheet", "Space", "addDataSheet.choose"},
        {"delete question", "records", "reportCard.blood-panel-2026-03.delete", "Return", "alert.cancel"},
        {"provider picker", "records", "reportCard.blood-panel-2026-03.analyzeAgain", "Return", "picker.openai"},
        {"preview", "records", "reportCard.blood-panel-2026-03.original", "Return", "preview.content"},
        {"report's OCR menu", "records", "reportCard.blood-panel-2026-03.ocrEngine", "Space",
         "reportCard.blood-panel-2026-03.ocrEngine.item0"},
        {"measurement menu", "records", "measurements.row.0.menu", "Return", "measurements.row.0.delete"},
        {"data sheet review", "biomarkers", "dataSheetCard.glucose-diary.review", "Return", "review.search"},
        {"connection", "modelSettings", "models.openai.connect", "Return", "connection.modelId"},
        {"OCR engine menu", "modelSettings", "models.ocrEngine", "Return", "models.ocrEngine.item0"},
        {"marker correction", "trends", "markerTable.row1.edit", "Return", "editMarker.name"},
        {"chat scope menu", "coach", "chatScope", "Return", "chatScope.entry.1"},
        {"delete everything", "privacy", "profile.deleteAll", "Return", "alert.cancel"},
        {"lock password", "privacy", "lockCard.switch", "Space", "lock.password"},
    };
    return list;
}

} // namespace

class KeyboardAcceptance : public QObject, public Rig
{
    Q_OBJECT

    void seedSample(const QString &sample)
    {
        QVERIFY(QDir(path("data")).removeRecursively());
        test::samples::seed(sample, path("data"));
    }
    void setLook(const QString &skin, const QString &scheme)
    {
        QSettings settings(path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
        settings.setValue("orvu.skin", skin);
        settings.setValue("orvu.appearance", scheme);
    }
    // The window at `size`. The opening cover fades out over the first steps' pauses; from then on
    // each step waits for what the one before started (a page's items made, a sheet opened or
    // closed, the frame after a key), not for a fixed time.
    static QStringList startSteps(const QString &size) { return {"--resize", size, "--settle-ms", "0"}; }
    // A walk of every page or every sheet is one long run: on a busy machine it may take minutes.
    void run(const QStringList &steps)
    {
        expectClean(runProgram(QStringList{"--wait-workspace"} + steps + QStringList{"--quit-after", "0"}, 600000));
    }

    static void looks_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("size");
        for (const QString &skin : skins()) {
            for (const char *scheme : {"light", "dark"}) {
                for (const char *size : {"1080x726", "1320x860"})
                    QTest::addRow("%s, %s, %s", qPrintable(skin), scheme, size) << skin << scheme << QString::fromLatin1(size);
            }
        }
    }

    // Every stop is named, is a Tab stop, shows in the window and shows that it holds the keyboard,
    // and Tab moves on from it (a sheet or menu with one control keeps the keyboard on it).
    static QStringList faults(const QList<Stop> &stops, int windowHeight, const QString &where)
    {
        QStringList found;
        const bool oneControl = std::all_of(stops.cbegin(), stops.cend(), [&stops](const Stop &stop) {
            return stop.name == stops.constFirst().name && stop.box == stops.constFirst().box;
        });
        for (qsizetype i = 1; i < stops.size() && !oneControl; ++i) {
            if (stops[i].name == stops[i - 1].name && stops[i].box == stops[i - 1].box)
                found.append(where + ": Tab stays in " + stops[i].describe());
        }
        for (const Stop &stop : stops) {
            if (stop.name == QLatin1String("(none)"))
                found.append(where + ": the keyboard is nowhere");
            else if (stop.name == QLatin1String("-"))
                found.append(where + ": unnamed " + stop.describe());
            else if (!stop.tabStop)
                found.append(where + ": not a Tab stop " + stop.describe());
            else if (!stop.inView(windowHeight))
                found.append(where + ": out of view " + stop.describe());
            else if (!stop.showsFocus())
                found.append(where + QStringLiteral(": no focus ring (%1 pixels) ").arg(stop.ring) + stop.describe());
        }
        return found;
    }

private Q_SLOTS:
    void init() { prepare(); }

    // Page by page, Tab goes through the page's controls and on through the sidebar and the top
    // bar until it comes back round; every control it stops at is named, in view and ringed, and
    // the walk reaches the sidebar (no field keeps the keyboard).
    void everyPageByTab_data() { looks_data(); }
    void everyPageByTab()
    {
        QFETCH(QString, skin);
        QFETCH(QString, scheme);
        QFETCH(QString, size);
        seedSample("longitudinal");
        setLook(skin, scheme);
        // Every page in one run of the program: the walks do not depend on one another.
        QStringList steps = startSteps(size);
        for (const auto &section : sections())
            steps << "--section" << section.first << "--tab-walk" << "150" << path("walk-" + section.first + ".txt");
        run(steps);

        const int height = size.section(QLatin1Char('x'), 1).toInt() - 26;
        QStringList found;
        for (const auto &section : sections()) {
            const QList<Stop> stops = readStops(path("walk-" + section.first + ".txt"));
            found += faults(stops, height, section.first);
            const bool reachedSidebar = std::any_of(stops.cbegin(), stops.cend(), [](const Stop &stop) {
                return stop.name.startsWith(QLatin1String("nav."));
            });
            if (!reachedSidebar)
                found.append(section.first + ": Tab never left the page");
            if (stops.size() < 3)
                found.append(section.first + QStringLiteral(": only %1 stops").arg(stops.size()));
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Each sheet, menu and question opened by Return on the control that opens it starts on its
    // first field; Tab walks its controls, each named, in view and ringed, without leaving it;
    // Escape closes it and the keyboard is back on the opener, its ring showing.
    void everySheetByKeyboard_data() { looks_data(); }
    void everySheetByKeyboard()
    {
        QFETCH(QString, skin);
        QFETCH(QString, scheme);
        QFETCH(QString, size);
        seedSample("longitudinal");
        setLook(skin, scheme);
        // Every flow in one run of the program: each sheet is closed before the next opens.
        QStringList steps = startSteps(size);
        for (int i = 0; i < flows().size(); ++i) {
            const Flow &flow = flows()[i];
            steps << "--section" << flow.section << "--focus" << flow.opener << "--keys" << flow.keys << "--dump-focus"
                  << path(QStringLiteral("opened-%1.txt").arg(i)) << "--tab-walk" << "60"
                  << path(QStringLiteral("sheet-%1.txt").arg(i)) << "--keys" << "Escape" << "--dump-focus"
                  << path(QStringLiteral("closed-%1.txt").arg(i));
        }
        run(steps);

        const int height = size.section(QLatin1Char('x'), 1).toInt() - 26;
        QStringList found;
        for (int i = 0; i < flows().size(); ++i) {
            const Flow &flow = flows()[i];
            const QString tag = QString::fromLatin1(flow.tag);
            const QList<Stop> opened = readStops(path(QStringLiteral("opened-%1.txt").arg(i)));
            if (opened.value(0).name != QLatin1String(flow.first))
                found.append(tag + ": opens on " + opened.value(0).describe() + ", not " + flow.first);
            const QList<Stop> walk = readStops(path(QStringLiteral("sheet-%1.txt").arg(i)));
            found += faults(walk, height, tag);
            for (const Stop &stop : walk) {
                if (stop.name.startsWith(QLatin1String("nav.")) || stop.name.startsWith(QLatin1String("topbar.")))
                    found.append(tag + ": Tab left the sheet for " + stop.name);
            }
            const QList<Stop> closed = readStops(path(QStringLiteral("closed-%1.txt").arg(i)));
            if (closed.value(0).name != QLatin1String(flow.opener))
                found.append(tag + ": closed, the keyboard is on " + closed.value(0).describe());
            else if (!closed.value(0).showsFocus())
                found.append(tag + ": the opener shows no ring once the keyboard is back");
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The palette by the keyboard: Down and Up move the selected quick action, Return runs it
    // (the review inbox opens); typed text selects the first result, Down the next, and Return
    // opens it.
    void paletteByArrowsAndReturn()
    {
        seedSample("longitudinal");
        const Run run = runProgram({"--wait-workspace", "--report-changes", "--keys", "Ctrl+K", "--keys", "Down",
                                    "--keys", "Down", "--keys", "Down", "--keys", "Up", "--keys", "Return",
                                    "--settle-ms", "600", "--keys", "Ctrl+K", "--type", "palette.query", "ferritin",
                                    "--settle-ms", "300", "--dump-visible-text", path("results.txt"), "--keys",
                                    "Return", "--settle-ms", "600", "--dump-visible-text", path("opened.txt"),
                                    "--quit-after", "0"});
        expectClean(run);
        const QStringList changes = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(changes.contains("section review"), qPrintable(run.out));
        const Dump results = readDump(path("results.txt"));
        const QStringList titles = results.named("commandRow.title");
        QVERIFY2(!titles.isEmpty(), "the search lists results");
        const Dump opened = readDump(path("opened.txt"));
        QVERIFY2(opened.named("palette.query").isEmpty() && opened.named("commandRow.title").isEmpty(),
                 "Return opened the result and closed the palette");
        QVERIFY2(changes.size() >= 2 && changes.last() != "section review",
                 qPrintable("the result opened its page: " + run.out));
    }

    // Ctrl+/ opens the quick chat on its question: what is typed at once lands there.
    void typingAfterAskAILandsInTheQuestion()
    {
        seedSample("longitudinal");
        const Dump dump = runAndDump({"--wait-workspace", "--keys", "Ctrl+/", "--keys", "H", "--keys", "i"});
        QCOMPARE(dump.focus, QStringLiteral("chat.draft"));
        QCOMPARE(dump.named("chat.draft"), QStringList{"hi"});
    }

    // In every skin and scheme, by the keyboard: each picker (History's source and marker,
    // Biomarkers' source and marker, the report picker) opens on Return, and a closed one keeps its
    // choice under the arrows; a click on a sidebar entry leaves the keys to the page it opens
    // (Space scrolls it); Up on the first command of a menu goes round to the last, in the open
    // menu, and Escape gives the keyboard back, ringed, to what had it; the palette's selected row
    // stands at 3:1 or more against the others; and after locking and unlocking by the keyboard
    // the control that had it has it again, ringed, the lock screen having started on "Unlock
    // Orvu".
    void flowsEndOnAControl_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("scheme");
        for (const QString &skin : skins()) {
            for (const char *scheme : {"light", "dark"})
                QTest::addRow("%s, %s", qPrintable(skin), scheme) << skin << QString::fromLatin1(scheme);
        }
    }
    void flowsEndOnAControl()
    {
        QFETCH(QString, skin);
        QFETCH(QString, scheme);
        seedSample("longitudinal");
        setLook(skin, scheme);
        {
            QSettings settings(path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
            settings.setValue("orvu.privacyLockEnabled", true);
        }
        QStringList steps{"--owner-check", "allow", "--resize", "1080x726", "--dump-focus", path("lock-start.txt"),
                          "--keys", "Return", "--type", "lock.password", "right", "--keys", "Return", "--settle-ms",
                          "800"};
        // Each picker by the keyboard: closed, the arrows choose nothing; Return opens it.
        const QList<QPair<QString, QString>> pickers{{"history", "history.source"},
                                                     {"history", "history.marker"},
                                                     {"biomarkers", "biomarkers.source"},
                                                     {"biomarkers", "biomarkers.marker"},
                                                     {"trends", "reportPicker.menu"}};
        for (qsizetype i = 0; i < pickers.size(); ++i) {
            steps << "--section" << pickers[i].first << "--focus" << pickers[i].second << "--dump-visible-text"
                  << path(QStringLiteral("picker-%1-before.txt").arg(i)) << "--keys" << "Down" << "--keys" << "End"
                  << "--dump-visible-text" << path(QStringLiteral("picker-%1-moved.txt").arg(i)) << "--keys" << "Return"
                  << "--settle-ms" << "300" << "--dump-visible-text" << path(QStringLiteral("picker-%1-open.txt").arg(i))
                  << "--keys" << "Escape" << "--settle-ms" << "300";
        }
        steps << "--section" << "today" << "--click" << "nav.records" << "--dump-focus" << path("clicked.txt")
              << "--keys" << "Space" << "--settle-ms" << "300"
              << "--dump-visible-text" << path("clicked-space.txt");
        // (The File menu opens clear of the pointer, which the click above left on the sidebar: a
        // menu opened under the pointer starts on the command it points at.)
        steps << "--focus" << "topbar.search" << "--keys" << "Alt+F" << "--dump-focus" << path("menu-opened.txt")
              << "--keys" << "Up" << "--dump-focus"
              << path("menu-up.txt") << "--keys" << "Escape" << "--dump-focus" << path("menu-closed.txt");
        steps << "--keys" << "Ctrl+K" << "--settle-ms" << "400" << "--screenshot" << path("palette.png") << "--dump-geometry"
              << path("palette.txt") << "--keys" << "Escape";
        steps << "--focus" << "topbar.search" << "--keys" << "Ctrl+Shift+L" << "--settle-ms" << "600" << "--dump-focus"
              << path("locked.txt") << "--keys" << "Return" << "--type" << "lock.password" << "right" << "--keys"
              << "Return" << "--settle-ms" << "1200" << "--dump-focus" << path("unlocked.txt");
        run(steps);

        QStringList found;
        const auto expectRinged = [&found, this](const QString &file, const QString &name, const QString &what) {
            const Stop stop = readStops(path(file)).value(0);
            if (stop.name != name)
                found.append(what + ": the keyboard is on " + stop.describe() + ", not " + name);
            else if (!stop.showsFocus())
                found.append(what + QStringLiteral(": no ring (%1 pixels)").arg(stop.ring));
        };
        expectRinged("lock-start.txt", "lock.unlock", "the lock screen");
        for (qsizetype i = 0; i < pickers.size(); ++i) {
            const QString value = pickers[i].second == QLatin1String("reportPicker.menu") ? "reportPicker.value"
                                                                                           : "menuPicker.value";
            const Dump before = readDump(path(QStringLiteral("picker-%1-before.txt").arg(i)));
            const Dump moved = readDump(path(QStringLiteral("picker-%1-moved.txt").arg(i)));
            const Dump open = readDump(path(QStringLiteral("picker-%1-open.txt").arg(i)));
            if (before.focus != pickers[i].second)
                found.append(pickers[i].second + ": not focused");
            if (moved.named(value) != before.named(value))
                found.append(pickers[i].second + ": the arrows changed a closed picker");
            const QString entry = value == QLatin1String("reportPicker.value") ? "reportPicker.entry." : "menuPicker.entry.";
            const bool listed = std::any_of(open.lines.cbegin(), open.lines.cend(),
                                            [&entry](const auto &line) { return line.first.startsWith(entry); });
            if (!listed)
                found.append(pickers[i].second + ": Return did not open it");
        }
        // A click hands the keys to the page: Space scrolls it instead of pressing the entry again.
        const Stop clicked = readStops(path("clicked.txt")).value(0);
        if (clicked.name != QLatin1String("root.screenArea"))
            found.append("a clicked entry keeps the keyboard: " + clicked.describe());
        if (!readDump(path("clicked-space.txt")).named("pageHeader.title").isEmpty())
            found.append("Space did not scroll the page opened by a click");
        expectRinged("menu-opened.txt", "menu.addHealthRecord.item", "the File menu opened by Alt+F");
        expectRinged("menu-up.txt", "menu.quit.item", "Up on the menu's first command");
        expectRinged("menu-closed.txt", "topbar.search", "the menu closed by Escape");

        // The selected row's outline against the next row's fill, at the same place of each.
        const QImage picture(path("palette.png"));
        const Geometry palette = readGeometry(path("palette.txt"));
        const QRect selected = palette.named("palette.action.addReport").value(0).box;
        const QRect other = palette.named("palette.action.addMeasurement").value(0).box;
        if (picture.isNull() || selected.isEmpty() || other.isEmpty()) {
            found.append("the palette was not drawn");
        } else {
            const double dpr = double(picture.width()) / palette.windowSize.width();
            const auto at = [&](const QRect &box) {
                return picture.pixelColor(qRound((box.x() + 1) * dpr), qRound((box.y() + box.height() / 2) * dpr));
            };
            const double ratio = contrast(at(selected), at(other));
            if (ratio < 3)
                found.append(QStringLiteral("the palette's selected row stands at %1:1").arg(ratio));
        }
        expectRinged("locked.txt", "lock.unlock", "the lock screen after Ctrl+Shift+L");
        expectRinged("unlocked.txt", "topbar.search", "after unlocking");
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Today's next step opens a data sheet's review on Biomarkers; closed by Escape, the sheet
    // leaves the keyboard on a control that shows it (the section's sidebar entry, ringed), since
    // the button that opened it is gone with Today. In every skin and scheme.
    void aSheetWhoseOpenerIsGoneLeavesTheKeyboardOnAControl_data() { flowsEndOnAControl_data(); }
    void aSheetWhoseOpenerIsGoneLeavesTheKeyboardOnAControl()
    {
        QFETCH(QString, skin);
        QFETCH(QString, scheme);
        seedSample("exports");
        setLook(skin, scheme);
        run({"--resize", "1080x726", "--section", "today", "--focus", "nextBest.action", "--keys", "Return", "--settle-ms",
             "600", "--dump-visible-text", path("sheet.txt"), "--keys", "Escape", "--settle-ms", "400", "--dump-focus",
             path("closed.txt")});
        QVERIFY(readDump(path("sheet.txt")).has("sheetHeader.kicker", "SOURCE VERIFICATION"));
        const Stop closed = readStops(path("closed.txt")).value(0);
        QCOMPARE(closed.name, QStringLiteral("nav.biomarkers"));
        QVERIFY2(closed.showsFocus(), qPrintable(QStringLiteral("%1 pixels").arg(closed.ring)));
    }

    // A marker chosen with the pointer leaves the keyboard with the page: End scrolls the page to
    // its end, Home back to its top, and the marker stays the one chosen.
    void aPickerChosenWithThePointerLeavesThePageKeysToThePage()
    {
        seedSample("longitudinal");
        run({"--resize", "1080x726", "--section", "history", "--click", "history.marker", "--click",
             "menuPicker.entry.2", "--dump-visible-text", path("chosen.txt"), "--keys", "End", "--settle-ms", "300",
             "--dump-visible-text", path("end.txt"), "--keys", "Home", "--settle-ms", "300", "--dump-visible-text",
             path("home.txt")});
        const Dump chosen = readDump(path("chosen.txt"));
        const Dump end = readDump(path("end.txt"));
        const Dump home = readDump(path("home.txt"));
        QVERIFY2(!chosen.named("pageHeader.title").isEmpty(), "the page starts at its top");
        QVERIFY2(!chosen.named("menuPicker.value").isEmpty(), "the marker shows");
        QVERIFY2(end.named("pageHeader.title").isEmpty(), "End scrolled the page");
        QVERIFY2(!home.named("pageHeader.title").isEmpty(), "Home scrolled the page back");
        QCOMPARE(home.named("menuPicker.value"), chosen.named("menuPicker.value"));
    }

    // A report far down the report menu (200 reports) is clicked as a person reaches it, the menu
    // scrolled to it; opened again, the menu shows it as the one chosen.
    void aMenuEntryFarDownIsReachedByScrollingTheMenu()
    {
        seedSample("lib200");
        run({"--section", "trends", "--click", "reportPicker.menu", "--click", "reportPicker.entry.150",
             "--dump-visible-text", path("chosen.txt"), "--click", "reportPicker.menu", "--dump-visible-text",
             path("reopened.txt")});
        const QStringList chosen = readDump(path("chosen.txt")).named("reportPicker.value");
        QCOMPARE(chosen.size(), 1);
        const Dump reopened = readDump(path("reopened.txt"));
        QVERIFY2(reopened.has("reportPicker.entry.150.title", chosen.constFirst()),
                 qPrintable(chosen.constFirst() + " / " + reopened.named("reportPicker.entry.150.title").join(", ")));
    }
};

QTEST_GUILESS_MAIN(KeyboardAcceptance)
#include "tst_keyboardacceptance.moc"
