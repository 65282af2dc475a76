/*
 * Checks which change signals a library store emits and what a slot can read while one is being
 * delivered. A table pairs a field's signal with an assignment, and one loop runs that assignment
 * twice on a newly started store, counting emissions after both runs. A second test spies on the
 * signals the store's own class declares, to show that the handing-off flag changes silently. The
 * last one seeds a library on disk, starts a store from it and has slots read the animation preset
 * during the emission, because the preset is back to none once the call has returned.
 */
#include "StoreTestSupport.h"

#include <QSignalSpy>

#include <functional>

namespace {

using Assign = std::function<void(LibraryStore&)>;

struct Rule {
    const char* field;
    // The table needs one pointer type, so it can hold only signals without parameters.
    void (LibraryStore::*signal)();
    Assign assign; // a value that differs from the start-up one; run twice
    bool always;   // notifies on every assignment
};

// Builds a new document with the same single movie on each call, so the rule's second run assigns
// matching content rather than the same object.
LibraryDocument someDocument() {
    return Records::library({movie(QStringLiteral("movie:a"))});
}

// Used by both the folders and the activeScopes rows. It has static storage, so the captureless
// lambdas can read it.
const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/films"));

// A value here must differ from what started() leaves behind, or the first run would emit nothing
// and the row would fail. That is why showsBackdrops and showsSearchField are set to false while
// showingSettings is set to true. The last member picks the expected total after two runs: 2 when
// true, 1 when false. A new field needs a row of its own to be covered.
const Rule rules[] = {
    {"document", &LibraryStore::documentChanged, [](LibraryStore& s) { s.setDocument(someDocument()); },
     true},
    {"watch", &LibraryStore::watchChanged, [](LibraryStore& s) { s.setWatch(WatchState()); }, true},
    {"phase", &LibraryStore::phaseChanged,
     [](LibraryStore& s) { s.setPhase(LibraryStore::Phase::scanning(3, "a")); }, false},
    {"folders", &LibraryStore::foldersChanged, [](LibraryStore& s) { s.setFolders({folder}); }, false},
    {"searchText", &LibraryStore::searchTextChanged, [](LibraryStore& s) { s.setSearchText("x"); }, false},
    {"selectedEntryID", &LibraryStore::selectedEntryIDChanged,
     [](LibraryStore& s) { s.setSelectedEntryID("a"); }, false},
    {"matchPickerEntryID", &LibraryStore::matchPickerEntryIDChanged,
     [](LibraryStore& s) { s.setMatchPickerEntryID("a"); }, false},
    {"showingSettings", &LibraryStore::showingSettingsChanged,
     [](LibraryStore& s) { s.setShowingSettings(true); }, false},
    {"showingTVBetaInvite", &LibraryStore::showingTVBetaInviteChanged,
     [](LibraryStore& s) { s.setShowingTVBetaInvite(true); }, false},
    {"librarySource", &LibraryStore::librarySourceChanged,
     [](LibraryStore& s) { s.setLibrarySource(LibrarySource::Plex); }, false},
    {"sortOrder", &LibraryStore::sortOrderChanged, [](LibraryStore& s) { s.setSortOrder(SortOrder::Year); },
     false},
    {"filter", &LibraryStore::filterChanged,
     [](LibraryStore& s) { s.setFilter(LibraryFilter::genre("Drama")); }, false},
    {"showingSidebar", &LibraryStore::showingSidebarChanged,
     [](LibraryStore& s) { s.setShowingSidebar(true); }, false},
    {"uiStyle", &LibraryStore::uiStyleChanged, [](LibraryStore& s) { s.setUiStyle("modern"); }, false},
    {"showsBackdrops", &LibraryStore::showsBackdropsChanged,
     [](LibraryStore& s) { s.setShowsBackdrops(false); }, false},
    {"logoRevision", &LibraryStore::logoRevisionChanged, [](LibraryStore& s) { s.setLogoRevision(4); },
     false},
    {"showsSearchField", &LibraryStore::showsSearchFieldChanged,
     [](LibraryStore& s) { s.setShowsSearchField(false); }, false},
    {"browseFilter", &LibraryStore::browseFilterChanged,
     [](LibraryStore& s) { s.setBrowseFilter(LibraryFilter::tag("Noir")); }, false},
    {"configurationRevision", &LibraryStore::configurationRevisionChanged,
     [](LibraryStore& s) { s.setConfigurationRevision(2); }, false},
    {"reconnectingPlex", &LibraryStore::reconnectingPlexChanged,
     [](LibraryStore& s) { LibraryStoreTesting::setReconnectingPlex(s, true); }, false},
    {"lastPlexRefresh", &LibraryStore::lastPlexRefreshChanged,
     [](LibraryStore& s) {
         // A fixed date makes both runs assign an equal value. The current time would differ on
         // the second run and raise the count to 2.
         LibraryStoreTesting::setLastPlexRefresh(s, QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
     },
     false},
    {"localCopyCount", &LibraryStore::localCopyCountChanged, [](LibraryStore& s) { s.setLocalCopyCount(7); },
     false},
    {"offlineAvailableIDs", &LibraryStore::offlineAvailableIDsChanged,
     [](LibraryStore& s) { s.setOfflineAvailableIDs({"a"}); }, false},
    {"offlineNotice", &LibraryStore::offlineNoticeChanged,
     [](LibraryStore& s) { s.setOfflineNotice(QStringLiteral("n")); }, false},
    {"source", &LibraryStore::sourceChanged, [](LibraryStore& s) { s.setSource(MetadataSource::TMDB); },
     false},
    {"tmdbKey", &LibraryStore::tmdbKeyChanged, [](LibraryStore& s) { s.setTmdbKey("k"); }, false},
    {"appearance", &LibraryStore::appearanceChanged,
     [](LibraryStore& s) { s.setAppearance(AppAppearance::Dark); }, false},
    // A task handle has no equality.
    {"scanTask", &LibraryStore::scanTaskChanged,
     [](LibraryStore& s) { LibraryStoreTesting::setScanTask(s, CancelToken()); }, true},
    {"activeScopes", &LibraryStore::activeScopesChanged,
     [](LibraryStore& s) { LibraryStoreTesting::setActiveScopes(s, {folder}); }, false},
    {"playbackProblem", &LibraryStore::playbackProblemChanged,
     [](LibraryStore& s) {
         // Both runs build the same problem, yet two signals are expected: a repeated failure of
         // the same file has to be announced again.
         s.setPlaybackProblem(LibraryStore::PlaybackProblem{"t", MediaFileRef{}, "a"});
     },
     true},
    {"lastProgressSave", &LibraryStore::lastProgressSaveChanged,
     [](LibraryStore& s) { LibraryStoreTesting::setLastProgressSave(s, 9); }, false},
    {"entries", &LibraryStore::entriesChanged, [](LibraryStore& s) { s.setEntries({movie("movie:a")}); },
     false},
    {"overrides", &LibraryStore::overridesChanged,
     [](LibraryStore& s) {
         s.setOverrides({{"a|b", FileOverride{}}});
     },
     false},
    {"attachments", &LibraryStore::attachmentsChanged,
     [](LibraryStore& s) {
         s.setAttachments({{"a|1|1", {"/p"}}});
     },
     false},
    {"customArtwork", &LibraryStore::customArtworkChanged,
     [](LibraryStore& s) {
         s.setCustomArtwork({{"a", "/p"}});
     },
     false},
    {"wishlist", &LibraryStore::wishlistChanged, [](LibraryStore& s) { s.setWishlist({WishlistItem{}}); },
     false},
    {"plexWatchlist", &LibraryStore::plexWatchlistChanged,
     [](LibraryStore& s) { s.setPlexWatchlist({WishlistItem{}}); }, false},
    {"showingWishlist", &LibraryStore::showingWishlistChanged,
     [](LibraryStore& s) { s.setShowingWishlist(true); }, false},
    {"arrivals", &LibraryStore::arrivalsChanged,
     [](LibraryStore& s) {
         s.setArrivals({LibraryStore::Arrival{"a", "A", {}, {}}});
     },
     false},
    {"arrivalInFlight", &LibraryStore::arrivalInFlightChanged,
     [](LibraryStore& s) { s.setArrivalInFlight(QStringLiteral("a")); }, false},
    {"customBackdrops", &LibraryStore::customBackdropsChanged,
     [](LibraryStore& s) {
         s.setCustomBackdrops({{"a", "/b"}});
     },
     false},
    {"backdropFraming", &LibraryStore::backdropFramingChanged,
     [](LibraryStore& s) {
         s.setBackdropFraming({{"a", {0.5, 1}}});
     },
     false},
    {"tagStore", &LibraryStore::tagStoreChanged, [](LibraryStore& s) { s.setTagStore(TagStore()); }, true},
    {"newFolderRequest", &LibraryStore::newFolderRequestChanged,
     [](LibraryStore& s) {
         // A default QUuid is the null id, so the two requests are alike. Random ids would make
         // them differ and the row would no longer show what an equal value does.
         s.setNewFolderRequest(LibraryStore::NewFolderRequest{QUuid(), std::nullopt});
     },
     true},
};

class NotifyTest : public StoreTest {};

} // namespace

TEST_F(NotifyTest, EachFieldNotifiesByItsRule) {
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.field);
        // A new store per rule keeps one row's assignment from changing the starting value of the
        // next.
        auto store = started();
        // Attached after start-up, so signals emitted while the store loads are not counted.
        QSignalSpy spy(store.get(), rule.signal);
        rule.assign(*store);
        // Exactly one: a setter that emits twice for a single assignment fails here as well.
        EXPECT_EQ(spy.count(), 1) << "a new value notifies";
        rule.assign(*store);
        // The spy is not cleared between the runs, so the count is cumulative: 1 + 1 = 2 for a
        // field that always notifies, 1 + 0 = 1 for one that compares first.
        EXPECT_EQ(spy.count(), rule.always ? 2 : 1) << "an equal value";
    }
}

