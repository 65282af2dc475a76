// The scan-and-match pipeline on scratch folders against loopback catalogues, match fixing,
// overrides and attachments across rescans, and the offline folders.

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "StoreTestSupport.h"
#include "library/FileGroup.h"
#include "library/LocalCopies.h"
#include "metadata/CinemetaProvider.h"
#include "net/Web.h"
#include "store/FileChooser.h"
#include "store/LibraryScan.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <unistd.h>

#include <atomic>
#include <functional>

namespace {

using Reply = FakeHttpServer::Reply;
// 30 MiB, the size of the files a scan is meant to take in. The tests that want a file turned away
// pass 1024 bytes instead and look for it in skippedFiles.
constexpr qint64 big = 30 * 1024 * 1024;

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Answers the queued panel with folders or files of the test's choosing.
class ChosenFiles : public FileChooser {
public:
    // One inner list per panel the test expects, taken from the front. An empty inner list stands
    // for a cancelled panel, and so does running out of answers.
    QList<QList<QUrl>> answers;
    // Panels in the order they were asked for, each recorded before its answer is given, so a test
    // can check the wording and the directories flag afterwards.
    QList<Panel> shown;
    QCoro::Task<QList<QUrl>> choose(Panel panel) override {
        shown.append(panel);
        co_return answers.isEmpty() ? QList<QUrl>() : answers.takeFirst();
    }
};

// Runs a task to its end from plain test code by turning the event loop, for at most 30 seconds.
// The result of the task is dropped; awaitTask is used where it matters. The ASSERT returns from
// this helper alone, so the calling test goes on after a timeout.
template <class T> void finish(QCoro::Task<T>&& task) {
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        co_await task;
        done = true;
    };
    // The coroutine reads its captures through the closure object, so the lambda has to stay in
    // the named variable body while it runs. Calling a temporary lambda here would leave task and
    // done dangling after the first suspension.
    auto running = body();
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(done);
}

// Fixture for a store whose catalogue lookups go to two loopback servers. A test fills catalogue
// and puts files under media, then calls start() to build the store and scanned() for each run.
// Changing catalogue, failing or slow between runs changes what the next lookup gets, because
// answer() reads them at request time.
class ScanTest : public StoreTest {
protected:
    // The id is the bare catalogue id. A match made through the store shows it with the provider's
    // prefix, so tt100 here becomes cinemeta:tt100 in metaID, while a scan run directly on a
    // CinemetaProvider keeps tt100.
    struct Title {
        QString id;
        QString name;
        QString year;
    };
    // Search text -> the catalogue's one hit. Titles in `failing` drop the connection.
    QHash<QString, Title> catalogue;
    QSet<QString> failing;
    // Search texts answered 1.5 seconds late, which holds a run in its matching phase long enough
    // for a test to cancel or replace it there.
    QSet<QString> slow;
    FakeHttpServer cinemeta;
    FakeHttpServer tvmaze;
    std::unique_ptr<LibraryStore> store;
    QString media;

    // The web session and the offline probe are global, so both are put into a known state first:
    // a reply cached earlier could otherwise answer a lookup without reaching the fake server and
    // upset the request counts. The tvmaze server finds nothing for any request.
    void SetUp() override {
        StoreTest::SetUp();
        Web::session()->cache()->clear();
        Web::setOfflineProbe(nullptr);
        media = home.path() + QStringLiteral("/media");
        tvmaze.setFallback([](const FakeHttpServer::Request&) { return Reply::json("[]"); });
        cinemeta.setFallback([this](const FakeHttpServer::Request& r) { return answer(r); });
    }
    // The store goes first, while the fake servers and the scratch home it uses still exist. The
    // offline probe and wait are global and some tests set them to extreme values such as one hour
    // or zero, so they are put back for whatever runs next.
    void TearDown() override {
        store.reset();
        Web::setOfflineProbe(nullptr);
        Web::setOfflineWait(std::chrono::seconds(60));
        StoreTest::TearDown();
    }

    // Plays the catalogue for two path shapes: catalog/x/y/search=TEXT.json gives search hits and
    // meta/TYPE/ID.json gives the details of one title. Anything else, including details of an
    // unknown id, is a 404.
    Reply answer(const FakeHttpServer::Request& r) {
        const QStringList parts = r.path.split(u'/', Qt::SkipEmptyParts);
        if (parts.size() == 4 && parts[0] == "catalog" && parts[3].startsWith("search=")) {
            // For "search=Alder Creek.json", dropping 7 characters in front and 5 behind leaves
            // "Alder Creek". The keys hold plain spaces, so the lookup relies on the path being
            // percent-decoded already.
            QString text = parts[3].mid(7);
            text.chop(5); // ".json"
            if (failing.contains(text)) {
                // A dropped connection is a failure below HTTP. It has to stay distinct from the
                // empty hit list further down, since the scan keeps a title's data after the first
                // and drops it after the second.
                Reply drop;
                drop.dropConnection = true;
                return drop;
            }
            // An unknown text leaves this array empty, which is a proper answer meaning "no match"
            // rather than an error.
            QJsonArray metas;
            if (catalogue.contains(text)) {
                const Title& t = catalogue[text];
                metas.append(QJsonObject{{"id", t.id}, {"name", t.name}, {"releaseInfo", t.year}});
            }
            Reply reply = Reply::json(json({{"metas", metas}}));
            if (slow.contains(text)) reply.delayMs = 1500;
            return reply;
        }
        // Details are found by id and not by search text, and the type in the path is not compared
        // with anything. A title filed under a text that no file name produces can therefore still
        // be reached through a manual match, and one id can serve as both film and series.
        if (parts.size() == 3 && parts[0] == "meta") {
            QString id = parts[2];
            id.chop(5);
            for (const Title& t : std::as_const(catalogue)) {
                if (t.id != id) continue;
                QJsonObject meta{{"id", t.id},
                                 {"name", t.name},
                                 {"year", t.year},
                                 {"description", "About " + t.name},
                                 {"poster", "https://img.example/" + t.id + ".jpg"}};
                if (parts[1] == "series")
                    meta["videos"] = QJsonArray{QJsonObject{{"season", 1}, {"number", 1}, {"name", "Pilot"}}};
                return Reply::json(json({{"meta", meta}}));
            }
        }
        return Reply::json("{}", 404);
    }

