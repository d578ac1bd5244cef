// A card's chrome in a hardware scene graph (see CardChromeHardwareNode.h).

#include "CardChromeHardwareNode.h"

#include "ShadowSlices.h"

#include <QHash>
#include <QMutex>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGVertexColorMaterial>

namespace orvu::ui {

namespace {

// Shadow textures shared by every card of a window, released with the window's scene graph.
class ShadowTextures
{
public:
    // Returns a texture the cache keeps owning, so callers must not delete it. A hit reuses the
    // stored border and margin, and only a miss asks ShadowSlices for an image and uploads it.
    // When that image is null, nothing is cached and `border` and `margin` are left as the caller
    // set them.
    static QSGTexture *get(QQuickWindow *window, qreal radius, qreal blur, const QColor &colour, qreal dpr,
                           int *border, int *margin)
    {
        // One lock for all windows, as the threaded render loop gives each window its own render
        // thread and they share this cache.
        static QMutex mutex;
        static QHash<QQuickWindow *, QHash<ShadowSlices::Key, Entry>> cache;
        QMutexLocker lock(&mutex);
        auto windowEntry = cache.find(window);
        if (windowEntry == cache.end()) {
            windowEntry = cache.insert(window, {});
            // Connected when the window's entry is created, so the textures go with the scene
            // graph they were made for.
            QObject::connect(
                window, &QQuickWindow::sceneGraphInvalidated, window,
                [window] {
                    // Locked afresh, since this runs when the signal fires, long after `get`
                    // released its own lock.
                    QMutexLocker relock(&mutex);
                    for (const Entry &entry : cache.value(window))
                        delete entry.texture;
                    // Dropping the entry keeps later calls from finding deleted textures; the next
                    // `get` starts an empty one.
                    cache.remove(window);
                },
                Qt::DirectConnection);
        }
        // Size and offset are not in the key: they only move the slices' vertices, so a wide and a
        // narrow card can share a texture.
        const ShadowSlices::Key key = ShadowSlices::key(radius, blur, colour, dpr);
        auto found = windowEntry->find(key);
        if (found == windowEntry->end()) {
            const ShadowSlice slice = ShadowSlices::get(radius, blur, colour, dpr);
            if (slice.image.isNull())
                return nullptr;
            Entry entry{window->createTextureFromImage(slice.image), slice.border, slice.margin};
            entry.texture->setFiltering(QSGTexture::Linear);
            found = windowEntry->insert(key, entry);
        }
        *border = found->border;
        *margin = found->margin;
        return found->texture;
    }

private:
    // The border and margin are in device pixels, as the geometry functions expect them.
    struct Entry
    {
        QSGTexture *texture = nullptr;
        int border = 0;
        int margin = 0;
    };
};

// The shadow's nine slices as 16 vertices and 9 quads (chrome::shadowVertices).
void buildShadowGeometry(QSGGeometry *geometry, const ChromeLook &look, int borderPx, int marginPx, qreal dpr)
{
    // Four rows of four vertices, and 9 quads × 2 triangles × 3 corners = 54 indices.
    geometry->allocate(16, 54);
    QSGGeometry::TexturedPoint2D *vertices = geometry->vertexDataAsTexturedPoint2D();
    const std::array<chrome::TexturedVertex, 16> corners = chrome::shadowVertices(look, borderPx, marginPx, dpr);
    for (size_t i = 0; i < corners.size(); ++i)
        vertices[i].set(corners[i].x, corners[i].y, corners[i].u, corners[i].v);
    const std::array<quint16, 54> indices = chrome::shadowIndices();
    std::copy(indices.begin(), indices.end(), geometry->indexDataAsUShort());
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

// The fill and the border as one vertex-coloured triangle list (chrome::chromeMesh).
void buildChromeGeometry(QSGGeometry *geometry, const ChromeLook &look, qreal aa)
{
    const chrome::ChromeMesh mesh = chrome::chromeMesh(look, aa);
    // The counts change with the look, and allocating replaces the arrays, so the data pointers
    // are fetched only afterwards.
    geometry->allocate(int(mesh.vertices.size()), int(mesh.indices.size()));
    QSGGeometry::ColoredPoint2D *vertices = geometry->vertexDataAsColoredPoint2D();
    for (const chrome::ColouredVertex &vertex : mesh.vertices)
        (vertices++)->set(vertex.x, vertex.y, vertex.r, vertex.g, vertex.b, vertex.a);
    std::copy(mesh.indices.begin(), mesh.indices.end(), geometry->indexDataAsUShort());
    geometry->markVertexDataDirty();
    geometry->markIndexDataDirty();
}

} // namespace

// Must run where the window's scene graph may be changed, as it creates textures and nodes. `dpr`
// must not be zero, as it is divided by.
void CardChromeHardwareNode::update(QQuickWindow *window, const ChromeLook &look, qreal dpr)
{
    // The shadow first, so the chrome draws over it.
    int borderPx = 0, marginPx = 0;
    QSGTexture *texture = look.hasShadow()
        ? ShadowTextures::get(window, look.radius, look.blur, look.shadow, dpr, &borderPx, &marginPx)
        : nullptr;
    if (texture) {
        if (!m_shadow) {
            m_shadow = new QSGGeometryNode;
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 16, 54);
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            m_shadow->setGeometry(geometry);
            m_shadow->setFlag(QSGNode::OwnsGeometry);
            auto *material = new QSGTextureMaterial;
            material->setFiltering(QSGTexture::Linear);
            material->setHorizontalWrapMode(QSGTexture::ClampToEdge);
            material->setVerticalWrapMode(QSGTexture::ClampToEdge);
            m_shadow->setMaterial(material);
            m_shadow->setFlag(QSGNode::OwnsMaterial);
            // Prepended because the chrome node may already exist when a shadow first appears, and
            // earlier children are drawn first.
            prependChildNode(m_shadow);
        }
        // Set on each update, since a changed radius, blur, colour or scale means another texture.
        // The material does not own it.
        static_cast<QSGTextureMaterial *>(m_shadow->material())->setTexture(texture);
        buildShadowGeometry(m_shadow->geometry(), look, borderPx, marginPx, dpr);
        m_shadow->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    } else if (m_shadow) {
        // Also reached when the shadow's image is null. Deleting the node frees its geometry and
        // material, while the texture stays cached for other cards.
        removeChildNode(m_shadow);
        delete m_shadow;
        m_shadow = nullptr;
    }

    if (look.hasFill() || look.hasBorder()) {
        if (!m_chrome) {
            m_chrome = new QSGGeometryNode;
            // Starts empty, as buildChromeGeometry sizes it; the index type must match the mesh's
            // quint16.
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                             QSGGeometry::UnsignedShortType);
            geometry->setDrawingMode(QSGGeometry::DrawTriangles);
            m_chrome->setGeometry(geometry);
            m_chrome->setFlag(QSGNode::OwnsGeometry);
            m_chrome->setMaterial(new QSGVertexColorMaterial);
            m_chrome->setFlag(QSGNode::OwnsMaterial);
            appendChildNode(m_chrome);
        }
        // One device pixel in item units: at a ratio of 2 the fringe is 0.5 wide.
        buildChromeGeometry(m_chrome->geometry(), look, 1.0 / dpr);
        // The material holds no colour of its own, so even a pure colour change is a geometry
        // change.
        m_chrome->markDirty(QSGNode::DirtyGeometry);
    } else if (m_chrome) {
        removeChildNode(m_chrome);
        delete m_chrome;
        // Cleared so that a later look with a fill or border builds a new node.
        m_chrome = nullptr;
    }
}

} // namespace orvu::ui
