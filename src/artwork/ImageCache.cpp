/*
 * Turns artwork addresses into decoded pictures, trying memory, then disk, then the network. For a
 * remote address image() answers from MemoryTier or joins the load listed in m_inFlight;
 * startLoad() makes that entry, and the detached runLoad() awaits fetch(), updates the entry and
 * memory, then finishes the shared promise. Warm-ups go through image() too, so they share loads
 * with the views. The in-flight table needs no lock because it stays on the GUI thread; MemoryTier
 * has a mutex because peek() may come from other threads. Coroutines can outlive the cache, so
 * they test a QPointer before touching it again.
 */
#include "artwork/ImageCache.h"

#include "net/TaskGroup.h"
#include "net/Web.h"
#include "net/WhenFinished.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/WholeFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

#include <list>

#include <sys/mman.h>

VANTILE_LOCAL_LOG(lcArtwork, "artwork")

// The memory tier: least recently used pictures go first once either limit is passed.
class ImageCache::MemoryTier {
public:
    QImage find(const QString& key) {
        QMutexLocker locker(&m_lock);
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) return QImage();
        // splice() relinks the node without copying it, so the iterator kept in Entry::place stays
        // valid.
        m_recent.splice(m_recent.begin(), m_recent, it->place);
        return it->image;
    }

    // Leaves the order of use alone, unlike find(): a warm-up asking what is missing does not make
    // a picture look recently used.
    bool contains(const QString& key) const {
        QMutexLocker locker(&m_lock);
        return m_entries.contains(key);
    }

    void insert(const QString& key, const QImage& image) {
        // Four bytes a pixel: 1920 x 1080 costs 8,294,400, so about 40 such pictures reach the
        // cost limit long before the count limit.
        const qint64 cost = qint64(double(image.width()) * double(image.height()) * 4);
        QMutexLocker locker(&m_lock);
        // The old entry goes first, so its cost is not counted twice; this also holds when the new
        // picture is too big to be kept.
        removeLocked(key);
        if (cost > ImageCache::memoryCostLimit) return;
        m_recent.push_front(key);
        m_entries.insert(key, Entry{image, cost, m_recent.begin()});
        m_cost += cost;
        // The new picture fits the limits by itself and sits at the front, so evicting from the
        // back ends before reaching it.
        while (m_entries.size() > ImageCache::memoryCountLimit || m_cost > ImageCache::memoryCostLimit)
            removeLocked(m_recent.back());
    }

    void clear() {
        QMutexLocker locker(&m_lock);
        m_entries.clear();
        m_recent.clear();
        m_cost = 0;
    }

private:
    struct Entry {
        QImage image;
        qint64 cost = 0;
        std::list<QString>::iterator place;
    };

    // The caller holds m_lock; QMutex is not recursive, so locking again here would deadlock.
    void removeLocked(const QString& key) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) return;
        m_cost -= it->cost;
        // `key` may refer to the string inside this very node (insert() passes m_recent.back()),
        // so it must not be read after this erase.
        m_recent.erase(it->place);
        m_entries.erase(it);
    }

    mutable QMutex m_lock;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_recent; // most recently used first
    qint64 m_cost = 0;
};

namespace {

// Pixels in pages mapped for one picture alone: when its last copy goes (the memory tier let
// it go and no view shows it), the pages go back to the system at once. From the heap, a
// picture decoded on a worker thread would leave its pages with that thread's arena.
struct MappedPixels {
    void* address = nullptr;
    size_t length = 0;
};

// QImage calls this once, when the last copy sharing the pixels goes, on whichever thread that
// happens.
void unmapPixels(void* info) {
    auto* pixels = static_cast<MappedPixels*>(info);
    munmap(pixels->address, pixels->length);
    delete pixels;
}

// Rows are width x 4 bytes with no padding, which suits 32-bit formats only; callers check
// is32Bit() first. A failed mapping gives a null image, and the reader then allocates its own.
QImage mappedImage(const QSize& size, QImage::Format format) {
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const size_t length = size_t(bytesPerLine) * size_t(size.height());
    void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return QImage();
    return QImage(static_cast<uchar*>(address), size.width(), size.height(), bytesPerLine, format,
                  unmapPixels, new MappedPixels{address, length});
}

bool is32Bit(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Decodes what `reader` reads (with its EXIF orientation applied). A 32-bit picture within the
// reader's allocation limit is decoded straight into mapped pages and made premultiplied there.
QImage readPicture(QImageReader& reader) {
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    // The reader's limit is in MiB and 0 means none. At 256, a picture of 8192 x 8192 is exactly
    // 268,435,456 bytes and still gets mapped pages; a larger one is left to the reader's own
    // check.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    QImage image;
    if (size.width() > 0 && size.height() > 0 && is32Bit(format) &&
        (limit <= 0 || qint64(size.width()) * size.height() * 4 <= limit))
        image = mappedImage(size, format);
    if (!reader.read(&image)) return QImage();
    // convertTo() can work in place and so keep the mapped pages; decoded() then finds the format
    // it wants and makes no copy.
    if (image.format() == QImage::Format_ARGB32) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return ImageCache::decoded(image);
}

QImage decodeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QImage();
    QImageReader reader(&buffer);
    return readPicture(reader);
}

// A picture the user chose on this machine: a regular, readable file that decodes.
QImage readLocalPicture(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return QImage();
    QImageReader reader(path);
    return readPicture(reader);
}

bool isLocalPicture(const QUrl& url) {
    return url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
}

bool isRemote(const QUrl& url) {
    const QString scheme = url.scheme();
    return (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) &&
           !url.host().isEmpty();
}

// The extension becomes part of a file name, so only ASCII letters and digits pass.
bool isPlainExtension(const QString& extension) {
    if (extension.isEmpty() || extension.size() > 10) return false;
    for (const QChar c : extension) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) return false;
    }
    return true;
}