    // The path is relative to media. A failed ASSERT leaves this helper but not the test that
    // called it.
    void add(const QString& relative, qint64 size = big) {
        ASSERT_TRUE(makeSparseFile(media + "/" + relative, size));
    }

    // Builds a new store on the given roots, each a suffix of media; the default, one empty
    // suffix, makes media itself the root, and an empty list gives no root. Missing roots are
    // created, so a test that needs a folder to be absent must not name it here. No scan is
    // started.
    void start(const QStringList& roots = {QString()}) {
        store = started();
        CatalogueAddresses a;
        a.cinemeta = cinemeta.baseUrl();
        a.tvmaze = tvmaze.baseUrl();
        // Set before any folder or scan, so that lookups go to the loopback servers from the first
        // one on.
        store->setCatalogueAddresses(a);
        QList<QUrl> folders;
        for (const QString& r : roots) {
            QDir().mkpath(media + r);
            folders.append(QUrl::fromLocalFile(QDir::cleanPath(media + r)));
        }
        store->setFolders(folders);
    }

    // Runs one scan to its end.
    void scanned() {
        // Read before rescan() so that the wait needs a run that ends after this point; runs
        // already counted do not satisfy it.
        const int before = store->libraryScan().runsEnded();
        store->rescan();
        ASSERT_TRUE(spinUntil([&] { return store->libraryScan().runsEnded() > before; }));
    }

    // Five films, each found in the catalogue, scanned once.
    void scanFiveMatchedFilms() {
        const QStringList names{"Alder Creek", "Paper Comets", "Salt Ferry", "North Signal", "Amber Vale"};
        for (int i = 0; i < names.size(); ++i) {
            // Ids follow the order of the names, starting at one: "Alder Creek" is tt1 and "Salt
            // Ferry", at index 2, is tt3.
            catalogue[names[i]] = {QStringLiteral("tt%1").arg(i + 1), names[i], "2001"};
            add(names[i] + " (2001).mkv");
        }
        start();
        scanned();
    }

    // Wants Matched exactly, so a title in the Manual state fails too. An empty document would
    // pass, which is why the number of entries has to be checked apart from this.
    void expectEveryTitleMatched() const {
        for (const MediaEntry& e : store->document().entries) {
            EXPECT_EQ(e.matchState, MatchState::Matched) << e.id.toStdString();
            EXPECT_TRUE(e.metaID) << e.id.toStdString();
        }
    }

    // Gives a pointer into the store's own document, or null if the id is not there. Look the
    // title up again after anything that can replace the document, such as a scan or an applied
    // match.
    const MediaEntry* title(const QString& id) const {
        for (const MediaEntry& e : store->document().entries)
            if (e.id == id) return &e;
        return nullptr;
    }
    // Keeps the document's order, so comparing with a list checks the sorting by title as well as
    // the contents.
    QStringList ids() const {
        QStringList out;
        for (const MediaEntry& e : store->document().entries)
            out.append(e.id);
        return out;
    }
};

} // namespace

// Two scans of one library with changes on disk in between. The first checks parsing, matching,
// the skipped file and the saved document; the second checks that a title still present keeps its
// first date while the data kept under a vanished title's id is pruned.
TEST_F(ScanTest, FirstScanThenRescanAfterFilesMoveVanishAndAppear) {
    catalogue["Alder Creek"] = {"tt100", "Alder Creek", "2001"};
    catalogue["Tin Harbor"] = {"tt200", "Tin Harbor", "2010"};
    add("Movies/Alder Creek (2001)/Alder Creek (2001).mkv");
    add("Shows/Tin Harbor/Season 1/Tin.Harbor.S01E01.mkv");
    add("Shows/Tin Harbor/Season 1/Tin.Harbor.S01E02.mkv");
    add("Movies/Salt Ferry (1990).mkv");
    add("Movies/Tiny Clip (2000).mkv", 1024);
    start();
    QList<LibraryPhase::Kind> kinds;
    // Connected after start(), so the first kind recorded belongs to the scan and not to the
    // store's setup.
    QObject::connect(store.get(), &LibraryStore::phaseChanged, [&] { kinds.append(store->phase().kind); });

    scanned();
    // A film's id is made of its lower-case title and year, a series' id of the title alone. The
    // two episode files therefore collapse into one entry.
    EXPECT_EQ(ids(), (QStringList{"movie:alder creek:2001", "movie:salt ferry:1990", "show:tin harbor"}));
    const MediaEntry* alder = title("movie:alder creek:2001");
    ASSERT_TRUE(alder);
    EXPECT_EQ(alder->metaID, QStringLiteral("cinemeta:tt100"));
    EXPECT_EQ(alder->overview, QStringLiteral("About Alder Creek"));
    EXPECT_EQ(alder->matchState, MatchState::Matched);
    EXPECT_EQ(alder->addedAt, clock);
    // "Salt Ferry" is not in the catalogue. It still gets an entry, marked Unmatched, as a search
    // without a hit does not remove a title.
    EXPECT_EQ(title("movie:salt ferry:1990")->matchState, MatchState::Unmatched);
    EXPECT_EQ(title("show:tin harbor")->files.size(), 2);
    EXPECT_EQ(store->document().skippedFiles, QStringList{media + "/Movies/Tiny Clip (2000).mkv"});
    EXPECT_EQ(store->phase(), LibraryPhase::finished(clock));
    EXPECT_EQ(kinds.first(), LibraryPhase::Kind::Scanning);
    EXPECT_TRUE(kinds.contains(LibraryPhase::Kind::Matching));
    store->flushSaves();
    const auto saved = this->saved<LibraryDocument>(Persistence::libraryFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->entries.size(), 3);

    // Watch data of a title that will vanish, and of one that stays.
    WatchState watch = store->watch();
    watch.watchedMovies = {"movie:alder creek:2001"};
    watch.watchlist = {"movie:alder creek:2001", "show:tin harbor"};
    // Episode keys are title id, season and episode joined by bars. The second key belongs to the
    // film that is about to vanish, so pruning has to go by the id in front of the first bar.
    watch.watchedEpisodes = {"show:tin harbor|1|1", "movie:alder creek:2001|0|0"};
    watch.lastOpened.insert(media + "/Movies/Alder Creek (2001)/Alder Creek (2001).mkv", clock);
    watch.resume.insert("movie:alder creek:2001", PlaybackMark{0, 0, "x", clock, 60, 100});
    store->setWatch(watch);

    const QDateTime firstScan = clock;
    // One day on, so that addedAt tells a title dated by the first scan from one dated by the
    // second.
    clock = clock.addDays(1);
    // The target lies beside media, not under it, so to the scan the film is gone although its
    // file still exists.
    ASSERT_TRUE(QDir().rename(media + "/Movies/Alder Creek (2001)", home.path() + "/gone"));
    QDir().mkpath(media + "/Shows/Tin Harbor/Season 2");
    // Only the folder changes; the file name still says S01E02. The series keeps its id, and with
    // it the date of the first scan.
    ASSERT_TRUE(QFile::rename(media + "/Shows/Tin Harbor/Season 1/Tin.Harbor.S01E02.mkv",
                              media + "/Shows/Tin Harbor/Season 2/Tin.Harbor.S01E02.mkv"));
    add("Movies/Quiet Orchard (1999).mkv");
    scanned();

    EXPECT_EQ(ids(), (QStringList{"movie:quiet orchard:1999", "movie:salt ferry:1990", "show:tin harbor"}));
    EXPECT_EQ(title("show:tin harbor")->addedAt, firstScan);
    EXPECT_EQ(title("movie:quiet orchard:1999")->addedAt, clock);
    EXPECT_TRUE(title("show:tin harbor")->files.constLast().path.toString().contains("Season 2"));
    EXPECT_TRUE(store->watch().watchedMovies.isEmpty());
    EXPECT_EQ(store->watch().watchlist, QSet<QString>{"show:tin harbor"});
    EXPECT_EQ(store->watch().watchedEpisodes, QSet<QString>{"show:tin harbor|1|1"});
    EXPECT_TRUE(store->watch().resume.isEmpty());
    // The entry for the vanished film stays: lastOpened is keyed by file path, not by title id,
    // and is not pruned with the title.
    EXPECT_EQ(store->watch().lastOpened.size(), 1);
}

