#include "design/Grain.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>

#include <algorithm>

#include <cstdint>

QImage GrainTexture::make(int size, bool light) {
    QImage image(size, size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return image;
    image.fill(0);
    std::uint64_t x = 0x9e3779b97f4a7c15ULL;
    for (int row = 0; row < size; ++row) {
        uchar* pixel = image.scanLine(row);
        for (int column = 0; column < size; ++column, pixel += 4) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            const auto b = unsigned((x >> 24) & 0xFF);
            const auto a = uchar(b * 18 / 255);
            pixel[3] = a;
            if (light) pixel[0] = pixel[1] = pixel[2] = a;
        }
    }
    return image;
}

const QImage& GrainTexture::light() {
    static const QImage image = make(160, true);
    return image;
}

const QImage& GrainTexture::dark() {
    static const QImage image = make(160, false);
    return image;
}

GrainLayer::GrainLayer(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void GrainLayer::setLightGrain(bool light) {
    if (light == m_light) return;
    m_light = light;
    m_textureStale = true;
    Q_EMIT lightGrainChanged();
    update();
}

void GrainLayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

void GrainLayer::releaseResources() {
    m_textureStale = true;
}

namespace {

// A textured rectangle whose texture repeats across it.
class TiledNode : public QSGGeometryNode {
public:
    explicit TiledNode(QSGTexture* texture)
        : m_texture(texture), m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4) {
        m_material.setTexture(texture);
        m_material.setHorizontalWrapMode(QSGTexture::Repeat);
        m_material.setVerticalWrapMode(QSGTexture::Repeat);
        m_material.setFiltering(QSGTexture::Nearest);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }
    ~TiledNode() override { delete m_texture; }

    void setRect(const QRectF& rect) {
        const QSize size = m_texture->textureSize();
        QSGGeometry::updateTexturedRectGeometry(&m_geometry, rect,
                                                QRectF(0, 0, rect.width() / std::max(1, size.width()),
                                                       rect.height() / std::max(1, size.height())));
        markDirty(DirtyGeometry);
    }

private:
    QSGTexture* m_texture;
    QSGTextureMaterial m_material;
    QSGGeometry m_geometry;
};

} // namespace

QSGNode* GrainLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QImage& image = m_light ? GrainTexture::light() : GrainTexture::dark();
    if (width() <= 0 || height() <= 0 || image.isNull() || !window()) {
        delete old;
        m_textureStale = true;
        return nullptr;
    }
    auto* node = static_cast<TiledNode*>(old);
    if (node && m_textureStale) {
        // A new node for the other texture; the old one takes its texture with it.
        delete node;
        node = nullptr;
    }
    if (!node) {
        // A texture of its own (not in an atlas), so that it can repeat.
        node = new TiledNode(window()->createTextureFromImage(image));
        m_textureStale = false;
    }
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}
