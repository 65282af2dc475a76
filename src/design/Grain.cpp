#include "design/Grain.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGNode>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

// A colour channel in 0...1 as an 8-bit framebuffer takes it: to the nearest step, halves to
// the even one.
int toByte(float value) {
    return std::clamp(int(std::lrint(value * 255.0f)), 0, 255);
}

} // namespace

QImage GrainTexture::composed(QSize size, bool light, double strength, QColor backing) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const QImage& grain = light ? GrainTexture::light() : GrainTexture::dark();
    const int side = grain.width();
    const float s = float(std::clamp(strength, 0.0, 1.0));
    const int under[3] = {backing.red(), backing.green(), backing.blue()};
    // One tile: the texel (read as byte x 1/255) at that opacity, premultiplied, then over the
    // backing as source + destination x (1 - source alpha), each step rounded to 8 bits, in the
    // order and the float steps the scene graph's shader and blending take.
    QImage tile(side, side, QImage::Format_RGB32);
    for (int row = 0; row < side; ++row) {
        const uchar* texel = grain.constScanLine(row);
        auto* out = reinterpret_cast<QRgb*>(tile.scanLine(row));
        for (int column = 0; column < side; ++column, texel += 4) {
            const int alpha = toByte(float(texel[3]) * (1.0f / 255.0f) * s);
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const int source = toByte(float(texel[c]) * (1.0f / 255.0f) * s);
                const int kept = (under[c] * (255 - alpha) + 127) / 255;
                channel[c] = std::min(255, source + kept);
            }
            out[column] = qRgb(channel[0], channel[1], channel[2]);
        }
    }
    for (int row = 0; row < size.height(); ++row) {
        const auto* from = reinterpret_cast<const QRgb*>(tile.constScanLine(row % side));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < size.width(); column += side)
            std::memcpy(to + column, from, sizeof(QRgb) * size_t(std::min(side, size.width() - column)));
    }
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

void GrainLayer::setStrength(double strength) {
    if (strength == m_strength) return;
    m_strength = strength;
    if (backed()) m_textureStale = true;
    Q_EMIT strengthChanged();
    update();
}

void GrainLayer::setBacking(const QColor& backing) {
    if (backing == m_backing) return;
    m_backing = backing;
    m_textureStale = true;
    Q_EMIT backingChanged();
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

// A textured rectangle, one texture pixel per point: the texture repeats across it (tiled) or
// covers it from its top-left corner (a picture at least as large as the rectangle). Under an
// opacity node that gives the layer's strength where the texture does not hold it.
class GrainNode : public QSGOpacityNode {
public:
    GrainNode(QSGTexture* texture, bool tiled)
        : m_texture(texture), m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4) {
        QSGOpaqueTextureMaterial* material =
            tiled ? static_cast<QSGOpaqueTextureMaterial*>(&m_blended) : &m_opaque;
        material->setTexture(texture);
        const QSGTexture::WrapMode wrap = tiled ? QSGTexture::Repeat : QSGTexture::ClampToEdge;
        material->setHorizontalWrapMode(wrap);
        material->setVerticalWrapMode(wrap);
        material->setFiltering(QSGTexture::Nearest);
        m_quad.setGeometry(&m_geometry);
        m_quad.setMaterial(material);
        m_quad.setFlag(OwnedByParent, false);
        appendChildNode(&m_quad);
    }
    ~GrainNode() override {
        removeChildNode(&m_quad);
        delete m_texture;
    }

    QSize textureSize() const { return m_texture->textureSize(); }

    void setRect(const QRectF& rect) {
        const QSize size = m_texture->textureSize();
        QSGGeometry::updateTexturedRectGeometry(&m_geometry, rect,
                                                QRectF(0, 0, rect.width() / std::max(1, size.width()),
                                                       rect.height() / std::max(1, size.height())));
        m_quad.markDirty(DirtyGeometry);
    }

private:
    QSGTexture* m_texture;
    QSGTextureMaterial m_blended;
    QSGOpaqueTextureMaterial m_opaque;
    QSGGeometry m_geometry;
    QSGGeometryNode m_quad;
};

// Whole tiles covering `size` points.
QSize tilesCovering(QSizeF size, int side) {
    return {side * int(std::ceil(size.width() / side)), side * int(std::ceil(size.height() / side))};
}

} // namespace

QSGNode* GrainLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QImage& image = m_light ? GrainTexture::light() : GrainTexture::dark();
    if (width() <= 0 || height() <= 0 || image.isNull() || !window()) {
        delete old;
        m_textureStale = true;
        return nullptr;
    }
    auto* node = static_cast<GrainNode*>(old);
    // A backed picture covers the item from its corner; it is made again when the item outgrows it.
    const QSize covering = tilesCovering(size(), image.width());
    if (node && (m_textureStale || (backed() && (node->textureSize().width() < covering.width() ||
                                                 node->textureSize().height() < covering.height())))) {
        // A new node for the other texture; the old one takes its texture with it.
        delete node;
        node = nullptr;
    }
    if (!node) {
        if (backed()) {
            node = new GrainNode(window()->createTextureFromImage(
                                     GrainTexture::composed(covering, m_light, m_strength, m_backing)),
                                 false);
        } else {
            // A texture of its own (not in an atlas), so that it can repeat.
            node = new GrainNode(window()->createTextureFromImage(image), true);
        }
        m_textureStale = false;
    }
    node->setOpacity(backed() ? 1.0 : std::clamp(m_strength, 0.0, 1.0));
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}