// Detached: each run lives until its last load has finished.
QCoro::Task<> warmUp(QPointer<ImageCache> cache, QList<QUrl> urls, qsizetype width, CancelToken run) {
    TaskGroup<bool> group(width, run);
    for (const QUrl& url : urls) {
        // The run's token only keeps children from starting; a started load runs to its end.
        group.add([cache, url](CancelToken) -> QCoro::Task<bool> {
            // Tested as each child starts: the cache may have gone while this one waited for its
            // turn.
            if (cache) (void)co_await cache->image(url);
            co_return true;
        });
    }
    (void)co_await group.all();
}

} // namespace

ImageCache& ImageCache::shared() {
    return Instance::get("ImageCache::shared");
}

ImageCache::ImageCache(QString directory, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_memory(std::make_unique<MemoryTier>()) {
    QDir().mkpath(m_directory);
}

ImageCache::~ImageCache() = default;

// The same string keys memory and m_inFlight and feeds the file name's digest, so the tiers agree
// on what one address is.
QString ImageCache::keyFor(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

QString ImageCache::filename(const QUrl& url) {
    // The digest covers the whole address, so two that differ only in their query get separate
    // files.
    const QByteArray digest = QCryptographicHash::hash(keyFor(url).toUtf8(), QCryptographicHash::Sha256);
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Only the last path segment counts: "/art/poster.jpg/" gives "jpg", while "/v1.2/thumb" has
    // no dot in "thumb" and gives "img".
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    QString extension = dot >= 0 ? last.mid(dot + 1) : QString();
    if (!isPlainExtension(extension)) extension = QStringLiteral("img");
    return QString::fromLatin1(digest.left(16).toHex()) + QLatin1Char('.') + extension;
}

QImage ImageCache::peek(const QUrl& url) {
    if (url.isEmpty()) return QImage();
    return shared().m_memory->find(keyFor(url));
}

QImage ImageCache::decoded(const QImage& image) {
    if (image.isNull()) return image;
    const QImage::Format target =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // A picture already in the target format is returned as it is, sharing its pixels and
    // cacheKey().
    return image.format() == target ? image : image.convertToFormat(target);
}

QCoro::Task<QImage> ImageCache::image(QUrl url) {
    Q_ASSERT_X(QThread::currentThread() == thread(), "ImageCache::image", "called on the GUI thread");
    const QString key = keyFor(url);
    if (const QImage hit = m_memory->find(key); !hit.isNull()) co_return hit;

    if (isLocalPicture(url)) {
        const QPointer<ImageCache> self(this);
        const QString path = url.toLocalFile();
        QImage picture;
        co_await Web::offMainThread([&path, &picture] { picture = readLocalPicture(path); });
        // The cache may have been destroyed during the read; the caller still gets the picture.
        if (self && !picture.isNull()) m_memory->insert(key, picture);
        co_return picture;
    }
    if (!isRemote(url)) co_return QImage();

    // An absent key gives a default QFuture, which is not valid. Nothing suspends between this
    // lookup and the insert in startLoad(), so two requests cannot both start a load.
    QFuture<QImage> pending = m_inFlight.value(key);
    if (!pending.isValid()) pending = startLoad(url, key);
    co_return co_await whenFinished(pending);
}

QFuture<QImage> ImageCache::startLoad(const QUrl& url, const QString& key) {
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> future = promise->future();
    // Listed before runLoad() starts: were it added afterwards, a load that ended without
    // suspending would leave a finished entry behind.
    m_inFlight.insert(key, future);
    startDetached(runLoad(url, key, promise), lcArtwork());
    return future;
}

// Detached: finishes the shared load whoever still waits for it, also when the cache is gone.
QCoro::Task<> ImageCache::runLoad(QUrl url, QString key, std::shared_ptr<QPromise<QImage>> promise) {
    const QPointer<ImageCache> self(this);
    QImage picture;
    // An exception leaving here would skip the clean-up below and leave the address listed as in
    // flight.
    try {
        picture = co_await fetch(url);
    } catch (...) {
        picture = QImage();
    }
    if (self) {
        // The entry goes and memory is filled before the promise finishes, so a resumed caller
        // finds the picture there. A failure drops the entry too, and the next request starts a
        // new load.
        m_inFlight.remove(key);
        if (!picture.isNull()) m_memory->insert(key, picture);
    }
    promise->addResult(picture);
    promise->finish();
}

QCoro::Task<QImage> ImageCache::fetch(QUrl url) {
    // m_directory is read before the first suspension; nothing after it touches the cache, which
    // may be gone by then.
    const QString file = m_directory + QLatin1Char('/') + filename(url);

    // The disk tier first; a missing or undecodable file falls through to the download, which
    // replaces it.
    QImage picture;
    co_await Web::offMainThread([&file, &picture] {
        const WholeFile::Read stored = WholeFile::read(file);
        if (stored.outcome == WholeFile::Read::Outcome::read) picture = decodeBytes(stored.bytes);
    });
    if (!picture.isNull()) co_return picture;

    Web::Reply reply;
    try {
        reply = co_await Web::load(url);
    } catch (...) {
        co_return QImage();
    }
    if (reply.status < 200 || reply.status > 299) co_return QImage();

    co_await Web::offMainThread([&file, &reply, &picture] {
        // Decoding comes before writing, so a body that is not a picture, such as an error page
        // sent with status 200, never reaches the disk tier.
        picture = decodeBytes(reply.body);
        if (picture.isNull()) return;
        QSaveFile out(file);
        // QSaveFile replaces the file only on commit(), so a short write leaves any earlier file
        // as it was. The picture is returned even when saving fails.
        if (out.open(QIODevice::WriteOnly) && out.write(reply.body) == reply.body.size()) out.commit();
    });
    co_return picture;
}

void ImageCache::prefetch(const QList<QUrl>& urls) {
    startWarmUp(m_prefetchRun, urls, prefetchWidth, 0);
}

void ImageCache::prefetchAhead(const QList<QUrl>& urls) {
    startWarmUp(m_aheadRun, urls, 0, aheadCount);
}

// `run` is the member token of one kind of warm-up, which is how the two kinds stay apart. A
// `take` of 0 means no limit.
void ImageCache::startWarmUp(CancelToken& run, const QList<QUrl>& urls, qsizetype width, qsizetype take) {
    Q_ASSERT_X(QThread::currentThread() == thread(), "ImageCache::prefetch", "called on the GUI thread");
    // Cancelled before anything is checked, so even an empty list, or one wholly in memory, stops
    // the previous run.
    run.cancel();
    QList<QUrl> missing;
    for (const QUrl& url : urls)
        if (!m_memory->contains(keyFor(url))) missing.append(url);
    if (missing.isEmpty()) return;
    // Cut after filtering: of 20 addresses with 10 in memory, prefetchAhead() starts the other 10;
    // of 40 missing ones, the first 16.
    if (take > 0 && missing.size() > take) missing.resize(take);
    // The old token stays cancelled, so the new run needs a fresh one.
    run = CancelToken();
    startDetached(warmUp(QPointer<ImageCache>(this), std::move(missing), width, run), lcArtwork());
}

void ImageCache::clear() {
    m_memory->clear();
    QDir(m_directory).removeRecursively();
    QDir().mkpath(m_directory);
}

qint64 ImageCache::diskSize() const {
    return diskSize(m_directory);
}

qint64 ImageCache::diskSize(const QString& directory) {
    const QDir dir(directory);
    if (!dir.exists()) return 0;
    qint64 total = 0;
    // Hidden files are asked for explicitly, since QDir leaves them out by default; subfolders are
    // listed but not counted or entered.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries)
        if (entry.isFile()) total += entry.size();
    return total;
}
