// The Plex library on its own, without a store: a host that records what the library reads and
// commits, over a loopback fake server.

#include "PlexStoreSupport.h"

using namespace plex_store;
using StoreEnums::PhaseKind;

namespace {

// Keeps the library's phase and document and notes every commit and follow-up in order.
struct RecordingHost {
    QDateTime clock;
    QString base;
    bool demoMode = false;
    LibraryPhase phase;
    LibraryDocument document;
    QStringList calls;
    QList<LibraryDocument> commits;
    // Set only once the library exists, because the library is built from host(). The loaded
    // callback dereferences it, so it must be assigned before a load runs.
    const PlexLibrary* plex = nullptr;
    // Holds what lastRefresh() returned inside the loaded callback, which shows that the refresh
    // date is already set at that point rather than after the load ends. Stays empty if loaded is
    // not called.
    std::optional<QDateTime> refreshWhenLoaded;

    // The callbacks capture this recorder by address, so it must stay in place and outlive the
    // library that uses them.
    PlexLibrary::Host host() {
        PlexLibrary::Host h;
        h.now = [this] { return clock; };
        h.plexSource = [] { return true; };
        h.demoMode = [this] { return demoMode; };
        h.baseURL = [this] { return base; };
        h.setBaseURL = [this](const QString& address) {
            base = address;
            calls.append("base");
        };
        h.tokenChanged = [this] { calls.append("token"); };
        // The explicit return type keeps this a reference to the member; without it the lambda
        // would return a copy.
        h.phase = [this]() -> const LibraryPhase& { return phase; };
        h.setPhase = [this](const LibraryPhase& p) {
            phase = p;
            calls.append(p.kind == PhaseKind::Failed ? "failed" : "progress");
        };
        h.document = [this]() -> const LibraryDocument& { return document; };
        h.hasEntries = [this] { return !document.entries.isEmpty(); };
        h.commit = [this](LibraryDocument d) {
            // Copied into the log before the move on the next line empties d.
            commits.append(d);
            document = std::move(d);
            calls.append("commit");
        };
        h.loaded = [this] {
            refreshWhenLoaded = plex->lastRefresh();
            calls.append("loaded");
        };
        h.indexLocalCopies = [this] { calls.append("index"); };
        return h;
    }
};

} // namespace

class PlexLibraryTest : public PlexStoreTest {};

TEST_F(PlexLibraryTest, ALoadCommitsOnlyAnAnsweredLibraryAndFollowsUpEveryAnswer) {
    struct Case {
        const char* name;
        std::function<void(RecordingHost&, FakePlexServer&)> arrange;
        QStringList calls;
        bool commits;
        int ended; // demo mode does not start a load
    };
    // With two film sections, the three progress calls are the first contact plus one per section.
    // A failing section still ends in index, while a missing server stops at failed and demo mode
    // calls nothing.
    const Case cases[] = {
        {"answered",
         [](RecordingHost&, FakePlexServer&) {},
         {"progress", "progress", "progress", "commit", "loaded", "index"},
         true,
         1},
        {"a section fails",
         [](RecordingHost&, FakePlexServer& s) { s.failingSections = {"2"}; },
         {"progress", "progress", "progress", "failed", "index"},
         false,
         1},
        {"no server", [](RecordingHost& h, FakePlexServer&) { h.base.clear(); }, {"failed"}, false, 1},
        {"demo mode", [](RecordingHost& h, FakePlexServer&) { h.demoMode = true; }, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlexServer server(QStringLiteral("machine-A"));
        server.library.sections = {films({"beta", "Alpha"}, "1"), films({"Gamma"}, "2")};
        RecordingHost recorder;
        recorder.clock = clock;
        recorder.base = server.base();
        // Runs after the defaults are set and before the library is built, so a case can clear the
        // address or break a section.
        c.arrange(recorder, server);
        PlexLibrary plex(recorder.host());
        recorder.plex = &plex;

        run(plex.load());

        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(plex.loadsEnded(), c.ended);
        // An assertion rather than an expectation, because commits[0] is read below.
        ASSERT_EQ(recorder.commits.size(), c.commits ? 1 : 0);
        if (c.commits) {
            // Titles from both sections are merged and sorted without regard to case: a
            // case-sensitive sort would put Gamma before beta.
            EXPECT_EQ(titlesOf(recorder.commits[0].entries), (QStringList{"Alpha", "beta", "Gamma"}));
            EXPECT_EQ(recorder.commits[0].lastScan, clock);
            EXPECT_EQ(recorder.refreshWhenLoaded, std::optional<QDateTime>(clock));
        }
        EXPECT_EQ(plex.lastRefresh(), c.commits ? clock : distantPast());
    }
}