// Both refusals are read straight after rescan() without turning the event loop, so the phase has
// to be set within the call. Without folders the store stays idle; with a folder but no TMDB key
// it reports a failure that tells the user what to do.
TEST_F(ScanTest, NoFoldersOrMissingKeyStartsNothing) {
    start({});
    store->setFolders({});
    store->rescan();
    EXPECT_EQ(store->phase(), LibraryPhase::idle());
    start();
    store->setSource(MetadataSource::TMDB);
    store->rescan();
    EXPECT_EQ(store->phase(),
              LibraryPhase::failed("Add your TMDB API key in Settings, or switch to a keyless source."));
}

// Cancelled while the folders are walked, while a title is matched, or replaced by a new scan
// while matching: nothing of the cancelled run is committed, saved or pruned.
TEST_F(ScanTest, CancelledRunsCommitNothing) {
    enum class How { cancelWhileScanning, cancelWhileMatching, rescanWhileMatching };
    for (How how : {How::cancelWhileScanning, How::cancelWhileMatching, How::rescanWhileMatching}) {
        SCOPED_TRACE(int(how));
        QDir(media).removeRecursively();
        QFile::remove(file(Persistence::libraryFile));
        catalogue["Alder Creek"] = {"tt100", "Alder Creek", "2001"};
        // Holds back the answer for the first title by 1.5 seconds, so the run is still matching
        // when it is cancelled or replaced.
        slow = {"Alder Creek"};
        add("Alder Creek (2001).mkv");
        add("Paper Comets (2004).mkv");
        start();
        WatchState watch;
        // No file on disk yields this title, so a run that committed would prune it. Finding it
        // afterwards shows that no pruning took place.
        watch.watchedMovies = {"movie:old title"};
        store->setWatch(watch);
        SignalCount commits(store.get(), &LibraryStore::documentChanged);
        // Lets the handler act once. Without it the run started by rescan() would report its own
        // matching phase and ask for yet another run, over and over.
        bool acted = false;
        QObject::connect(store.get(), &LibraryStore::phaseChanged, [&] {
            if (acted) return;
            const auto kind = store->phase().kind;
            if (how == How::cancelWhileScanning && kind == LibraryPhase::Kind::Scanning) {
                acted = true;
                store->cancelScan();
            } else if (how != How::cancelWhileScanning && kind == LibraryPhase::Kind::Matching) {
                acted = true;
                // Cancelling is done from inside the phase signal. The rescan is queued instead,
                // so it starts after the running scan has returned from emitting that signal.
                if (how == How::cancelWhileMatching)
                    store->cancelScan();
                else
                    QMetaObject::invokeMethod(
                        store.get(), [&] { store->rescan(); }, Qt::QueuedConnection);
            }
        });
        // The replaced run counts as ended as well as the one that replaces it, so that case has
        // to wait for two ends; stopping at the first would check too early.
        const int expectedEnds = how == How::rescanWhileMatching ? 2 : 1;
        store->rescan();
        ASSERT_TRUE(spinUntil([&] { return store->libraryScan().runsEnded() >= expectedEnds; }));
        // Forces out any save still waiting, so that a missing library file below means nothing
        // was saved rather than not saved yet.
        store->flushSaves();
        if (how == How::rescanWhileMatching) {
            EXPECT_EQ(commits.count(), 1);
            EXPECT_EQ(store->document().entries.size(), 2);
        } else {
            EXPECT_EQ(commits.count(), 0);
            EXPECT_TRUE(store->document().entries.isEmpty());
            EXPECT_EQ(store->phase(), LibraryPhase::idle());
            EXPECT_FALSE(QFile::exists(file(Persistence::libraryFile)));
            EXPECT_EQ(store->watch().watchedMovies, QSet<QString>{"movie:old title"});
        }
        // The phase handler holds references to how and acted, which live for one round of the
        // loop. The store must go before they do.
        store.reset();
    }
}

