#include "detail/TitleLogo.h"

#include "artwork/ImageCache.h"
#include "design/RemoteImage.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

VANTILE_LOCAL_LOG(lcLogo, "artwork")

namespace {

class LogoNode : public QSGNode {
public:
    QSGImageNode* image = nullptr;
    qint64 key = 0;
    QSize size; // of the texture
};

} // namespace

TitleLogo::TitleLogo(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

QSizeF TitleLogo::fittedSize(const QSizeF& picture, qreal maxWidth, qreal maxHeight) {
    if (!(picture.height() > 0)) return QSizeF();
    const qreal a = picture.width() / picture.height();
    const qreal h = std::min(maxWidth / std::max(a, qreal(0.01)), maxHeight);
    return QSizeF(a * h, h);
}

TitleLogo::Phase TitleLogo::phaseFor(const QSizeF& picture, bool failed) {
    if (picture.height() > 0) return Shown;
    return failed ? Fallback : Loading;
}

QSizeF TitleLogo::pictureSize() const {
    return m_image.isNull() ? QSizeF() : m_image.deviceIndependentSize();
}

void TitleLogo::setUrl(const QUrl& url) {
    if (url == m_url) return;
    m_url = url;
    Q_EMIT urlChanged();
    if (isComponentComplete()) load();
}

void TitleLogo::setMaxWidth(qreal width) {
    if (width == m_maxWidth) return;
    m_maxWidth = width;
    Q_EMIT boxChanged();
    Q_EMIT layoutChanged();
}

void TitleLogo::setMaxHeight(qreal height) {
    if (height == m_maxHeight) return;
    m_maxHeight = height;
    Q_EMIT boxChanged();
    Q_EMIT layoutChanged();
}

void TitleLogo::componentComplete() {
    QQuickItem::componentComplete();
    load();
}

void TitleLogo::load() {
    const quint64 generation = ++m_generation;
    // Back to the filler at once; no address shows the title straight away, without a fade.
    show(QImage(), m_url.isEmpty());
    if (m_url.isEmpty()) return;
    startDetached(
        [](QPointer<TitleLogo> self, quint64 generation, QUrl url) -> QCoro::Task<> {
            const QImage picture = co_await ImageCache::shared().image(url);
            if (!self || self->m_generation != generation) co_return;
            self->show(picture, picture.isNull());
            Q_EMIT self->loaded();
        }(QPointer<TitleLogo>(this), generation, m_url),
        lcLogo());
}

void TitleLogo::show(const QImage& image, bool failed) {
    const Phase before = phase();
    const QSizeF sizeBefore = logoSize();
    const bool changedImage = !(image.isNull() && m_image.isNull());
    m_image = image;
    const bool changedFailed = failed != m_failed;
    m_failed = failed;
    if (changedImage) {
        m_imageDirty = true;
        update();
    }
    if (changedImage || changedFailed || before != phase()) Q_EMIT stateChanged();
    if (sizeBefore != logoSize()) Q_EMIT layoutChanged();
}

QSGNode* TitleLogo::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QRectF target = boundingRect();
    if (m_image.isNull() || target.isEmpty() || !window()) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<LogoNode*>(old);
    if (!node) {
        node = new LogoNode;
        node->image = window()->createImageNode();
        node->image->setOwnsTexture(true);
        node->image->setFiltering(QSGTexture::Linear);
        node->image->setMipmapFiltering(QSGTexture::Linear);
        node->appendChildNode(node->image);
        m_imageDirty = true;
    }
    // Smoothly scaled down to the drawn size, so a large logo keeps its edges.
    const QSize size =
        RemoteImage::textureSize(m_image.size(), target.size(), window()->effectiveDevicePixelRatio());
    if (m_imageDirty || node->key != m_image.cacheKey() || node->size != size) {
        QSGTexture* texture = window()->createTextureFromImage(RemoteImage::textureImage(m_image, size),
                                                               QQuickWindow::TextureHasMipmaps);
        node->image->setTexture(texture);
        node->key = m_image.cacheKey();
        node->size = size;
        m_imageDirty = false;
    }
    node->image->setRect(target);
    node->image->setSourceRect(QRectF(QPointF(0, 0), node->image->texture()->textureSize()));
    return node;
}
