#include "ui/shell/SlicedIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQmlListReference>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace orvu::ui;

// Objects made asynchronously are built by the controller without a window or frames, a slice
// at a time with turns of the event loop in between.
class TestSlicedIncubation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsAsynchronousObjectsInSlicesBetweenTurns()
    {
        QQmlEngine engine;
        auto incubation = std::make_unique<SlicedIncubation>(engine, 2);
        QCOMPARE(engine.incubationController(), incubation.get());

        // Many small objects with a binding each: the controller may stop after any of them.
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "QtObject {\n"
                          "    property list<QtObject> parts: [" +
                              QByteArray("QtObject { property int n: Math.max(1, 2) }, ").repeated(3000) +
                              "QtObject {}]\n"
                              "}\n",
                          QUrl(QStringLiteral("qrc:/sliced.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));

        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
        ticker.start();

        QQmlIncubator incubator(QQmlIncubator::Asynchronous);
        component.create(incubator);
        QVERIFY(incubator.isLoading());
        QCOMPARE(incubation->incubatingObjectCount(), 1);
        QTRY_VERIFY(incubator.isReady());
        QCOMPARE(incubation->incubatingObjectCount(), 0);
        const std::unique_ptr<QObject> made(incubator.object());
        QCOMPARE(QQmlListReference(made.get(), "parts").count(), 3001);
        // The event loop turned while the objects were built, not once after.
        QVERIFY2(turns > 2, qPrintable(QString::number(turns)));
    }

    // The controller leaves its engine when it goes before it.
    void leavesTheEngineWhenDestroyed()
    {
        QQmlEngine engine;
        {
            SlicedIncubation incubation(engine);
            QVERIFY(engine.incubationController() != nullptr);
        }
        QCOMPARE(engine.incubationController(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSlicedIncubation)
#include "tst_slicedincubation.moc"
