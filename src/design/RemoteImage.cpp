/*
 * Fetches a picture through ImageCache, works out where it lies in the item, and draws it from a
 * texture scaled to that size. A new address leads to load(), which answers from memory or starts
 * a detached request; both end in setImage() and setFailed(). Changes of picture, framing or size
 * schedule a repaint, and updatePaintNode() then passes the current state to pictureNode(). A
 * generation counter ties each request to the load that started it, and a dirty flag carries a new
 * picture over to the next paint.
 */
#include "design/RemoteImage.h"

#include "artwork/ImageCache.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

VANTILE_LOCAL_LOG(lcArtwork, "artwork")

namespace {

// The node keeps the texture of the picture it was made from.
class PictureNode : public QSGNode {
public:
    QSGImageNode* image = nullptr;
    // Cache key of the image last uploaded; a different key means that the texture is out of date.
    qint64 key = 0;
    QSize size; // of the texture
};

} // namespace

RemoteImage::RemoteImage(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

QRectF RemoteImage::pictureRect(const QSizeF& frame, const QSizeF& picture, ContentMode mode, qreal focal,
                                qreal zoom, qreal hiddenTop) {
    const qreal W = frame.width(), H = frame.height();
    const qreal iw = picture.width(), ih = picture.height();
    // Guards the divisions below; the empty rectangle also makes pictureNode() draw nothing.
    if (iw <= 0 || ih <= 0) return QRectF();
    if (mode == Fit) {
        const qreal s = std::min(W / iw, H / ih);
        return QRectF((W - iw * s) / 2, (H - ih * s) / 2, iw * s, ih * s);
    }
    if (focal == 0.5 && zoom == 1 && hiddenTop == 0) {
        // A 400 x 400 picture in a 200 x 100 frame gets s = 0.5 and lands at (0, -50), 200 x 200.
        const qreal s = std::max(W / iw, H / ih);
        return QRectF((W - iw * s) / 2, (H - ih * s) / 2, iw * s, ih * s);
    }
    const qreal sx = W / std::max<qreal>(iw, 1);
    const qreal sy = H / std::max<qreal>(ih, 1);
    const qreal s = std::max(sx, sy) * zoom;
    const qreal x = (W - iw * s) / 2;
    const qreal y =
        std::min(std::max(hiddenTop + (H - hiddenTop) / 2 - ih * s * focal, H - ih * s), qreal(0));
    return QRectF(x, y, iw * s, ih * s);
}

QSize RemoteImage::textureSize(const QSize& picture, const QSizeF& drawn, qreal devicePixelRatio) {
    // The small subtraction keeps floating-point noise from adding a pixel: 300.0000001 stays 300
    // rather than becoming 301.
    const QSize pixels(int(std::ceil(drawn.width() * devicePixelRatio - 1e-6)),
                       int(std::ceil(drawn.height() * devicePixelRatio - 1e-6)));
    if (pixels.isEmpty() || pixels.width() >= picture.width() || pixels.height() >= picture.height())
        return picture;
    return pixels;
}

QImage RemoteImage::textureImage(const QImage& picture, const QSize& size) {
    if (size == picture.size() || size.isEmpty()) return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRectF RemoteImage::pictureRect() const {
    if (m_image.isNull()) return QRectF();
    return pictureRect(size(), QSizeF(m_image.size()), m_contentMode, m_focal, m_zoom, m_hiddenTop);
}

void RemoteImage::setUrl(const QUrl& url) {
    if (url == m_url) return;
    m_url = url;
    Q_EMIT urlChanged();
    if (isComponentComplete()) {
        load();
    } else {
        // A picture in memory is there from the start, before the first frame.
        setImage(ImageCache::peek(m_url));
    }
}

void RemoteImage::componentComplete() {
    QQuickItem::componentComplete();
    load();
}

void RemoteImage::load() {
    // Counted before any early return, so that an empty address or a memory hit also invalidates a
    // request still under way.
    const quint64 generation = ++m_generation;
    if (m_url.isEmpty()) {
        // A picture already shown stays; the symbol shows only without one.
        setFailed(true);
        return;
    }
    const QImage hit = ImageCache::peek(m_url);
    if (!hit.isNull()) {
        // setUrl() may already have set this very image before completion; the key check avoids a
        // second upload and needless signals.
        if (hit.cacheKey() != m_image.cacheKey()) setImage(hit);
        setFailed(false);
        return;
    }
    // The previous address's picture must not stay visible while the new one loads.
    setImage(QImage());
    setFailed(false);

    // The request outlives the item if need be; its result lands only while the item still
    // shows that address.
    startDetached(
        [](QPointer<RemoteImage> self, quint64 generation, QUrl url) -> QCoro::Task<> {
            const QImage picture = co_await ImageCache::shared().image(url);
            // The item may have been destroyed during the wait, so the pointer is tested before
            // the generation is read.
            if (!self || self->m_generation != generation) co_return;
            self->setImage(picture);
            self->setFailed(picture.isNull());
            if (!picture.isNull()) Q_EMIT self->arrived();
        }(QPointer<RemoteImage>(this), generation, m_url),
        lcArtwork());
}

void RemoteImage::setImage(const QImage& image) {
    if (image.isNull() && m_image.isNull()) return;
    m_image = image;
    // Stays set until pictureNode() has made a texture, even if paints with nothing to draw come
    // in between.
    m_imageDirty = true;
    Q_EMIT imageChanged();
    Q_EMIT pictureRectChanged();
    update();
}

void RemoteImage::setFailed(bool failed) {
    if (failed == m_failed) return;
    m_failed = failed;
    Q_EMIT failedChanged();
}

void RemoteImage::framingUpdated() {
    Q_EMIT framingChanged();
    Q_EMIT pictureRectChanged();
    update();
}

void RemoteImage::setContentMode(ContentMode mode) {
    if (mode == m_contentMode) return;
    m_contentMode = mode;
    framingUpdated();
}

void RemoteImage::setFocal(qreal focal) {
    if (focal == m_focal) return;
    m_focal = focal;
    framingUpdated();
}

void RemoteImage::setZoom(qreal zoom) {
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    framingUpdated();
}

void RemoteImage::setHiddenTop(qreal hiddenTop) {
    if (hiddenTop == m_hiddenTop) return;
    m_hiddenTop = hiddenTop;
    framingUpdated();
}

void RemoteImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs nothing, since the picture rectangle is in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size() && !m_image.isNull()) {
        Q_EMIT pictureRectChanged();
        update();
    }
}

