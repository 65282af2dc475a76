#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "StoreTestSupport.h"
#include "artwork/ArtworkFocus.h"
#include "artwork/ImageCache.h"
#include "store/StoreInternal.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <functional>

namespace {

using Reply = FakeHttpServer::Reply;

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

Reply picture(const QByteArray& body, const QByteArray& type = "image/png") {
    Reply reply;
    reply.body = body;
    reply.headers.append({"Content-Type", type});
    return reply;
}

// Lets queued calls and loads under way run, so nothing reaches the next test.
void settle(int ms = 200) {
    spinFor(ms);
}

class WarmUpTest : public StoreTest {
protected:
    FakeHttpServer server;
    std::unique_ptr<LibraryStore> store;
    // Addresses are kept apart per test: the image cache and its disk tier live as long as the
    // program does, and a later server may get an earlier one's port.
    QString prefix;

    void SetUp() override {
        StoreTest::SetUp();
        prefix = QStringLiteral("/") +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const QByteArray tiny = encoded(solidImage(Qt::darkCyan, QSize(4, 3)), "png");
        server.setFallback([tiny](const FakeHttpServer::Request&) { return picture(tiny); });
        store = std::make_unique<LibraryStore>();
        store->setClockForTesting([this] { return clock; });
        store->init();
    }
    void TearDown() override {
        settle();
        store.reset();
        StoreTest::TearDown();
    }

    static QImage solidImage(QColor colour, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    // The text of an address on the server, under this test's own folder.
    QString at(const QString& path) const { return server.baseUrl().toString() + prefix + path; }
    QString local(const QString& path) const { return prefix + path; }

    QStringList requestedPaths() const {
        QStringList paths;
        for (const auto& request : server.requests())
            paths.append(request.path);
        return paths;
    }
    QStringList locals(const QStringList& paths) const {
        QStringList out;
        for (const QString& p : paths)
            out.append(local(p));
        return out;
    }

    MediaEntry titled(const QString& id, bool withBackdrop = true) const {
        MediaEntry e = movie(id);
        e.poster = at("/poster/" + id + ".png");
        if (withBackdrop) e.backdrop = at("/backdrop/" + id + ".png");
        return e;
    }

    PlaybackMark mark(const MediaEntry& e, int daysAgo) const {
        PlaybackMark m;
        m.filePath = e.files.first().path;
        m.openedAt = clock.addDays(-daysAgo);
        m.position = 100;
        m.duration = 1000;
        return m;
    }
};

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

// The background warm-up asks for the backdrops of the first ten titles in progress (in that
// order), then for every title's poster in stored order; the cache loads them three at a time,
// so each request arrives at most two places from where the list puts it.
TEST_F(WarmUpTest, WarmUpTakesTenBackdropsInProgressThenEveryPosterInStoredOrder) {
    keychain.insert(StoreSecrets::plexTokenAccount, "secret");
    StoreSecrets::read(StoreSecrets::plexTokenAccount);
    store->setPlexBaseURL(server.baseUrl().toString());

    QList<MediaEntry> entries;
    WatchState watch;
    // In progress w0 (latest) to w11, stored latest last: the backdrops follow what is in
    // progress, the posters the stored order.
    for (int i = 11; i >= 0; --i) {
        const MediaEntry e = titled(QStringLiteral("w%1").arg(i));
        entries.append(e);
        watch.resume.insert(e.id, mark(e, i + 1));
    }
    entries.insert(3, titled("idle"));
    MediaEntry noPoster = movie("bare");
    entries.append(noPoster);
    MediaEntry chosen = titled("chosen");
    entries.prepend(chosen);
    store->setEntries(entries);
    store->setWatch(watch);
    store->setArtwork(at("/custom/chosen.png?X-Plex-Token=secret"), chosen);
    ASSERT_EQ(store->currentlyWatching().size(), 12);
    ASSERT_EQ(store->currentlyWatching().first().id, "w0");

    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected.append(local(QStringLiteral("/backdrop/w%1.png").arg(i)));
    expected.append(local("/custom/chosen.png"));
    for (int i = 11; i >= 0; --i) {
        expected.append(local(QStringLiteral("/poster/w%1.png").arg(i)));
        if (i == 9) expected.append(local("/poster/idle.png")); // stored fourth
    }

    store->warmArtwork();
    EXPECT_EQ(server.requestCount(), 0); // handed over from a later turn of the event loop
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= int(expected.size()); }));
    settle();

    const QStringList paths = requestedPaths();
    ASSERT_EQ(sorted(paths), sorted(expected)) << paths.join(' ').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_LE(std::abs(paths.indexOf(expected[i]) - i), 2) << expected[i].toStdString();
    // The chosen poster goes out with the saved server's token put back.
    const auto custom = server.requests(local("/custom/chosen.png"));
    ASSERT_EQ(custom.size(), 1);
    EXPECT_EQ(custom[0].queryValue("X-Plex-Token"), "secret");
}

