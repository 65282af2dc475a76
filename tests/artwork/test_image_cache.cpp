/*
 * Exercises the two-tier picture cache behind ImageCache::shared() against a fake HTTP server and
 * temporary files. A load looks in memory, then in a folder of files named by a hash of the
 * address, and only then downloads; peek() asks memory alone, so the tests use it to tell the
 * tiers apart. Request counts on the server show whether a picture was fetched, shared or skipped.
 * The shared cache outlives a single test, so the fixture empties it before and after each one.
 * The warm-up tests use delayed replies to hold loads open long enough to observe their order,
 * their overlap and what cancels them.
 */
#include "WebTestSupport.h"

#include "artwork/ImageCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace web_test;
using Reply = FakeHttpServer::Reply;

namespace {

// The writer fills `bytes` through the buffer. A failed write is reported as a test failure but
// does not stop the caller, which then gets whatever was written.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

QImage solid(QColor colour, QSize size = QSize(8, 6)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The same arguments give the same bytes within a run, so a test may encode a picture again to
// learn what the server sent.
QByteArray png(QColor colour = Qt::red, QSize size = QSize(8, 6)) {
    return encoded(solid(colour, size), "png");
}

Reply picture(const QByteArray& body, const QByteArray& type = "image/png") {
    Reply reply;
    reply.body = body;
    reply.headers.append({"Content-Type", type});
    return reply;
}

// Joined as text so that QUrl parses the query, the fragment and the percent escapes; setting them
// as a path would escape the "?" and "#".
QUrl at(const FakeHttpServer& server, const QString& pathAndQuery) {
    return QUrl(server.baseUrl().toString() + pathAndQuery);
}

// The disk tier's name for an address: 32 hex digits of its SHA-256, a dot, an extension.
QString hashed(const QUrl& url, const QString& extension) {
    // The whole address is hashed, query and fragment included, so two addresses that differ only
    // there get separate files. Sixteen bytes of digest make the 32 hex digits.
    const QByteArray digest =
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(16).toHex()) + QLatin1Char('.') + extension;
}

// Hidden files are listed too, so a leftover dot file in the folder would also be noticed.
// Subfolders are not listed.
QStringList cachedFiles() {
    return QDir(ImageCache::shared().directory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Lets loads that are still running end, so they cannot reach the next test.
void settle(int ms = 150) {
    spinFor(ms);
}

// Waits for the shared cache's answer. A null image means that the load failed; a picture that
// loads is also left in memory, where peek() finds it.
QImage load(const QUrl& url) {
    return run(ImageCache::shared().image(url));
}

// Gives each test an empty shared cache and a server of its own. TearDown lets running loads end
// before it clears, since a load that finishes after clear() fills the cache again.
class ImageCacheTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        ImageCache::shared().clear();
    }
    void TearDown() override {
        settle();
        ImageCache::shared().clear();
        WebTest::TearDown();
    }

    FakeHttpServer server;
};

// A QCoro::Task starts running when it is made, so all hundred requests are under way before the
// first is awaited. The 150 ms delay keeps the one download open while the others join it.
TEST_F(ImageCacheTest, SimultaneousRequestsShareOneDownload) {
    const QByteArray body = png(Qt::green, QSize(40, 30));
    server.route("GET", "/shared/poster.jpg", picture(body).after(150));
    const QUrl url = at(server, "/shared/poster.jpg");

    std::vector<QCoro::Task<QImage>> requests;
    for (int i = 0; i < 100; ++i)
        requests.push_back(ImageCache::shared().image(url));
    std::vector<QImage> images;
    for (auto& request : requests)
        images.push_back(QCoro::waitFor(request));

    EXPECT_EQ(server.requests("/shared/poster.jpg").size(), 1);
    ASSERT_FALSE(images.front().isNull());
    EXPECT_EQ(images.front().size(), QSize(40, 30));
    // Equal cache keys mean that the callers hold copies of one decoded image, not a hundred
    // separate decodes of the same bytes.
    for (const QImage& image : images)
        EXPECT_EQ(image.cacheKey(), images.front().cacheKey());
    EXPECT_EQ(ImageCache::peek(url).cacheKey(), images.front().cacheKey());
    // The body is kept exactly as it came.
    EXPECT_EQ(readFile(ImageCache::shared().directory() + QLatin1Char('/') + hashed(url, "jpg")), body);
}

TEST_F(ImageCacheTest, DiskFileNamesFollowTheAddress) {
    const QByteArray body = png();
    server.setFallback([&body](const FakeHttpServer::Request&) { return picture(body); });
    struct Case {
        const char* path;
        const char* extension;
    };
    // The extension is what follows the last dot of the last path component, if it is one to ten
    // ASCII letters or digits; otherwise it is "img". So "file.tar.gz" gives "gz", while "%C3%A9"
    // is a letter outside ASCII and gives "img".
    const Case cases[] = {
        {"/t/poster.jpg", "jpg"},
        {"/t/POSTER.JPG", "JPG"}, // case kept
        {"/t/noextension", "img"},
        {"/t/image.png?width=300&fmt=webp", "png"}, // query is not part of the path
        {"/t/image.png#fragment", "png"},
        {"/t/folder.d/file", "img"}, // a dot in a folder name does not count
        {"/t/file.tar.gz", "gz"},
        {"/t/file.png/", "png"},           // the last component, trailing slash aside
        {"/t/x.abcdefghij", "abcdefghij"}, // ten characters
        {"/t/x.abcdefghijk", "img"},       // eleven
        {"/t/x.jp%20g", "img"},            // only letters and digits
        {"/t/x.j%2Fp", "img"},
        {"/t/x.", "img"},
        {"/t/x.%C3%A9", "img"},
        {"/t/x.webp2", "webp2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QUrl url = at(server, QString::fromLatin1(c.path));
        ASSERT_FALSE(load(url).isNull());
        const QString name = hashed(url, QString::fromLatin1(c.extension));
        EXPECT_EQ(readFile(ImageCache::shared().directory() + QLatin1Char('/') + name), body)
            << name.toStdString();
    }
    // One file per case: the two image.png addresses differ only in query and fragment and still
    // do not overwrite each other.
    EXPECT_EQ(cachedFiles().size(), qsizetype(std::size(cases)));
    // The first dot comes right after the 32 hex digits.
    for (const QString& name : cachedFiles())
        EXPECT_EQ(name.indexOf(QLatin1Char('.')), 32) << name.toStdString();
}

TEST_F(ImageCacheTest, FailedDownloadsWriteNothingAndAreTriedAgain) {
    struct Case {
        const char* name;
        int status;
        QByteArray body;
    };
    // The 404 and 500 replies carry a valid picture, so it is the status that rejects them. The
    // truncated one keeps 40 bytes: the 8-byte PNG signature, the 25-byte header chunk and 7 bytes
    // more, enough to read a size but no pixels.
    const Case cases[] = {
        {"not found", 404, png()},
        {"server error", 500, png()},
        {"not an image", 200, QByteArray("<html><body>nothing here</body></html>")},
        {"empty body", 200, QByteArray()},
        {"truncated picture", 200, png(Qt::blue, QSize(64, 64)).left(40)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/fail/%1.png").arg(index++);
        Reply reply = picture(c.body);
        reply.status = c.status;
        server.route("GET", path, reply);
        const QUrl url = at(server, path);
        // Loaded twice on purpose: two requests at the server show that a failure is not
        // remembered, so a picture that was missing for a while can still appear later.
        EXPECT_TRUE(load(url).isNull());
        EXPECT_TRUE(load(url).isNull());
        EXPECT_EQ(server.requests(path).size(), 2);
        EXPECT_TRUE(ImageCache::peek(url).isNull());
    }
    EXPECT_TRUE(cachedFiles().isEmpty());
    EXPECT_EQ(ImageCache::shared().diskSize(), 0);
}

// Here no HTTP reply arrives at all. The caller still gets a null image, as for a bad status.
TEST_F(ImageCacheTest, ATransportFailureYieldsNothing) {
    server.route("GET", "/drop.png", [](const FakeHttpServer::Request&) {
        Reply reply;
        reply.dropConnection = true;
        return reply;
    });
    EXPECT_TRUE(load(at(server, "/drop.png")).isNull());
    EXPECT_TRUE(cachedFiles().isEmpty());
}

TEST_F(ImageCacheTest, ThePictureOnDiskIsUsedWithoutADownload) {
    const QUrl url = at(server, "/disk/backdrop.jpg");
    const QByteArray stored = encoded(solid(Qt::yellow, QSize(16, 9)), "jpg");
    // Written straight into the folder under the name the cache will look for, which leaves memory
    // unaware of it. The path has no route on the server, so only the file can supply the picture.
    ASSERT_TRUE(writeFile(ImageCache::shared().directory() + QLatin1Char('/') + hashed(url, "jpg"), stored));

    // On disk but not loaded in this run: memory knows nothing of it.
    EXPECT_TRUE(ImageCache::peek(url).isNull());
    const QImage image = load(url);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(16, 9));
    EXPECT_EQ(server.requestCount(), 0);
    // Reading from disk also fills memory, with the same image the caller received.
    EXPECT_EQ(ImageCache::peek(url).cacheKey(), image.cacheKey());
}

TEST_F(ImageCacheTest, ACorruptDiskFileIsReplacedByTheDownload) {
    const QByteArray body = png(Qt::cyan);
    server.route("GET", "/corrupt.png", picture(body));
    const QUrl url = at(server, "/corrupt.png");
    const QString file = ImageCache::shared().directory() + QLatin1Char('/') + hashed(url, "png");
    // Begins like a PNG but cannot be decoded. The load has to go on to the download and overwrite
    // this file; otherwise the address would stay broken for as long as the file lay there.
    ASSERT_TRUE(writeFile(file, "\x89PNG but not really"));

    ASSERT_FALSE(load(url).isNull());
    EXPECT_EQ(server.requests("/corrupt.png").size(), 1);
    EXPECT_EQ(readFile(file), body);
}

// These paths have no extension, so nothing in the address hints at the format.
TEST_F(ImageCacheTest, DecodesTheFormatsServersSend) {
    const QImage source = solid(QColor(200, 100, 50), QSize(20, 10));
    const struct {
        const char* format;
        const char* type;
    } formats[] = {{"png", "image/png"}, {"jpg", "image/jpeg"}, {"webp", "image/webp"}, {"bmp", "image/bmp"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        // The name's extension says nothing: the bytes decide.
        const QString path = QStringLiteral("/formats/%1").arg(QLatin1String(f.format));
        server.route("GET", path, picture(encoded(source, f.format), f.type));
        const QImage image = load(at(server, path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(20, 10));
        // Ready to draw: premultiplied, or opaque 32-bit.
        EXPECT_TRUE(image.format() == QImage::Format_RGB32 ||
                    image.format() == QImage::Format_ARGB32_Premultiplied);
        const QColor centre = image.pixelColor(10, 5);
        // JPEG and WebP may be lossy, so the colour only has to come close.
        EXPECT_NEAR(centre.red(), 200, 8);
        EXPECT_NEAR(centre.green(), 100, 8);
        EXPECT_NEAR(centre.blue(), 50, 8);
    }
}

// An image with alpha becomes premultiplied and keeps its alpha value, an opaque one becomes RGB32
// whatever its depth, and a null image stays null.
TEST_F(ImageCacheTest, DecodedKeepsTheSizeAndPremultiplies) {
    QImage translucent(5, 3, QImage::Format_ARGB32);
    translucent.fill(QColor(255, 0, 0, 128));
    const QImage made = ImageCache::decoded(translucent);
    EXPECT_EQ(made.size(), QSize(5, 3));
    EXPECT_EQ(made.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(qAlpha(made.pixel(0, 0)), 128);

    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(90);
    EXPECT_EQ(ImageCache::decoded(grey).format(), QImage::Format_RGB32);
    EXPECT_TRUE(ImageCache::decoded(QImage()).isNull());
}

// What the cache decodes, from the disk tier, a download or a local file, has the pixels of a
// plain decode (orientation applied) in the drawing form, and they stay valid in a copy the
// caller holds after the cache has let the picture go.
TEST_F(ImageCacheTest, DecodedPicturesMatchAPlainDecodeAndOutliveTheMemoryTier) {
    // Every channel varies, so swapped, shifted or flipped pixels would show. At the far corner
    // (29, 19) the colour is 232, 228, 55 with alpha 230, still within range; alpha runs from 40
    // to 230, so no pixel is opaque.
    QImage bands(30, 20, QImage::Format_ARGB32);
    for (int y = 0; y < bands.height(); ++y)
        for (int x = 0; x < bands.width(); ++x)
            bands.setPixelColor(x, y, QColor(x * 8, y * 12, 200 - x * 5, 40 + y * 10));
    QImage grey(16, 12, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.setPixel(x, y, qRgb(x * 15, x * 15, x * 15));
    QByteArray turned;
    {
        QBuffer buffer(&turned);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        // The JPEG writer stores the turn as an orientation tag and leaves the pixels at 30 by 20.
        // Only a reader that applies the tag sees 20 by 30.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(writer.write(bands.convertToFormat(QImage::Format_RGB32)));
    }
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"translucent png", encoded(bands, "png"), QSize(30, 20)},
        {"opaque jpeg", encoded(bands.convertToFormat(QImage::Format_RGB32), "jpg"), QSize(30, 20)},
        {"grey jpeg", encoded(grey, "jpg"), QSize(16, 12)},
        {"jpeg turned by its EXIF orientation", turned, QSize(20, 30)},
        {"indexed png", encoded(bands.convertToFormat(QImage::Format_Indexed8), "png"), QSize(30, 20)},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // QImageReader ignores the orientation unless told otherwise, and the turned JPEG would
        // then fail the size check below.
        reader.setAutoTransform(true);
        const QImage expected = ImageCache::decoded(reader.read());
        ASSERT_EQ(expected.size(), c.size);

        const QString path = QStringLiteral("/decoded/%1.img").arg(n);
        server.route("GET", path, picture(c.bytes, "application/octet-stream"));
        // The counter moves on here, after its second use, so the web path and the local file of
        // one case share a number.
        const QString file = dir.filePath(QStringLiteral("%1.img").arg(n++));
        ASSERT_TRUE(writeFile(file, c.bytes));
        const QUrl web = at(server, path);
        const QImage downloaded = load(web);
        // Clearing empties both tiers, and the bytes are then put back on disk alone. The next
        // load must therefore decode the file, and the request count of one confirms that nothing
        // was downloaded again.
        ImageCache::shared().clear();
        ASSERT_TRUE(
            writeFile(ImageCache::shared().directory() + QLatin1Char('/') + hashed(web, "img"), c.bytes));
        const QImage fromDisk = load(web);
        EXPECT_EQ(server.requests(path).size(), 1);
        const QImage local = load(QUrl::fromLocalFile(file));
        // Cleared before the comparison, so the three images have to stand on their own once the
        // cache has dropped its copies.
        ImageCache::shared().clear();
        for (const QImage& image : {downloaded, fromDisk, local}) {
            ASSERT_EQ(image.format(), expected.format());
            EXPECT_EQ(image, expected);
        }
    }
}

TEST_F(ImageCacheTest, LocalPicturesAreReadButNeverCached) {
    QTemporaryDir dir;
    const QString file = dir.filePath("chosen.png");
    ASSERT_TRUE(writeFile(file, png(Qt::magenta, QSize(12, 12))));
    const QUrl url = QUrl::fromLocalFile(file);

    const QImage image = load(url);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(12, 12));
    // "Never cached" concerns the disk: memory does keep a local picture, but no copy goes into
    // the cache folder.
    EXPECT_EQ(ImageCache::peek(url).cacheKey(), image.cacheKey());
    EXPECT_TRUE(cachedFiles().isEmpty());

    // Not a picture, not a regular file, or not there: nothing, and at once.
    ASSERT_TRUE(writeFile(dir.filePath("notes.txt"), "just text"));
    const QString fifo = dir.filePath("pipe.png");
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
    // The load must see that it is not a regular file before opening it, or this test would hang.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {dir.filePath("notes.txt"), fifo, dir.path(), dir.filePath("missing.png")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(load(QUrl::fromLocalFile(path)).isNull());
    }
}

TEST_F(ImageCacheTest, OnlyWebAndLocalAddressesAreLoaded) {
    server.setFallback([](const FakeHttpServer::Request&) { return picture(png()); });
    const QString port = QString::number(server.port());
    // The data address holds a valid PNG and the ftp one points at the fake server's own port, so
    // a null result comes from refusing the kind of address, not from a missing picture. A file
    // address that names another host is refused as well.
    for (const QString& address : {
             QStringLiteral("ftp://127.0.0.1:%1/a.png").arg(port),
             QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png().toBase64()),
             QStringLiteral("qrc:/a.png"),
             QStringLiteral("file://otherhost/share/a.png"),
             QStringLiteral("vantile://play?id=1"),
             QStringLiteral("a.png"),
             QString(),
         }) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(load(QUrl(address)).isNull());
    }
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(ImageCache::peek(QUrl()).isNull());
}

