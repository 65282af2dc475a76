#pragma once

#include <QAbstractNetworkCache>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUrl>

#include <list>

class QBuffer;
class QNetworkDiskCache;

// The session's URL cache: a memory tier of recently used replies in front of a disk tier.
// Entries are kept under an address without secret query items ("api_key", "X-Plex-Token"), so a credential sent that
// way is never written into the cache.
class WebCache : public QAbstractNetworkCache {
    Q_OBJECT
public:
    WebCache(qint64 memoryBytes, qint64 diskBytes, const QString& diskDirectory, QObject* parent = nullptr);
    ~WebCache() override;

    // The address an entry is kept under.
    static QUrl cacheKey(const QUrl& url);

    QNetworkCacheMetaData metaData(const QUrl& url) override;
    void updateMetaData(const QNetworkCacheMetaData& metaData) override;
    QIODevice* data(const QUrl& url) override;
    bool remove(const QUrl& url) override;
    qint64 cacheSize() const override;
    QIODevice* prepare(const QNetworkCacheMetaData& metaData) override;
    void insert(QIODevice* device) override;

    qint64 memorySize() const { return m_memoryUsed; }

public Q_SLOTS:
    void clear() override;

private:
    struct Entry {
        QUrl key;
        QNetworkCacheMetaData meta;
        QByteArray body;
    };
    using Lru = std::list<Entry>; // most recently used first

    Entry* findInMemory(const QUrl& key);
    void putInMemory(const QNetworkCacheMetaData& meta, const QByteArray& body);
    void dropFromMemory(const QUrl& key);
    static QNetworkCacheMetaData rekeyed(const QNetworkCacheMetaData& meta);

    qint64 m_memoryLimit;
    qint64 m_memoryUsed = 0;
    Lru m_lru;
    QHash<QUrl, Lru::iterator> m_index;
    QNetworkDiskCache* m_disk;
    QHash<QIODevice*, QNetworkCacheMetaData> m_pending; // prepared, not yet inserted
};
