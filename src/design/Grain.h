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
// The grain at `strength` (0...1) laid over the opaque `backing`, tiled over size (opaque RGB32),
// each pixel as the scene graph blends the texture drawn at that opacity over the colour.
QImage composed(QSize size, bool light, double strength, QColor backing);
} // namespace GrainTexture

// The grain tiled over the item, one texture pixel per point: the light texture when
// lightGrain is set, the dark one otherwise, at `strength`. With an opaque `backing` colour the
// item also fills itself with that colour under the grain, drawn as one opaque picture (a window
// redraws its whole backdrop each frame, and one opaque layer costs far less than a fill and a
// blended layer over it). Takes no pointer input.
class GrainLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lightGrain READ lightGrain WRITE setLightGrain NOTIFY lightGrainChanged)
    Q_PROPERTY(double strength READ strength WRITE setStrength NOTIFY strengthChanged)
    Q_PROPERTY(QColor backing READ backing WRITE setBacking NOTIFY backingChanged)
public:
    explicit GrainLayer(QQuickItem* parent = nullptr);

    bool lightGrain() const { return m_light; }
    void setLightGrain(bool light);
    double strength() const { return m_strength; }
    void setStrength(double strength);
    QColor backing() const { return m_backing; }
    void setBacking(const QColor& backing);

Q_SIGNALS:
    void lightGrainChanged();
    void strengthChanged();
    void backingChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void releaseResources() override;

private:
    bool backed() const { return m_backing.alpha() == 255; }

    bool m_light = true;
    double m_strength = 1;
    QColor m_backing = Qt::transparent;
    bool m_textureStale = true;
};
