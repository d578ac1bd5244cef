#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>

#include <memory>

namespace orvu::ui {

class HistorySeries;

// The plot area of a history chart (QML: HistoryPlot): the faint grid lines of the series' axes,
// one straight line through the series' points in series order and a dot on each (a point marked
// for review stays off the line: a ring in `markColor` shows where it would be), all in one
// picture that is drawn on a worker thread whenever the series, the colours or the size change,
// so a long series costs the GUI thread nothing but showing the finished picture. Until the
// first picture is ready the item shows nothing; a newer one replaces it as a whole. The axis
// labels are for the view to place: `dateLabels` ({"text", "x"}) and `valueLabels` ({"text",
// "y"}) give each grid line's label and its position in the item.
class HistoryPlot : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(orvu::ui::HistorySeries *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(QColor gridColor READ gridColor WRITE setGridColor NOTIFY styleChanged)
    Q_PROPERTY(QColor markColor READ markColor WRITE setMarkColor NOTIFY styleChanged)
    // The dot's area in square points (its diameter is the square root).
    Q_PROPERTY(qreal dotArea READ dotArea WRITE setDotArea NOTIFY styleChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY styleChanged)
    // The points on the line, and the points marked for review (rings).
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointsChanged)
    Q_PROPERTY(int markedCount READ markedCount NOTIFY pointsChanged)
    Q_PROPERTY(QVariantList dateLabels READ dateLabels NOTIFY labelsChanged)
    Q_PROPERTY(QVariantList valueLabels READ valueLabels NOTIFY labelsChanged)
    // The number of pictures finished so far (for tests and benchmarks).
    Q_PROPERTY(int drawnPictures READ drawnPictures NOTIFY pictureChanged)

public:
    explicit HistoryPlot(QQuickItem *parent = nullptr);
    ~HistoryPlot() override;

    HistorySeries *history() const;
    void setHistory(HistorySeries *history);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &color);
    QColor markColor() const { return m_markColor; }
    void setMarkColor(const QColor &color);
    qreal dotArea() const { return m_dotArea; }
    void setDotArea(qreal area);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    int pointCount() const { return int(m_points.size()); }
    int markedCount() const { return int(m_marked.size()); }
    QVariantList dateLabels() const;
    QVariantList valueLabels() const;
    int drawnPictures() const { return m_drawnPictures; }

    // The point at `index` of the line in series order: x the date in ms since the epoch, y the
    // value.
    Q_INVOKABLE QPointF pointAt(int index) const;

    // What the picture shows, in the item's own coordinates.
    struct Scene
    {
        QSizeF size;
        qreal pixelRatio = 1;
        QColor color;
        QColor gridColor;
        QColor markColor;
        qreal dotDiameter = 0;
        qreal lineWidth = 0;
        QList<qreal> verticalLines;
        QList<qreal> horizontalLines;
        QList<QPointF> points;
        QList<QPointF> marked;
    };
    // Draws `scene` (on any thread).
    static QImage draw(const Scene &scene);

Q_SIGNALS:
    void historyChanged();
    void styleChanged();
    void pointsChanged();
    void labelsChanged();
    void pictureChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // Reads the series again and draws it.
    void takeSeries();
    // Starts drawing the current scene on a worker thread (a drawing under way is superseded).
    void redraw();
    void accept(quint64 generation, QImage picture);
    qreal xOf(double date) const;
    qreal yOf(double value) const;

    // Shared with the drawings under way: they hand their picture back only while the item lives.
    struct Link
    {
        QMutex mutex;
        HistoryPlot *item = nullptr;
    };

    QPointer<HistorySeries> m_history;
    QMetaObject::Connection m_connection;
    QColor m_color = Qt::blue;
    QColor m_gridColor = Qt::lightGray;
    QColor m_markColor = Qt::red;
    qreal m_dotArea = 54;
    qreal m_lineWidth = 2;
    // The series: (date ms, value), on the line and marked for review.
    QList<QPointF> m_points;
    QList<QPointF> m_marked;
    double m_xMin = 0, m_xMax = 1, m_yMin = 0, m_yMax = 1;
    QList<double> m_xTicks, m_yTicks;
    QStringList m_xLabels, m_yLabels;
    std::shared_ptr<Link> m_link;
    quint64 m_generation = 0;
    bool m_redrawQueued = false;
    QImage m_picture;
    bool m_pictureChanged = false;
    int m_drawnPictures = 0;
};

} // namespace orvu::ui
