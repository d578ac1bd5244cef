// Every screen readable in every skin and colour scheme: the texts of the analysis page, the plan
// and the records stand out from what the window draws behind them, and a disabled button looks
// disabled. Measured from the window's own picture (the harness's legibility dump) on the sample
// libraries "analysis" and "sample".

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
};

QList<Legible> readLegibility(const QString &path)
{
    QList<Legible> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() == 4)
            lines.append({parts[0], parts[1], parts[2].toDouble(), parts[3] == QLatin1String("enabled")});
    }
    return lines;
}

} // namespace

class LegibilityAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    QList<Legible> runAndMeasure(const QString &sample, const QString &skin, const QString &appearance,
                                 const QStringList &steps)
    {
        m_rig.prepare();
        if (!QDir(m_rig.path("data")).removeRecursively())
            qWarning("the old vault could not be removed");
        test::samples::seed(sample, m_rig.path("data"));
        {
            QSettings settings(m_rig.path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
            settings.setValue("orvu.skin", skin);
            settings.setValue("orvu.appearance", appearance);
        }
        const Run run = m_rig.runProgram(QStringList{"--wait-workspace"} + steps
                                         + QStringList{"--dump-legibility", m_rig.path("legibility.txt"), "--quit-after", "0"});
        m_rig.expectClean(run);
        return readLegibility(m_rig.path("legibility.txt"));
    }

    static QStringList skins() { return {"Liquid Glass", "CLI Terminal", "Mac OS 9", "Windows 95 Zen", "Notion"}; }

private Q_SLOTS:
    void screensReadInEverySkin_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("appearance");
        for (const QString &skin : skins()) {
            for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")})
                QTest::addRow("%s, %s", qPrintable(skin), qPrintable(appearance)) << skin << appearance;
        }
    }

    // The texts of the panels drawn in the accent or the alarm colour stand out at least 3:1 from
    // their ground: the systems panel's statuses, the marker table's confidences, the range map's
    // values, the urgency banner, the plan's boundary and evidence toggles, the status pills.
    void screensReadInEverySkin()
    {
        QFETCH(QString, skin);
        QFETCH(QString, appearance);
        const QList<QPair<QString, QStringList>> screens{
            {"analysis", {"--section", "Trends", "--click", "systems.row2.summary"}},
            {"analysis", {"--section", "Trends", "--click", "markerTable.row1.confidence"}},
            {"analysis", {"--section", "Plan"}},
            {"sample", {"--section", "Records"}},
        };
        QStringList faint;
        QSet<QString> seen;
        for (const auto &[sample, steps] : screens) {
            const QList<Legible> lines = runAndMeasure(sample, skin, appearance, steps);
            QVERIFY2(lines.size() > 20, qPrintable(steps.join(' ')));
            static const QRegularExpression panels(
                QStringLiteral("^(systems|markerTable|rangeMap|urgency|verification|plan|reportCard)\\."));
            for (const Legible &line : lines) {
                if (!panels.match(line.name).hasMatch())
                    continue;
                seen.insert(line.text);
                if (line.enabled && line.ratio < 3)
                    faint.append(QStringLiteral("%1 \"%2\" %3").arg(line.name, line.text).arg(line.ratio));
            }
        }
        for (const char *text : {"REVIEW", "IN RANGE", "PLAN BOUNDARY", "Research & sources", "READY TO ANALYZE"})
            QVERIFY2(seen.contains(QString::fromUtf8(text)), text);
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

    // "Save name" with the name field emptied is disabled, and its caption fades well below the
    // enabled one's.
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
        QVERIFY2(disabled.ratio <= 0.6 * enabled.ratio,
                 qPrintable(QStringLiteral("disabled %1, enabled %2").arg(disabled.ratio).arg(enabled.ratio)));
    }
};

QTEST_MAIN(LegibilityAcceptance)
#include "tst_legibilityacceptance.moc"
