/*
 * Turns the store's pending arrivals into a list of titles with embedded posters. Store signals
 * lead to refreshPending, which publishes the ids and first title at once and, while active,
 * starts a rebuild that waits for pictures in a detached coroutine. m_generation ties the two
 * together: a rebuild or a deactivation raises it, and a coroutine holding an older number ends
 * without touching the items. m_builtFor holds the ids the latest rebuild was started for.
 */
#include "browse/ArrivalQueue.h"

#include "artwork/ImageCache.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QPainter>

#include <cmath>

VANTILE_LOCAL_LOG(lcArrivalQueue, "arrival")

ArrivalQueue::ArrivalQueue(QObject* parent) : QObject(parent) {
    if (LibraryStore* application = LibraryStore::instance()) setStore(application);
}

QString ArrivalQueue::dataURI(const QImage& image, int maxWidth) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    // For a maximum of 320, an image of 1000 by 1500 gets scale 0.32 and becomes 320 by 480, while
    // one 200 wide keeps scale 1. A very flat image, say 5000 by 1, rounds to height 0 and gives
    // an empty result.
    const double scale = std::min(1.0, double(maxWidth) / image.width());
    const int width = int(std::round(image.width() * scale));
    const int height = int(std::round(image.height() * scale));
    if (width <= 0 || height <= 0) return {};
    QImage bitmap(width, height, QImage::Format_RGBA8888);
    if (bitmap.isNull()) return {};
    bitmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the bitmap is read for encoding.
        QPainter painter(&bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width, height), image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", jpegQuality) || bytes.isEmpty())
        return {};
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

void ArrivalQueue::setStore(LibraryStore* store) {
    if (m_store == store) return;
    // Cuts only this object's links to the previous store; left in place, they would go on
    // triggering refreshes for a store that is no longer shown.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_store = store;
    if (store) {
        m_connections.append(
            connect(store, &LibraryStore::arrivalsChanged, this, &ArrivalQueue::refreshPending));
        m_connections.append(
            connect(store, &LibraryStore::entriesChanged, this, &ArrivalQueue::refreshPending));
        m_connections.append(
            connect(store, &LibraryStore::browseFilterChanged, this, &ArrivalQueue::dockedChanged));
    }
    Q_EMIT storeChanged();
    Q_EMIT dockedChanged();
    refreshPending();
}

bool ArrivalQueue::docked() const {
    if (!m_store || !m_store->browseFilter()) return false;
    using Kind = LibraryFilter::Kind;
    switch (m_store->browseFilter()->kind) {
    case Kind::All:
    case Kind::Movies:
    case Kind::Shows:
    case Kind::PlexLibrary:
        return true;
    default:
        return false;
    }
}

void ArrivalQueue::setActive(bool on) {
    if (m_active == on) return;
    m_active = on;
    Q_EMIT activeChanged();
    // Shown anew: the queue is built afresh.
    if (on) {
        // rebuild records the ids itself, but returns early without a store. The cleared list then
        // makes refreshPending build as soon as a store brings waiting ids.
        m_builtFor.clear();
        rebuild();
    } else {
        // No new work takes this number, so a running rebuild finds itself outdated after its
        // current wait. The last finished items stay.
        ++m_generation;
    }
}

void ArrivalQueue::refreshPending() {
    QStringList ids;
    QString firstTitle;
    if (m_store) {
        const QList<MediaEntry> pending = m_store->pendingArrivals();
        for (const MediaEntry& e : pending)
            ids.append(e.id);
        if (!pending.isEmpty()) firstTitle = pending.first().displayTitle();
    }
    const QString firstID = ids.isEmpty() ? QString() : ids.first();
    if (ids != m_pendingIDs || firstTitle != m_firstTitle) {
        m_pendingIDs = ids;
        m_firstID = firstID;
        m_firstTitle = firstTitle;
        Q_EMIT pendingChanged();
    }
    // Compared apart from the signal above: a new first title alone emits pendingChanged without a
    // rebuild, while [a, b] turning into [b, a] causes both.
    if (m_active && m_pendingIDs != m_builtFor) rebuild();
}

void ArrivalQueue::rebuild() {
    if (!m_store) return;
    // Recorded before the work starts, so a further store signal with the same ids does not start
    // it again.
    m_builtFor = m_pendingIDs;
    const quint64 generation = ++m_generation;
    struct Title {
        QString id;
        QString title;
        std::optional<QUrl> poster;
    };
    QList<Title> titles;
    for (const MediaEntry& e : m_store->pendingArrivals())
        titles.append(Title{e.id, e.displayTitle(), m_store->posterURL(e)});
    // The values are passed as arguments and not captured: a coroutine keeps its parameters in its
    // frame, whereas the captures would die with the temporary lambda at the first suspension.
    startDetached(
        [](QPointer<ArrivalQueue> self, quint64 generation, QList<Title> titles) -> QCoro::Task<> {
            QList<ArrivalItem> items;
            for (const Title& t : titles) {
                QString img;
                if (t.poster) {
                    const QImage picture = co_await ImageCache::shared().image(*t.poster);
                    // During the wait the queue may have been deleted, deactivated or rebuilt, so
                    // both checks come before anything else is done with the picture.
                    if (!self || self->m_generation != generation) co_return;
                    img = dataURI(picture, posterWidth);
                }
                items.append(ArrivalItem{t.id, t.title, img});
            }
            if (!self || self->m_generation != generation) co_return;
            // Counts finished rebuilds, including those whose items turn out equal and so emit no
            // itemsChanged.
            ++self->m_rebuilds;
            if (self->m_items == items) co_return;
            self->m_items = items;
            Q_EMIT self->itemsChanged();
        }(QPointer<ArrivalQueue>(this), generation, titles),
        lcArrivalQueue());
}

QVariantList ArrivalQueue::itemsValue() const {
    return ArrivalItem::toVariantList(m_items);
}
