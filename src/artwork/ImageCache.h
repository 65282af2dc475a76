#pragma once

#include "models/Cancellation.h"
#include "platform/core/Installed.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <memory>

// The one place where artwork addresses become decoded pictures. Two tiers: decoded pictures
// in memory (at most 400, and 320 MiB at width x height x 4 bytes each), and the bytes as they
// were downloaded in "VantilePlexArtwork" in the XDG cache folder, one file per address, with
// no expiry (only clear() removes files). Simultaneous requests for one address share one load.
//
// Catalogue and server artwork comes over http or https. A file address is read only when it
// names a regular local file that decodes as a picture (a picture the user chose); it never
// touches the disk tier. Any other address yields nothing.
//
// The instance's bookkeeping lives on the GUI thread: image(), prefetch(), prefetchAhead(),
// clear() and diskSize() are called there (they return at once or suspend; reading, decoding
// and writing files run on worker threads). peek() reads the memory tier from any thread.
// Nothing is reported: whatever fails yields a null picture and is tried again next time.
class ImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype memoryCountLimit = 400;
    static constexpr qint64 memoryCostLimit = 335544320; // 320 MiB
    static constexpr qsizetype prefetchWidth = 3;        // loads under way in a background warm-up
    static constexpr qsizetype aheadCount = 16;          // loads an urgent warm-up starts

    using Instance = Installed<ImageCache>;

    // The application's cache: the one installed (see Installed.h).
    static ImageCache& shared();

    // A cache whose disk tier is `directory` (made when missing); the application's is
    // Paths::artworkCacheDirectory(). Made on the GUI thread. Loads under way when it goes
    // still complete for their callers, but no longer fill it.
    explicit ImageCache(QString directory, QObject* parent = nullptr);
    ~ImageCache() override;

    // The picture for `url`: from memory, else (for http and https) from the disk tier, else
    // downloaded through the shared web session (a status of 200 to 299 with a body that decodes)
    // and written to the disk tier. Every caller waiting on one load gets the same picture
    // (equal cacheKey()). Null when it cannot be had. Leaving the wait does not stop the load.
    QCoro::Task<QImage> image(QUrl url);

    // Background warm-up: stops the previous run from starting further loads, then loads the
    // given addresses that are not in memory now, in order, at most three at a time.
    void prefetch(const QList<QUrl>& urls);
    // Urgent warm-up: stops the previous urgent run, then starts loads for the first 16 of the
    // given addresses that are not in memory now, all at once. The two kinds never touch each
    // other's runs; a load once started always completes and fills both tiers.
    void prefetchAhead(const QList<QUrl>& urls);

    // Empties the memory tier and deletes and re-creates the folder. Loads under way complete
    // into the new folder and memory.
    void clear();
    // The bytes of the files directly in the folder; 0 when it cannot be listed.
    qint64 diskSize() const;
    // The same for any folder, from any thread (it only lists the folder).
    static qint64 diskSize(const QString& directory);

    // The memory tier's picture for `url`, or null; never loads and never waits. An empty
    // address yields nothing.
    static QImage peek(const QUrl& url);

    // A decoded picture in the form the views draw without converting (premultiplied ARGB32,
    // or RGB32 without alpha). Nothing is scaled.
    static QImage decoded(const QImage& image);

    // The folder of the disk tier.
    QString directory() const { return m_directory; }

private:
    class MemoryTier;

    static QString keyFor(const QUrl& url);
    // 32 lower-case hex digits of the address's SHA-256, a dot and the path's extension (letters
    // and digits, at most ten), else "img".
    static QString filename(const QUrl& url);

    QFuture<QImage> startLoad(const QUrl& url, const QString& key);
    QCoro::Task<> runLoad(QUrl url, QString key, std::shared_ptr<QPromise<QImage>> promise);
    QCoro::Task<QImage> fetch(QUrl url);
    void startWarmUp(CancelToken& run, const QList<QUrl>& urls, qsizetype width, qsizetype take);

    const QString m_directory;
    const std::unique_ptr<MemoryTier> m_memory;
    QHash<QString, QFuture<QImage>> m_inFlight; // by address
    CancelToken m_prefetchRun;
    CancelToken m_aheadRun;
};
