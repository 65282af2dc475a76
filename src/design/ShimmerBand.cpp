/*
 * Draws a band of light that rises from nothing at the left edge to its peak in the middle and
 * falls back to nothing at the right. The node is built on the first paint and reused, while its
 * vertices are written anew on each paint, so a resize only has to request an update.
 */
#include "design/ShimmerBand.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <cmath>

ShimmerBand::ShimmerBand(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void ShimmerBand::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* ShimmerBand::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 6);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node->setGeometry(geometry);
        // The ownership flags make the node delete its geometry and material along with itself.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    // Premultiplied colour with zero alpha: the scene graph's blending (source plus destination
    // times one minus source alpha) then adds the colour to what is beneath.
    const auto light = uchar(std::lround(peakOpacity * 255));
    const float w = float(width()), h = float(height());
    QSGGeometry::ColoredPoint2D* v = node->geometry()->vertexDataAsColoredPoint2D();
    v[0].set(0, 0, 0, 0, 0, 0);
    v[1].set(0, h, 0, 0, 0, 0);
    // The strip runs top, bottom, top, bottom through three columns, and colours are interpolated
    // between them: at width 200 the peak is at x = 100, and x = 50 gets half of it.
    v[2].set(w / 2, 0, light, light, light, 0);
    v[3].set(w / 2, h, light, light, light, 0);
    v[4].set(w, 0, 0, 0, 0, 0);
    v[5].set(w, h, 0, 0, 0, 0);
    // The scene graph does not notice direct writes to vertex data, so it has to be told.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