TEST_F(ImageCacheTest, MemoryKeepsTheMostRecentFourHundred) {
    QTemporaryDir dir;
    QList<QUrl> urls;
    const QByteArray tiny = png(Qt::white, QSize(1, 1));
    // Runs up to and including the limit, so there is one picture too many. Local files keep the
    // server and the disk tier out of it, and 1 by 1 pictures make the count matter, not the size.
    for (int i = 0; i <= ImageCache::memoryCountLimit; ++i) {
        const QString file = dir.filePath(QStringLiteral("%1.png").arg(i));
        ASSERT_TRUE(writeFile(file, tiny));
        urls.append(QUrl::fromLocalFile(file));
    }
    for (const QUrl& url : urls)
        ASSERT_FALSE(load(url).isNull());
    // Only the oldest has gone; the second oldest is still there, so exactly one was dropped.
    EXPECT_TRUE(ImageCache::peek(urls.first()).isNull());
    EXPECT_FALSE(ImageCache::peek(urls[1]).isNull());
    EXPECT_FALSE(ImageCache::peek(urls.last()).isNull());
}

// Adds batches of delayed pictures and a view of the server's request log to the cache fixture.
class PrefetchTest : public ImageCacheTest {
protected:
    // `count` addresses answered after `delayMs`, under /<prefix>/<n>.png.
    QList<QUrl> slowPictures(const QString& prefix, int count, int delayMs) {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("/%1/%2.png").arg(prefix).arg(i);
            // The hue moves by 30 degrees per picture and wraps at 360, so number 39 gets 1170 %
            // 360 = 90.
            server.route("GET", path, picture(png(QColor::fromHsv(i * 30 % 360, 200, 200))).after(delayMs));
            urls.append(at(server, path));
        }
        return urls;
    }

    QStringList requestedPaths() const {
        QStringList paths;
        for (const auto& request : server.requests())
            paths.append(request.path);
        return paths;
    }
};