TEST_F(NotifyTest, HandingOffIsNotObserved) {
    auto store = started();
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = store->metaObject();
    // Starting at methodOffset() leaves out inherited methods, among them QObject's own signals.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            spies.push_back(std::make_unique<QSignalSpy>(store.get(), meta->method(i)));
    // Without this the loop at the end would pass on an empty list and prove nothing.
    ASSERT_GT(spies.size(), 40u);
    LibraryStoreTesting::setHandingOff(*store, true);
    // Reads the flag back, so the silence checked below cannot come from a setter that did
    // nothing.
    EXPECT_TRUE(LibraryStoreTesting::handingOff(*store));
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0) << spy->signal().constData();
}

TEST_F(NotifyTest, AnimatedChangesCarryTheirPreset) {
    // Written before started(), since the store reads its library at start-up and the entries are
    // looked up right after it.
    putJson(Persistence::libraryFile, [] {
        LibraryDocument d;
        d.entries = {movie(QStringLiteral("movie:a")), show(QStringLiteral("show:b"), {episode(1, 1)})};
        return d;
    }());
    auto store = started();
    QList<LibraryStore::Animation> seen;
    // With no context object the lambda is called directly inside the emission, which is the
    // moment the preset is set. Reading animation() after the call would give None.
    QObject::connect(store.get(), &LibraryStore::watchChanged, [&] { seen.append(store->animation()); });
    QObject::connect(store.get(), &LibraryStore::tagStoreChanged, [&] { seen.append(store->animation()); });
    using A = LibraryStore::Animation;
    // Copies, so the calls below work on the titles as they were loaded, whatever the store
    // changes meanwhile.
    const MediaEntry a = *store->entry(QStringLiteral("movie:a"));
    const MediaEntry b = *store->entry(QStringLiteral("show:b"));

    store->toggleWatched(a);
    store->toggleWatched(b, 1, 1);
    store->toggleWatchlist(a);
    store->toggleSeason(b, 1);
    // One preset per call, in call order: movie watched, episode 1x1 watched and watchlist are
    // Bouncy, the whole season is Smooth. An extra emission of either signal would lengthen the
    // list and fail.
    EXPECT_EQ(seen, (QList<A>{A::Bouncy, A::Bouncy, A::Bouncy, A::Smooth}));

    seen.clear();
    const LibraryTag tag = *store->createTag(QStringLiteral("Noir"));
    store->recolor(tag, QStringLiteral("teal"));
    store->toggleTag(tag, a);
    store->togglePinned(tag);
    store->rename(tag, QStringLiteral("Neo-noir"));
    // The local tag is a constant copy that still has the old name after rename(), so the deletion
    // is given a tag built with the new one.
    store->deleteTag(LibraryTag{QStringLiteral("Neo-noir"), {}});
    // Six calls, six emissions: create Smooth, recolor Snappy, toggle Bouncy, then pin, rename and
    // delete Smooth.
    EXPECT_EQ(seen, (QList<A>{A::Smooth, A::Snappy, A::Bouncy, A::Smooth, A::Smooth, A::Smooth}));
    EXPECT_EQ(store->animation(), A::None);
}
