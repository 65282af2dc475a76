#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGTexture;

// The film grain laid over the window's backdrop: one fixed noise pattern, the same on every
// launch, as white or black specks of at most 18/255 opacity.
namespace GrainTexture {
// A size x size premultiplied RGBA picture (bytes red, green, blue, alpha per pixel, rows from
// the top) from a 64-bit xorshift generator started at 0x9e3779b97f4a7c15: per pixel, three
// shifts (13 left, 7 right, 17 left), then bits 24-31 scaled to 0...18 as its alpha; light
// grain has its colour bytes equal to the alpha, dark grain zero.
QImage make(int size, bool light);
// The two 160 x 160 textures, made once, on first use.
const QImage& light();
const QImage& dark();
} // namespace GrainTexture

// The grain tiled over the item, one texture pixel per point: the light texture when
// lightGrain is set, the dark one otherwise. Takes no pointer input.
class GrainLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lightGrain READ lightGrain WRITE setLightGrain NOTIFY lightGrainChanged)
public:
    explicit GrainLayer(QQuickItem* parent = nullptr);

    bool lightGrain() const { return m_light; }
    void setLightGrain(bool light);

Q_SIGNALS:
    void lightGrainChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void releaseResources() override;

private:
    bool m_light = true;
    bool m_textureStale = true;
};