TEST_F(PrefetchTest, BackgroundWarmUpLoadsWhatIsMissingThreeAtATimeInOrder) {
    const QList<QUrl> urls = slowPictures("warm", 10, 80);
    ASSERT_FALSE(load(urls[2]).isNull());
    ASSERT_FALSE(load(urls[5]).isNull());
    // Forgets the two loads above, so that the counts below belong to the warm-up alone.
    server.clearRequests();
    server.resetMaxInFlight();

    ImageCache::shared().prefetch(urls);
    ASSERT_TRUE(spinUntil([&] {
        for (const QUrl& url : urls)
            if (ImageCache::peek(url).isNull()) return false;
        return true;
    }));
    // Leaves time for a surplus request to show up before the exact count is checked.
    settle();

    EXPECT_EQ(server.requestCount(), 8);
    // At most three may overlap, and at least two must, or the warm-up would be running one at a
    // time.
    EXPECT_LE(server.maxInFlight(), 3);
    EXPECT_GE(server.maxInFlight(), 2);
    const QStringList paths = requestedPaths();
    EXPECT_FALSE(paths.contains("/warm/2.png"));
    EXPECT_FALSE(paths.contains("/warm/5.png"));
    // The first three loads are the first three missing addresses; the last one is among the
    // last three.
    const QStringList firstThree = paths.mid(0, 3), lastThree = paths.mid(5);
    // The missing addresses are 0, 1, 3, 4, 6, 7, 8 and 9. Requests sent together may arrive in
    // either order, so membership in the group is checked and not the position.
    for (const char* path : {"/warm/0.png", "/warm/1.png", "/warm/3.png"})
        EXPECT_TRUE(firstThree.contains(path)) << path;
    EXPECT_TRUE(lastThree.contains("/warm/9.png"));
}

