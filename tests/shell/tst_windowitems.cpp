// What the harness takes for shown, checked on real Qt Quick lists in a window: the rows a list
// draws, not those it keeps made outside its view (which stay "visible" where they are); and an
// entry of an open menu that its list has not made yet is reached by scrolling the menu, as a
// person does.

#include "harness/WindowItems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

using namespace orvu::harness;

namespace {

const QByteArray listQml = R"(
import QtQuick
ListView {
    function fill(count) {
        for (let i = 0; i < count; ++i)
            rows.append({})
    }
    width: 200
    height: 300
    model: ListModel { id: rows }
    reuseItems: true
    cacheBuffer: 300
    header: Text { objectName: "header"; text: "Header"; height: 30 }
    delegate: Text {
        required property int index
        objectName: "row." + index
        text: "Row " + index
        width: 200
        height: 30
    }
}
)";

const QByteArray menuQml = R"(
import QtQuick
import QtQuick.Templates as T
Item {
    width: 400
    height: 500
    property alias menu: menu
    T.Popup {
        id: menu
        width: 200
        height: 320
        contentItem: ListView {
            clip: true
            model: 100
            delegate: Text {
                required property int index
                objectName: "entry." + index
                text: "Entry " + index
                height: 28
            }
        }
    }
}
)";

std::unique_ptr<QQuickView> show(const QByteArray &qml)
{
    auto view = std::make_unique<QQuickView>();
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root)
        qWarning("%s", qPrintable(component.errorString()));
    view->setContent(QUrl(), &component, root);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

// The names of the list's rows the harness takes for shown, and of those it keeps made.
QStringList shownRows(QQuickView &view)
{
    QStringList names;
    const QRectF window(QPointF(0, 0), view.size());
    for (QQuickItem *item : allItems(view.contentItem())) {
        if (!item->objectName().isEmpty() && !visibleRect(item, window).isEmpty())
            names.append(item->objectName());
    }
    names.sort();
    return names;
}

QStringList madeRows(QQuickView &view)
{
    QStringList names;
    for (QQuickItem *item : allItems(view.contentItem())) {
        if (item->objectName().startsWith(QLatin1String("row.")) && item->isVisible())
            names.append(item->objectName());
    }
    return names;
}

QStringList rows(int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(QStringLiteral("row.%1").arg(i));
    return names;
}

} // namespace

class WindowItemsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyDrawnRowsShow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("scrolledTo");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("keptUnshown");
        // The header and nine rows fill the view; the tenth is made below it, ahead of scrolling.
        QTest::newRow("as made") << 10 << 0 << (QStringList{"header"} + rows(0, 8)) << rows(9, 9);
        // Scrolled down: the rows above the view stay made; the header is gone.
        QTest::newRow("scrolled") << 60 << 600 << rows(19, 28) << rows(9, 18);
    }
    void onlyDrawnRowsShow()
    {
        QFETCH(int, count);
        QFETCH(int, scrolledTo);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, keptUnshown);
        const std::unique_ptr<QQuickView> view = show(listQml);
        QVERIFY(view);
        QQuickItem *list = view->rootObject();
        QMetaObject::invokeMethod(list, "fill", Q_ARG(QVariant, count));
        waitForFrame(view.get());
        list->setProperty("contentY", list->property("originY").toReal() + scrolledTo);
        waitForFrame(view.get());
        QCOMPARE(shownRows(*view), shown);
        // The rows a person does not see are there to be taken for shown.
        const QStringList made = madeRows(*view);
        for (const QString &row : keptUnshown)
            QVERIFY2(made.contains(row), qPrintable(row + " is not kept: " + made.join(", ")));
    }

    // An entry far down an open menu is made by scrolling the menu to it; one the menu does not
    // hold leaves the menu where it was.
    void aMenuEntryIsReachedByScrolling()
    {
        const std::unique_ptr<QQuickView> view = show(menuQml);
        QVERIFY(view);
        QObject *menu = view->rootObject()->property("menu").value<QObject *>();
        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(!findNamed(view.get(), "entry.80"));

        QVERIFY(scrollUntilMade(view.get(), "entry.80"));
        QQuickItem *entry = findNamed(view.get(), "entry.80");
        QVERIFY(entry);
        scrollIntoView(entry);
        waitForFrame(view.get());
        QCOMPARE(findVisible(view.get(), "entry.80"), entry);

        auto *list = menu->property("contentItem").value<QQuickItem *>();
        const qreal before = list->property("contentY").toReal();
        QVERIFY(!scrollUntilMade(view.get(), "entry.100"));
        QCOMPARE(list->property("contentY").toReal(), before);
    }
};

QTEST_MAIN(WindowItemsTest)
#include "tst_windowitems.moc"