// A lookup that fails below HTTP keeps what the title had; a real "no match" unmatches it.
TEST_F(ScanTest, TransportFailureKeepsCatalogueDataNoMatchDropsIt) {
    // The catalogue name differs from the one parsed from the file, "Alder Creek". That makes the
    // title itself show whether catalogue data was kept, with "Restored", or dropped, without it.
    catalogue["Alder Creek"] = {"tt100", "Alder Creek: Restored", "2001"};
    catalogue["Paper Comets"] = {"tt300", "Paper Comets", "2004"};
    add("Alder Creek (2001).mkv");
    add("Paper Comets (2004).mkv");
    start();
    scanned();
    ASSERT_EQ(title("movie:alder creek:2001")->matchState, MatchState::Matched);

    failing = {"Alder Creek"};
    clock = clock.addDays(1);
    scanned();
    const MediaEntry* alder = title("movie:alder creek:2001");
    ASSERT_TRUE(alder);
    EXPECT_EQ(alder->matchState, MatchState::Matched);
    EXPECT_EQ(alder->metaID, QStringLiteral("cinemeta:tt100"));
    EXPECT_EQ(alder->title, QStringLiteral("Alder Creek: Restored"));
    EXPECT_EQ(alder->poster, QStringLiteral("https://img.example/tt100.jpg"));
    EXPECT_EQ(title("movie:paper comets:2004")->matchState, MatchState::Matched);
    store->flushSaves();
    const auto saved = this->saved<LibraryDocument>(Persistence::libraryFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->entries.first().metaID, QStringLiteral("cinemeta:tt100"));

    // Both changes are needed for a real "no match": answer() looks at failing before catalogue,
    // so a text left in failing would still drop the connection.
    failing.clear();
    catalogue.remove("Alder Creek");
    scanned();
    alder = title("movie:alder creek:2001");
    EXPECT_EQ(alder->matchState, MatchState::Unmatched);
    EXPECT_FALSE(alder->metaID);
    EXPECT_EQ(alder->title, QStringLiteral("Alder Creek"));
}

// Offline from the start, the match phase asks no catalogue and waits for no network: every
// title keeps its catalogue data, a pinned one too, and the run ends at once.
TEST_F(ScanTest, OfflineRescanAsksNothingAndEndsAtOnce) {
    scanFiveMatchedFilms();
    ASSERT_EQ(store->document().entries.size(), 5);
    // Pins "Salt Ferry" to tt3, the id it already has from the first scan. A pin that is looked up
    // gives the Manual state, so the Matched state expected at the end shows that the old entry
    // was carried over as it was.
    defaults().set("manualMatches", QVariantMap{{"movie:salt ferry:2001", "cinemeta:tt3"}});

    // A request would wait far longer than the scan is given to end.
    Web::setOfflineWait(std::chrono::hours(1));
    Web::setOfflineProbe([] { return true; });
    const int requestsBefore = cinemeta.requestCount();
    QList<LibraryPhase::Kind> kinds;
    QObject::connect(store.get(), &LibraryStore::phaseChanged, [&] { kinds.append(store->phase().kind); });
    scanned();
    EXPECT_EQ(cinemeta.requestCount(), requestsBefore);
    // Counted from the start of the test, so the first, online scan of these films must not have
    // asked this catalogue either.
    EXPECT_EQ(tvmaze.requestCount(), 0);
    EXPECT_TRUE(kinds.contains(LibraryPhase::Kind::Matching));
    EXPECT_EQ(store->phase().kind, LibraryPhase::Kind::Finished);
    ASSERT_EQ(store->document().entries.size(), 5);
    expectEveryTitleMatched();
}

// When the network goes during a run, the first lookup that finds none ends the asking: the
// other titles do not wait for one and keep their catalogue data.
TEST_F(ScanTest, NetworkLostDuringARunStopsAskingAfterTheFirstFailure) {
    scanFiveMatchedFilms();
    ASSERT_EQ(store->document().entries.size(), 5);

    // Online when the run begins, offline from its first request on.
    std::atomic<int> probes{0};
    // With no waiting allowed, a request that finds no network fails at once and does not hold up
    // the run.
    Web::setOfflineWait(std::chrono::milliseconds(0));
    // The first call returns 1 > 1, false, so the run begins online; from the second call on it is
    // offline. One call by the run and two by the first request make three. If all five titles
    // still asked, there would be at least 1 + 5 = 6 calls, above the limit checked below.
    Web::setOfflineProbe([&probes] { return ++probes > 1; });
    const int requestsBefore = cinemeta.requestCount();
    scanned();
    EXPECT_EQ(cinemeta.requestCount(), requestsBefore);
    // The run asked once, and one request asked the network (before waiting and in the wait).
    EXPECT_LE(probes.load(), 3);
    EXPECT_EQ(store->phase().kind, LibraryPhase::Kind::Finished);
    expectEveryTitleMatched();
}

// A root that cannot be read keeps its titles and their watch data; the others scan as usual.
TEST_F(ScanTest, UnreachableRootKeepsItsTitles) {
    enum class How { removed, unreadable, bookmarkUnresolved };
    for (How how : {How::removed, How::unreadable, How::bookmarkUnresolved}) {
        SCOPED_TRACE(int(how));
        if (how == How::unreadable && ::geteuid() == 0) continue; // root reads every folder
        QDir(media).removeRecursively();
        QDir(home.path() + "/away").removeRecursively();
        catalogue["Tin Harbor"] = {"tt200", "Tin Harbor", "2010"};
        catalogue["Alder Creek"] = {"tt100", "Alder Creek", "2001"};
        add("A/Alder Creek (2001).mkv");
        add("B/Tin Harbor/Tin.Harbor.S01E01.mkv");
        add("B/Tin Harbor/Tin.Harbor.S01E02.mkv");
        start({"/A", "/B"});
        // Both roots get a bookmark here. In the bookmarkUnresolved case the second store is then
        // given A alone, while the titles of B are known from the saved library.
        Persistence::saveBookmark(QUrl::fromLocalFile(media + "/A"));
        Persistence::saveBookmark(QUrl::fromLocalFile(media + "/B"));
        scanned();
        ASSERT_EQ(ids(), (QStringList{"movie:alder creek:2001", "show:tin harbor"}));
        WatchState watch = store->watch();
        watch.watchedEpisodes = {"show:tin harbor|1|1"};
        watch.watchlist = {"show:tin harbor"};
        store->setWatch(watch);
        // The bookmarkUnresolved case throws this store away and starts another, which can know
        // the series and its watch data only from what is on disk by then.
        store->flushSaves();

        switch (how) {
        case How::removed:
            ASSERT_TRUE(QDir().rename(media + "/B", home.path() + "/away"));
            break;
        case How::unreadable:
            // The folder still exists but grants no permission at all, so it cannot be listed.
            // This must count as unreachable and not as an empty folder whose titles have gone.
            ASSERT_TRUE(QFile::setPermissions(media + "/B", QFileDevice::Permissions()));
            break;
        case How::bookmarkUnresolved:
            ASSERT_TRUE(QDir().rename(media + "/B", home.path() + "/away"));
            store.reset();
            // Only A is named, because start() creates the folders it is given; naming B would put
            // an empty, readable folder where a missing one is needed.
            start({"/A"});
            ASSERT_EQ(store->folders().size(), 1);
            break;
        }
        // A new film in the reachable root shows that the run really scanned and committed, so the
        // series was kept by choice and not because nothing happened.
        add("A/Paper Comets (2004).mkv");
        scanned();
        // Gives access back so that the next round and the cleanup can delete the folder. In the
        // other two cases B has been moved away and the call has nothing to act on, so its result
        // is not looked at.
        QFile::setPermissions(media + "/B",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        EXPECT_EQ(ids(),
                  (QStringList{"movie:alder creek:2001", "movie:paper comets:2004", "show:tin harbor"}));
        const MediaEntry* kept = title("show:tin harbor");
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->files.size(), 2);
        EXPECT_EQ(kept->metaID, QStringLiteral("cinemeta:tt200"));
        EXPECT_EQ(store->watch().watchedEpisodes, QSet<QString>{"show:tin harbor|1|1"});
        EXPECT_EQ(store->watch().watchlist, QSet<QString>{"show:tin harbor"});
        store.reset();
        defaults().remove(Persistence::bookmarksKey);
    }
}