TEST_F(PrefetchTest, ANewWarmUpStopsThePreviousRunFromStartingMore) {
    const QList<QUrl> first = slowPictures("first", 10, 250);
    const QList<QUrl> second = slowPictures("second", 2, 10);

    ImageCache::shared().prefetch(first);
    // Three requests mean that the first run has as many loads going as it is allowed, with seven
    // addresses still to start.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3; }));
    ImageCache::shared().prefetch(second);
    ASSERT_TRUE(spinUntil(
        [&] { return !ImageCache::peek(second[0]).isNull() && !ImageCache::peek(second[1]).isNull(); }));
    // The three loads already under way complete into memory; nothing further of the first run.
    ASSERT_TRUE(spinUntil([&] { return !ImageCache::peek(first[0]).isNull(); }));
    // Longer than two of the 250 ms replies: a first run that was still alive would have started
    // its next loads by now. The total is its three requests plus the two of the second run.
    settle(600);
    EXPECT_EQ(server.requestCount(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(ImageCache::peek(first[i]).isNull()) << i;
    for (int i = 3; i < 10; ++i)
        EXPECT_TRUE(ImageCache::peek(first[i]).isNull()) << i;
}

// The second list needs no loading at all, yet the call must still end the run before it.
TEST_F(PrefetchTest, AWarmUpOfCachedAddressesOnlyStopsThePreviousRun) {
    const QList<QUrl> slow = slowPictures("slow", 6, 250);
    const QList<QUrl> cached = slowPictures("cached", 1, 0);
    ASSERT_FALSE(load(cached[0]).isNull());
    server.clearRequests();

    ImageCache::shared().prefetch(slow);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3; }));
    ImageCache::shared().prefetch(cached);
    // The six slow pictures would need two rounds of 250 ms, so this wait would reveal the other
    // three had they not been dropped.
    settle(900);
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.requests("/cached/0.png").size(), 0);
}

