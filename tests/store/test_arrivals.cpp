/*
 * Checks the queue of newly arrived titles: its saved form, the hiding of boxed titles, the
 * pinning of landed ones to the front, and pruning and seeding. The fixture starts a store over
 * four movies, a to d, and expected lists build on that order. Tests put a queue in memory with
 * setArrivals, which does not save it, then land titles, mark one in flight or move the clock.
 * Landing, pruning and seeding do save, which is checked through the arrivals key in the defaults.
 */
#include "StoreTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Arrival = LibraryStore::Arrival;

class ArrivalsTest : public StoreTest {
protected:
    // Being a member of the derived class, the store is destroyed before the base's clock, which
    // its clock callback reads.
    std::unique_ptr<LibraryStore> store;
    static constexpr qint64 day = 86'400;

    void SetUp() override {
        StoreTest::SetUp();
        LibraryDocument d;
        for (const char* id : {"movie:a", "movie:b", "movie:c", "movie:d"})
            d.entries.append(movie(QString::fromLatin1(id)));
        putJson(Persistence::libraryFile, d);
        store = started();
    }

    static QStringList ids(const QList<MediaEntry>& list) {
        QStringList out;
        for (const MediaEntry& e : list)
            out.append(e.id);
        return out;
    }
    // A missing or unreadable queue also comes back empty, so tests that expect an empty saved
    // queue check separately that the key exists.
    QList<Arrival> storedQueue() {
        return LibraryStore::decodeArrivals(defaults().data(QStringLiteral("arrivals")))
            .value_or(QList<Arrival>());
    }
};

} // namespace

TEST_F(ArrivalsTest, TheQueueRoundTripsWithReferenceDatesAndNoLandingWhileBoxed) {
    // The odd 250 milliseconds make the round trip fail if the saved form keeps whole seconds
    // only.
    const QDateTime queued = QDateTime::fromMSecsSinceEpoch(1'740'000'000'250, Qt::UTC);
    const QList<Arrival> queue{
        Arrival{QStringLiteral("movie:a"), QStringLiteral("A"), queued, std::nullopt},
        Arrival{QStringLiteral("movie:b"), QStringLiteral("B"), queued, queued.addSecs(60)}};
    const QByteArray bytes = *LibraryStore::encodeArrivals(queue);
    const QJsonArray json = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(json.size(), 2);
    EXPECT_FALSE(json.at(0).toObject().contains(QStringLiteral("landedAt")));
    // QJsonObject returns its keys sorted, so the expected list is alphabetical, not in field
    // order.
    EXPECT_EQ(json.at(0).toObject().keys(), (QStringList{"entryID", "queuedAt", "title"}));
    EXPECT_DOUBLE_EQ(json.at(0)[QStringLiteral("queuedAt")].toDouble(), referenceSeconds(queued));
    EXPECT_DOUBLE_EQ(json.at(1)[QStringLiteral("landedAt")].toDouble(), referenceSeconds(queued) + 60);
    EXPECT_EQ(LibraryStore::decodeArrivals(bytes), queue);

    // A new store reads it back exactly.
    defaults().set(QStringLiteral("arrivals"), bytes);
    // The fixture's store had started before the key was set, so loading has to be checked on a
    // second one.
    EXPECT_EQ(started()->arrivals(), queue);
    // A record without a required key makes the whole queue unreadable.
    EXPECT_FALSE(LibraryStore::decodeArrivals(R"([{"entryID":"a","title":"A"}])"));
}

TEST_F(ArrivalsTest, LandingStampsNowAndPersists) {
    store->setArrivals(
        {Arrival{QStringLiteral("movie:a"), QStringLiteral("A"), clock.addDays(-1), std::nullopt}});
    store->landArrival(QStringLiteral("movie:x")); // not queued: nothing written
    EXPECT_FALSE(defaults().contains(QStringLiteral("arrivals")));
    store->landArrival(QStringLiteral("movie:a"));
    EXPECT_EQ(store->arrivals().at(0).landedAt, clock);
    clock = clock.addSecs(30);
    store->landArrival(QStringLiteral("movie:a")); // again: the landing moves to now
    // Read from the defaults, which shows that the second landing was saved as well and not just
    // changed in memory.
    EXPECT_EQ(storedQueue().at(0).landedAt, clock);
}

TEST_F(ArrivalsTest, BoxedTitlesHideUntilTheyFlyAndLand) {
    store->setArrivals({Arrival{QStringLiteral("movie:c"), QStringLiteral("C"), clock, std::nullopt},
                        Arrival{QStringLiteral("movie:gone"), QStringLiteral("G"), clock, std::nullopt}});
    EXPECT_EQ(ids(store->pendingArrivals()), QStringList{QStringLiteral("movie:c")});
    // The id of a title that has left the library stays in this set, while pendingArrivals above
    // lists just those with an entry.
    EXPECT_EQ(LibraryStoreTesting::pendingArrivalIDs(*store), (QSet<QString>{"movie:c", "movie:gone"}));
    EXPECT_EQ(ids(LibraryStoreTesting::hidingBoxed(*store, store->entries())),
              (QStringList{"movie:a", "movie:b", "movie:d"}));

    store->setArrivalInFlight(QStringLiteral("movie:c"));
    EXPECT_EQ(ids(LibraryStoreTesting::hidingBoxed(*store, store->entries())),
              (QStringList{"movie:a", "movie:b", "movie:c", "movie:d"}));
    EXPECT_EQ(ids(LibraryStoreTesting::pinningLanded(*store, store->entries())),
              (QStringList{"movie:c", "movie:a", "movie:b", "movie:d"}));

    // Landing comes before the flight ends. The other way round, the title would be neither in
    // flight nor landed for a moment, and so hidden again.
    store->landArrival(QStringLiteral("movie:c"));
    store->setArrivalInFlight(std::nullopt);
    EXPECT_TRUE(store->pendingArrivals().isEmpty());
    EXPECT_EQ(ids(LibraryStoreTesting::pinningLanded(*store, store->entries())),
              (QStringList{"movie:c", "movie:a", "movie:b", "movie:d"}));
}

