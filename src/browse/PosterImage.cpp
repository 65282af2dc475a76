/*
 * Draws a picture as a single textured shape with a rounded outline, using textures shared between
 * items. On each paint, updatePaintNode takes the picture and its frame from the base class, makes
 * a key of window, picture and drawn size, and has the node change its texture only when that key
 * differs. The vertices are then rebuilt from the outline and the frame. A node holds one use of
 * its texture from show to drop, and the last release deletes the texture.
 */
#include "browse/PosterImage.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>

#include <QHash>
#include <QMutex>
#include <QPointer>

#include <cmath>

namespace {

constexpr int cornerSegments = 6;

// One texture per picture, window and drawn size, shared by every card that shows the picture
// at that size (the image cache hands out the same picture for the same address), freed with its
// last user. The texture holds the picture scaled to the size it is drawn at.
class SharedTextures {
public:
    struct Key {
        QQuickWindow* window = nullptr;
        qint64 picture = 0;
        QSize size;
        bool operator==(const Key&) const = default;
    };

    // The first call for a key makes the texture; later ones only raise the count. Each call must
    // be matched by one release with an equal key, or the texture is never freed.
    static QSGTexture* acquire(const Key& key, const QImage& image) {
        QMutexLocker lock(&mutex());
        Entry& e = table()[key];
        // A copy scaled to the drawn size is drawn one to one: it needs no smaller levels.
        if (!e.texture)
            e.texture = key.window->createTextureFromImage(RemoteImage::textureImage(image, key.size),
                                                           key.size == image.size()
                                                               ? QQuickWindow::TextureHasMipmaps
                                                               : QQuickWindow::CreateTextureOptions());
        ++e.users;
        return e.texture;
    }
    static void release(const Key& key) {
        QMutexLocker lock(&mutex());
        const auto it = table().find(key);
        if (it == table().end()) return;
        // With two users the first release leaves the count at 1 and keeps the texture; the second
        // reaches 0 and removes both texture and entry.
        if (--it->users > 0) return;
        delete it->texture;
        table().erase(it);
    }

private:
    struct Entry {
        QSGTexture* texture = nullptr;
        int users = 0;
    };
    static QHash<Key, Entry>& table() {
        static QHash<Key, Entry> t;
        return t;
    }
    // With a threaded render loop, windows have render threads of their own, so nodes of two
    // windows can reach the table at the same time.
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
};

size_t qHash(const SharedTextures::Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.window, key.picture, key.size.width(), key.size.height());
}

class PosterNode : public QSGGeometryNode {
public:
    PosterNode()
        : geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0, QSGGeometry::UnsignedShortType) {
        geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry);
        material.setFiltering(QSGTexture::Linear);
        setMaterial(&material);
    }
    ~PosterNode() override { drop(); }

    // Expects a key that differs from the current one: dropping first could otherwise delete a
    // texture only to build it again.
    void show(const SharedTextures::Key& k, const QImage& image) {
        drop();
        key = k;
        QSGTexture* texture = SharedTextures::acquire(key, image);
        material.setMipmapFiltering(texture->hasMipmaps() ? QSGTexture::Linear : QSGTexture::None);
        material.setTexture(texture);
        markDirty(QSGNode::DirtyMaterial);
    }
    void drop() {
        // A null window marks a node that holds no texture, so dropping twice releases once.
        if (key.window) SharedTextures::release(key);
        key = SharedTextures::Key();
        material.setTexture(nullptr);
    }

    QSGGeometry geometry;
    QSGTextureMaterial material;
    SharedTextures::Key key;
};

} // namespace

PosterImage::PosterImage(QQuickItem* parent) : RemoteImage(parent) {
    connect(this, &RemoteImage::pictureRectChanged, this, &QQuickItem::update);
}

void PosterImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void PosterImage::setRoundsBottom(bool on) {
    if (on == m_roundsBottom) return;
    m_roundsBottom = on;
    Q_EMIT radiusChanged();
    update();
}

QList<QPointF> PosterImage::outline(const QSizeF& size, qreal radius, int segments, bool roundsBottom) {
    const qreal w = size.width(), h = size.height();
    // Caps the radius at half the shorter side so that the arcs cannot overlap: 100 by 40 with
    // radius 30 gives 20.
    const qreal r = std::max<qreal>(0, std::min({radius, w / 2, h / 2}));
    QList<QPointF> points;
    if (r <= 0) return {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)};
    // Corner centres, clockwise from the top right, with the angle each arc starts at.
    const struct {
        QPointF centre;
        qreal start;
    } corners[] = {{{w - r, r}, -M_PI / 2}, {{w - r, h - r}, 0}, {{r, h - r}, M_PI / 2}, {{r, r}, M_PI}};
    for (int k = 0; k < 4; ++k) {
        const auto& c = corners[k];
        if (!roundsBottom && (k == 1 || k == 2)) {
            points.append(k == 1 ? QPointF(w, h) : QPointF(0, h));
            continue;
        }
        for (int i = 0; i <= segments; ++i) {
            // y points down, so growing angles run clockwise: the top right arc goes from (w - r,
            // 0) to (w, r).
            const qreal a = c.start + (M_PI / 2) * i / segments;
            points.append(c.centre + QPointF(r * std::cos(a), r * std::sin(a)));
        }
    }
    return points;
}

QSGNode* PosterImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QImage picture = image();
    const QRectF target = pictureRect();
    // Deleting the node also gives back its texture use, through the destructor.
    if (picture.isNull() || target.isEmpty() || width() <= 0 || height() <= 0 || !window()) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<PosterNode*>(old);
    if (!node) node = new PosterNode;
    const SharedTextures::Key key{
        window(), picture.cacheKey(),
        textureSize(picture.size(), target.size(), window()->effectiveDevicePixelRatio())};
    if (!(node->key == key)) node->show(key, picture);
    // The picture's framing cut to the item: the item's rectangle, or less where a fitted
    // picture leaves a margin.
    const QRectF bounds = QRectF(0, 0, width(), height()).intersected(target);
    const QList<QPointF> rim = outline(bounds.size(), m_radius, cornerSegments, m_roundsBottom);
    QSGGeometry& g = node->geometry;
    // One centre vertex plus the rim, and one triangle per rim point: four round corners of 7
    // points need 29 vertices and 84 indices.
    g.allocate(int(rim.size()) + 1, int(rim.size()) * 3);
    auto* v = g.vertexDataAsTexturedPoint2D();
    // Texture coordinates are measured against the whole frame, not the visible part. A frame from
    // -20 to 120 over an item 100 wide samples from 20/140 to 120/140, which crops the picture
    // instead of squeezing it.
    auto place = [&](int i, QPointF p) {
        p += bounds.topLeft();
        v[i].set(float(p.x()), float(p.y()), float((p.x() - target.x()) / target.width()),
                 float((p.y() - target.y()) / target.height()));
    };
    place(0, QPointF(bounds.width() / 2, bounds.height() / 2));
    for (int i = 0; i < rim.size(); ++i)
        place(i + 1, rim[i]);
    quint16* index = g.indexDataAsUShort();
    const int n = int(rim.size());
    for (int i = 0; i < n; ++i) {
        index[3 * i] = 0;
        index[3 * i + 1] = quint16(1 + i);
        // The modulo closes the fan: with 28 rim points the last triangle is 0, 28, 1.
        index[3 * i + 2] = quint16(1 + (i + 1) % n);
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