// Addresses past the sixteenth are dropped, not queued: the count stays at 16 even after the first
// ones have finished and time has passed.
TEST_F(PrefetchTest, UrgentWarmUpStartsTheFirstSixteenOnly) {
    const QList<QUrl> urls = slowPictures("ahead", 40, 0);
    ImageCache::shared().prefetchAhead(urls);
    ASSERT_TRUE(spinUntil([&] {
        for (int i = 0; i < 16; ++i)
            if (ImageCache::peek(urls[i]).isNull()) return false;
        return true;
    }));
    settle(300);
    EXPECT_EQ(server.requestCount(), 16);
    for (int i = 16; i < 40; ++i)
        EXPECT_TRUE(ImageCache::peek(urls[i]).isNull()) << i;
}

// With three background loads at a time, two of the five are still waiting when the urgent call
// comes. They would never arrive if that call cancelled the background run. Eight requests also
// mean that none was made twice.
TEST_F(PrefetchTest, TheTwoKindsLeaveEachOtherAlone) {
    const QList<QUrl> background = slowPictures("background", 5, 150);
    const QList<QUrl> urgent = slowPictures("urgent", 3, 150);
    ImageCache::shared().prefetch(background);
    ImageCache::shared().prefetchAhead(urgent);
    ASSERT_TRUE(spinUntil([&] {
        for (const QUrl& url : background + urgent)
            if (ImageCache::peek(url).isNull()) return false;
        return true;
    }));
    EXPECT_EQ(server.requestCount(), 8);
}

