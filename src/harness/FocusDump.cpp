#include "FocusDump.h"

#include "ScreenPicture.h"
#include "WindowItems.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace orvu::harness {

namespace {

// The QML type of an item (its file's name for a QML component), else its C++ class.
QString typeName(const QQuickItem *item)
{
    for (const QMetaObject *meta = item->metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        // A QML component's class is "Name_QMLTYPE_12".
        const qsizetype marker = name.indexOf(QLatin1String("_QMLTYPE_"));
        if (marker > 0)
            return name.left(marker);
        if (!name.contains(QLatin1String("_QML_")))
            return name;
    }
    return QStringLiteral("?");
}

// Pixels of `after` that differ from `before` by `threshold` or more in a channel (two pictures of
// the same area).
int changedPixels(const QImage &before, const QImage &after, int threshold)
{
    if (before.size() != after.size() || before.format() != QImage::Format_RGB32
        || after.format() != QImage::Format_RGB32)
        return 0;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            const QRgb pa = rowA[x];
            const QRgb pb = rowB[x];
            const int most = std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                                       std::abs(qBlue(pa) - qBlue(pb))});
            if (most >= threshold)
                ++changed;
        }
    }
    return changed;
}

// The keyboard taken from `focus` to an empty item of the harness's own while `look` runs, then
// given back with the reason it had. The empty item sits in no scroll area, so nothing moves: in
// the pop-up that holds `focus` (a sheet's, a menu's), as when Tab moves on within it, else in
// the window's content.
template<typename Look>
void withoutKeyboard(QQuickWindow *window, QQuickItem *focus, Look look)
{
    const QVariant reason = focus->property("focusReason");
    QQuickItem *home = window->contentItem();
    for (QQuickItem *at = focus->parentItem(); at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem")) {
            home = at;
            break;
        }
    }
    QQuickItem elsewhere(home);
    elsewhere.forceActiveFocus(Qt::OtherFocusReason);
    look();
    focus->forceActiveFocus(reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason);
}

// The pixels of `area` (window coordinates) that change when the keyboard leaves `focus`: the
// picture without it, then the first picture after it comes back (a text cursor starts a blink
// shown).
int ringAround(QQuickWindow *window, QQuickItem *focus, const QRect &area)
{
    QImage without;
    withoutKeyboard(window, focus, [&] { without = windowPicture(window, area); });
    return changedPixels(without, windowPicture(window, area), 40);
}

} // namespace

QString focusDump(QQuickWindow *window)
{
    QQuickItem *focus = window->activeFocusItem();
    if (!focus || focus == window->contentItem())
        return QStringLiteral("focus\t(none)\n");
    QString within = QStringLiteral("-");
    for (QQuickItem *at = focus->parentItem(); at; at = at->parentItem()) {
        if (!at->objectName().isEmpty()) {
            within = at->objectName();
            break;
        }
    }
    const QRectF windowRect(QPointF(0, 0), window->size());
    const QRectF itemBox = focus->mapRectToScene(QRectF(0, 0, focus->width(), focus->height()));
    const QRectF shown = visibleRect(focus, windowRect);
    // Near the item: its own ring, or the frame of the field it is the text of.
    const QRect around = itemBox.adjusted(-16, -16, 16, 16).toAlignedRect() & windowRect.toAlignedRect();

    const int ring = ringAround(window, focus, around);

    QString dump;
    dump += QStringLiteral("focus\t") + (focus->objectName().isEmpty() ? QStringLiteral("-") : focus->objectName())
        + QLatin1Char('\n');
    dump += QStringLiteral("focus.type\t") + typeName(focus) + QLatin1Char('\n');
    dump += QStringLiteral("focus.within\t") + within + QLatin1Char('\n');
    dump += QStringLiteral("focus.tabStop\t") + (focus->activeFocusOnTab() ? QStringLiteral("yes") : QStringLiteral("no"))
        + QLatin1Char('\n');
    dump += QStringLiteral("focus.box\t") + boxText(itemBox) + QLatin1Char('\n');
    dump += QStringLiteral("focus.shown\t") + boxText(shown) + QLatin1Char('\n');
    // A menu's entry shows the keyboard by its highlight, which stays while the keyboard is away.
    dump += QStringLiteral("focus.highlighted\t")
        + (focus->property("highlighted").toBool() ? QStringLiteral("yes") : QStringLiteral("no")) + QLatin1Char('\n');
    dump += QStringLiteral("focus.ring\t") + QString::number(ring) + QLatin1Char('\n');
    return dump;
}

} // namespace orvu::harness
