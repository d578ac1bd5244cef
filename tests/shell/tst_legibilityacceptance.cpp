// Every screen readable in every skin and colour scheme, at the default and the minimum window size:
// every text of the lock screen, of every section and of the main sheets stands out from what the
// window draws behind it as WCAG AA asks (4.5:1, or 3:1 for large text), and the label of a
// disabled control still reads at 3:1 while it looks disabled. Measured from the window's own
// picture (the harness's legibility dump) on the sample libraries "longitudinal", "analysis" and
// "sample".

#include "Acceptance.h"
#include "SampleLibraries.h"

#include <QSettings>

using namespace orvu;
using namespace orvu::acceptance;

namespace {

struct Legible
{
    QString name;
    QString text;
    double ratio = 0;
    bool enabled = true;
    double pixelSize = 0;
    int weight = 0;

    // WCAG AA: large text (18.66 px, or 14.67 px bold) needs 3:1, all other text 4.5:1. A
    // disabled control's label is meant to look faded, yet must be made out: 3:1.
    double required() const
    {
        if (!enabled)
            return 3;
        return pixelSize >= 18.66 || (pixelSize >= 14.67 && weight >= 700) ? 3 : 4.5;
    }
    QString describe(const QString &screen) const
    {
        return QStringLiteral("%1: %2 \"%3\" %4 (%5 px, weight %6)")
            .arg(screen, name, text)
            .arg(ratio)
            .arg(pixelSize)
            .arg(weight);
    }
};

QList<Legible> readLegibility(const QString &path)
{
    QList<Legible> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() == 6)
            lines.append({parts[0], parts[1], parts[2].toDouble(), parts[3] == QLatin1String("enabled"),
                          parts[4].toDouble(), parts[5].toInt()});
    }
    return lines;
}

} // namespace

class LegibilityAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    // In the rig prepared last: seeds the sample, sets the skin, the scheme and `settings`, runs
    // the program through the steps (which write legibility dumps into the rig's folder) and checks
    // the run was clean.
    void run(const QString &sample, const QString &skin, const QString &appearance, const QStringList &steps,
             const QVariantMap &settings = {})
    {
        if (!QDir(m_rig.path("data")).removeRecursively())
            qWarning("the old vault could not be removed");
        test::samples::seed(sample, m_rig.path("data"));
        {
            QSettings file(m_rig.path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
            file.setValue("orvu.skin", skin);
            file.setValue("orvu.appearance", appearance);
            for (auto it = settings.cbegin(); it != settings.cend(); ++it)
                file.setValue(it.key(), it.value());
        }
        const Run run = m_rig.runProgram(QStringList{"--wait-workspace"} + steps + QStringList{"--quit-after", "0"});
        m_rig.expectClean(run);
    }

    QList<Legible> runAndMeasure(const QString &sample, const QString &skin, const QString &appearance,
                                 const QStringList &steps)
    {
        m_rig.prepare();
        run(sample, skin, appearance, steps + QStringList{"--dump-legibility", m_rig.path("legibility.txt")});
        return readLegibility(m_rig.path("legibility.txt"));
    }

    // A dump step writing into the rig's folder under `screen`.
    QStringList dumpAs(const QString &screen) const
    {
        return {"--settle-ms", "400", "--dump-legibility", m_rig.path(screen + ".legibility.txt")};
    }
    QList<Legible> dumped(const QString &screen) const { return readLegibility(m_rig.path(screen + ".legibility.txt")); }

    static QStringList skins() { return {"Liquid Glass", "CLI Terminal", "Mac OS 9", "Windows 95 Zen", "Notion"}; }

private Q_SLOTS:
    void everyScreenReads_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("size");
        for (const QString &skin : skins()) {
            for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
                // The default window, and the smallest (700 points of content below the menu bar).
                for (const QString &size : {QStringLiteral("1320x860"), QStringLiteral("1080x726")})
                    QTest::addRow("%s, %s, %s", qPrintable(skin), qPrintable(appearance), qPrintable(size))
                        << skin << appearance << size;
            }
        }
    }

    // Every text on the lock screen, on each of the thirteen sections and on the main sheets and
    // pop-ups reads at WCAG AA against what is behind it, with no exception; the profile's
    // initials are not smaller than 11 px. One run of the program per setting, on the sample
    // library "longitudinal" (every section has content), which starts locked.
    void everyScreenReads()
    {
        QFETCH(QString, skin);
        QFETCH(QString, appearance);
        QFETCH(QString, size);
        m_rig.prepare();
        QStringList steps{"--owner-check", "allow", "--resize", size};
        QStringList screens{"lock"};
        steps << dumpAs("lock");
        steps << QStringList{"--click", "lock.unlock", "--type", "lock.password", "right", "--click", "lock.passwordOk",
                             "--settle-ms", "600"};
        for (const auto &[name, section] : sections()) {
            steps << QStringList{"--section", name} << dumpAs(name);
            screens << name;
        }
        // The main sheets and pop-ups, each opened where a person opens it and closed again.
        const QList<QPair<QString, QStringList>> sheets{
            {"addRecord", {"--section", "records", "--click", "records.addRecord"}},
            {"addDataSheet", {"--section", "records", "--click", "records.addDataSheet"}},
            {"palette", {"--keys", "Ctrl+K"}},
            {"quickMeasurement", {"--keys", "Ctrl+Shift+M"}},
            {"dataSheetReview", {"--section", "biomarkers", "--click", "dataSheetCard.labs.review"}},
            {"providerConnection", {"--section", "modelSettings", "--click", "models.ollama.connect"}},
            // A cloud provider's form before a key is typed: "Test & connect" is off.
            {"cloudConnection", {"--section", "modelSettings", "--click", "models.openai.connect"}},
            // A connected runtime with nothing typed: "Ask" is off.
            {"coachAsk", {"--section", "coach", "--click", "chatProvider.lm_studio"}},
            {"markerCorrection", {"--section", "trends", "--click", "markerTable.row1.edit"}},
            {"reportPicker", {"--section", "trends", "--click", "reportPicker.menu"}},
            {"deleteQuestion", {"--section", "records", "--click", "reportCard.blood-panel-2026-03.delete"}},
            {"preview", {"--section", "records", "--click", "reportCard.blood-panel-2026-03.original"}},
        };
        for (const auto &[name, open] : sheets) {
            steps << open << dumpAs(name) << QStringList{"--keys", "Escape", "--settle-ms", "300"};
            screens << name;
        }
        run("longitudinal", skin, appearance, steps,
            {{"orvu.privacyLockEnabled", true}, {"orvu.lm_studio.connectionVerified", true}});

        QStringList faint;
        QStringList smallInitials;
        QStringList missing;
        QSet<QString> disabled;
        for (const QString &screen : std::as_const(screens)) {
            const QList<Legible> lines = dumped(screen);
            // The smallest screen, the preview of a scanned original, writes three texts.
            if (lines.size() < 3)
                missing.append(QStringLiteral("%1: %2 texts").arg(screen).arg(lines.size()));
            for (const Legible &line : lines) {
                if (line.ratio < line.required())
                    faint.append(line.describe(screen));
                if (line.name == QLatin1String("avatar.initials") && line.pixelSize < 11)
                    smallInitials.append(line.describe(screen));
                if (!line.enabled)
                    disabled.insert(line.text);
            }
        }
        // The disabled buttons measured (at 3:1 with the rest).
        for (const char *label : {"Ask", "Test & connect", "Mark rows reviewed"})
            QVERIFY2(disabled.contains(QString::fromUtf8(label)), label);
        QVERIFY2(faint.isEmpty(), qPrintable(QStringLiteral("%1 texts read under WCAG AA: ").arg(faint.size())
                                             + faint.join(QStringLiteral("; "))));
        QVERIFY2(smallInitials.isEmpty(), qPrintable(smallInitials.join(QStringLiteral("; "))));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }

    void screensReadInEverySkin_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("appearance");
        for (const QString &skin : skins()) {
            for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")})
                QTest::addRow("%s, %s", qPrintable(skin), qPrintable(appearance)) << skin << appearance;
        }
    }

    // The panels drawn in the accent or the alarm colour, opened up, read at WCAG AA too: the
    // systems panel's statuses, the marker table's confidences, the range map's values, the
    // urgency banner, the plan's boundary and evidence toggles, the status pills.
    void screensReadInEverySkin()
    {
        QFETCH(QString, skin);
        QFETCH(QString, appearance);
        m_rig.prepare();
        run("analysis", skin, appearance,
            QStringList{"--section", "Trends", "--click", "systems.row2.summary"} + dumpAs("systems")
                + QStringList{"--click", "markerTable.row1.confidence"} + dumpAs("markers")
                + QStringList{"--section", "Plan"} + dumpAs("plan"));
        QList<QPair<QString, QList<Legible>>> screens{
            {"systems", dumped("systems")}, {"markers", dumped("markers")}, {"plan", dumped("plan")}};
        // The sample library's care team has no reviewed summary: its copy button is off. Without
        // the privacy lock switched on, the Workspace menu's "Lock Orvu" is off too.
        run("sample", skin, appearance,
            QStringList{"--section", "careTeam"} + dumpAs("careTeam") + QStringList{"--section", "Records"} + dumpAs("records")
                + QStringList{"--keys", "Alt+W"} + dumpAs("workspaceMenu") + QStringList{"--keys", "Escape"});
        screens.append({"records", dumped("records")});
        screens.append({"careTeam", dumped("careTeam")});
        screens.append({"workspaceMenu", dumped("workspaceMenu")});
        QStringList faint;
        QSet<QString> seen;
        for (const auto &[screen, lines] : screens) {
            QVERIFY2(lines.size() > 20, qPrintable(screen));
            static const QRegularExpression panels(
                QStringLiteral("^(systems|markerTable|rangeMap|urgency|verification|plan|reportCard|careTeam)\\."));
            for (const Legible &line : lines) {
                if (!panels.match(line.name).hasMatch() && line.enabled)
                    continue;
                seen.insert(line.text);
                if (line.ratio < line.required())
                    faint.append(line.describe(screen));
            }
        }
        for (const char *text : {"REVIEW", "IN RANGE", "PLAN BOUNDARY", "Research & sources", "READY TO ANALYZE",
                                 "Copy clinician-ready summary", "Lock Orvu", "Ctrl+Shift+L"})
            QVERIFY2(seen.contains(QString::fromUtf8(text)), text);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }

    // The opening cover, held up by a slow keyring, reads at WCAG AA on its own gradient and glow
    // in every skin and scheme (every text, the keyring note included), and the window's first
    // frame already shows the menu bar's titles.
    void theOpeningCoverReadsAndTheMenuShowsAtOnce_data() { screensReadInEverySkin_data(); }
    void theOpeningCoverReadsAndTheMenuShowsAtOnce()
    {
        QFETCH(QString, skin);
        QFETCH(QString, appearance);
        m_rig.prepare();
        if (!QDir(m_rig.path("data")).removeRecursively())
            qWarning("the old vault could not be removed");
        test::samples::seed(QStringLiteral("sample"), m_rig.path("data"));
        {
            QSettings file(m_rig.path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
            file.setValue("orvu.skin", skin);
            file.setValue("orvu.appearance", appearance);
        }
        const Run run = m_rig.runProgram({"--dump-first-frame", m_rig.path("first.txt"), "--keyring-delay-ms", "6000",
                                          "--settle-ms", "800", "--dump-legibility", m_rig.path("cover.txt"),
                                          "--quit-after", "0"});
        m_rig.expectClean(run);
        const Dump first = readDump(m_rig.path("first.txt"));
        QCOMPARE(first.named("menu.title"), (QStringList{"File", "Workspace"}));
        QVERIFY(first.has("vaultOpening.title", "Opening Orvu"));

        const QList<Legible> cover = readLegibility(m_rig.path("cover.txt"));
        QStringList faint;
        QSet<QString> seen;
        for (const Legible &line : cover) {
            seen.insert(line.name);
            if (line.ratio < line.required())
                faint.append(line.describe(QStringLiteral("opening cover")));
        }
        for (const char *name : {"vaultOpening.title", "vaultOpening.detail", "vaultOpening.keyringNote"})
            QVERIFY2(seen.contains(QString::fromLatin1(name)), name);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
    }

    void disabledButtonLooksDisabled_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("appearance");
        QTest::newRow("glass, light") << "Liquid Glass" << "light";
        QTest::newRow("terminal, dark") << "CLI Terminal" << "dark";
        QTest::newRow("notion, dark") << "Notion" << "dark";
    }

    // "Save name" with the name field emptied is disabled: its caption reads less than the enabled
    // one's and under the 4.5:1 that enabled text reaches, yet still 3:1.
    void disabledButtonLooksDisabled()
    {
        QFETCH(QString, skin);
        QFETCH(QString, appearance);
        const auto caption = [](const QList<Legible> &lines) {
            for (const Legible &line : lines) {
                if (line.text == QLatin1String("Save name"))
                    return line;
            }
            return Legible{};
        };
        const Legible enabled =
            caption(runAndMeasure("sample", skin, appearance, {"--section", "privacy", "--click", "profile.name"}));
        const Legible disabled = caption(runAndMeasure(
            "sample", skin, appearance,
            {"--section", "privacy", "--click", "profile.name", "--keys", "Ctrl+A", "--keys", "Backspace"}));
        QVERIFY(enabled.enabled);
        QVERIFY(!disabled.enabled);
        QVERIFY2(disabled.ratio >= 3 && disabled.ratio < 4.5 && disabled.ratio < enabled.ratio,
                 qPrintable(QStringLiteral("disabled %1, enabled %2").arg(disabled.ratio).arg(enabled.ratio)));
    }
};

QTEST_MAIN(LegibilityAcceptance)
#include "tst_legibilityacceptance.moc"