TEST_F(ArrivalsTest, PinningOrdersByLandingAndEndsAtFourteenDays) {
    const double window = LibraryStore::landingWindowSeconds;
    EXPECT_EQ(window, 14 * day);
    // The landings are 13, 2 and 15 days ago, and one second short of 14 days. All but movie:d
    // fall inside the window, and the queue's order differs from the landing order, so the result
    // has to come from sorting.
    store->setArrivals(
        {Arrival{QStringLiteral("movie:b"), QStringLiteral("B"), clock, clock.addDays(-13)},
         Arrival{QStringLiteral("movie:c"), QStringLiteral("C"), clock, clock.addDays(-2)},
         Arrival{QStringLiteral("movie:d"), QStringLiteral("D"), clock, clock.addDays(-15)},
         Arrival{QStringLiteral("movie:a"), QStringLiteral("A"), clock, clock.addSecs(-14 * day + 1)}});
    store->setArrivalInFlight(QStringLiteral("movie:d"));
    // In flight first, then latest landing first; 15 days ago is not pinned.
    EXPECT_EQ(ids(LibraryStoreTesting::pinningLanded(*store, store->entries())),
              (QStringList{"movie:d", "movie:c", "movie:b", "movie:a"}));
    store->setArrivalInFlight(std::nullopt);
    // Once out of flight, movie:d has nothing to pin it and follows the pinned titles.
    EXPECT_EQ(ids(LibraryStoreTesting::pinningLanded(*store, store->entries())),
              (QStringList{"movie:c", "movie:b", "movie:a", "movie:d"}));

    const auto landed = [&](const char* id) {
        return LibraryStoreTesting::recentlyLanded(*store, *store->entry(QString::fromLatin1(id)));
    };
    EXPECT_EQ(landed("movie:b"), clock.addDays(-13));
    EXPECT_EQ(landed("movie:a"), clock.addSecs(-14 * day + 1));
    EXPECT_FALSE(landed("movie:d"));
    // The age of movie:a goes from 1,209,599 to 1,209,600 seconds, which is the window itself, so
    // the limit is exclusive here.
    clock = clock.addSecs(1); // exactly fourteen days: no longer recent
    EXPECT_FALSE(landed("movie:a"));
}

TEST_F(ArrivalsTest, PruningDropsVanishedAndLongLandedTitlesButKeepsTheEdge) {
    // At exactly 14 days movie:a stays queued, although it no longer counts as recent; one second
    // more drops movie:b. The title without an entry goes even though it never landed, and movie:c
    // stays because it is still boxed.
    store->setArrivals(
        {Arrival{QStringLiteral("movie:a"), QStringLiteral("A"), clock, clock.addSecs(-14 * day)},
         Arrival{QStringLiteral("movie:b"), QStringLiteral("B"), clock, clock.addSecs(-14 * day - 1)},
         Arrival{QStringLiteral("movie:gone"), QStringLiteral("G"), clock, std::nullopt},
         Arrival{QStringLiteral("movie:c"), QStringLiteral("C"), clock, std::nullopt}});
    LibraryStoreTesting::pruneArrivals(*store);
    QStringList kept;
    for (const Arrival& a : storedQueue())
        kept.append(a.entryID);
    EXPECT_EQ(kept, (QStringList{"movie:a", "movie:c"}));

    // Nothing to drop: nothing written.
    defaults().remove(QStringLiteral("arrivals"));
    // With the key removed beforehand, even a rewrite of the same queue would show.
    LibraryStoreTesting::pruneArrivals(*store);
    EXPECT_FALSE(defaults().contains(QStringLiteral("arrivals")));

    // An empty library empties the queue.
    store->setEntries({});
    LibraryStoreTesting::pruneArrivals(*store);
    EXPECT_TRUE(store->arrivals().isEmpty());
    EXPECT_TRUE(defaults().contains(QStringLiteral("arrivals")));
    EXPECT_TRUE(storedQueue().isEmpty());
}

TEST_F(ArrivalsTest, SeedingQueuesUntouchedTitlesOnly) {
    WatchState w;
    w.watchedMovies = {QStringLiteral("movie:b")};
    store->setWatch(w);
    // The count is an upper limit: five are asked for, but of the four movies one is watched, so
    // three are queued.
    store->seedArrivalsForTesting(5);
    QStringList seeded;
    for (const Arrival& a : storedQueue()) {
        seeded.append(a.entryID);
        EXPECT_EQ(a.queuedAt, clock);
        EXPECT_FALSE(a.landedAt);
    }
    EXPECT_EQ(seeded, (QStringList{"movie:a", "movie:c", "movie:d"}));

    // A negative count queues nothing, yet still replaces the earlier queue and saves the empty
    // one.
    store->seedArrivalsForTesting(-1);
    EXPECT_TRUE(store->arrivals().isEmpty());
    EXPECT_TRUE(defaults().contains(QStringLiteral("arrivals")));
    EXPECT_TRUE(storedQueue().isEmpty());
}