// Even with nothing to load the warm-up goes to the cache, which stops the run before it.
TEST_F(WarmUpTest, AnEmptyWarmUpStillStopsThePreviousRun) {
    QList<QUrl> slow;
    for (int i = 0; i < 9; ++i) {
        const QString path = local(QStringLiteral("/slow/%1.png").arg(i));
        server.route("GET", path, picture(encoded(solidImage(Qt::red, QSize(4, 3)), "png")).after(250));
        slow.append(QUrl(server.baseUrl().toString() + path));
    }
    ImageCache::shared().prefetch(slow);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 3; }));
    store->warmArtwork();
    settle(1000);
    EXPECT_EQ(server.requestCount(), 3);
}

TEST_F(WarmUpTest, PrefetchAheadTakesThePostersAfterThePosition) {
    const struct {
        const char* name;
        qsizetype from, count;
        QList<int> expected; // positions in the list whose posters are asked for
    } cases[] = {
        {"before-the-start", -1, 3, {0, 1, 2}},
        {"skips-a-title-without-poster", 3, 4, {4, 6, 7}},
        {"rail", 0, 12, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}},
        {"up-to-the-end", 15, 12, {16, 17, 18, 19}},
        {"at-the-last-position", 19, 12, {}},
        {"past-the-end", 25, 12, {}},
        {"no-count", 2, 0, {}},
        {"only-titles-without-poster", 4, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<MediaEntry> list;
        for (int i = 0; i < 20; ++i) {
            MediaEntry e = movie(QStringLiteral("t%1").arg(i));
            if (i != 5) e.poster = at(QStringLiteral("/%1/%2.png").arg(c.name).arg(i));
            list.append(e);
        }
        QStringList expected;
        for (int i : c.expected)
            expected.append(local(QStringLiteral("/%1/%2.png").arg(c.name).arg(i)));
        server.clearRequests();
        store->prefetchAhead(list, c.from, c.count);
        if (!expected.isEmpty()) {
            ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= int(expected.size()); }));
        }
        settle();
        EXPECT_EQ(sorted(requestedPaths()), sorted(expected));
    }
}

TEST_F(WarmUpTest, PrefetchDetailTakesTheBackdropAndTheFirstEightEpisodesThumbnails) {
    const struct {
        const char* name;
        bool backdrops;
        bool hasBackdrop;
        int episodes;
        QStringList expected;
    } cases[] = {
        // Episode 3 has no thumbnail; episodes 9 and 10 are beyond the first eight.
        {"backdrops-on",
         true,
         true,
         10,
         {"/b.png", "/e1.png", "/e2.png", "/e4.png", "/e5.png", "/e6.png", "/e7.png", "/e8.png"}},
        {"poster-stands-in", true, false, 2, {"/p.png", "/e1.png", "/e2.png"}},
        {"backdrops-off",
         false,
         true,
         10,
         {"/e1.png", "/e2.png", "/e4.png", "/e5.png", "/e6.png", "/e7.png", "/e8.png"}},
        {"backdrops-off-no-episodes", false, true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("/") + QLatin1String(c.name);
        QList<EpisodeInfo> guide;
        for (int n = 1; n <= c.episodes; ++n) {
            EpisodeInfo e = episode(1, n);
            if (n != 3) e.thumbnail = at(folder + QStringLiteral("/e%1.png").arg(n));
            guide.append(e);
        }
        MediaEntry s = show("s", guide);
        s.poster = at(folder + "/p.png");
        if (c.hasBackdrop) s.backdrop = at(folder + "/b.png");
        QStringList expected;
        for (const QString& p : c.expected)
            expected.append(local(folder + p));

        store->setShowsBackdrops(c.backdrops);
        server.clearRequests();
        store->prefetchDetail(s);
        if (!expected.isEmpty()) {
            ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= int(expected.size()); }));
        }
        settle();
        EXPECT_EQ(sorted(requestedPaths()), sorted(expected));
    }
}

