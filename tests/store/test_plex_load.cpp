/*
 * Runs whole Plex loads through the library store against fake servers and checks the phases,
 * entries and requests that result. Each test sets up server content, defaults and saved files
 * first, then calls start() to create the store from them, and then loads or reloads. The cases
 * cover a full load, sorting, failing shows and sections, missing credentials, demo mode,
 * overlapping loads and the choice of source. Connectivity is shared across the process, so the
 * test that changes it also restores it.
 */
#include "PlexStoreSupport.h"

#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"

#include <QFileInfo>
#include <QSignalSpy>

using namespace plex_store;
using StoreEnums::PhaseKind;

VANTILE_LOCAL_LOG(lcTest, "test")

namespace {

// Pads the number to two digits so that text order equals numeric order: "Show 02" sorts before
// "Show 10", and a count of 13 ends at "Show 12".
QStringList numbered(const QString& stem, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("%1 %2").arg(stem).arg(i, 2, 10, QLatin1Char('0')));
    return out;
}

// Copies the store's phase at every change signal, since the store itself holds only the current
// one. The connected lambda captures this log, so the destructor disconnects it before the list
// goes away.
struct PhaseLog {
    QList<LibraryStore::Phase> phases;
    QMetaObject::Connection connection;
    explicit PhaseLog(LibraryStore& store) {
        connection = QObject::connect(&store, &LibraryStore::phaseChanged,
                                      [this, &store] { phases.append(store.phase()); });
    }
    ~PhaseLog() { QObject::disconnect(connection); }
};

} // namespace

class PlexLoadTest : public PlexStoreTest {};

