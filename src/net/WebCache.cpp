/*
 * Caches network replies in two tiers, a bounded memory cache in front of a QNetworkDiskCache,
 * both addressed by URLs without their secret query items. Storing takes two steps: prepare()
 * hands out a buffer noted in m_pending, and insert() moves its bytes into memory and, if the
 * metadata allows, onto disk. Reads try memory first and copy a disk hit up into it. Each lookup
 * has to go through cacheKey(), or it would miss what was stored.
 */
#include "net/WebCache.h"

#include "net/Web.h"

#include <QBuffer>
#include <QNetworkDiskCache>
#include <QUrlQuery>

WebCache::WebCache(qint64 memoryBytes, qint64 diskBytes, const QString& diskDirectory, QObject* parent)
    : QAbstractNetworkCache(parent), m_memory(memoryBytes), m_disk(new QNetworkDiskCache(this)) {
    m_disk->setCacheDirectory(diskDirectory);
    m_disk->setMaximumCacheSize(diskBytes);
}

WebCache::~WebCache() {
    // Buffers prepared but neither inserted nor removed still belong to the cache.
    qDeleteAll(m_pending.keys());
}

QUrl WebCache::cacheKey(const QUrl& url) {
    if (!url.hasQuery()) return url;
    // Works on the encoded query so that everything but the dropped items stays byte for byte.
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    QList<QByteArray> kept;
    bool dropped = false;
    // "?api_key=abc&page=2" gives the key "?page=2", so requests that differ only in the
    // credential share one entry.
    for (const QByteArray& item : query.split('&')) {
        const QByteArray name = item.left(item.indexOf('='));
        if (Web::isSecretQueryItem(QString::fromUtf8(QByteArray::fromPercentEncoding(name)))) {
            dropped = true;
            continue;
        }
        kept.append(item);
    }
    if (!dropped) return url;
    QUrl key = url;
    // A null query also drops the "?", so an address whose only item was secret equals the one
    // without a query.
    if (kept.isEmpty())
        key.setQuery(QString());
    else
        key.setQuery(QString::fromUtf8(kept.join('&')), QUrl::StrictMode);
    return key;
}

QNetworkCacheMetaData WebCache::rekeyed(const QNetworkCacheMetaData& meta) {
    QNetworkCacheMetaData copy = meta;
    // The disk cache files an entry under the URL inside its metadata, so that URL must be the key
    // as well.
    copy.setUrl(cacheKey(meta.url()));
    return copy;
}

void WebCache::putInMemory(const QNetworkCacheMetaData& meta, const QByteArray& body) {
    // The old entry goes first, so only the new body's room is made (QCache would count both).
    // A body larger than the whole tier is not kept.
    m_memory.remove(meta.url());
    // QCache owns the entry and may delete it during this very call, so no pointer to it is kept.
    // The cost counts the body alone.
    m_memory.insert(meta.url(), new Entry{meta, body}, body.size());
}

QNetworkCacheMetaData WebCache::metaData(const QUrl& url) {
    const QUrl key = cacheKey(url);
    if (const Entry* entry = m_memory.object(key)) return entry->meta;
    return m_disk->metaData(key);
}

void WebCache::updateMetaData(const QNetworkCacheMetaData& metaData) {
    const QNetworkCacheMetaData meta = rekeyed(metaData);
    if (Entry* entry = m_memory.object(meta.url())) entry->meta = meta;
    m_disk->updateMetaData(meta);
}

QIODevice* WebCache::data(const QUrl& url) {
    const QUrl key = cacheKey(url);
    QByteArray body;
    if (const Entry* entry = m_memory.object(key)) {
        body = entry->body;
    } else {
        QIODevice* stored = m_disk->data(key);
        if (!stored) return nullptr;
        body = stored->readAll();
        // The device from the disk cache belongs to the caller, here this method.
        delete stored;
        putInMemory(m_disk->metaData(key), body);
    }
    // The buffer holds its own reference to the bytes, so evicting the entry does not disturb a
    // reader. The caller deletes it.
    auto* buffer = new QBuffer;
    buffer->setData(body);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

bool WebCache::remove(const QUrl& url) {
    const QUrl key = cacheKey(url);
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // Drops unfinished stores of this address too; their devices are dead afterwards.
        if (it.value().url() == key) {
            delete it.key();
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    // Done in its own statement so that a hit in one tier cannot skip removal from the other.
    const bool inMemory = m_memory.remove(key);
    return m_disk->remove(key) || inMemory;
}

qint64 WebCache::cacheSize() const {
    // An entry held in both tiers counts twice.
    return m_memory.totalCost() + m_disk->cacheSize();
}

QIODevice* WebCache::prepare(const QNetworkCacheMetaData& metaData) {
    if (!metaData.isValid() || !metaData.url().isValid()) return nullptr;
    auto* buffer = new QBuffer;
    buffer->open(QIODevice::ReadWrite);
    m_pending.insert(buffer, rekeyed(metaData));
    return buffer;
}

void WebCache::insert(QIODevice* device) {
    auto it = m_pending.find(device);
    // A device that prepare() did not hand out is left alone, neither stored nor deleted.
    if (it == m_pending.end()) return;
    const QNetworkCacheMetaData meta = it.value();
    m_pending.erase(it);
    // The cast holds because m_pending contains only the QBuffers made in prepare(). The bytes are
    // taken before the device is deleted.
    const QByteArray body = static_cast<QBuffer*>(device)->data();
    delete device;
    putInMemory(meta, body);
    if (meta.saveToDisk()) {
        // The disk tier may refuse the entry; it then stays in memory only.
        if (QIODevice* stored = m_disk->prepare(meta)) {
            stored->write(body);
            m_disk->insert(stored);
        }
    }
}

void WebCache::clear() {
    qDeleteAll(m_pending.keys());
    m_pending.clear();
    m_memory.clear();
    m_disk->clear();
}
