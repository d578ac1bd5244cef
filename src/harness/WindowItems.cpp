/*
 * Reads a Qt Quick window through its item tree and through properties asked for by name, and
 * scrolls its lists by writing those properties. The lookups by name walk the tree that allItems
 * flattens, and visibleRect decides what is left of an item after the window, its ancestors and
 * its list have cut it. popupLayers gathers the pop-ups once, and inFront then judges texts
 * against that result, which holds bare item pointers and describes only the moment it was taken.
 * Code that moves a list must let a frame pass before looking for new rows, as scrollUntilMade
 * does through waitForFrame.
 */
#include "WindowItems.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace orvu::harness {

namespace {

// Whether `row`, a child of the list's content, is one the list draws: its header, footer or
// highlight, or the row it holds for an index now. A row kept aside for reuse keeps its last
// place (often inside the view) but is not drawn; the list holds another row for that place,
// or none.
bool drawnRow(QQuickItem *list, QQuickItem *content, QQuickItem *row)
{
    // These three have no index, so the lookup by position further down could not recognise them.
    for (const char *part : {"headerItem", "footerItem", "highlightItem"}) {
        if (list->property(part).value<QQuickItem *>() == row)
            return true;
    }
    // indexAt takes content coordinates. The centre keeps clear of the edge shared with a
    // neighbour: a row 40 high at y 120 is looked up at y 140.
    const QPointF centre = row->mapToItem(content, QPointF(row->width() / 2, row->height() / 2));
    int index = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, centre.x()),
                              Q_ARG(qreal, centre.y()));
    // The index stays -1 when no row lies there, or when the list has no such method to invoke.
    if (index < 0)
        return false;
    QQuickItem *held = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, held), Q_ARG(int, index));
    return held == row;
}

bool isSymbolText(const QString &text)
{
    // An empty text passes the loop and counts as symbols, which suits shownText, since it answers
    // empty either way.
    for (const QChar c : text) {
        if (c.category() != QChar::Other_PrivateUse && !c.isSpace())
            return false;
    }
    return true;
}

} // namespace

QList<QQuickItem *> allItems(QQuickItem *root)
{
    // The pending list is a queue, so the walk goes level by level and findNamed meets the match
    // nearest the root first. The root must not be null.
    QList<QQuickItem *> items;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        items.append(item);
        const QList<QQuickItem *> children = item->childItems();
        pending.append(children);
    }
    return items;
}

QRectF visibleRect(QQuickItem *item, const QRectF &windowRect)
{
    if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return {};
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) & windowRect;
    QQuickItem *child = item;
    // `child` trails `at` by one step, so it is the row when `at` reaches a list's content.
    // isVisible already reflects hidden ancestors, but opacity is each item's own and has to be
    // tested all the way up.
    for (QQuickItem *at = item; at; child = at, at = at->parentItem()) {
        if (at->opacity() <= 0.01)
            return {};
        // An item's own clip cuts its children, not itself, so only ancestors narrow the box.
        if (at != item && at->clip())
            rect &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        if (rect.isEmpty())
            return {};
        // `child` is a row when `at` is a list's content.
        QQuickItem *list = at->parentItem();
        if (at != item && list && list->inherits("QQuickItemView") && list->property("contentItem").value<QQuickItem *>() == at
            && (!child->mapRectToScene(child->boundingRect()).intersects(list->mapRectToScene(list->boundingRect()))
                || !drawnRow(list, at, child)))
            return {};
    }
    return rect;
}


PopupLayers popupLayers(QQuickWindow *window)
{
    PopupLayers layers;
    struct Shown
    {
        qreal z;
        QQuickItem *item;
        bool modal;
    };
    QList<Shown> stacked;
    for (QObject *object : window->findChildren<QObject *>()) {
        if (!object->inherits("QQuickPopup") || !object->property("visible").toBool())
            continue;
        QQuickItem *content = object->property("contentItem").value<QQuickItem *>();
        QQuickItem *item = content;
        // A pop-up is not an item itself. Climbing from its content to the child of the overlay
        // gives the item that also holds its background and padding, so a text anywhere in the
        // pop-up has it as an ancestor.
        while (item && item->parentItem() && !item->parentItem()->inherits("QQuickOverlay"))
            item = item->parentItem();
        if (!item || !item->isVisible())
            continue;
        stacked.append({item->z(), item, object->property("modal").toBool()});
    }
    // Lowest first; pop-ups of equal z keep the order in which they were found.
    std::stable_sort(stacked.begin(), stacked.end(), [](const Shown &a, const Shown &b) { return a.z < b.z; });
    for (const Shown &shown : stacked) {
        layers.shown.append(shown.item);
        // Each modal pop-up drops those below it. With a menu at z 0, a modal sheet at z 1 and a
        // picker at z 2, the sheet and the picker stay active.
        if (shown.modal) {
            layers.modal = true;
            layers.active.clear();
        }
        layers.active.append(shown.item);
    }
    return layers;
}

bool inFront(QQuickItem *item, const QRectF &glyphs, const PopupLayers &layers)
{
    QQuickItem *popup = nullptr;
    for (QQuickItem *at = item; at && !popup; at = at->parentItem()) {
        if (layers.shown.contains(at))
            popup = at;
    }
    // The modal case comes first, because a text on a pop-up below the modal one must be refused
    // although it is on a pop-up.
    if (layers.modal)
        return popup && layers.active.contains(popup);
    if (popup)
        return true;
    for (QQuickItem *shown : layers.shown) {
        if (shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height())).intersects(glyphs))
            return false;
    }
    return true;
}

