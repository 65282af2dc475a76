/*
 * Loads the picture at an address through the shared image cache and draws it fitted into a box of
 * a maximum width and height. Each load() first clears the picture, then a detached task brings
 * the answer to show(), which stores it and signals what changed. The phase follows from the
 * picture and the failed flag: loading, shown, or the fallback.
 */
#include "detail/TitleLogo.h"

#include "artwork/ImageCache.h"
#include "design/RemoteImage.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <algorithm>

VANTILE_LOCAL_LOG(lcLogo, "artwork")

TitleLogo::TitleLogo(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

QSizeF TitleLogo::fittedSize(const QSizeF& picture, qreal maxWidth, qreal maxHeight) {
    // Written as a negation so that a NaN height is turned away as well.
    if (!(picture.height() > 0)) return QSizeF();
    const qreal a = picture.width() / picture.height();
    // In a box of 200 by 80, a 400 by 100 picture has a = 4 and h = min(50, 80), so 200 by 50. The
    // floor of 0.01 keeps a zero width from dividing by zero.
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
    // Before completion nothing loads; componentComplete() then does it once with the final
    // address.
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
            // The item may be gone or have a newer load by now; an old answer must not replace the
            // newer picture.
            if (!self || self->m_generation != generation) co_return;
            self->show(picture, picture.isNull());
            Q_EMIT self->loaded();
        }(QPointer<TitleLogo>(this), generation, m_url),
        lcLogo());
}

void TitleLogo::show(const QImage& image, bool failed) {
    // Both are read before the members change, to compare with afterwards.
    const Phase before = phase();
    const QSizeF sizeBefore = logoSize();
    // Two pictures are not compared: anything but empty after empty counts as a change.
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
    // Smoothly scaled down to the drawn size, so a large logo keeps its edges.
    return RemoteImage::pictureNode(window(), old, m_image, boundingRect(), m_imageDirty);
}
