#pragma once

#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The picture part of the remote image view: shows the artwork at `url` from ImageCache, framed
// in the item's bounds. A picture already in the cache's memory tier is there when the item is
// made, so it draws in the first frame; otherwise the item loads it when complete and whenever
// `url` changes, and emits arrived() when a load brings one (the view fades it in). The item
// does not clip: a framed picture larger than the item reaches outside it.
//
// `failed` is true when there is no address, or when its load brought nothing. A result for an
// address the item no longer shows is dropped.
//
// The view itself (placeholder, shimmer, symbol, fade) is RemoteImage in Vantile.Design.
class RemoteImage : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(RemoteImageItem)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(ContentMode contentMode READ contentMode WRITE setContentMode NOTIFY framingChanged)
    Q_PROPERTY(qreal focal READ focal WRITE setFocal NOTIFY framingChanged)
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY framingChanged)
    Q_PROPERTY(qreal hiddenTop READ hiddenTop WRITE setHiddenTop NOTIFY framingChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY imageChanged)
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY pictureRectChanged)
public:
    // How the picture meets the frame: covering it, or wholly inside it.
    enum ContentMode { Fill, Fit };
    Q_ENUM(ContentMode)

    explicit RemoteImage(QQuickItem* parent = nullptr);

    // Where a picture of `picture` size is drawn in a frame of `frame` size, in the frame's
    // coordinates. Fit: the whole picture, centred. Fill with focal 0.5, zoom 1 and no hidden
    // top: covering the frame, centred. Otherwise (fill) at s = max(W / max(iw, 1),
    // H / max(ih, 1)) x zoom, centred horizontally, and vertically with the point at `focal` of
    // its height in the middle of the band below `hiddenTop`, its top never below the frame's
    // top, and its bottom never above the frame's bottom while it is at least as tall.
    static QRectF pictureRect(const QSizeF& frame, const QSizeF& picture, ContentMode mode, qreal focal,
                              qreal zoom, qreal hiddenTop);

    // The size in device pixels of the texture for a picture of `picture` pixels drawn over
    // `drawn` (points) at `devicePixelRatio`: the drawn size rounded up where that is smaller
    // than the picture both ways, else the picture's own size (a picture is never enlarged).
    static QSize textureSize(const QSize& picture, const QSizeF& drawn, qreal devicePixelRatio);
    // `picture` as a texture of `size` (see textureSize()): itself, or scaled down smoothly.
    static QImage textureImage(const QImage& picture, const QSize& size);
    // The scene graph node that draws `image` over `target` in `window`: `old` updated (its
    // texture made again when `dirty`, another picture or another texture size; `dirty` is then
    // cleared), or deleted and null when there is nothing to draw.
    static QSGNode* pictureNode(QQuickWindow* window, QSGNode* old, const QImage& image, const QRectF& target,
                                bool& dirty);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);
    qreal focal() const { return m_focal; }
    void setFocal(qreal focal);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    qreal hiddenTop() const { return m_hiddenTop; }
    void setHiddenTop(qreal hiddenTop);

    bool hasImage() const { return !m_image.isNull(); }
    bool failed() const { return m_failed; }
    QSizeF imageSize() const { return m_image.isNull() ? QSizeF() : QSizeF(m_image.size()); }
    QImage image() const { return m_image; }
    QRectF pictureRect() const;

Q_SIGNALS:
    void urlChanged();
    void framingChanged();
    void imageChanged();
    void failedChanged();
    void pictureRectChanged();
    // A load brought a picture (not shown from memory at once).
    void arrived();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void load();
    void setImage(const QImage& image);
    void setFailed(bool failed);
    void framingUpdated();

    QUrl m_url;
    ContentMode m_contentMode = Fill;
    qreal m_focal = 0.5;
    qreal m_zoom = 1;
    qreal m_hiddenTop = 0;
    QImage m_image;
    bool m_failed = false;
    bool m_imageDirty = false;
    quint64 m_generation = 0; // counts loads; a result of an earlier one is dropped
};