bool scrollIntoView(QQuickItem *item)
{
    bool scrolled = false;
    // Goes from the innermost list outwards and maps the item afresh for each, so an outer list
    // sees where the inner one has just moved it.
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable") || !at->property("interactive").toBool())
            continue;
        QQuickItem *content = at->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF rect = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const qreal top = at->property("contentY").toReal();
        // The furthest the view may go. With content 1000 high in a view of 300 it is 700; an item
        // ending at 450 then moves the view from 0 to 150.
        const qreal maxTop = qMax<qreal>(0, at->property("contentHeight").toReal() - at->height());
        // setProperty stands before the `||` so that it still runs once `scrolled` is true.
        if (rect.top() < top)
            scrolled = at->setProperty("contentY", qBound<qreal>(0, rect.top(), maxTop)) || scrolled;
        else if (rect.bottom() > top + at->height())
            scrolled = at->setProperty("contentY", qBound<qreal>(0, rect.bottom() - at->height(), maxTop)) || scrolled;
        // Sideways too (a wide table in its own scroller).
        const qreal left = at->property("contentX").toReal();
        const qreal maxLeft = qMax<qreal>(0, at->property("contentWidth").toReal() - at->width());
        if (rect.left() < left)
            scrolled = at->setProperty("contentX", qBound<qreal>(0, rect.left(), maxLeft)) || scrolled;
        else if (rect.right() > left + at->width())
            scrolled = at->setProperty("contentX", qBound<qreal>(0, rect.right() - at->width(), maxLeft)) || scrolled;
    }
    return scrolled;
}

bool scrollUntilMade(QQuickWindow *window, const QString &name)
{
    if (findNamed(window, name))
        return true;
    const QRectF windowRect(QPointF(0, 0), window->size());
    const PopupLayers layers = popupLayers(window);
    QList<QQuickItem *> lists;
    for (QQuickItem *root : layers.shown) {
        for (QQuickItem *item : allItems(root)) {
            if (item->inherits("QQuickFlickable") && item->property("interactive").toBool()
                && item->property("contentHeight").toReal() > item->height() + 1
                && !visibleRect(item, windowRect).isEmpty())
                lists.append(item);
        }
    }
    for (QQuickItem *list : lists) {
        const qreal start = list->property("contentY").toReal();
        // A list's content need not start at 0, so the range is counted from originY and widened
        // by the margins.
        const qreal first = list->property("originY").toReal() - list->property("topMargin").toReal();
        const qreal last = std::max(first, list->property("originY").toReal() + list->property("contentHeight").toReal()
                                               + list->property("bottomMargin").toReal() - list->height());
        // Steps of 0.8 of the height let neighbouring views overlap. A range of 0 to 500 with a
        // height of 300 is shown at 0, 240, 480 and 500; the step past the end is cut to `last`
        // and ends the loop. On success the list stays where the item was made.
        for (qreal y = first;; y += list->height() * 0.8) {
            list->setProperty("contentY", std::min(y, last));
            waitForFrame(window);
            if (findNamed(window, name))
                return true;
            if (y >= last)
                break;
        }
        list->setProperty("contentY", start);
        waitForFrame(window);
    }
    return false;
}

QString shownText(QQuickItem *item)
{
    if (!item->inherits("QQuickText") && !item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit"))
        return {};
    QString text = item->inherits("QQuickTextInput") ? item->property("displayText").toString()
                                                     : item->property("text").toString();
    if (isSymbolText(text))
        return {};
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString boxText(const QRectF &rect)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qRound(rect.x()))
        .arg(qRound(rect.y()))
        .arg(qRound(rect.width()))
        .arg(qRound(rect.height()));
}

void waitForFrame(QQuickWindow *window)
{
    QEventLoop loop;
    // Connected before the update is asked for, so the frame cannot be missed. The signal may come
    // from the render thread, hence the queued call; the timer ends the wait when no frame comes.
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

QQuickItem *findNamed(QQuickWindow *window, const QString &name)
{
    // Visible here means only the item's visible state: one scrolled out of view or fully
    // transparent is still found, unlike in findVisible.
    for (QQuickItem *item : allItems(window->contentItem())) {
        if (item->objectName() == name && item->isVisible())
            return item;
    }
    return nullptr;
}

QQuickItem *findVisible(QQuickWindow *window, const QString &name)
{
    const QRectF windowRect(QPointF(0, 0), window->size());
    for (QQuickItem *item : allItems(window->contentItem())) {
        if (item->objectName() == name && !visibleRect(item, windowRect).isEmpty())
            return item;
    }
    return nullptr;
}

bool popupMoving(QQuickWindow *window)
{
    const QList<QObject *> objects = window->findChildren<QObject *>();
    return std::any_of(objects.cbegin(), objects.cend(), [](const QObject *object) {
        // `opened` is true only between the two transitions, so a visible pop-up without it is in
        // one of them.
        return object->inherits("QQuickPopup") && object->property("visible").toBool()
               && !object->property("opened").toBool();
    });
}

} // namespace orvu::harness
