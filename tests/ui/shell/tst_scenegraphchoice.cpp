// When the window draws with Qt Quick's software renderer instead of OpenGL: on an X11 or
// Wayland display with no graphics processor this user may use, and only when nobody chose a
// backend through the environment.

#include "ui/shell/SceneGraphChoice.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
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
        QTest::newRow("the default platform without a render node") << "" << QStringList() << QStringList() << true;
        QTest::newRow("the default platform with a render node") << "" << QStringList() << node << false;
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

    // The platform is known before the application object exists: from the command line, else
    // the environment.
    void requestedPlatform_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("platform");
        QTest::newRow("nothing asked") << QStringList() << QString() << QString();
        QTest::newRow("the variable") << QStringList() << "offscreen" << "offscreen";
        QTest::newRow("the variable's first choice") << QStringList() << "wayland;xcb" << "wayland";
        QTest::newRow("plugin arguments") << QStringList() << "offscreen:size=800x600" << "offscreen";
        QTest::newRow("the argument over the variable")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} << "offscreen" << "xcb";
        QTest::newRow("the double-dash argument")
            << QStringList{QStringLiteral("--platform"), QStringLiteral("offscreen")} << QString() << "offscreen";
        QTest::newRow("an argument without a name") << QStringList{QStringLiteral("-platform")} << QString() << QString();
    }
    void requestedPlatform()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, variable);
        QFETCH(QString, platform);
        std::vector<QByteArray> storage{QByteArray("orvu")};
        for (const QString &argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &each : storage)
            argv.push_back(each.data());
        QProcessEnvironment environment;
        if (!variable.isNull())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), variable);
        QCOMPARE(orvu::ui::requestedPlatform(int(argv.size()), argv.data(), environment), platform);
    }

    // When the software renderer draws on a thread of its own (QSG_RENDER_LOOP=threaded), Qt
    // Quick Shapes' software renderer reads its item there while the GUI thread may be taking it
    // out of the scene (the window crashed when a sheet closed). No view of the module uses them;
    // painted items draw the shapes alike in every scene graph and render loop.
    void noViewUsesQtQuickShapes()
    {
        static const QRegularExpression shapesImport(QStringLiteral("^\\s*import\\s+QtQuick\\.Shapes\\b"),
                                                     QRegularExpression::MultilineOption);
        QStringList files;
        QStringList users;
        QDirIterator views(QStringLiteral(":/qt/qml/Orvu"), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (views.hasNext()) {
            const QString path = views.next();
            files.append(path);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            if (shapesImport.match(QString::fromUtf8(file.readAll())).hasMatch())
                users.append(path);
        }
        QVERIFY2(files.contains(QStringLiteral(":/qt/qml/Orvu/shell/Main.qml")), qPrintable(files.join(", ")));
        QVERIFY2(users.isEmpty(), qPrintable(users.join(", ")));
    }
};

QTEST_GUILESS_MAIN(SceneGraphChoiceTest)
#include "tst_scenegraphchoice.moc"
