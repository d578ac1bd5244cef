// Every screen of the window draws in every skin and colour scheme with the scene graph the
// program chooses for itself (the rig names none): on a desktop without a graphics processor that
// is Qt Quick's software renderer, drawing on the GUI thread. One run of the program per skin and
// scheme, on the sample library "longitudinal" (every section has content) with the privacy lock
// on, walks through the opening and lock screens, all thirteen sections, every sheet of the sheet
// host, a row's correction over the data-sheet review, the questions, the lock's password prompt,
// the page menus of each kind, the drop overlay, a lock and unlock, and "Delete everything" with
// the first-run sheet after it. The run must end by itself (a window that hangs when it is
// destroyed never quits), without a crash or a QML message; every step waits for what it opens to
// show.

#include "Acceptance.h"
#include "LoopbackServer.h"
#include "OllamaStub.h"
#include "SampleLibraries.h"

#include <QSettings>

using namespace orvu;
using namespace orvu::acceptance;
using namespace orvu::test;

class SceneGraphAcceptance : public QObject
{
    Q_OBJECT

    Rig m_rig;

    static QStringList skins() { return {"Liquid Glass", "CLI Terminal", "Mac OS 9", "Windows 95 Zen", "Notion"}; }

    // The lock screen's password prompt, answered (the harness's owner check lets it in).
    static QStringList unlock()
    {
        return {"--wait-visible", "lock.unlock", "--click", "lock.unlock", "--type", "lock.password", "right",
                "--click", "lock.passwordOk", "--wait-visible", "nav.today.title"};
    }

    // Whether this machine has a render node (/dev/dri/renderD*) at all: without one no desktop
    // here has a graphics processor to draw with.
    static bool hasRenderNode()
    {
        return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
    }

private Q_SLOTS:
    void everyScreenDraws_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("appearance");
        for (const QString &skin : skins()) {
            for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")})
                QTest::addRow("%s, %s", qPrintable(skin), qPrintable(appearance)) << skin << appearance;
        }
    }

    void everyScreenDraws()
    {
        QFETCH(QString, skin);
        QFETCH(QString, appearance);
        m_rig.prepare();
        QVERIFY(QDir(m_rig.path("data")).removeRecursively());
        samples::seed(QStringLiteral("longitudinal"), m_rig.path("data"));
        // A connected Ollama stand-in, so the provider picker leads on to the consent sheet.
        LoopbackServer runtime(ollamaHandler({{"llama3.2", ""}}));
        {
            QSettings file(m_rig.path("config/Orvu/Orvu.conf"), QSettings::IniFormat);
            file.setValue("orvu.skin", skin);
            file.setValue("orvu.appearance", appearance);
            file.setValue("orvu.privacyLockEnabled", true);
            file.setValue("orvu.ollama.endpoint", runtime.baseAddress());
            file.setValue("orvu.ollama.connectionVerified", true);
        }
        // A file the window refuses: the drop overlay comes and goes, nothing is imported.
        const QString refused = m_rig.path("old.xls");
        {
            QFile file(refused);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a workbook");
        }

        QStringList steps{"--owner-check", "allow", "--report-frames"};
        steps << unlock();
        for (const auto &[name, section] : sections())
            steps << QStringList{"--section", name, "--wait-visible", "nav." + name + ".title"};
        // Each opened where a person opens it, shown (an item inside it is on screen), and closed
        // with Escape.
        const QList<QPair<QStringList, QString>> sheets{
            {{"--keys", "Ctrl+N"}, "addReport.choose"},
            {{"--keys", "Ctrl+Shift+N"}, "addDataSheet.choose"},
            {{"--keys", "Ctrl+Shift+M"}, "measure.kind"},
            {{"--keys", "Ctrl+/"}, "chat.contextLabel"},
            {{"--keys", "Ctrl+K"}, "palette.quickActionsHeader"},
            {{"--section", "biomarkers", "--click", "dataSheetCard.labs.review"}, "review.detected"},
            {{"--section", "modelSettings", "--click", "models.ollama.connect"}, "connection.scroll"},
            {{"--section", "records", "--click", "reportCard.blood-panel-2026-03.analyzeAgain"}, "picker.reportName"},
            {{"--section", "records", "--click", "reportCard.blood-panel-2026-03.analyzeAgain", "--click",
              "picker.ollama"},
             "consent.fileName"},
            {{"--section", "trends", "--click", "markerTable.row1.edit"}, "editMarker.explanation.caption"},
            {{"--section", "trends", "--click", "reportPicker.menu"}, "reportPicker.entry.0"},
            {{"--section", "records", "--click", "reportCard.blood-panel-2026-03.delete"}, "alert.title"},
            {{"--section", "records", "--click", "reportCard.blood-panel-2026-03.original"}, "preview.title"},
            // Menus of the pages.
            {{"--section", "history", "--click", "history.source"}, "menuPicker.entry.0"},
            {{"--section", "modelSettings", "--click", "models.ocrEngine"}, "models.ocrEngine.item0"},
            {{"--section", "coach", "--click", "chatScope"}, "chatScope.entry.0"},
        };
        for (const auto &[open, shown] : sheets)
            steps << open << QStringList{"--wait-visible", shown, "--keys", "Escape"};
        // A sheet over a sheet: a row's correction over the data-sheet review.
        steps << QStringList{"--section", "biomarkers", "--click", "dataSheetCard.labs.review", "--click", "review.edit",
                             "--wait-visible", "correction.source", "--keys", "Escape", "--wait-visible",
                             "review.detected", "--keys", "Escape"};
        steps << QStringList{"--section", "records", "--drag-over", refused, "--wait-visible", "dropOverlay.title",
                             "--drop", refused};
        // The lock over the workspace, and the password prompt of turning the lock on.
        steps << QStringList{"--keys", "Ctrl+Shift+L"} << unlock();
        steps << QStringList{"--section", "privacy", "--click", "lockCard.switch", "--click", "lockCard.switch",
                             "--wait-visible", "lock.promptKicker", "--keys", "Escape"};
        steps << QStringList{"--section", "privacy", "--click", "profile.deleteAll", "--wait-visible", "alert.title",
                             "--click", "alert.confirm", "--wait-visible", "firstRun.title", "--keys", "Escape"};

        const Run run = m_rig.runProgram(QStringList{"--wait-workspace"} + steps + QStringList{"--quit-after", "0"});
        m_rig.expectClean(run);
        if (!hasRenderNode()) {
            QVERIFY2(run.out.contains(QStringLiteral("scene-graph software\n")), qPrintable(run.out));
            QVERIFY2(run.out.contains(QStringLiteral("render-thread ")), qPrintable(run.out));
        }
    }
};

QTEST_GUILESS_MAIN(SceneGraphAcceptance)
#include "tst_scenegraphacceptance.moc"
