/*
 * Seeds library files, settings and keychain entries, starts a LibraryStore on them and checks
 * what it holds and what its setters write back. Files, and the settings a store loads once, must
 * be in place before started(), because that call reads them; the computed settings are looked up
 * at each call and may change afterwards. Bad stored data has to turn into defaults or empty
 * tables without stopping the start. The last test needs no store and checks the texts and
 * equality of the filter and sort types.
 */
#include "StoreTestSupport.h"

#include "platform/core/Bookmarks.h"

#include <QSignalSpy>

namespace {

// Adds nothing to StoreTest; the derived name only groups these tests in a suite of their own.
class StartupTest : public StoreTest {};

// Tests vary only the entries and the scan time. The scan time decides the starting phase: a date
// gives finished(date), std::nullopt gives idle.
LibraryDocument libraryWith(const QList<MediaEntry>& entries, std::optional<QDateTime> lastScan) {
    return Records::library(entries, lastScan, {QStringLiteral("/films")});
}

} // namespace

namespace {

// Every saved table of a store that found nothing it could read.
void expectNoSavedState(const LibraryStore& store) {
    // EXPECT rather than ASSERT, so one filled table does not hide the state of the ones after it.
    // A first launch and a start with unreadable data both go through here, which holds them to
    // the same result.
    EXPECT_TRUE(store.watch().watchedMovies.isEmpty());
    EXPECT_TRUE(store.watch().resume.isEmpty());
    EXPECT_TRUE(store.tagStore().tags.isEmpty());
    EXPECT_TRUE(store.overrides().isEmpty());
    EXPECT_TRUE(store.attachments().isEmpty());
    EXPECT_TRUE(store.customArtwork().isEmpty());
    EXPECT_TRUE(store.wishlist().isEmpty());
    EXPECT_TRUE(store.arrivals().isEmpty());
    EXPECT_TRUE(store.customBackdrops().isEmpty());
    EXPECT_TRUE(store.backdropFraming().isEmpty());
}

} // namespace