TEST_F(PlexLoadTest, AFullLoadAsksEachThingOnceAndKeepsSixEpisodeRequestsInFlight) {
    pms.library.sections = {films({"Zed", "Alpha"}), series(numbered("Show", 13))};
    pms.delayMs = 40; // episode requests overlap while they wait
    start();
    // Created after start(), which provides the store, and before load(), so that the first
    // scanning phase is caught.
    PhaseLog log(*store);
    load();

    EXPECT_EQ(pms.count("/library/sections"), 1);
    EXPECT_EQ(pms.count("/library/sections/1/all"), 1);
    EXPECT_EQ(pms.count("/library/sections/2/all"), 1);
    EXPECT_EQ(pms.episodeRequests(), 13);
    EXPECT_EQ(pms.http.maxInFlight(), 6);

    // Scanning per section, then one matching phase per batch of 6, 6 and 1.
    QList<std::tuple<PhaseKind, int, int, QString>> seen;
    // Scanning reports titles found so far and matching reports shows done out of the total, so
    // the two kinds fill the tuple differently.
    for (const LibraryStore::Phase& p : log.phases) {
        if (p.kind == PhaseKind::Scanning) seen.append({p.kind, p.found, 0, p.current});
        if (p.kind == PhaseKind::Matching) seen.append({p.kind, p.done, p.total, p.current});
        if (p.kind == PhaseKind::Finished) seen.append({p.kind, 0, 0, QString()});
    }
    // Found is 2 when Series begins because both films are already counted. Each matching phase
    // names the first show of its batch, so done moves through 0, 6 and 12 of 13.
    const QList<std::tuple<PhaseKind, int, int, QString>> expected{
        {PhaseKind::Scanning, 0, 0, QStringLiteral("Contacting Plex…")},
        {PhaseKind::Scanning, 0, 0, QStringLiteral("Films")},
        {PhaseKind::Scanning, 2, 0, QStringLiteral("Series")},
        {PhaseKind::Matching, 0, 13, QStringLiteral("Show 00")},
        {PhaseKind::Matching, 6, 13, QStringLiteral("Show 06")},
        {PhaseKind::Matching, 12, 13, QStringLiteral("Show 12")},
        {PhaseKind::Finished, 0, 0, QString()},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(store->phase(), LibraryStore::Phase::finished(clock));

    // The document: every title, sorted, each show with its episodes and files.
    QStringList titles = numbered("Show", 13);
    // Alpha sorts before every "Show" title and Zed after them, so adding them at the ends gives
    // the full sorted list.
    titles.prepend("Alpha");
    titles.append("Zed");
    EXPECT_EQ(titlesOf(store->entries()), titles);
    EXPECT_EQ(store->document().lastScan, clock);
    EXPECT_TRUE(store->document().scannedFolders.isEmpty());
    for (const MediaEntry& e : store->entries()) {
        if (e.kind != MediaKind::Show) continue;
        EXPECT_EQ(e.episodes.size(), 2) << e.title.toStdString();
        EXPECT_EQ(e.files.size(), 2) << e.title.toStdString();
        EXPECT_EQ(e.plexLibrary, "Series");
    }
    EXPECT_EQ(LibraryStoreTesting::lastPlexRefresh(*store), clock);

    // The library lives in memory only.
    store->flushSaves();
    // Checked after the flush, so a pending save would already have reached the disk.
    EXPECT_FALSE(QFileInfo::exists(file("library.json")));
}

TEST_F(PlexLoadTest, TitlesSortIgnoringCaseAndEqualTitlesKeepTheServersOrder) {
    pms.library.sections = {films({"alpha", "Beta", "ALPHA"})};
    start();
    load();
    // "alpha" and "ALPHA" compare equal and stay in server order; a case-sensitive sort would put
    // "ALPHA" first.
    EXPECT_EQ(titlesOf(store->entries()), (QStringList{"alpha", "ALPHA", "Beta"}));
}

TEST_F(PlexLoadTest, AShowWhoseEpisodesFailIsKeptWithoutEpisodes) {
    pms.library.sections = {series({"Good", "Bad", "Fine"})};
    // Index 1 is "Bad". The key is derived from the section, so the sections must be filled in
    // first.
    pms.failingShows = {FakePlexServer::ratingKey(pms.library.sections[0], 1)};
    start();
    load();
    ASSERT_EQ(store->entries().size(), 3);
    for (const MediaEntry& e : store->entries()) {
        const bool bad = e.title == "Bad";
        // Comparing with bad checks both directions: the failing show has no episodes, and its
        // neighbours on either side still have theirs.
        EXPECT_EQ(e.episodes.isEmpty(), bad) << e.title.toStdString();
        EXPECT_EQ(e.files.isEmpty(), bad) << e.title.toStdString();
    }
    EXPECT_EQ(store->phase().kind, PhaseKind::Finished);
}

TEST_F(PlexLoadTest, AFailedSectionKeepsTheLibraryAndFailsUnlessOfflineWithACachedLibrary) {
    struct Case {
        const char* name;
        bool offline;
        bool cached;
        PhaseKind expected;
    };
    const Case cases[] = {
        {"online, cached library", false, true, PhaseKind::Failed},
        {"offline, cached library", true, true, PhaseKind::Finished},
        {"offline, empty library", true, false, PhaseKind::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryDocument cachedDoc;
        // Three days before the clock, so a finished phase that carries the cached date can't be
        // mistaken for a fresh load.
        const QDateTime cachedAt = clock.addDays(-3);
        if (c.cached) {
            cachedDoc.entries = {movie("cached")};
            cachedDoc.lastScan = cachedAt;
        }
        // Written even when the document is empty, so that the file from the previous case doesn't
        // carry over.
        putJson("library.json", cachedDoc);
        pms.library.sections = {films({"One"}, "1"), films({"Two"}, "2"), films({"Three"}, "3")};
        pms.failingSections = {"2"};
        start();
        Connectivity::shared()->setServerReachable(c.offline ? std::optional<bool>(false) : std::nullopt);
        load();

        EXPECT_EQ(store->phase().kind, c.expected);
        if (c.expected == PhaseKind::Failed)
            EXPECT_EQ(store->phase().message, "The Plex server returned HTTP 500.");
        else
            EXPECT_EQ(store->phase().date, cachedAt);
        // Section 1 answered with "One", yet the count stays at the cached 1 or at 0: a partial
        // result is not merged in.
        EXPECT_EQ(titlesOf(store->entries()).size(), c.cached ? 1 : 0);
        // Sections are asked in order and the load stops at the failing second one, so the third
        // gets no request.
        EXPECT_EQ(pms.count("/library/sections/3/all"), 0);
        // Even the offline case that ends as finished doesn't count as a refresh.
        EXPECT_EQ(LibraryStoreTesting::lastPlexRefresh(*store), distantPast());
        Connectivity::shared()->setServerReachable(std::nullopt);
        // The fake server is shared by all cases, so its request log is emptied to keep the counts
        // per case.
        pms.http.clearRequests();
    }
}

TEST_F(PlexLoadTest, WithoutAServerOrTokenTheLoadFailsWithoutARequest) {
    struct Case {
        const char* name;
        std::optional<QString> base;
        std::optional<QString> token;
    };
    const Case cases[] = {
        {"no address", std::nullopt, plex_test::kToken},
        {"empty address", QString(), plex_test::kToken},
        {"not an address", QStringLiteral("http://[::1"), plex_test::kToken},
        {"no token", QString(), std::nullopt},
        {"empty token", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An absent value removes the key while an empty string is stored as such, so both forms
        // of "not set" are covered.
        if (c.base)
            defaults().set("plexBaseURL", *c.base);
        else
            defaults().remove("plexBaseURL");
        if (c.token)
            keychain.insert("plexToken", *c.token);
        else
            keychain.remove("plexToken");
        // Token cases get a working address, leaving the token as the only thing wrong. The choice
        // goes by the case name, so a new token case needs "token" in its name.
        if (QString::fromUtf8(c.name).contains("token")) defaults().set("plexBaseURL", pms.base());
        start();
        EXPECT_FALSE(store->plexClient().has_value());
        load();
        EXPECT_EQ(store->phase(), LibraryStore::Phase::failed("Connect a Plex server in Settings first."));
        EXPECT_EQ(pms.http.requestCount(), 0);
    }
}

TEST_F(PlexLoadTest, DemoModeLeavesEverythingAlone) {
    defaults().set("demoMode", true);
    pms.library.sections = {films({"One"})};
    start();
    // Taken after start(), so the comparison covers only what load() does.
    const LibraryStore::Phase before = store->phase();
    load();
    EXPECT_EQ(store->phase(), before);
    EXPECT_EQ(pms.http.requestCount(), 0);
}

TEST_F(PlexLoadTest, OfTwoOverlappingLoadsOnlyTheNewerCommits) {
    // The user leaves a slow server for another while its library is still loading.
    FakePlexServer other(QStringLiteral("machine-B"));
    pms.library.sections = {films({"Left behind"})};
    // Holds the first server's section list back long enough for the second load to finish before
    // it.
    pms.sectionsDelayMs = 400;
    other.library.sections = {films({"Current"})};
    start();

    // Started without waiting, so that the second load can overlap it.
    startDetached(store->loadFromPlex(), lcTest());
    ASSERT_TRUE(spinUntil([&] { return pms.count("/library/sections") == 1; }));
    // Switches only after the first server has received its request, so the older load is truly
    // under way there.
    useServer(other);
    load();
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Current"});

    // The older load, answered late, changes nothing.
    ASSERT_TRUE(spinUntil([&] { return store->plex().loadsEnded() == 2; }));
    // Both loads have ended by now; the extra time lets any late change reach the store before the
    // final checks.
    spinFor(100);
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"Current"});
    EXPECT_EQ(store->phase(), LibraryStore::Phase::finished(clock));
}

TEST_F(PlexLoadTest, ReloadFollowsTheSource) {
    // Plex: a load.
    pms.library.sections = {films({"From Plex"})};
    start();
    run(store->reload());
    EXPECT_EQ(titlesOf(store->entries()), QStringList{"From Plex"});

    // Local with a saved library: shown as saved, nothing asked.
    LibraryDocument saved;
    saved.entries = {movie("saved")};
    saved.lastScan = clock.addDays(-1);
    putJson("library.json", saved);
    // Set before start() and left in place, so the last section of this test also runs with the
    // local source.
    defaults().set("librarySource", QStringLiteral("local"));
    pms.http.clearRequests();
    start();
    run(store->reload());
    EXPECT_EQ(store->entries().size(), 1);
    // The date is the saved scan, one day before the clock, which tells showing the saved library
    // apart from a new load.
    EXPECT_EQ(store->phase(), LibraryStore::Phase::finished(saved.lastScan.value()));
    EXPECT_EQ(pms.http.requestCount(), 0);

    // Local with neither titles nor folders: nothing changes.
    putJson("library.json", LibraryDocument());
    start();
    run(store->reload());
    // The empty document replaces the saved one, so there is no earlier scan to report and the
    // phase stays idle.
    EXPECT_EQ(store->phase(), LibraryStore::Phase::idle());
    EXPECT_EQ(pms.http.requestCount(), 0);
}
