#pragma once

// What the harness reads of the window's items: which of them a person sees, the pop-ups over
// the window, and moving lists as a person does to reach an item.

#include <QList>
#include <QRectF>
#include <QString>

class QQuickItem;
class QQuickWindow;

namespace orvu::harness {

// The item and every item inside it, parents before children.
QList<QQuickItem *> allItems(QQuickItem *root);

// The part of the item the person can see, in window coordinates (empty when none): the item
// must be visible, not fully transparent anywhere up its chain, not cut away by a clipping
// ancestor or the window's edge, and not in a row that a list keeps made but does not draw: a
// row outside the list's view (made ahead of scrolling) or a row the list keeps aside for reuse.
QRectF visibleRect(QQuickItem *item, const QRectF &windowRect);

// The pop-ups shown over the window (sheets, menus, pickers): the items they draw in the window's
// overlay, and whether the topmost modal one makes everything below it inert.
struct PopupLayers
{
    // Items of the shown pop-ups; a text inside one of them is on the pop-up.
    QList<QQuickItem *> shown;
    // The shown pop-ups above the topmost modal one, that one included: while there is a modal
    // pop-up, only these can be read and used.
    QList<QQuickItem *> active;
    bool modal = false;
};

PopupLayers popupLayers(QQuickWindow *window);

// Whether a text is in front: on the topmost modal pop-up or one above it, or, with no modal
// pop-up, anywhere a shown pop-up does not cover.
bool inFront(QQuickItem *item, const QRectF &glyphs, const PopupLayers &layers);

// Scrolls every list the item sits in, down and sideways, so the whole item is in view, as a
// person would before clicking it. Lists a person cannot scroll are left alone (a list that
// follows the page's scrolling moves with the page).
bool scrollIntoView(QQuickItem *item);

// Where no item named `name` is made yet (a list makes only the rows near its view), scrolls the
// lists of the shown pop-ups (an open menu's) from their top to their end a view at a time, as a
// person scrolls looking for an entry, until one is made; a list that does not make it goes back
// to where it was. Whether one is made.
bool scrollUntilMade(QQuickWindow *window, const QString &name);

// The text an item shows, as the dumps write it (its line breaks as spaces); empty for none, or
// for a text of symbols only (an icon). A field shows what it displays: a password field's dots,
// never the typed key.
QString shownText(QQuickItem *item);

// A box as the dumps write it, "x,y,w,h", rounded to pixels.
QString boxText(const QRectF &rect);

// Runs the event loop until the window shows its next frame (at most a second).
void waitForFrame(QQuickWindow *window);

// The first visible item named `name`, shown or not; and the first the person can see.
QQuickItem *findNamed(QQuickWindow *window, const QString &name);
QQuickItem *findVisible(QQuickWindow *window, const QString &name);

// Whether a pop-up of the window (a sheet, a question, a menu) is opening or closing: shown but
// not yet, or no longer, open. Until it has come or gone, a click meant for what it covers would
// land on it or on its modal shade.
bool popupMoving(QQuickWindow *window);

} // namespace orvu::harness
