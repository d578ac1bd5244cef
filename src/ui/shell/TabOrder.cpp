/*
 * Walks a list view's indices upward and restacks a made row that lies before its predecessor, so
 * that sibling order ends up matching index order.
 */
#include "TabOrder.h"

#include <QQuickItem>

namespace orvu::ui {

void TabOrder::followIndexOrder(QQuickItem *listView)
{
    if (!listView)
        return;
    auto *content = listView->property("contentItem").value<QQuickItem *>();
    if (!content)
        return;
    const int count = listView->property("count").toInt();
    const QList<QQuickItem *> children = content->childItems();
    qsizetype found = 0;
    QQuickItem *previous = nullptr;
    for (int index = 0; index < count && found < children.size(); ++index) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(listView, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        if (!row || row->parentItem() != content)
            continue;
        ++found;
        if (previous) {
            // Read afresh for each row, since stackAfter() changes it. With children [row 1, row
            // 0], row 1 sits at 0, before row 0 at 1, and moves behind it.
            const QList<QQuickItem *> order = content->childItems();
            if (order.indexOf(row) < order.indexOf(previous))
                row->stackAfter(previous);
        }
        previous = row;
    }
}

} // namespace orvu::ui
