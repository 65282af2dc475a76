#pragma once

#include <QAbstractNetworkCache>
#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QNetworkCacheMetaData>
#include <QUrl>

class QBuffer;
class QNetworkDiskCache;

// The session's URL cache: a memory tier of recently used replies in front of a disk tier.
// Entries are kept under an address without secret query items ("api_key", "X-Plex-Token"), so a credential
// sent that way is never written into the cache.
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

    qint64 memorySize() const { return m_memory.totalCost(); }

public Q_SLOTS:
    void clear() override;

private:
    struct Entry {
        QNetworkCacheMetaData meta;
        QByteArray body;
    };

    void putInMemory(const QNetworkCacheMetaData& meta, const QByteArray& body);
    static QNetworkCacheMetaData rekeyed(const QNetworkCacheMetaData& meta);

    // Costs are body bytes; a lookup makes an entry the most recently used, and the least
    // recently used go first when a new one needs the room.
    QCache<QUrl, Entry> m_memory;
    QNetworkDiskCache* m_disk;
    QHash<QIODevice*, QNetworkCacheMetaData> m_pending; // prepared, not yet inserted
};
