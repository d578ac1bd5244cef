#pragma once

#include <QObject>
#include <QQmlEngine>

class QQuickItem;

namespace orvu::ui {

// Keeps a list's made rows in the keyboard's Tab order (the singleton "TabOrder"). A ListView
// makes and reuses rows as it scrolls and adds each to its content in the order it was made, and
// Tab walks the content in that order: a row made above the others or reused from the top would
// be reached out of turn. followIndexOrder puts the rows back in index order.
class TabOrder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Restacks the made rows of `listView` (a ListView or GridView) in index order among its
    // content's children. Rows already in order are not touched.
    Q_INVOKABLE static void followIndexOrder(QQuickItem *listView);
};

} // namespace orvu::ui
