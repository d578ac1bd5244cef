#pragma once

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QQuickPaintedItem>
#include <QVariantList>

namespace orvu::ui {

// Vector shapes painted with QPainter, antialiased: smooth edges in the OpenGL and the software
// scene graph alike, without a multisampled layer or an extra render pass. A subclass lists its
// parts (paths filled, then stroked, in order).
//
// With OpenGL (or any hardware scene graph) the parts are painted into one texture at the
// window's device pixel ratio, repainted when the item's size, its device pixel ratio or one of
// its inputs changes; something that turns turns the item (its `rotation`), never repaints. With
// the software scene graph they are painted into an image of their own the first time a frame
// draws the item after such a change (not before: a frame that leaves it out, as under an opaque
// cover, pays nothing for it), without the texture's second copy of the pixels that is made,
// cleared and copied again before anything is drawn.
//
// The parts are drawn `margin` inside the item's bounds, so a stroke centred on a shape's edge is
// not cut off: lay the item out `margin` larger on every side than the shapes' box.
class PathPainting : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    struct Part
    {
        QPainterPath path;
        QBrush fill = Qt::NoBrush;
        QPen stroke = Qt::NoPen;
    };

    explicit PathPainting(QQuickItem *parent = nullptr);

    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    // The shapes' box: the item's size less the margin on each side.
    QSizeF shapeSize() const;
    // What the item draws in the shapes' box, in order.
    virtual QList<Part> parts() const { return {}; }

    void paint(QPainter *painter) override;

    // A linear gradient from `from` to `to` through `stops` spread evenly (first, …, last).
    static QBrush evenGradient(QPointF from, QPointF to, const QList<QColor> &stops);
    // Colours from QML's list, and back.
    static QList<QColor> colours(const QVariantList &list);
    static QVariantList variants(const QList<QColor> &colours);

Q_SIGNALS:
    void marginChanged();
    // One of a subclass's inputs changed (the notification of each of their properties).
    void inputsChanged();

protected:
    // Stores an input that changed and repaints; false when it had that value already.
    template<typename T>
    bool changeInput(T &field, const T &value)
    {
        if (field == value)
            return false;
        field = value;
        update();
        return true;
    }
    // Stores a subclass's input and announces it, when it changed.
    template<typename T>
    void setInput(T &field, const T &value)
    {
        if (changeInput(field, value))
            Q_EMIT inputsChanged();
    }

    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;

private:
    qreal m_margin = 0;
};

// The logo's rounded tile (the shapes' box is its square; corner radius 0.29 × side), filled with
// a diagonal gradient from the top-leading to the bottom-trailing corner through `stops` (first,
// middle, last) and outlined in faint white.
class LogoTilePainting : public orvu::ui::PathPainting
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY inputsChanged)

public:
    using PathPainting::PathPainting;

    QVariantList stops() const { return variants(m_stops); }
    void setStops(const QVariantList &stops);

    QList<Part> parts() const override;

private:
    QList<QColor> m_stops;
};

// A painting of one colour, `color` (white unless set).
class ColouredPathPainting : public orvu::ui::PathPainting
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY inputsChanged)

public:
    using PathPainting::PathPainting;

    QColor color() const { return m_color; }
    void setColor(const QColor &colour);

private:
    QColor m_color = Qt::white;
};

// The logo's mark: one line with round ends and joins stroked in `color`, down the leading side,
// round the bottom and up the trailing side, scaled to the shapes' square box.
class LogoMarkPainting : public orvu::ui::ColouredPathPainting
{
    Q_OBJECT
    QML_ELEMENT

public:
    using ColouredPathPainting::ColouredPathPainting;

    QList<Part> parts() const override;
};

// An indeterminate progress ring: a full track in `color` at 0.22 opacity and, over it, a head of
// 100 degrees from twelve o'clock clockwise in `color` with round ends; lines 2 wide, inset 1.5
// from the shapes' box.
class SpinnerPainting : public orvu::ui::ColouredPathPainting
{
    Q_OBJECT
    QML_ELEMENT

public:
    using ColouredPathPainting::ColouredPathPainting;

    QList<Part> parts() const override;
};

// A symbol of the symbol table that the icon font has no fitting glyph for, drawn in `color` on
// the icon font's 24-unit grid scaled to the shapes' square box (kit/Symbol.qml places it where
// the glyph would be). `name` is a name for which Symbols::drawn() holds; any other draws nothing.
class SymbolPainting : public orvu::ui::ColouredPathPainting
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY inputsChanged)

public:
    using ColouredPathPainting::ColouredPathPainting;

    QString name() const { return m_name; }
    void setName(const QString &name);

    QList<Part> parts() const override;

private:
    QString m_name;
};

} // namespace orvu::ui