TEST_F(ImageCacheTest, ClearEmptiesBothTiers) {
    server.setFallback([](const FakeHttpServer::Request& request) {
        return picture(png(Qt::red, request.path.endsWith("big.png") ? QSize(300, 200) : QSize(8, 6)));
    });
    const QUrl a = at(server, "/clear/a.png"), b = at(server, "/clear/big.png");
    ASSERT_FALSE(load(a).isNull());
    ASSERT_FALSE(load(b).isNull());
    // Bodies are stored as they came, so the disk size is the sum of the two encoded pictures.
    const qint64 expected = png(Qt::red, QSize(8, 6)).size() + png(Qt::red, QSize(300, 200)).size();
    EXPECT_EQ(ImageCache::shared().diskSize(), expected);

    ImageCache::shared().clear();
    EXPECT_EQ(ImageCache::shared().diskSize(), 0);
    EXPECT_TRUE(ImageCache::peek(a).isNull());
    EXPECT_TRUE(ImageCache::peek(b).isNull());
    // The folder itself must survive, since later loads write into it.
    EXPECT_TRUE(QFileInfo(ImageCache::shared().directory()).isDir());
}

TEST_F(ImageCacheTest, DiskSizeCountsTheFolderItself) {
    const QString dir = ImageCache::shared().directory();
    ASSERT_TRUE(writeFile(dir + "/.hidden", "12345"));
    ASSERT_TRUE(writeFile(dir + "/plain.img", "123"));
    ASSERT_TRUE(writeFile(dir + "/nested/deeper.img", QByteArray(1000, 'x')));
    // The hidden file counts 5 bytes and the plain one 3; the 1000 bytes in the subfolder are left
    // out.
    EXPECT_EQ(ImageCache::shared().diskSize(), 8);

    // With the folder gone the size is 0 and not an error, and clear() makes the folder again.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_EQ(ImageCache::shared().diskSize(), 0);
    ImageCache::shared().clear();
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

TEST_F(ImageCacheTest, ALoadThatOutlivesClearFillsTheNewFolder) {
    const QByteArray body = png(Qt::darkGreen);
    server.route("GET", "/late.png", picture(body).after(200));
    const QUrl url = at(server, "/late.png");
    auto request = ImageCache::shared().image(url);
    // Waits until the request has reached the server, so that clear() falls in the middle of the
    // download and not before it.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    ImageCache::shared().clear();
    ASSERT_FALSE(QCoro::waitFor(request).isNull());
    EXPECT_FALSE(ImageCache::peek(url).isNull());
    // The picture lands in both tiers after the clear: clearing does not cancel running loads or
    // discard their results.
    EXPECT_EQ(readFile(ImageCache::shared().directory() + QLatin1Char('/') + hashed(url, "png")), body);
}

// Each cache is its own: a fresh one starts with empty tiers, and a cache that goes while its
// loads run leaves them to finish for their callers without touching it.
TEST_F(ImageCacheTest, LoadsOutliveTheirCacheAndANewCacheStartsEmpty) {
    const QByteArray body = png(Qt::darkCyan);
    server.route("GET", "/outlived.png", picture(body).after(200));
    const QUrl url = at(server, "/outlived.png");
    const QTemporaryDir files;
    const QUrl local = QUrl::fromLocalFile(files.path() + QStringLiteral("/chosen.png"));
    ASSERT_TRUE(writeFile(local.toLocalFile(), png(Qt::yellow)));
    // The cache folder is declared before the scope that uses it at the end, so it is deleted only
    // after that cache has gone.
    const QTemporaryDir folder;

    // While this scope lives, shared() is a separate cache on `folder`. Resetting it below brings
    // the program's own cache back while the download is still waiting for its reply.
    auto fresh = std::make_unique<ImageCache::Instance::Scope>(std::make_unique<ImageCache>(folder.path()));
    auto remote = ImageCache::shared().image(url);
    auto chosen = ImageCache::shared().image(local);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    fresh.reset();

    // Both callers still get their picture, although the cache that started the loads no longer
    // exists.
    EXPECT_FALSE(QCoro::waitFor(remote).isNull());
    EXPECT_FALSE(QCoro::waitFor(chosen).isNull());
    // The program's cache saw none of it.
    EXPECT_TRUE(ImageCache::peek(url).isNull());
    EXPECT_TRUE(ImageCache::peek(local).isNull());

    // Uses the same folder again. Since peek() looks only at memory, this shows that memory starts
    // empty, whatever the folder may hold.
    const ImageCache::Instance::Scope again(std::make_unique<ImageCache>(folder.path()));
    EXPECT_TRUE(ImageCache::peek(url).isNull());
}

} // namespace