// Turning a film into a series moves every datum kept under its id, merging into a series
// that already has the new id; a rescan gives the same title.
TEST_F(ScanTest, FilmBecomesSeriesWithItsUserData) {
    for (bool seriesExists : {false, true}) {
        SCOPED_TRACE(seriesExists);
        QDir(media).removeRecursively();
        QFile::remove(file(Persistence::libraryFile));
        // A pin left from the previous round would turn the film into a series on the first scan,
        // before the test has attached any data to the film.
        defaults().remove("showPins");
        defaults().remove("manualMatches");
        catalogue.clear();
        catalogue["Ember"] = {"tt900", "Ember", "1995"};
        add("Films/Ember (1995)/Ember (1995) cd1.mkv");
        add("Films/Ember (1995)/Ember (1995) cd2.mkv");
        const QString film = "movie:ember:1995";
        const QString series = "show:ember";
        if (seriesExists) {
            // A scan files such a film under the series; a library from before can hold both.
            add("Shows/Ember/Ember.S02E01.mkv");
            LibraryDocument before;
            MediaEntry f = movie(film);
            f.parsedTitle = "Ember";
            f.parsedYear = 1995;
            // Paths and names must equal the files made above, so that the rescan at the end meets
            // the same files this hand-written library lists.
            f.files[0].path = media + "/Films/Ember (1995)/Ember (1995) cd1.mkv";
            f.files[0].filename = "Ember (1995) cd1.mkv";
            MediaFileRef part2 = f.files[0];
            part2.path = media + "/Films/Ember (1995)/Ember (1995) cd2.mkv";
            part2.filename = "Ember (1995) cd2.mkv";
            f.files.append(part2);
            MediaEntry s = show(series, {});
            MediaFileRef e;
            e.path = media + "/Shows/Ember/Ember.S02E01.mkv";
            e.filename = "Ember.S02E01.mkv";
            e.season = 2;
            e.episode = 1;
            s.files = {e};
            before.entries = {f, s};
            putJson(Persistence::libraryFile, before);
            start();
        } else {
            start();
            scanned();
        }
        ASSERT_TRUE(title(film)) << ids().join(", ").toStdString();
        ASSERT_EQ(title(series) != nullptr, seriesExists);

        WatchState watch = store->watch();
        watch.watchedMovies = {film};
        watch.watchlist = {film};
        watch.resume.insert(film, PlaybackMark{0, 0, "p", clock, 10, 100});
        if (seriesExists) watch.watchedEpisodes = {series + "|2|1"};
        store->setWatch(watch);
        TagStore tags;
        tags.assignments.insert(film, {"Crime"});
        if (seriesExists) tags.assignments.insert(series, {"Later"});
        store->setTagStore(tags);
        // Overrides are kept under the title id and the group's name joined by a bar, so this one
        // has to move from the film's key to "show:ember|Ember (1995)".
        store->setOverride(FileOverride{QStringLiteral("Both parts"), std::nullopt, std::nullopt},
                           *title(film), FileGroup{"Ember (1995)", "Ember", {}});
        ChosenFiles chooser;
        store->setFileChooser(&chooser);
        add("Elsewhere/Ember extra.mkv");
        chooser.answers = {{QUrl::fromLocalFile(media + "/Elsewhere/Ember extra.mkv")}};
        finish(store->attachFiles(*title(film), 1, 9));
        store->setCustomArtwork({{film, "https://img.example/mine.jpg"}});
        store->setSelectedEntryID(film);

        MetadataCandidate hit;
        // The same id serves for the film and the series, as the fake catalogue ignores the type
        // when it looks up details.
        hit.id = "cinemeta:tt900";
        hit.kind = MediaKind::Show;
        EXPECT_TRUE(awaitTask(store->applyMatch(hit, film, MediaKind::Show)));

        EXPECT_FALSE(title(film));
        const MediaEntry* converted = title(series);
        ASSERT_TRUE(converted);
        EXPECT_EQ(ids().count(series), 1);
        EXPECT_EQ(converted->kind, MediaKind::Show);
        EXPECT_EQ(converted->matchState, MatchState::Manual);
        // Two parts of the film, plus S02E01 where the series existed already. The attached file
        // is not counted, as it is not stored in the document.
        EXPECT_EQ(converted->files.size(), seriesExists ? 3 : 2);
        // The pin keeps the film's id, unlike the data that moved. File names go on parsing as
        // movie:ember:1995, and the next scan needs that id to know it must build a series; the
        // manual match is kept under the new id.
        EXPECT_EQ(store->showPins(), QStringList{film});
        EXPECT_EQ(store->manualMatches().value(series), QStringLiteral("cinemeta:tt900"));
        const WatchState& moved = store->watch();
        EXPECT_EQ(moved.watchedMovies, QSet<QString>{series});
        EXPECT_EQ(moved.watchlist, QSet<QString>{series});
        EXPECT_TRUE(moved.resume.contains(series));
        EXPECT_FALSE(moved.resume.contains(film));
        if (seriesExists) {
            EXPECT_EQ(moved.watchedEpisodes, QSet<QString>{series + "|2|1"});
        }
        // Tags of both titles are joined: "Crime" from the film and "Later" from the series.
        // Simply replacing one set by the other would lose a tag.
        EXPECT_EQ(store->tagStore().assignments.value(series),
                  seriesExists ? (QSet<QString>{"Crime", "Later"}) : QSet<QString>{"Crime"});
        EXPECT_FALSE(store->tagStore().assignments.contains(film));
        EXPECT_TRUE(store->overrides().contains(series + "|Ember (1995)"));
        EXPECT_TRUE(store->attachments().contains(series + "|1|9"));
        EXPECT_EQ(store->customArtwork().value(series), QStringLiteral("https://img.example/mine.jpg"));
        EXPECT_EQ(store->selectedEntryID(), series);

        // The next scan builds the same series: the pin, the manual match and the moved data apply.
        scanned();
        converted = title(series);
        ASSERT_TRUE(converted);
        EXPECT_FALSE(title(film));
        EXPECT_EQ(converted->matchState, MatchState::Manual);
        EXPECT_EQ(converted->metaID, QStringLiteral("cinemeta:tt900"));
        EXPECT_EQ(store->watch().watchedMovies, QSet<QString>{series});
        const auto shown = store->entry(series);
        ASSERT_TRUE(shown);
        // entry() adds attachments to what the document holds, so there is one file more than in
        // the scanned title: 2 + 1 = 3, or 3 + 1 = 4 with the older series.
        EXPECT_EQ(shown->files.size(), (seriesExists ? 3 : 2) + 1); // with the attached file
        store.reset();
    }
}