TEST_F(StartupTest, FirstLaunchGivesEveryDefault) {
    auto store = started();
    EXPECT_EQ(store->librarySource(), LibrarySource::Local);
    EXPECT_EQ(store->sortOrder(), SortOrder::Title);
    EXPECT_EQ(store->uiStyle(), QStringLiteral("classic"));
    EXPECT_TRUE(store->showsBackdrops());
    EXPECT_EQ(store->appearance(), AppAppearance::System);
    EXPECT_EQ(store->source(), MetadataSource::Automatic);
    EXPECT_EQ(store->tmdbKey(), QString());
    EXPECT_TRUE(store->document().entries.isEmpty());
    EXPECT_FALSE(store->document().lastScan);
    // Checked apart from the document, because entries() is the list with overrides and
    // attachments merged in, while the document holds what the library file gave.
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_EQ(store->phase(), LibraryStore::Phase::idle());
    EXPECT_FALSE(store->isConfigured());
    expectNoSavedState(*store);
    EXPECT_TRUE(store->folders().isEmpty());
    // Navigation starts afresh.
    EXPECT_EQ(store->filter(), LibraryFilter());
    // This and the selected entry are tested for having no value at all, which differs from
    // holding an empty filter or id.
    EXPECT_FALSE(store->browseFilter());
    EXPECT_FALSE(store->selectedEntryID());
    EXPECT_FALSE(store->showingSidebar());
    EXPECT_TRUE(store->showsSearchField());
    EXPECT_EQ(store->searchText(), QString());
    EXPECT_EQ(store->configurationRevision(), 0);
    EXPECT_EQ(store->logoRevision(), 0);
    // Only an upper bound is checked, so the store may start from whatever date it likes as long
    // as it lies before 1900.
    EXPECT_LT(LibraryStoreTesting::lastPlexRefresh(*store),
              QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(LibraryStoreTesting::lastProgressSave(*store), 0);
    // Nothing was written by starting.
    EXPECT_FALSE(QFile::exists(file(Persistence::watchFile)));
    EXPECT_TRUE(keychainWrites.isEmpty());
}

TEST_F(StartupTest, ValidFilesAndKeysAreLoaded) {
    const QDateTime scanned(QDate(2025, 2, 1), QTime(8, 30), Qt::UTC);
    // The order matters further down: alder is entry 0 of the document and ember is entry 1.
    putJson(
        Persistence::libraryFile,
        libraryWith({movie(QStringLiteral("movie:alder")), movie(QStringLiteral("movie:ember"))}, scanned));
    WatchState watch;
    watch.watchedMovies = {QStringLiteral("movie:ember")};
    putJson(Persistence::watchFile, watch);
    TagStore tags;
    tags.tags = {LibraryTag{QStringLiteral("Noir"), QStringLiteral("red")}};
    tags.assignments[QStringLiteral("movie:ember")] = {QStringLiteral("Noir")};
    putJson(Persistence::tagsFile, tags);
    putJson(Persistence::artworkFile,
            ArtworkMap{{QStringLiteral("movie:ember"), QStringLiteral("/posters/ember.jpg")}});
    // The key is the entry id, the season and the episode joined by bars. "movie:alder|1|2"
    // therefore comes back as a second file on alder with season 1 and episode 2.
    putJson(Persistence::attachmentsFile,
            AttachmentMap{{QStringLiteral("movie:alder|1|2"), {QStringLiteral("/x/extra.mkv")}}});
    // The 2 and the 5 come back as season and episode of ember's first file; the leading field is
    // left unset.
    putJson(Persistence::overridesFile,
            OverrideMap{{QStringLiteral("movie:ember|movie:ember"), FileOverride{std::nullopt, 2, 5}}});
    Wishlist wishlist{WishlistItem{QStringLiteral("w1"), QStringLiteral("Rook"), QStringLiteral("1985"),
                                   MediaKind::Movie, std::nullopt, QString(), scanned,
                                   WishlistItem::Source::Vantile}};
    // The wishlist lives in the settings as encoded JSON, not in a file. Its dates must be written
    // in the form the store decodes, or the item's date would differ and the comparison of the
    // whole list below would fail.
    defaults().set(QStringLiteral("wishlist"), *encodeJson(wishlist, DateForm::referenceSeconds));
    defaults().set(QStringLiteral("librarySource"), QStringLiteral("plex"));
    defaults().set(QStringLiteral("sortOrder"), QStringLiteral("recentlyAdded"));
    defaults().set(QStringLiteral("uiStyle"), QStringLiteral("modern"));
    defaults().set(QStringLiteral("showsBackdrops"), false);
    defaults().set(QStringLiteral("appearance"), QStringLiteral("dark"));
    defaults().set(QStringLiteral("metadataSource"), QStringLiteral("tvmaze"));
    defaults().set(QStringLiteral("customBackdrops"),
                   QVariantMap{{QStringLiteral("movie:ember"), QStringLiteral("/b.jpg")}});
    // One number is a double and the other an integer on purpose: both must be accepted, and the
    // integer 1 is read back as 1.0.
    defaults().set(QStringLiteral("backdropFraming"),
                   QVariantMap{{QStringLiteral("movie:ember"), QVariantList{0.25, qint64(1)}}});
    keychain.insert(QStringLiteral("tmdb"), QStringLiteral("key-123"));

    auto store = started();
    EXPECT_EQ(store->document().entries.size(), 2);
    // The phase is derived from the saved scan time, so a store that has just started already
    // counts as finished at that time.
    EXPECT_EQ(store->phase(), LibraryStore::Phase::finished(scanned));
    EXPECT_EQ(store->watch().watchedMovies, QSet<QString>{QStringLiteral("movie:ember")});
    EXPECT_EQ(store->tagStore().tags, tags.tags);
    EXPECT_EQ(store->tagStore().assignments, tags.assignments);
    EXPECT_EQ(store->customArtwork().value(QStringLiteral("movie:ember")),
              QStringLiteral("/posters/ember.jpg"));
    EXPECT_EQ(store->wishlist(), wishlist);
    EXPECT_EQ(store->librarySource(), LibrarySource::Plex);
    EXPECT_EQ(store->sortOrder(), SortOrder::RecentlyAdded);
    EXPECT_EQ(store->uiStyle(), QStringLiteral("modern"));
    EXPECT_FALSE(store->showsBackdrops());
    EXPECT_EQ(store->appearance(), AppAppearance::Dark);
    EXPECT_EQ(store->source(), MetadataSource::TVmaze);
    EXPECT_EQ(store->tmdbKey(), QStringLiteral("key-123"));
    EXPECT_EQ(store->customBackdrops().value(QStringLiteral("movie:ember")), QStringLiteral("/b.jpg"));
    EXPECT_EQ(store->backdropFraming().value(QStringLiteral("movie:ember")), (QList<double>{0.25, 1.0}));

    // Overrides and attachments show in the entries, never in the document.
    const MediaEntry ember = *store->entry(QStringLiteral("movie:ember"));
    EXPECT_EQ(ember.files.at(0).season, 2);
    EXPECT_EQ(ember.files.at(0).episode, 5);
    const MediaEntry alder = *store->entry(QStringLiteral("movie:alder"));
    // Has to stop the test on failure, since at(1) below would be out of range on a list with one
    // file.
    ASSERT_EQ(alder.files.size(), 2);
    // The attachment map holds just a path. The filename is the last part of that path, the size
    // is 0, and season and episode come from the key.
    EXPECT_EQ(alder.files.at(1).path, QStringLiteral("/x/extra.mkv"));
    EXPECT_EQ(alder.files.at(1).filename, QStringLiteral("extra.mkv"));
    EXPECT_EQ(alder.files.at(1).sizeBytes, 0);
    EXPECT_EQ(alder.files.at(1).season, 1);
    EXPECT_EQ(alder.files.at(1).episode, 2);
    // Alder has two files in the merged entry but still one here, which shows that merging works
    // on a copy and leaves the document alone.
    EXPECT_EQ(store->document().entries.at(0).files.size(), 1);
}

TEST_F(StartupTest, UnreadableFilesAndValuesGiveEmptyValues) {
    // The text opens an object and an array and closes neither, so all six files already fail as
    // JSON, before their fields matter.
    for (const QString& name :
         {Persistence::libraryFile, Persistence::watchFile, Persistence::tagsFile, Persistence::overridesFile,
          Persistence::attachmentsFile, Persistence::artworkFile})
        put(name, "{\"entries\": [");
    // These two fail at different stages: the wishlist is valid JSON whose item has a number as
    // its id and lacks the other fields, while the arrivals are not JSON at all.
    defaults().set(QStringLiteral("wishlist"), QByteArray("[{\"id\": 1}]"));
    defaults().set(QStringLiteral("arrivals"), QByteArray("not json"));
    // One bad value spoils the whole table. The path under "a" is well typed, yet the number under
    // "b" must leave the map empty, not reduced to one item. In the framing below, the text "x"
    // beside 0.5 does the same.
    defaults().set(
        QStringLiteral("customBackdrops"),
        QVariantMap{{QStringLiteral("a"), QStringLiteral("/a.jpg")}, {QStringLiteral("b"), qint64(3)}});
    defaults().set(QStringLiteral("backdropFraming"),
                   QVariantMap{{QStringLiteral("a"), QVariantList{0.5, QStringLiteral("x")}}});

    auto store = started();
    EXPECT_TRUE(store->document().entries.isEmpty());
    EXPECT_EQ(store->phase(), LibraryStore::Phase::idle());
    expectNoSavedState(*store);
}

TEST_F(StartupTest, LibraryWithoutLastScanStartsIdleAndEntriesShareTheDocument) {
    putJson(Persistence::libraryFile, libraryWith({movie(QStringLiteral("movie:alder"))}, std::nullopt));
    auto store = started();
    EXPECT_EQ(store->phase(), LibraryStore::Phase::idle());
    // With no overrides or attachments seeded, merging has nothing to change, so both lists must
    // compare equal.
    EXPECT_EQ(store->entries(), store->document().entries);
}

// The program starts reading the two large files before it makes the store: the next init()
// takes what those reads found, and only that one; a later init() reads the files again.
TEST_F(StartupTest, FilesReadBeforeInitAreTakenByTheNextInitOnly) {
    putJson(Persistence::libraryFile, libraryWith({movie(QStringLiteral("movie:alder"))}, std::nullopt));
    WatchState watch;
    watch.watchedMovies = {QStringLiteral("movie:alder")};
    putJson(Persistence::watchFile, watch);
    // Must come after both files are written, because the reading starts here, and before
    // started(), which takes the results.
    LibraryStore::startReadingFiles();
    auto first = started();
    ASSERT_EQ(first->entries().size(), 1);
    EXPECT_EQ(first->entries().first().id, QStringLiteral("movie:alder"));
    EXPECT_EQ(first->watch().watchedMovies, watch.watchedMovies);
    // Ends the first store before the files are replaced, so the two stores do not overlap on the
    // same files.
    first.reset();

    // Chosen to differ from the first library in both size and first id: a leftover early read
    // would show one entry, alder, instead of two starting with ember.
    putJson(Persistence::libraryFile,
            libraryWith({movie(QStringLiteral("movie:ember")), movie(QStringLiteral("movie:rook"))},
                        std::nullopt));
    // An empty watch state makes a stale read visible too, since the earlier one would still list
    // alder as watched.
    putJson(Persistence::watchFile, WatchState());
    auto second = started();
    ASSERT_EQ(second->entries().size(), 2);
    EXPECT_EQ(second->entries().first().id, QStringLiteral("movie:ember"));
    EXPECT_TRUE(second->watch().watchedMovies.isEmpty());
}

TEST_F(StartupTest, SavedServerArtworkGetsTheTokenBack) {
    MediaEntry e = movie(QStringLiteral("plex:7"));
    // The poster lies on the server whose base address is set below, the backdrop on another host.
    // Only the first may receive the token, because adding it to the second would send the
    // credential to a foreign server.
    e.poster = QStringLiteral("http://10.0.0.2:32400/photo/:/transcode?url=%2Fposter");
    e.backdrop = QStringLiteral("https://elsewhere.example/b.jpg");
    e.files[0].path = QStringLiteral("http://10.0.0.2:32400/library/parts/7/file.mkv");
    putJson(Persistence::libraryFile, libraryWith({e}, std::nullopt));
    // Address and token must both be stored before the start, as the token is added to the artwork
    // while the library is loaded.
    defaults().set(QStringLiteral("plexBaseURL"), QStringLiteral("http://10.0.0.2:32400"));
    keychain.insert(QStringLiteral("plexToken"), QStringLiteral("tok"));

    auto store = started();
    const MediaEntry& loaded = store->document().entries.at(0);
    // The saved address already has a query (?url=...), so the token is joined with & and not with
    // a second question mark.
    EXPECT_EQ(*loaded.poster,
              QStringLiteral("http://10.0.0.2:32400/photo/:/transcode?url=%2Fposter&X-Plex-Token=tok"));
    EXPECT_EQ(*loaded.backdrop, QStringLiteral("https://elsewhere.example/b.jpg"));
    EXPECT_EQ(loaded.files.at(0).path, e.files.at(0).path); // file addresses stay without it
}

TEST_F(StartupTest, FoldersComeFromBookmarksAndAreClaimed) {
    const QString kept = home.path() + QStringLiteral("/Films");
    // The folder has to exist on disk, because a bookmark to a missing folder gives no folder at
    // the start.
    QDir().mkpath(kept);
    Persistence::saveBookmark(QUrl::fromLocalFile(kept));
    // Rewrites the list as the bookmark just saved followed by one for a folder that does not
    // exist. Two stored bookmarks must then give one folder, with the dead one skipped and the
    // good one kept.
    defaults().set(
        QStringLiteral("folderBookmarks"),
        QVariantList{defaults().array(QStringLiteral("folderBookmarks")).at(0), QByteArray("/gone/folder")});
    auto store = started();
    ASSERT_EQ(store->folders().size(), 1);
    EXPECT_EQ(store->folders().at(0).toLocalFile(), kept);
    // Access is held for exactly the folders that were resolved, so the skipped bookmark leaves no
    // claim behind.
    EXPECT_EQ(LibraryStoreTesting::activeScopes(*store), store->folders());
    // With the local source, having a folder is what makes the store configured; the first launch
    // has none and reports false.
    EXPECT_TRUE(store->isConfigured());
}

// Missing or mistyped settings read as their defaults; a raw value that names no case too.
TEST_F(StartupTest, MistypedSettingsReadAsDefaults) {
    struct Case {
        const char* key;
        QVariant stored;
    };
    // Two kinds of bad value are mixed here. "Plex", "Title" and "DARK" have the right type but
    // the wrong case, and raw texts are matched exactly. The others have the wrong type: a number
    // for the style, a text for a switch, a bool for the metadata source.
    const Case cases[] = {
        {"librarySource", QStringLiteral("Plex")},
        {"sortOrder", QStringLiteral("Title")},
        {"uiStyle", qint64(3)},
        {"showsBackdrops", QStringLiteral("false")},
        {"appearance", QStringLiteral("DARK")},
        {"metadataSource", true},
    };
    for (const Case& c : cases)
        defaults().set(QString::fromLatin1(c.key), c.stored);
    auto store = started();
    EXPECT_EQ(store->librarySource(), LibrarySource::Local);
    EXPECT_EQ(store->sortOrder(), SortOrder::Title);
    EXPECT_EQ(store->uiStyle(), QStringLiteral("classic"));
    // The stored text "false" must not be converted. QVariant::toBool() would turn it into false,
    // whereas the rule is that a value of the wrong type gives the default, which is true.
    EXPECT_TRUE(store->showsBackdrops());
    EXPECT_EQ(store->appearance(), AppAppearance::System);
    EXPECT_EQ(store->source(), MetadataSource::Automatic);
}

TEST_F(StartupTest, ComputedSettingsReadTheirKeysEveryTime) {
    auto store = started();
    // Defaults.
    EXPECT_TRUE(store->autoplayNext());
    EXPECT_TRUE(store->rewindCaptions());
    EXPECT_TRUE(store->autoMarkWatched());
    EXPECT_TRUE(store->playInApp());
    EXPECT_TRUE(store->playFullScreen());
    EXPECT_FALSE(store->alwaysExternal());
    EXPECT_FALSE(store->preferLocalCopies());
    EXPECT_FALSE(store->usesTitleLogos());
    EXPECT_FALSE(store->demoMode());
    EXPECT_TRUE(store->offlineFolders().isEmpty());

    // Mistyped values read as the defaults.
    defaults().set(QStringLiteral("autoplayNext"), QStringLiteral("no"));
    // QVariant::toBool() would make true of this 1 and of the "yes" below. Expecting false for
    // both shows that the type is checked before the value is used.
    defaults().set(QStringLiteral("alwaysExternal"), qint64(1));
    defaults().set(QStringLiteral("preferLocalCopies"), QStringLiteral("yes"));
    // As with the saved tables, a single element of the wrong type empties the whole list, and the
    // same goes for the map of matches below.
    defaults().set(QStringLiteral("offlineFolders"), QVariantList{QStringLiteral("/a"), qint64(2)});
    // A lone text is not a list. QVariant would convert it to a list of one, so the empty result
    // below shows that no such conversion takes place.
    defaults().set(QStringLiteral("showPins"), QStringLiteral("movie:x"));
    defaults().set(QStringLiteral("manualMatches"),
                   QVariantMap{{QStringLiteral("movie:a"), QStringLiteral("tt1")},
                               {QStringLiteral("movie:b"), qint64(2)}});
    EXPECT_TRUE(store->autoplayNext());
    EXPECT_FALSE(store->alwaysExternal());
    EXPECT_FALSE(store->preferLocalCopies());
    EXPECT_TRUE(store->offlineFolders().isEmpty());
    EXPECT_TRUE(store->showPins().isEmpty());
    EXPECT_TRUE(store->manualMatches().isEmpty());

    // Well-typed values are read as they are, without a restart.
    defaults().set(QStringLiteral("manualMatches"),
                   QVariantMap{{QStringLiteral("movie:a"), QStringLiteral("tt1")}});
    defaults().set(QStringLiteral("showPins"), QStringList{QStringLiteral("movie:x")});
    defaults().set(QStringLiteral("autoplayNext"), false);
    EXPECT_EQ(store->manualMatches(),
              (QHash<QString, QString>{{QStringLiteral("movie:a"), QStringLiteral("tt1")}}));
    EXPECT_EQ(store->showPins(), QStringList{QStringLiteral("movie:x")});
    EXPECT_FALSE(store->autoplayNext());
}

TEST_F(StartupTest, ComputedSettingWritesBumpTheirRevision) {
    auto store = started();
    // The spies must be connected before the first setter runs, or the counts would miss early
    // signals.
    QSignalSpy config(store.get(), &LibraryStore::configurationRevisionChanged);
    QSignalSpy logos(store.get(), &LibraryStore::logoRevisionChanged);
    store->setAutoplayNext(false);
    store->setRewindCaptions(false);
    store->setPreferLocalCopies(true);
    store->setOfflineFolders({home.path()});
    store->setPlexBaseURL(QStringLiteral("http://server:32400"));
    // Each of the five setters above adds one, so neither a skipped nor a doubled step would go
    // unnoticed.
    EXPECT_EQ(store->configurationRevision(), 5);
    EXPECT_EQ(config.count(), 5);
    // Title logos have a counter and a signal of their own, separate from the configuration
    // revision.
    store->setUsesTitleLogos(true);
    EXPECT_EQ(store->logoRevision(), 1);
    EXPECT_EQ(logos.count(), 1);
    // Writes keep their type.
    EXPECT_EQ(defaults().value(QStringLiteral("autoplayNext")).typeId(), QMetaType::Bool);
    EXPECT_EQ(defaults().value(QStringLiteral("offlineFolders")), QVariant(QVariantList{home.path()}));
    EXPECT_FALSE(store->autoplayNext());
    EXPECT_TRUE(store->preferLocalCopies());
    EXPECT_TRUE(store->usesTitleLogos());
}

TEST_F(StartupTest, StoredSettingsAreWrittenOnEveryAssignment) {
    auto store = started();
    QSignalSpy sort(store.get(), &LibraryStore::sortOrderChanged);
    // Clears the key first, so that finding it afterwards can only come from the setter. The order
    // assigned is the one the store already has.
    defaults().remove(QStringLiteral("sortOrder"));
    store->setSortOrder(SortOrder::Title); // equal: no notification, still written
    EXPECT_EQ(sort.count(), 0);
    EXPECT_EQ(defaults().value(QStringLiteral("sortOrder")), QVariant(QStringLiteral("title")));

    // This value and the two after it equal the current ones as well, so each key found afterwards
    // shows a write that did not depend on a change.
    store->setAppearance(AppAppearance::System);
    EXPECT_EQ(defaults().value(QStringLiteral("appearance")), QVariant(QStringLiteral("system")));
    store->setSource(MetadataSource::Automatic);
    EXPECT_EQ(defaults().value(QStringLiteral("metadataSource")), QVariant(QStringLiteral("automatic")));
    store->setShowsBackdrops(true);
    EXPECT_EQ(defaults().value(QStringLiteral("showsBackdrops")), QVariant(true));
    store->setUiStyle(QStringLiteral("modern"));
    EXPECT_EQ(defaults().value(QStringLiteral("uiStyle")), QVariant(QStringLiteral("modern")));

    // The credential goes to the keychain every time, an empty one removes it.
    store->setTmdbKey(QStringLiteral("k"));
    store->setTmdbKey(QStringLiteral("k"));
    store->setTmdbKey(QString());
    // The repeated "k" must appear twice, and the removal is recorded as a write of an empty text.
    // Dropping equal values in the setter would shorten this list.
    EXPECT_EQ(keychainWrites,
              (QList<std::pair<QString, QString>>{{QStringLiteral("tmdb"), QStringLiteral("k")},
                                                  {QStringLiteral("tmdb"), QStringLiteral("k")},
                                                  {QStringLiteral("tmdb"), QString()}}));
    EXPECT_FALSE(keychain.contains(QStringLiteral("tmdb")));
}

TEST_F(StartupTest, ChangingTheLibrarySourceWritesItAndResetsThePhase) {
    const QDateTime scanned(QDate(2025, 2, 1), QTime(8, 30), Qt::UTC);
    putJson(Persistence::libraryFile, libraryWith({movie(QStringLiteral("movie:alder"))}, scanned));
    auto store = started();
    // Serves as a marker: a failed phase is not what loading this library gives, so it shows
    // whether a later call has reset the phase.
    store->setPhase(LibraryStore::Phase::failed(QStringLiteral("boom")));

    store->setLibrarySource(LibrarySource::Local); // the same: nothing happens
    // Unlike the sort order and the appearance, the source is not written when an equal value is
    // assigned. Its key was not seeded and so must still be absent.
    EXPECT_FALSE(defaults().contains(QStringLiteral("librarySource")));
    EXPECT_EQ(store->phase(), LibraryStore::Phase::failed(QStringLiteral("boom")));

    store->setLibrarySource(LibrarySource::Plex);
    EXPECT_EQ(defaults().value(QStringLiteral("librarySource")), QVariant(QStringLiteral("plex")));
    // The reset goes back to what the document says, not to idle: the library has a scan time, so
    // the phase is finished at that time and the failure is gone.
    EXPECT_EQ(store->phase(), LibraryStore::Phase::finished(scanned));
}

TEST_F(StartupTest, PlexSourceIsConfiguredWithAServerAndTokenOrInDemoMode) {
    defaults().set(QStringLiteral("librarySource"), QStringLiteral("plex"));
    auto store = started();
    EXPECT_FALSE(store->isConfigured());
    // Written straight to the settings after the start, which works because isConfigured() looks
    // the value up when it is called.
    defaults().set(QStringLiteral("demoMode"), true);
    EXPECT_TRUE(store->isConfigured());
    // Must be switched off again, since demo mode alone satisfies isConfigured() and would hide
    // the missing token in the next check.
    defaults().set(QStringLiteral("demoMode"), false);
    store->setPlexBaseURL(QStringLiteral("http://server:32400"));
    EXPECT_FALSE(store->isConfigured()); // no token yet
    // The token is looked up at the time of the call too, so adding it behind the store's back is
    // enough to complete the configuration.
    keychain.insert(QStringLiteral("plexToken"), QStringLiteral("tok"));
    EXPECT_TRUE(store->isConfigured());
    ASSERT_TRUE(store->plexClient());
}

TEST(StoreTypes, FiltersAndSortOrdersCarryTheirTexts) {
    struct Case {
        LibraryFilter filter;
        const char* label;
        const char* symbol;
    };
    using K = LibraryFilter::Kind;
    // The first seven kinds have fixed labels. The last three take the label from the text they
    // carry, so a genre "Drama" reads "Drama", while the symbol still depends on the kind alone.
    const Case cases[] = {
        {LibraryFilter(K::All), "Everything", "square.grid.2x2"},
        {LibraryFilter(K::Movies), "Movies", "film"},
        {LibraryFilter(K::Shows), "TV Shows", "tv"},
        {LibraryFilter(K::Watchlist), "Watch later", "bookmark"},
        {LibraryFilter(K::InProgress), "Continue watching", "play.circle"},
        {LibraryFilter(K::Unwatched), "Unwatched", "circle"},
        {LibraryFilter(K::AvailableOffline), "Available offline", "externaldrive.fill.badge.checkmark"},
        {LibraryFilter::genre(QStringLiteral("Drama")), "Drama", "theatermasks"},
        {LibraryFilter::tag(QStringLiteral("Noir")), "Noir", "tag.fill"},
        {LibraryFilter::plexLibrary(QStringLiteral("Films")), "Films", "rectangle.stack"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.filter.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(c.filter.symbol(), QString::fromUtf8(c.symbol));
    }
    EXPECT_EQ(LibraryFilter::tag(QStringLiteral("a")), LibraryFilter::tag(QStringLiteral("a")));
    EXPECT_NE(LibraryFilter::tag(QStringLiteral("a")), LibraryFilter::tag(QStringLiteral("b")));
    // Same text but different kinds: equality must compare both, or a tag and a genre of the same
    // name would be taken for one filter.
    EXPECT_NE(LibraryFilter::tag(QStringLiteral("a")), LibraryFilter::genre(QStringLiteral("a")));
    // A kind without a text of its own drops the one it is given, so that two filters for movies
    // cannot differ by something that has no effect.
    EXPECT_EQ(LibraryFilter(K::Movies, QStringLiteral("ignored")), LibraryFilter(K::Movies));

    QStringList raws, labels;
    for (SortOrder o : allSortOrders) {
        raws.append(rawText(o));
        labels.append(sortOrderLabel(o));
    }
    // Both the texts and their order are fixed here. The raw texts are what the settings store, so
    // renaming one would make choices already saved fall back to sorting by title.
    EXPECT_EQ(raws, (QStringList{"title", "recentlyAdded", "rating", "year", "size"}));
    EXPECT_EQ(labels, (QStringList{"Title", "Recently added", "Rating", "Year", "Size on disk"}));
    EXPECT_EQ(rawText(LibrarySource::Plex), QStringLiteral("plex"));
    EXPECT_EQ(rawText(AppAppearance::System), QStringLiteral("system"));
}
