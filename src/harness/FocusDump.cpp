#include "FocusDump.h"

#include "WindowItems.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace orvu::harness {

namespace {

QString box(const QRectF &rect)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(qRound(rect.x()))
        .arg(qRound(rect.y()))
        .arg(qRound(rect.width()))
        .arg(qRound(rect.height()));
}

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

// The pixels of `image` within `area` as opaque colours (what a conversion of the whole picture
// to RGB32 would hold there), converting only the box: a grab is the size of the window.
QImage opaqueBox(const QImage &image, const QRect &area)
{
    return image.copy(area).convertToFormat(QImage::Format_RGB32);
}

// Pixels of `after` that differ from `before` by `threshold` or more in a channel, within `area`.
int changedPixels(const QImage &before, const QImage &after, const QRect &area, int threshold)
{
    const QRect inside = area & before.rect() & after.rect();
    if (inside.isEmpty())
        return 0;
    const QImage a = opaqueBox(before, inside);
    const QImage b = opaqueBox(after, inside);
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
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
    QImage without;

    // The window with the keyboard on an empty item of its own (in no scroll area, so nothing
    // moves), then with it back: the first picture after the keyboard comes back (a text cursor
    // starts a blink shown).
    const QVariant reason = focus->property("focusReason");
    {
        QQuickItem elsewhere(window->contentItem());
        elsewhere.forceActiveFocus(Qt::OtherFocusReason);
        without = window->grabWindow();
        focus->forceActiveFocus(reason.isValid() ? Qt::FocusReason(reason.toInt()) : Qt::OtherFocusReason);
    }
    const QImage with = window->grabWindow();
    const qreal scale = with.width() / std::max<qreal>(1, window->width());
    // Near the item: its own ring, or the frame of the field it is the text of.
    const QRectF around = itemBox.adjusted(-16, -16, 16, 16) & windowRect;
    const QRect pixels = QRectF(around.topLeft() * scale, around.size() * scale).toAlignedRect();

    QString dump;
    dump += QStringLiteral("focus\t") + (focus->objectName().isEmpty() ? QStringLiteral("-") : focus->objectName())
        + QLatin1Char('\n');
    dump += QStringLiteral("focus.type\t") + typeName(focus) + QLatin1Char('\n');
    dump += QStringLiteral("focus.within\t") + within + QLatin1Char('\n');
    dump += QStringLiteral("focus.tabStop\t") + (focus->activeFocusOnTab() ? QStringLiteral("yes") : QStringLiteral("no"))
        + QLatin1Char('\n');
    dump += QStringLiteral("focus.box\t") + box(itemBox) + QLatin1Char('\n');
    dump += QStringLiteral("focus.shown\t") + box(shown) + QLatin1Char('\n');
    // A menu's entry shows the keyboard by its highlight, which stays while the keyboard is away.
    dump += QStringLiteral("focus.highlighted\t")
        + (focus->property("highlighted").toBool() ? QStringLiteral("yes") : QStringLiteral("no")) + QLatin1Char('\n');
    dump += QStringLiteral("focus.ring\t") + QString::number(changedPixels(without, with, pixels, 40)) + QLatin1Char('\n');
    return dump;
}

} // namespace orvu::harness