// A fix reports whether it applied; one that did not changed nothing.
TEST_F(ScanTest, ApplyMatchSaysWhetherItApplied) {
    catalogue["Alder Creek"] = {"tt100", "Alder Creek", "2001"};
    add("Alder Creek (2001).mkv");
    start();
    scanned();
    const QString id = "movie:alder creek:2001";
    ASSERT_TRUE(title(id)) << ids().join(", ").toStdString();
    // A copy, not a reference, so that it still holds the old entries if a call changes the
    // store's document.
    const LibraryDocument before = store->document();
    struct Case {
        const char* name;
        const char* candidate;
        QString entry;
        bool applied;
    };
    // The case that applies comes last, because the two before it compare the document with the
    // copy taken at the start. The id tt404 is not in the catalogue, so its details come back as a
    // 404.
    for (const Case& c : {Case{"titleNotInTheDocument", "cinemeta:tt100", "movie:nowhere", false},
                          Case{"detailsNotFetched", "cinemeta:tt404", id, false},
                          Case{"applied", "cinemeta:tt100", id, true}}) {
        SCOPED_TRACE(c.name);
        MetadataCandidate hit;
        hit.id = c.candidate;
        EXPECT_EQ(awaitTask(store->applyMatch(hit, c.entry, std::nullopt)), c.applied);
        if (c.applied) continue;
        EXPECT_EQ(store->document().entries, before.entries);
        EXPECT_FALSE(store->manualMatches().contains(c.entry));
    }
    EXPECT_EQ(title(id)->matchState, MatchState::Manual);
    EXPECT_EQ(store->manualMatches().value(id), QStringLiteral("cinemeta:tt100"));
}

// Overrides and attachments are laid over the scanned files when entry() is read, and the document
// keeps the plain scan result. The same check runs before and after a rescan to show that a new
// document does not lose them.
TEST_F(ScanTest, OverridesAndAttachmentsSurviveRescans) {
    add("Shows/Tin Harbor/Tin.Harbor.S01E01.mkv");
    add("Shows/Tin Harbor/Tin.Harbor.S01E02.mkv");
    add("Other/Stray Episode.mkv");
    // The folder "Other" lies outside the only root, so the stray file can get into the title
    // through the attachment alone.
    start({"/Shows"});
    ChosenFiles chooser;
    store->setFileChooser(&chooser);
    scanned();
    // A copy, since it is used again after a rescan, when a pointer into the old document could no
    // longer be relied on.
    const MediaEntry tin = *title("show:tin harbor");
    store->setOverride(FileOverride{std::nullopt, 3, 7}, tin, FileGroup{"Tin.Harbor.S01E02", "", {}});
    // The same file is chosen twice and must be attached once: entry() shows 2 + 1 = 3 files and
    // the saved slot holds one.
    chooser.answers = {{QUrl::fromLocalFile(media + "/Other/Stray Episode.mkv"),
                        QUrl::fromLocalFile(media + "/Other/Stray Episode.mkv")}};
    finish(store->attachFiles(tin, 2, 4));
    ASSERT_EQ(chooser.shown.size(), 1);
    EXPECT_EQ(
        chooser.shown[0].message,
        QStringLiteral("Choose the file (or files) for S02E04 of Tin Harbor. Nothing is copied or renamed — "
                       "Vantile just remembers where it is."));
    EXPECT_FALSE(chooser.shown[0].directories);

    const auto check = [&] {
        const auto shown = store->entry("show:tin harbor");
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->files.size(), 3);
        // The overridden file, S01E02 by name, keeps its place in the list and shows the
        // override's S03E07. Attached files follow after the scanned ones.
        EXPECT_EQ(shown->files[1].season, 3);
        EXPECT_EQ(shown->files[1].episode, 7);
        EXPECT_EQ(shown->files[2].path, media + "/Other/Stray Episode.mkv");
        EXPECT_EQ(shown->files[2].season, 2);
        EXPECT_EQ(shown->files[2].episode, 4);
        EXPECT_EQ(shown->files[2].sizeBytes, big);
        // The saved library holds what was scanned.
        EXPECT_EQ(title("show:tin harbor")->files.size(), 2);
    };
    check();
    scanned();
    check();
    store->flushSaves();
    EXPECT_TRUE(
        saved<OverrideMap>(Persistence::overridesFile)->contains("show:tin harbor|Tin.Harbor.S01E02"));
    EXPECT_EQ(saved<AttachmentMap>(Persistence::attachmentsFile)->value("show:tin harbor|2|4").size(), 1);

    // Reset removes the override.
    store->setOverride(FileOverride{}, tin, FileGroup{"Tin.Harbor.S01E02", "", {}});
    EXPECT_EQ(store->entry("show:tin harbor")->files[1].season, 1);
}

