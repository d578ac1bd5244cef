// When the window draws with Qt Quick's software renderer instead of OpenGL: on an X11 or
// Wayland display with no graphics processor this user may use, and only when nobody chose a
// backend through the environment.

#include "ui/shell/SceneGraphChoice.h"

#include <QTest>

using namespace orvu::ui;

class SceneGraphChoiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("renderNodes");
        QTest::addColumn<bool>("software");

        const QStringList node{QStringLiteral("/dev/dri/renderD128")};
        QTest::newRow("X11 without a render node") << "xcb" << QStringList() << QStringList() << true;
        QTest::newRow("X11 with a render node") << "xcb" << QStringList() << node << false;
        QTest::newRow("Wayland without a render node") << "wayland" << QStringList() << QStringList() << true;
        QTest::newRow("Wayland on EGL with a render node") << "wayland-egl" << QStringList() << node << false;
        QTest::newRow("offscreen chooses for itself") << "offscreen" << QStringList() << QStringList() << false;
        QTest::newRow("a backend named") << "xcb" << QStringList{QStringLiteral("QT_QUICK_BACKEND=rhi")}
                                         << QStringList() << false;
        QTest::newRow("a graphics API named") << "xcb" << QStringList{QStringLiteral("QSG_RHI_BACKEND=opengl")}
                                              << QStringList() << false;
        QTest::newRow("an empty name chooses nothing") << "xcb" << QStringList{QStringLiteral("QT_QUICK_BACKEND=")}
                                                       << QStringList() << true;
    }

    void choice()
    {
        QFETCH(QString, platform);
        QFETCH(QStringList, environment);
        QFETCH(QStringList, renderNodes);
        QFETCH(bool, software);
        QProcessEnvironment variables;
        for (const QString &each : environment)
            variables.insert(each.section(QLatin1Char('='), 0, 0), each.section(QLatin1Char('='), 1));
        QCOMPARE(softwareSceneGraphWanted(platform, variables, renderNodes), software);
    }
};

QTEST_GUILESS_MAIN(SceneGraphChoiceTest)
#include "tst_scenegraphchoice.moc"