class AutoFramingTest : public WarmUpTest {
protected:
    MediaEntry title;
    QImage backdrop;

    void SetUp() override {
        WarmUpTest::SetUp();
        // A bright block two thirds of the way down a dark picture.
        backdrop = solidImage(QColor(20, 20, 24), QSize(320, 180));
        QPainter painter(&backdrop);
        painter.fillRect(QRect(130, 110, 60, 40), QColor(250, 230, 120));
        painter.end();
        title = titled("framed");
        title.backdrop.reset();
        server.route("GET", local("/art/framed.jpg"), picture(encoded(backdrop, "jpg"), "image/jpeg"));
        store->setBackdrop(at("/art/framed.jpg"), title);
    }

    QList<double> storedFraming() {
        return readNumberListMap(defaults().value("backdropFraming")).value(title.id);
    }
};

TEST_F(AutoFramingTest, ATitleWithoutFramingGetsOneFromItsBackdrop) {
    // What the analysis finds in the picture as the cache decodes it.
    const std::optional<double> focus =
        ArtworkFocus::verticalFocus(ImageCache::decoded(QImage::fromData(encoded(backdrop, "jpg"), "JPG")));
    ASSERT_TRUE(focus);
    ASSERT_GT(*focus, 0.5);

    awaitTask(store->autoFocusBackdropIfNeeded(title));
    EXPECT_EQ(server.requests(local("/art/framed.jpg")).size(), 1); // the chosen backdrop
    EXPECT_TRUE(server.requests(local("/poster/framed.png")).isEmpty());
    const QList<double> expected{LibraryStore::focalFromSaliency(*focus), 1.0};
    EXPECT_EQ(store->backdropFraming().value(title.id), expected);
    EXPECT_EQ(storedFraming(), expected);
}

TEST_F(AutoFramingTest, AHandMadeFramingStays) {
    store->setBackdropFraming(0.2, 1.3, title);
    awaitTask(store->autoFocusBackdropIfNeeded(title));
    EXPECT_EQ(server.requestCount(), 0); // not even loaded
    EXPECT_EQ(store->framing(title), (QList<double>{0.2, 1.3}));

    // Framed by hand while the picture is on its way: the hand-made framing stays.
    MediaEntry other = titled("late");
    server.route("GET", local("/art/late.jpg"), picture(encoded(backdrop, "jpg"), "image/jpeg").after(300));
    store->setBackdrop(at("/art/late.jpg"), other);
    auto running = store->autoFocusBackdropIfNeeded(other);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    store->setBackdropFraming(0.6, 1.0, other);
    awaitTask(std::move(running));
    EXPECT_EQ(store->framing(other), (QList<double>{0.6, 1.0}));
    EXPECT_EQ(readNumberListMap(defaults().value("backdropFraming")).value("late"),
              (QList<double>{0.6, 1.0}));
}

TEST_F(AutoFramingTest, ABackdropThatDoesNotLoadLeavesNoFraming) {
    server.route("GET", local("/art/framed.jpg"), picture("not a picture"));
    awaitTask(store->autoFocusBackdropIfNeeded(title));
    EXPECT_EQ(server.requests(local("/art/framed.jpg")).size(), 1);
    EXPECT_FALSE(store->backdropFraming().contains(title.id));
    EXPECT_TRUE(storedFraming().isEmpty());
}