TEST_F(ScanTest, AddAndRemoveFolders) {
    start({});
    store->setFolders({});
    ChosenFiles chooser;
    store->setFileChooser(&chooser);
    QDir().mkpath(media + "/One");
    QDir().mkpath(media + "/Two");
    // Two folders for the first panel, then an empty answer for the second, which is how a
    // cancelled panel looks to the store.
    chooser.answers = {{QUrl::fromLocalFile(media + "/One"), QUrl::fromLocalFile(media + "/Two")}, {}};
    finish(store->addFolder());
    EXPECT_EQ(store->folders().size(), 2);
    EXPECT_EQ(chooser.shown[0].prompt, QStringLiteral("Add to Library"));
    EXPECT_TRUE(chooser.shown[0].directories);
    finish(store->addFolder()); // cancelled
    EXPECT_EQ(store->folders().size(), 2);
    store->removeFolder(QUrl::fromLocalFile(media + "/One"));
    EXPECT_EQ(store->folders(), QList<QUrl>{QUrl::fromLocalFile(media + "/Two")});
    // The saved bookmarks have to shrink with the folder list, or the removed folder would come
    // back with the next store that reads them.
    EXPECT_EQ(Persistence::resolveBookmarks().size(), 1);
    EXPECT_EQ(store->phase(), LibraryPhase::idle()); // neither scans
}

TEST(NumberedAsEpisodes, NaturalOrderKeepsOwnNumbers) {
    const auto ref = [](const QString& name, std::optional<qint64> season = {},
                        std::optional<qint64> ep = {}) {
        MediaFileRef f;
        f.path = "/x/" + name;
        f.filename = name;
        f.season = season;
        f.episode = ep;
        return f;
    };
    // Natural order puts 2 before 3 before 10, and the position gives the missing episode numbers
    // 1, 2 and 3; the numbers in the names are not used. A missing season becomes 1, while the
    // season 4 given for "Ember 3" stays and only its episode is filled in.
    const QList<MediaFileRef> out = LibraryScan::numberedAsEpisodes(
        {ref("Ember 10.mkv"), ref("Ember 2.mkv"), ref("Ember 3.mkv", 4, std::nullopt)});
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0].filename, "Ember 2.mkv");
    EXPECT_EQ(out[0].season, 1);
    EXPECT_EQ(out[0].episode, 1);
    EXPECT_EQ(out[1].season, 4);
    EXPECT_EQ(out[1].episode, 2);
    EXPECT_EQ(out[2].filename, "Ember 10.mkv");
    EXPECT_EQ(out[2].episode, 3);
}

// The pipeline alone, without a store: roots and a catalogue client in, the phases and the
// document out. Pins, manual matches and the previous library's dates apply; nothing is saved.
TEST_F(ScanTest, PartBuildsTheDocumentFromRootsAndAProvider) {
    catalogue["Alder Creek"] = {"tt100", "Alder Creek", "2001"};
    // No file name yields this search text, so a search for "Paper Comets" finds nothing. The
    // title can be matched only by asking for the details of tt300, which the manual match does.
    catalogue["Paper Comets (by id only)"] = {"tt300", "Paper Comets", "2004"};
    add("Alder Creek (2001).mkv");
    add("Paper Comets (2004).mkv");
    add("Ember (1995).mkv");
    add("Salt Ferry (1990).mkv");
    add("Tiny Clip (2000).mkv", 1024);
    CatalogueAddresses a;
    a.cinemeta = cinemeta.baseUrl();
    LibraryScan::Matching matching;
    matching.provider = std::make_shared<CinemetaProvider>(a);
    matching.catalogueAddress = a.cinemeta;
    // Stands for the previous library's entry of a file that is still there. Its addedAt must
    // carry over instead of the current clock.
    const MediaEntry before = movie("movie:salt ferry:1990");
    matching.previous = {before};
    matching.manualMatches = {{"movie:paper comets:2004", "tt300"}};
    // The pin names the id the file parses to as a film. The scan turns it into show:ember and
    // numbers its single file season 1, episode 1.
    matching.showPins = {"movie:ember:1995"};
    matching.now = [this] { return clock; };
    QList<LibraryPhase> phases;

    // The matching inputs come from a function, which the pipeline calls once the folders are
    // walked, so they can reflect the state at that moment and not at the start of the run.
    const std::optional<LibraryDocument> document = awaitTask(LibraryScan::run(
        {QUrl::fromLocalFile(media)}, [matching] { return std::optional(matching); },
        [&](const LibraryPhase& phase) { phases.append(phase); }, CancelToken()));

    ASSERT_TRUE(document);
    QStringList ids;
    for (const MediaEntry& e : document->entries)
        ids.append(e.id);
    EXPECT_EQ(ids, (QStringList{"movie:alder creek:2001", "show:ember", "movie:paper comets:2004",
                                "movie:salt ferry:1990"}));
    const MediaEntry& alder = document->entries[0];
    EXPECT_EQ(alder.matchState, MatchState::Matched);
    EXPECT_EQ(alder.metaID, QStringLiteral("tt100"));
    EXPECT_EQ(alder.addedAt, clock);
    const MediaEntry& ember = document->entries[1];
    EXPECT_EQ(ember.kind, MediaKind::Show);
    ASSERT_EQ(ember.files.size(), 1);
    EXPECT_EQ(ember.files[0].season, 1);
    EXPECT_EQ(ember.files[0].episode, 1);
    EXPECT_EQ(ember.matchState, MatchState::Unmatched);
    const MediaEntry& comets = document->entries[2];
    EXPECT_EQ(comets.matchState, MatchState::Manual);
    EXPECT_EQ(comets.metaID, QStringLiteral("tt300"));
    EXPECT_EQ(document->entries[3].addedAt, before.addedAt);
    EXPECT_EQ(document->entries[3].matchState, MatchState::Unmatched);
    EXPECT_EQ(document->lastScan, clock);
    EXPECT_EQ(document->scannedFolders, QStringList{media});
    EXPECT_EQ(document->skippedFiles, QStringList{media + "/Tiny Clip (2000).mkv"});

    ASSERT_FALSE(phases.isEmpty());
    EXPECT_EQ(phases.first(), LibraryPhase::scanning(0, QString()));
    // The count is of titles already done: 3 of 4 when the last one, "Salt Ferry", begins. No
    // finished phase follows, because the pipeline reports scanning and matching and leaves the
    // rest to its caller.
    EXPECT_EQ(phases.last(), LibraryPhase::matching(3, 4, "Salt Ferry"));
    for (const LibraryPhase& p : std::as_const(phases))
        EXPECT_TRUE(p.kind == LibraryPhase::Kind::Scanning || p.kind == LibraryPhase::Kind::Matching);
    EXPECT_FALSE(QFile::exists(file(Persistence::libraryFile)));
}

