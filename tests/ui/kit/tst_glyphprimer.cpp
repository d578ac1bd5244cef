/*
 * Renders short QML scenes with Qt Quick's software renderer and compares each grabbed frame with
 * an image that GlyphPrimer::drawText paints from the same item tree. A data row gives the text
 * items and how many of them should be drawn; the test wraps them in a window, shows it, then
 * checks both the count and the pixels. The graphics API has to be chosen before the window
 * exists, so the program has its own main.
 */
#include "ImageDifference.h"
#include "ui/kit/GlyphPrimer.h"
#include "ui/kit/Kit.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <memory>

using namespace orvu::ui;

namespace {

// A white window holding `items` (QML) inside a panel at a fraction of a pixel from the corner.
QByteArray windowWith(const QByteArray &items)
{
    // The panel's offset adds to that of each text: a text at x 3.3, y 2.2 starts at 10.7, 7.8 in
    // the window. The object name is what the test looks the panel up by.
    return "import QtQuick\n"
           "Window {\n"
           "  width: 420; height: 220; visible: true; color: \"white\"\n"
           "  Item { objectName: \"panel\"; x: 7.4; y: 5.6; width: 400; height: 200\n"
           + items + "\n  }\n}\n";
}

} // namespace

// What the primer draws must be what the window draws: the same glyphs of the same fonts at the
// same fractions of a pixel, or the frame it works for still rasterises its own.
class GlyphPrimerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here stops Qt Test from running the comparisons at all.
    void initTestCase() { QVERIFY(prepareApplication()); }

    void drawsTheTextTheWindowDraws_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<int>("texts");
        QTest::newRow("labels at fractions of a pixel")
            << QByteArray("Text { x: 3.3; y: 2.2; text: \"Daily dashboard\"; font.pixelSize: 17 }\n"
                          "Text { x: 10.6; y: 30.5; text: \"LIVE FROM REVIEWED SOURCE DATA\"; font.pixelSize: 11;"
                          " font.letterSpacing: 1.4; font.weight: Font.Medium }\n"
                          "Text { x: 0.8; y: 60; text: \"80%\"; font.pixelSize: 24; font.weight: Font.DemiBold }")
            << 3;
        // Alignment puts the text's start at a position that follows from the box and the text's
        // own size, so it has to be worked out and not read from x and y.
        QTest::newRow("aligned in a wider box")
            << QByteArray("Text { width: 301.7; y: 4; text: \"Opening Orvu\"; horizontalAlignment: Text.AlignHCenter }\n"
                          "Text { width: 255.3; y: 30; text: \"3 ITEMS IN REVIEW\"; horizontalAlignment: Text.AlignRight }\n"
                          "Text { width: 200; height: 61; y: 60; text: \"Weight\"; verticalAlignment: Text.AlignVCenter }\n"
                          "Text { width: 200; height: 40; y: 130; text: \"72.5 kg\"; verticalAlignment: Text.AlignBottom }")
            << 4;
        QTest::newRow("wrapped paragraph with padding")
            << QByteArray("Text { x: 1.5; width: 217.2; leftPadding: 6.3; topPadding: 3; wrapMode: Text.Wrap;"
                          " font.pixelSize: 12; text: \"Profile, source, review, and plan completeness · never a health or risk score\" }\n"
                          "Text { x: 230; width: 160; wrapMode: Text.Wrap; horizontalAlignment: Text.AlignHCenter;"
                          " text: \"Reports remain encrypted here until you connect a provider.\" }")
            << 2;
        // Four texts but a count of one: the last has no flag of its own and is hidden only
        // through its parent.
        QTest::newRow("hidden and transparent text left out")
            << QByteArray("Text { y: 4; text: \"Shown\" }\n"
                          "Text { y: 30; text: \"Hidden\"; visible: false }\n"
                          "Text { y: 60; text: \"Clear\"; opacity: 0 }\n"
                          "Item { visible: false; Text { y: 90; text: \"Inside a hidden item\" } }")
            << 1;
    }

    void drawsTheTextTheWindowDraws()
    {
        QFETCH(QByteArray, items);
        QFETCH(int, texts);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(windowWith(items), QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(window);
        QCOMPARE(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage shown = window->grabWindow().convertToFormat(QImage::Format_RGB32);

        QImage primed(shown.size(), QImage::Format_RGB32);
        // The grabbed size is in device pixels. With the same ratio set, the painter works in the
        // window's units: at a ratio of 2 the 420 by 220 window is an image of 840 by 440.
        primed.setDevicePixelRatio(shown.devicePixelRatio());
        primed.fill(Qt::white);
        QPainter painter(&primed);
        // The painter starts at the window's corner, not the panel's, so the panel's own offset
        // has to be part of what is drawn.
        const int drawn = GlyphPrimer::drawText(window->findChild<QQuickItem *>(QStringLiteral("panel")), painter);
        painter.end();

        QCOMPARE(drawn, texts);
        QVERIFY2(largestDifference(primed, shown) <= 1,
                 qPrintable(QStringLiteral("primed text differs from the window's by %1 levels")
                                .arg(largestDifference(primed, shown))));
    }
};

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    GlyphPrimerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_glyphprimer.moc"
