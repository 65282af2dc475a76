#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "player/PlaybackController.h"

namespace player {
struct SurfaceLink;
}

// The Qt Quick item libmpv draws the video into, through an OpenGL render context that the item's
// renderer makes in the render pass (the scene graph must use OpenGL). The player's chrome is
// drawn over it like over any item. When the item is in a window it starts its controller's
// engine; when the accepted drawable size changes it asks the controller for a refit.
class VideoSurface : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlaybackController* controller READ controller WRITE setController NOTIFY controllerChanged)
    // The framebuffer's pixel size as last accepted by the size guard (empty before the first).
    Q_PROPERTY(QSize drawableSize READ drawableSize NOTIFY drawableSizeChanged)

public:
    explicit VideoSurface(QQuickItem* parent = nullptr);
    ~VideoSurface() override;

    PlaybackController* controller() const { return m_controller; }
    void setController(PlaybackController* controller);
    QSize drawableSize() const { return m_drawableSize; }

    Renderer* createRenderer() const override;

    // The size guard: a requested pixel size whose width or height, truncated, is below 2 (or is
    // not finite) leaves the previous size; any other is taken, truncated.
    static QSize guardedSize(double width, double height, QSize previous);

Q_SIGNALS:
    void controllerChanged();
    void drawableSizeChanged();
    // Each new video frame libmpv rendered into the framebuffer (GUI thread, queued).
    void frameRendered();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    friend class VideoRenderer;
    void attachIfReady();
    void noteDrawableSize(QSize size);

    QPointer<PlaybackController> m_controller;
    QSize m_drawableSize;
    std::shared_ptr<player::SurfaceLink> m_link;
};
