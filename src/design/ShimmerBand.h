#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The light band of the loading shimmer: a horizontal gradient across the item, clear, white at
// 35 % opacity in the middle, clear, added to what lies beneath (plus-lighter: the colours add
// up, clamped at white). Takes no input. Drawn by the hardware scene graph; the software
// renderer leaves it out.
class ShimmerBand : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr double peakOpacity = 0.35;

    explicit ShimmerBand(QQuickItem* parent = nullptr);

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
};