QSGNode* RemoteImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Qt Quick calls this while the GUI thread is blocked, which is why the members can be read
    // and the flag cleared without a lock.
    return pictureNode(window(), old, m_image, pictureRect(), m_imageDirty);
}

QSGNode* RemoteImage::pictureNode(QQuickWindow* window, QSGNode* old, const QImage& image,
                                  const QRectF& target, bool& dirty) {
    if (image.isNull() || target.isEmpty() || !window) {
        // Deleting the node also frees its image child and the texture that child owns.
        delete old;
        return nullptr;
    }
    auto* node = static_cast<PictureNode*>(old);
    if (!node) {
        node = new PictureNode;
        node->image = window->createImageNode();
        // With ownership on, setTexture() below deletes the texture it replaces.
        node->image->setOwnsTexture(true);
        node->image->setFiltering(QSGTexture::Linear);
        node->image->setMipmapFiltering(QSGTexture::Linear);
        node->appendChildNode(node->image);
        dirty = true;
    }
    // The texture holds the picture at the size it is drawn, not the size it came in.
    const QSize size = textureSize(image.size(), target.size(), window->effectiveDevicePixelRatio());
    // Moving the target alone keeps the texture; a new drawn size in pixels scales the picture
    // again.
    if (dirty || node->key != image.cacheKey() || node->size != size) {
        QSGTexture* texture =
            window->createTextureFromImage(textureImage(image, size), QQuickWindow::TextureHasMipmaps);
        node->image->setTexture(texture);
        node->key = image.cacheKey();
        node->size = size;
        dirty = false;
    }
    node->image->setRect(target);
    node->image->setSourceRect(QRectF(QPointF(0, 0), node->image->texture()->textureSize()));
    return node;
}