// A run cancelled before it starts, cancelled while it matches, or refused its inputs once the
// folders are walked gives no document and asks the catalogue nothing more.
TEST_F(ScanTest, PartGivesNothingWhenCancelledOrRefused) {
    enum class How { cancelledBefore, cancelledWhileMatching, noInputs };
    catalogue["Alder Creek"] = {"tt100", "Alder Creek", "2001"};
    add("Alder Creek (2001).mkv");
    add("Paper Comets (2004).mkv");
    CatalogueAddresses a;
    a.cinemeta = cinemeta.baseUrl();
    for (How how : {How::cancelledBefore, How::cancelledWhileMatching, How::noInputs}) {
        SCOPED_TRACE(int(how));
        LibraryScan::Matching matching;
        matching.provider = std::make_shared<CinemetaProvider>(a);
        matching.catalogueAddress = a.cinemeta;
        matching.now = [this] { return clock; };
        CancelToken cancel;
        if (how == How::cancelledBefore) cancel.cancel();
        QList<LibraryPhase> phases;
        // Cancelling from inside the report hits the run as it announces its first title. No
        // further phase may follow, so matching(0, 2, "Alder Creek") has to stay the last one.
        const auto report = [&](const LibraryPhase& phase) {
            phases.append(phase);
            if (how == How::cancelledWhileMatching && phase.kind == LibraryPhase::Kind::Matching)
                cancel.cancel();
        };
        // An empty result is a refusal: the run ends after the walk, with scanning as its last
        // phase and no request sent.
        const auto inputs = [&]() -> std::optional<LibraryScan::Matching> {
            if (how == How::noInputs) return std::nullopt;
            return matching;
        };
        const int requestsBefore = cinemeta.requestCount();

        EXPECT_FALSE(awaitTask(LibraryScan::run({QUrl::fromLocalFile(media)}, inputs, report, cancel)));

        switch (how) {
        case How::cancelledBefore:
            EXPECT_TRUE(phases.isEmpty());
            break;
        case How::cancelledWhileMatching:
            ASSERT_FALSE(phases.isEmpty());
            EXPECT_EQ(phases.last(), LibraryPhase::matching(0, 2, "Alder Creek"));
            break;
        case How::noInputs:
            ASSERT_FALSE(phases.isEmpty());
            EXPECT_EQ(phases.last().kind, LibraryPhase::Kind::Scanning);
            EXPECT_EQ(cinemeta.requestCount(), requestsBefore);
            break;
        }
        // One request is allowed for, since the cancelled run may already be on its first title. A
        // second would mean it went on asking.
        EXPECT_LE(cinemeta.requestCount(), requestsBefore + 1);
    }
}

// An offline folder is indexed by file name and compared with titles whose files are on a server.
// Indexing finishes later than the calls that change the folder list, hence the waits on the copy
// count and the available ids.
TEST_F(ScanTest, OfflineFoldersIndexServerTitles) {
    const QString copies = home.path() + "/copies";
    ASSERT_TRUE(makeSparseFile(copies + "/Tin.Harbor.S01E01.mkv", 4096));
    LibraryDocument doc;
    MediaEntry served = show("show:tin harbor", {});
    MediaFileRef a;
    a.path = "https://plex.example:32400/library/parts/1/file.mkv";
    a.filename = "Other.mkv";
    MediaFileRef b = a;
    b.path = "https://plex.example:32400/library/parts/2/file.mkv";
    // Differs from the copy on disk in letter case alone, so names must compare without regard to
    // case. The other file of this title has no copy, which shows that one is enough for the title
    // to count.
    b.filename = "tin.harbor.s01e01.MKV";
    served.files = {a, b};
    MediaEntry local = movie("movie:local");
    // Same name as the copy, but the title's own file is already local. It must not appear among
    // the offline titles, which are expected to hold the series alone.
    local.files[0].filename = "Tin.Harbor.S01E01.mkv";
    doc.entries = {served, local};
    putJson(Persistence::libraryFile, doc);
    start({});
    ChosenFiles chooser;
    store->setFileChooser(&chooser);
    EXPECT_TRUE(spinUntil([&] { return true; }, 50));
    EXPECT_EQ(store->localCopyCount(), 0);

    // The same folder twice in one answer has to end up in the list once.
    chooser.answers = {{QUrl::fromLocalFile(copies), QUrl::fromLocalFile(copies)}};
    finish(store->addOfflineFolder());
    EXPECT_EQ(store->offlineFolders(), QStringList{copies});
    ASSERT_TRUE(spinUntil([&] { return store->localCopyCount() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !store->offlineAvailableIDs().isEmpty(); }));
    EXPECT_EQ(store->offlineAvailableIDs(), QSet<QString>{"show:tin harbor"});

    const int revision = store->configurationRevision();
    // Removing a folder that is not listed leaves the list as it is but still raises the revision
    // by one.
    store->removeOfflineFolder(home.path() + "/not-listed");
    EXPECT_EQ(store->offlineFolders(), QStringList{copies});
    EXPECT_EQ(store->configurationRevision(), revision + 1);
    store->removeOfflineFolder(copies);
    EXPECT_TRUE(store->offlineFolders().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return store->localCopyCount() == 0; }));
    EXPECT_TRUE(spinUntil([&] { return store->offlineAvailableIDs().isEmpty(); }));
}
