/*
 * Checks LibraryViews by driving a store directly and reading back what a view would see:
 * properties, rows of its list models by role name, and change signals. A shared fixture builds
 * the views over a store of two films and a show, and turns models into maps so that expectations
 * can name facts by role. Data runs from the store through the models into those maps, while
 * choices, toggles and drops run the other way and are checked in the store. Steps within a test
 * often build on the state left by the step before. The last test checks ShowInFolder alone, with
 * callbacks in place of the desktop.
 */
#include "BrowseFixtures.h"

#include "browse/EntryDrag.h"
#include "browse/LibraryViews.h"
#include "library/Persistence.h"
#include "platform/ShowInFolder.h"
#include "plex/Connectivity.h"
#include "store/PlayRequest.h"
#include "store/StoreListModels.h"

#include <QColor>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace BrowseFixtures;

namespace {

// The films sit at positions 0 and 1 and the show at 2, and tests that edit a copy of the entries
// rely on those positions. A title added to the fixture belongs after them, and the footer's
// expected totals change with it.
class LibraryViewsTest : public StoreFixture {
protected:
    std::unique_ptr<LibraryViews> views;
    // What the views asked to have shown, in order. A call that is turned down before it reaches
    // the revealer leaves no trace here.
    QList<QUrl> revealed;

    // The base comes first because it provides the store that the views are built on.
    void SetUp() override {
        StoreFixture::SetUp();
        views = std::make_unique<LibraryViews>(store.get());
        // Takes the place of the real file manager and reports success, so a false from
        // showInFolder comes from the views' own checks.
        views->setRevealer([this](const QUrl& url) {
            revealed.append(url);
            return true;
        });
        store->setEntries({film("f1", "Glass Orchard", "2019", {"Drama"}),
                           film("f2", "Copper Tide", "2021", {"Mystery"}),
                           series("s1", "Harbour of Salt", 4, "2020", {"Drama"})});
    }
    void TearDown() override {
        // The views were given a plain pointer to the store, so they go before the base class
        // takes its own state down.
        views.reset();
        StoreFixture::TearDown();
    }

    // A title card's facts as a list model of the store's titles gives them, by role name;
    // found tells whether the title is in the library.
    QVariantMap card(const QString& id) const {
        // The model is built anew on each call, so the facts describe the store as it is now and
        // don't depend on change signals having arrived.
        EntryListModel titles(store.get());
        titles.apply(store->entries());
        for (int row = 0; row < titles.rowCount(); ++row) {
            if (titles.rows().at(row).id != id) continue;
            QVariantMap facts{{QStringLiteral("found"), true}};
            const QHash<int, QByteArray> names = titles.roleNames();
            for (auto it = names.cbegin(); it != names.cend(); ++it)
                facts.insert(QString::fromLatin1(it.value()), titles.data(titles.index(row), it.key()));
            return facts;
        }
        // A title that isn't there gives a map with this one key. Other facts then read as invalid
        // variants, so a mistyped id fails a comparison instead of crashing.
        return {{QStringLiteral("found"), false}};
    }
    // The rows of a list model as maps by role name.
    static QVariantList rowsOf(const QAbstractItemModel& model) {
        QVariantList out;
        const QHash<int, QByteArray> names = model.roleNames();
        for (int row = 0; row < model.rowCount(); ++row) {
            QVariantMap facts;
            // Roles are keyed by the names QML would use, so renaming a role in a model makes the
            // expectations here fail.
            for (auto it = names.cbegin(); it != names.cend(); ++it)
                facts.insert(QString::fromLatin1(it.value()), model.data(model.index(row, 0), it.key()));
            out.append(facts);
        }
        return out;
    }
    QVariantList sidebarSections() const { return rowsOf(*views->sidebarSections()); }
    QVariantList sortOrders() const { return rowsOf(*views->sortOrders()); }
    // The resume hero's facts; found tells whether there is one.
    QVariantMap heroFacts() const {
        const QVariantList rows = rowsOf(*views->resumeHero());
        // A model without rows means no hero. Otherwise the first row is the one read.
        if (rows.isEmpty()) return {{QStringLiteral("found"), false}};
        QVariantMap facts = rows.first().toMap();
        facts.insert(QStringLiteral("found"), true);
        return facts;
    }
    QStringList folderNames() const {
        QStringList names;
        for (const LibraryTag& t : store->allTags())
            names.append(t.name);
        return names;
    }
};

// The steps share one store: the resume mark given to f1 for the progress check is also what later
// keeps it from being new.
TEST_F(LibraryViewsTest, CardFactsFollowTheWatchStateFoldersAndArtwork) {
    EXPECT_EQ(card("f1").value("found"), true);
    EXPECT_EQ(card("nope").value("found"), false);
    EXPECT_EQ(card("f1").value("title"), "Glass Orchard");
    EXPECT_EQ(card("s1").value("isShow"), true);
    EXPECT_EQ(card("s1").value("episodeCount"), 4);

    // At rest: not started, not watched, not on the list, old; a poster when the entry has one.
    QVariantMap f1 = card("f1");
    EXPECT_EQ(f1.value("progress").toDouble(), 0);
    EXPECT_EQ(f1.value("isWatched"), false);
    EXPECT_EQ(f1.value("isWatchLater"), false);
    EXPECT_EQ(f1.value("isNew"), false);
    EXPECT_EQ(f1.value("posterURL"), "");

    setWatch([](WatchState& w) {
        // Progress is position over length: 1800 of 3600 seconds gives 0.5.
        w.resume.insert("f1", mark(1800, 3600));
        w.watchedMovies.insert("f2");
        w.watchlist.insert("f2");
    });
    EXPECT_DOUBLE_EQ(card("f1").value("progress").toDouble(), 0.5);
    EXPECT_EQ(card("f2").value("isWatched"), true);
    EXPECT_EQ(card("f2").value("isWatchLater"), true);

    // New: added within 14 days and not started.
    QList<MediaEntry> entries = store->entries();
    // Both the show and f1 get an age of three days, well inside the 14, so the started state is
    // the one thing that sets their isNew apart.
    entries[2].addedAt = clock.addDays(-3);
    entries[0].addedAt = clock.addDays(-3);
    entries[2].matchState = MatchState::Unmatched;
    entries[2].poster = QStringLiteral("https://images.invalid/harbour.jpg");
    store->setEntries(entries);
    EXPECT_EQ(card("s1").value("isNew"), true);
    EXPECT_EQ(card("f1").value("isNew"), false) << "a started title is not new";
    EXPECT_EQ(card("s1").value("unmatched"), true);
    EXPECT_EQ(card("s1").value("posterURL"), "https://images.invalid/harbour.jpg");

    // A custom poster wins and can be reset.
    store->setArtwork(QStringLiteral("/pictures/harbour.png"), store->entries()[2]);
    EXPECT_EQ(card("s1").value("posterURL"), "file:///pictures/harbour.png");
    EXPECT_EQ(card("s1").value("hasCustomPoster"), true);
    // The custom poster lies over the entry's own and doesn't overwrite it, so after the reset the
    // remote address set above shows again.
    views->resetPoster("s1");
    EXPECT_EQ(card("s1").value("hasCustomPoster"), false);
    EXPECT_EQ(card("s1").value("posterURL"), "https://images.invalid/harbour.jpg");

    // Folder colours in the store's folder order.
    fileIn("Noir", {"f1"}, false, "purple");
    fileIn("Weekend", {"f1"}, true, "orange");
    const QVariantList colors = card("f1").value("tagColors").toList();
    // Asserted, not just expected, because the next lines index into the list.
    ASSERT_EQ(colors.size(), 2);
    const TagColor purple = TagPalette::color("purple");
    // The colour passes through QColor, which rounds its channels, so the match is to within 0.01.
    EXPECT_NEAR(colors[0].value<QColor>().redF(), purple.red, 0.01);
}

// Runs a table of store changes and compares which facts were told, not how often. A missing
// signal leaves a view stale and an extra one makes it work for nothing, so both fail.
TEST_F(LibraryViewsTest, EachStoreChangeTellsOfJustTheFactsItChanges) {
    // How often each fact told of a change: a property's signal, or any change of a model.
    QHash<QString, int> told;
    // Makes a slot that counts under the given name. It holds told by reference and the name as a
    // pointer, which is fine for the string literals passed here.
    const auto count = [&told](const char* fact) {
        return [&told, fact] { ++told[QString::fromLatin1(fact)]; };
    };
    QObject::connect(views.get(), &LibraryViews::offlineChanged, views.get(), count("offline"));
    QObject::connect(views.get(), &LibraryViews::sortLabelChanged, views.get(), count("sortLabel"));
    QObject::connect(views.get(), &LibraryViews::scanHeadlineChanged, views.get(), count("scanHeadline"));
    QObject::connect(views.get(), &LibraryViews::pendingArrivalCountChanged, views.get(),
                     count("pendingArrivalCount"));
    QObject::connect(views.get(), &LibraryViews::footerChanged, views.get(), count("footer"));
    // These three have no single changed signal of their own, so they are watched through the
    // signals a Qt model sends for changed, inserted, removed, moved and reset rows.
    const std::pair<QAbstractItemModel*, const char*> models[] = {{views->resumeHero(), "hero"},
                                                                  {views->sidebarSections(), "sidebar"},
                                                                  {views->sortOrders(), "sortOrders"}};
    for (const auto& [model, fact] : models) {
        QObject::connect(model, &QAbstractItemModel::dataChanged, views.get(), count(fact));
        QObject::connect(model, &QAbstractItemModel::rowsInserted, views.get(), count(fact));
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, views.get(), count(fact));
        QObject::connect(model, &QAbstractItemModel::rowsMoved, views.get(), count(fact));
        QObject::connect(model, &QAbstractItemModel::modelReset, views.get(), count(fact));
    }

    // The order of the cases matters, as each starts from the state the last one left. The scan
    // count goes from 3 to 4 and tells; then the file changes from y to z with the count still 4,
    // and nothing is told. The offline cases come after the switch to Plex because the sidebar has
    // its offline row just for that source. Starting f1 changes hero and sidebar, while moving its
    // mark from 600 to 1200 changes the hero alone.
    const struct {
        const char* what;
        // Run later, inside the loop, and not while the table is being built.
        std::function<void()> change;
        QStringList facts;
    } cases[] = {
        {"the sort order", [this] { store->setSortOrder(SortOrder::Year); }, {"sortLabel", "sortOrders"}},
        {"a scan starts", [this] { store->setPhase(LibraryPhase::scanning(3, "x")); }, {"scanHeadline"}},
        {"the scan finds more",
         [this] { store->setPhase(LibraryPhase::scanning(4, "y")); },
         {"scanHeadline"}},
        {"the scan reads another file", [this] { store->setPhase(LibraryPhase::scanning(4, "z")); }, {}},
        {"a scan finishes",
         [this] { store->setPhase(LibraryPhase::finished(clock)); },
         {"scanHeadline", "footer"}},
        {"a title arrives",
         [this] {
             store->setArrivals({{QStringLiteral("f2"), QStringLiteral("Copper Tide"), clock, std::nullopt}});
         },
         {"pendingArrivalCount"}},
        // The folders' own section follows its own model (FolderViews.rows).
        {"a folder", [this] { fileIn("Noir", {"f1"}, false); }, {}},
        {"the sidebar's choice",
         [this] { store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Movies)); },
         {"sidebar"}},
        {"a wish",
         [this] {
             WishlistItem item;
             item.id = QStringLiteral("w1");
             store->setWishlist({item});
         },
         {"sidebar"}},
        {"the server library", [this] { store->setLibrarySource(LibrarySource::Plex); }, {"footer"}},
        {"the server goes out of reach",
         [] { Connectivity::shared()->setHasNetwork(false); },
         {"offline", "sidebar"}},
        {"the server is back", [] { Connectivity::shared()->setHasNetwork(true); }, {"offline", "sidebar"}},
        {"a title is started",
         [this] { setWatch([](WatchState& w) { w.resume.insert("f1", mark(600, 3600)); }); },
         {"hero", "sidebar"}},
        {"it goes on",
         [this] { setWatch([](WatchState& w) { w.resume.insert("f1", mark(1200, 3600)); }); },
         {"hero"}},
        {"a title's files",
         [this] {
             QList<MediaEntry> entries = store->entries();
             // Takes away f2's one file while the title itself stays, so the footer's totals
             // change but the sidebar's counts don't.
             entries[1].files.removeLast();
             store->setEntries(entries);
         },
         {"footer"}},
    };
    for (const auto& c : cases) {
        // Emptied before the change, so signals from earlier cases don't count towards this one.
        told.clear();
        c.change();
        QStringList facts = told.keys();
        // A QHash gives its keys in no fixed order, so both lists are sorted before they are
        // compared.
        facts.sort();
        QStringList expected = c.facts;
        expected.sort();
        EXPECT_EQ(facts, expected) << c.what;
    }
    // The table has already switched the shared network state back on; the source and the resume
    // mark are still to be put back.
    store->setLibrarySource(LibrarySource::Local);
    store->setWatch({});
}

TEST_F(LibraryViewsTest, TheHeroTellsOfItsOwnFactsAsTheTitleGoesOn) {
    setWatch([](WatchState& w) { w.resume.insert("f2", mark(600, 6000)); });
    // The spy starts after the first mark has put the hero in place, so it sees just the move from
    // 600 to 2700 seconds.
    QSignalSpy changes(views->resumeHero(), &QAbstractItemModel::dataChanged);
    setWatch([](WatchState& w) { w.resume.insert("f2", mark(2700, 6000)); });
    QSet<int> roles;
    // The third argument of dataChanged is the list of changed roles. Qt lets an empty list stand
    // for all roles; such a signal would add nothing to the set, and the check for LeftOffAtRole
    // would fail.
    for (const QList<QVariant>& change : changes)
        for (const int role : change.at(2).value<QList<int>>())
            roles.insert(role);
    EXPECT_TRUE(roles.contains(ResumeHeroModel::LeftOffAtRole));
    EXPECT_FALSE(roles.contains(ResumeHeroModel::ResumeLabelRole)) << "still \"Resume\"";
    // 2700 seconds are 45 minutes, hence "45:00".
    EXPECT_EQ(heroFacts().value("leftOffAt"), "45:00");

    // Another title is the same hero with other roles: the view keeps its item.
    QSignalSpy removed(views->resumeHero(), &QAbstractItemModel::rowsRemoved);
    changes.clear();
    // Clearing and inserting happen within one change of the watch state, so the hero passes from
    // f2 to s1 without a moment in which it has no title and would lose its row.
    setWatch([](WatchState& w) {
        w.resume.clear();
        w.resume.insert("s1", mark(20, 1500));
    });
    EXPECT_EQ(removed.count(), 0);
    roles.clear();
    for (const QList<QVariant>& change : changes)
        for (const int role : change.at(2).value<QList<int>>())
            roles.insert(role);
    for (const int role :
         {int(CardRoles::EntryID), int(CardRoles::Title), int(ResumeHeroModel::HasEpisodeRole)})
        EXPECT_TRUE(roles.contains(role)) << role;
    EXPECT_EQ(heroFacts().value("entryID"), "s1");
    EXPECT_EQ(heroFacts().value("title"), "Harbour of Salt");
    store->setWatch({});
    EXPECT_EQ(removed.count(), 1) << "nothing watched, no hero";
}

TEST_F(LibraryViewsTest, WatchedAndWatchLaterTogglesChangeTheStoreAndSave) {
    // Toggled twice, so both directions are covered and f1 ends as unwatched as it began.
    views->toggleWatched("f1");
    EXPECT_TRUE(store->watch().watchedMovies.contains("f1"));
    views->toggleWatched("f1");
    EXPECT_FALSE(store->watch().watchedMovies.contains("f1"));
    views->toggleWatchLater("f2");
    EXPECT_TRUE(store->watch().watchlist.contains("f2"));
    // Writes out saves that are still waiting. Without it the load below could read the file
    // before the toggle has reached it.
    Persistence::flush();
    const auto saved = Persistence::load<WatchState>(QStringLiteral("watch.json"));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->watchlist.contains("f2"));
    views->toggleWatched("unknown"); // nothing to do, nothing breaks
}

// An id under our own type counts as a drag of a card even if no title has it: "ghost" still makes
// a folder, holding just the target. Plain text can come from any program, so it acts only when it
// names a title. A card dropped onto itself does nothing by either way.
TEST_F(LibraryViewsTest, DropsMakeAFolderOnlyOfTitles) {
    const struct {
        const char* what;
        QString ownType, plainText;
        bool acts;
        QStringList filed; // the new folder's titles
    } cases[] = {
        {"our type", "f2", "f2", true, {"f1", "f2"}},
        {"our type naming no title", "ghost", "", true, {"f1"}},
        {"plain text naming a title", "", "s1", true, {"f1", "s1"}},
        {"foreign text", "", "rm -rf / && echo hello", false, {}},
        {"foreign text with our type empty", "", "Folder", false, {}},
        {"the card onto itself", "f1", "f1", false, {}},
        {"plain text of the card itself", "", "f1", false, {}},
        {"nothing", "", "", false, {}},
    };
    for (const auto& c : cases) {
        // Each case starts without folders, so the name "Folder" is free again and an empty list
        // proves that nothing was made.
        store->setTagStore({});
        EXPECT_EQ(views->dropOnto("f1", c.ownType, c.plainText), c.acts) << c.what;
        // Lets the event loop run before looking, so that a folder made after dropOnto has
        // returned is seen too, also in the cases that expect none.
        spinFor(10);
        if (!c.acts) {
            EXPECT_TRUE(store->allTags().isEmpty()) << c.what;
            continue;
        }
        // Asserted because the next line takes the first folder, which must exist.
        ASSERT_EQ(folderNames(), QStringList{"Folder"}) << c.what;
        QStringList filed = store->members(store->allTags().first()).values();
        filed.sort();
        EXPECT_EQ(filed, c.filed) << c.what;
        // A folder made by a drop is pinned as well as created.
        EXPECT_EQ(store->tagStore().pinned, QStringList{"Folder"}) << c.what;
    }
    // Two drops in a row: the second folder takes the next free name.
    store->setTagStore({});
    // Both drops come before the event loop runs again, so the second name must be free at the
    // time the folder is made, not just when the drop arrives.
    views->dropOnto("f1", "f2", "");
    views->dropOnto("f1", "s1", "");
    spinFor(10);
    EXPECT_EQ(folderNames(), (QStringList{"Folder", "Folder 2"}));
}

TEST_F(LibraryViewsTest, DroppedIDsComeFromOurTypeOrFromTextNamingATitle) {
    // Stands in for the library's lookup, so the rule can be tested without a store.
    const auto isEntry = [](const QString& id) { return id == "known"; };
    // Our own type wins over the plain text when both are there.
    EXPECT_EQ(EntryDrag::droppedEntryID("known", "other", isEntry), QString("known"));
    EXPECT_EQ(EntryDrag::droppedEntryID("", "known", isEntry), QString("known"));
    EXPECT_EQ(EntryDrag::droppedEntryID("", "unknown", isEntry), std::nullopt);
    EXPECT_EQ(EntryDrag::droppedEntryID("", "", isEntry), std::nullopt);
    EXPECT_EQ(views->entryMimeType(), QString::fromLatin1(EntryDrag::mimeType));
}

TEST_F(LibraryViewsTest, ShowInFolderOnlyForLocalFiles) {
    QList<MediaEntry> entries = store->entries();
    // Makes f2 a title whose file lies on a server, while f1 keeps its local path; the two differ
    // in nothing else that matters here.
    entries[1].files[0].path = QStringLiteral("http://10.0.0.2:32400/library/parts/1/file.mkv");
    store->setEntries(entries);
    EXPECT_EQ(card("f1").value("canReveal"), true);
    EXPECT_EQ(card("f2").value("canReveal"), false);
    EXPECT_TRUE(views->showInFolder("f1"));
    EXPECT_FALSE(views->showInFolder("f2"));
    EXPECT_FALSE(views->showInFolder("nope"));
    // Three calls, one reveal: the server file and the unknown id were turned down before the
    // revealer was asked.
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.first(), QUrl::fromLocalFile("/films/f1.mkv"));
}

namespace {

// Never plays; keeps what it was asked to play.
class RecordingPlayer : public PlayerPresenter {
public:
    // Keeps just the address, which is enough to tell which file was to be played.
    void present(PlayRequest request, LibraryStore*) override { urls.append(request.url); }
    bool isPlaying() const override { return false; }
    QList<QUrl> urls;
};

} // namespace

TEST_F(LibraryViewsTest, ResumeAndTheExternalPlayerGoThroughTheStore) {
    // Puts the recording player in place for as long as the scope lives, so resume reaches it and
    // no real player opens.
    PlayerPresenter::Instance::Scope playerScope{std::make_unique<RecordingPlayer>()};
    // The cast holds because the scope was made with a RecordingPlayer just above.
    auto& player = static_cast<RecordingPlayer&>(*playerScope);
    // No desktop helper runs: nothing on the search path.
    QTemporaryDir emptyBin;
    // The search path belongs to the whole process, so it is kept here and put back before the
    // test ends.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", emptyBin.path().toUtf8());
    EXPECT_EQ(store->externalPlayer().kind, LibraryStore::ExternalPlayer::Kind::SystemDefault);
    EXPECT_TRUE(views->canOpenExternally("f1"));
    views->resume("f1");
    views->openExternally("s1");
    // Two calls but one recorded address: openExternally goes past the built-in player, and its
    // effect shows in lastOpened below.
    ASSERT_EQ(player.urls.size(), 1);
    EXPECT_EQ(player.urls.first(), QUrl::fromLocalFile("/films/f1.mkv"));
    EXPECT_TRUE(store->watch().lastOpened.contains("/shows/s1/S01E01.mkv"))
        << "handed to the external player";
    // A server file the chosen player cannot take, and a title unknown: nothing.
    QList<MediaEntry> entries = store->entries();
    entries[1].files[0].path = QStringLiteral("http://10.0.0.2:32400/library/parts/1/file.mkv");
    store->setEntries(entries);
    EXPECT_FALSE(views->canOpenExternally("f2"));
    EXPECT_FALSE(views->canOpenExternally("nope"));
    views->resume("nope");
    EXPECT_EQ(player.urls.size(), 1);
    // Gives work still waiting its turn while the search path is empty. Restoring the path first
    // could let a real desktop helper start.
    spinFor(50);
    qputenv("PATH", savedPath);
    // Leave no marks behind for the next test's store.
    store->setWatch({});
    // The pair leaves the watchlist as it was, but each toggle also saves, so the emptied watch
    // state is what gets written.
    views->toggleWatchLater("f1");
    views->toggleWatchLater("f1");
}

TEST_F(LibraryViewsTest, SidebarListsItsSectionsWithCountsAndTheSelection) {
    auto titles = [this] {
        QStringList out;
        for (const QVariant& s : sidebarSections())
            out.append(s.toMap().value("title").toString());
        return out;
    };
    // Finds a row by section title and label. If there is none it returns an empty map, whose
    // values are invalid and so match none of the counts or flags expected below.
    auto row = [this](const QString& section, const QString& label) {
        for (const QVariant& s : sidebarSections()) {
            if (s.toMap().value("title") != section) continue;
            for (const QVariant& r : s.toMap().value("rows").toList())
                if (r.toMap().value("label") == label) return r.toMap();
        }
        return QVariantMap();
    };
    // One film without genre or Plex library: those two sections are left out, while "Library",
    // "Yours" and "Folders" stay even when empty. Rows behave differently, as "TV Shows" is listed
    // with a count of 0.
    store->setEntries({film("f1", "Glass Orchard")});
    EXPECT_EQ(titles(), (QStringList{"Library", "Yours", "Folders"}));
    EXPECT_EQ(row("Library", "Everything").value("count"), 1);
    EXPECT_EQ(row("Library", "TV Shows").value("count"), 0);

    // Brings in both optional sections at once, one through its genre and one through its library
    // name.
    MediaEntry plexTitle = film("p1", "Tin Crown", "", {"Comedy"});
    plexTitle.plexLibrary = QStringLiteral("Films");
    store->setEntries({film("f1", "Glass Orchard"), plexTitle});
    EXPECT_EQ(titles(), (QStringList{"Library", "Plex Libraries", "Yours", "Folders", "Genres"}));
    EXPECT_EQ(row("Plex Libraries", "Films").value("count"), 1);

    // The rows of "Yours" in order, the wishlist last; "Available offline" only for Plex offline.
    auto yours = [this] {
        QStringList out;
        for (const QVariant& s : sidebarSections())
            if (s.toMap().value("title") == "Yours")
                for (const QVariant& r : s.toMap().value("rows").toList())
                    out.append(r.toMap().value("label").toString());
        return out;
    };
    EXPECT_EQ(yours(), (QStringList{"Continue watching", "Watch later", "Unwatched", "Wishlist"}));
    Connectivity::shared()->setHasNetwork(false);
    EXPECT_EQ(yours().first(), "Continue watching") << "local folders never show it";
    store->setLibrarySource(LibrarySource::Plex);
    EXPECT_EQ(yours().first(), "Available offline");
    // Connectivity is shared by the whole process, so the network is switched back on for whatever
    // runs next.
    Connectivity::shared()->setHasNetwork(true);
    store->setLibrarySource(LibrarySource::Local);

    // Choosing rows writes the store in order; the highlight follows.
    store->setSelectedEntryID(QStringLiteral("f1"));
    store->setSearchText(QStringLiteral("glass"));
    store->setShowingWishlist(true);
    // Hands back the filter value exactly as the row gave it, the round trip a click in the
    // sidebar makes.
    views->chooseFilter(row("Library", "Movies").value("filter"));
    EXPECT_EQ(store->selectedEntryID(), std::nullopt);
    EXPECT_EQ(store->searchText(), "");
    EXPECT_FALSE(store->showingWishlist());
    EXPECT_EQ(store->browseFilter(), LibraryFilter(LibraryFilter::Kind::Movies));
    EXPECT_EQ(row("Library", "Movies").value("selected"), true);
    EXPECT_EQ(row("Library", "Everything").value("selected"), false);
    EXPECT_EQ(row("Yours", "Wishlist").value("selected"), false);

    views->chooseWishlist();
    // Choosing the wishlist drops the browse filter, so "Movies" and "Wishlist" are not
    // highlighted together.
    EXPECT_EQ(store->browseFilter(), std::nullopt);
    EXPECT_TRUE(store->showingWishlist());
    EXPECT_EQ(row("Library", "Movies").value("selected"), false);
    EXPECT_EQ(row("Yours", "Wishlist").value("selected"), true);

    // The wishlist counts the local wishlist and the Plex watchlist together.
    WishlistItem item;
    item.id = QStringLiteral("w1");
    store->setWishlist({item});
    // The same item goes into both lists and still counts twice, 1 + 1 = 2: the lists are added
    // up, not merged by id.
    store->setPlexWatchlist({item});
    EXPECT_EQ(row("Yours", "Wishlist").value("count"), 2);
}

TEST_F(LibraryViewsTest, SortMenuShowsTheCurrentOrderAndWritesTheChoice) {
    // The current order shows a checkmark in place of its own symbol. With Title chosen the first
    // entry is the checkmark; after Year the first is "textformat.abc" again and the fourth,
    // "calendar" before, becomes the checkmark.
    auto symbols = [this] {
        QStringList out;
        for (const QVariant& o : sortOrders())
            out.append(o.toMap().value("orderSymbol").toString());
        return out;
    };
    EXPECT_EQ(views->sortLabel(), "Title");
    EXPECT_EQ(symbols(), (QStringList{"checkmark", "clock", "star", "calendar", "externaldrive"}));
    views->chooseSortOrder(int(SortOrder::Year));
    EXPECT_EQ(store->sortOrder(), SortOrder::Year);
    EXPECT_EQ(views->sortLabel(), "Year");
    EXPECT_EQ(symbols(), (QStringList{"textformat.abc", "clock", "star", "checkmark", "externaldrive"}));
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("sortOrder")), "year");
    // No sort order has the number 17, so the call leaves the order at Year.
    views->chooseSortOrder(17);
    EXPECT_EQ(store->sortOrder(), SortOrder::Year);
}

TEST_F(LibraryViewsTest, FooterTotalsFollowTheSourceAndThePhase) {
    // The numbers arrive as finished text. Two films with one file each and four episodes make the
    // 6 files.
    QVariantMap f = views->footer();
    EXPECT_EQ(f.value("shows"), "1");
    EXPECT_EQ(f.value("movies"), "2");
    EXPECT_EQ(f.value("files"), "6");
    EXPECT_EQ(f.value("onDisk"), "8 GB"); // 2 x 2.4 GB + 4 x 0.8 GB
    EXPECT_EQ(f.value("local"), true);
    EXPECT_EQ(f.value("updated"), "");

    // A show with an aired episode that has no file: one missing.
    QList<MediaEntry> entries = store->entries();
    entries[2].episodes.append(episode(1, 5));
    store->setEntries(entries);
    EXPECT_EQ(views->footer().value("hasMissing"), true);
    EXPECT_EQ(views->footer().value("missing"), "1");

    // A running scan leaves the time of the last update empty; it takes a finished phase to fill
    // it.
    store->setPhase(LibraryPhase::scanning(3, "x"));
    EXPECT_EQ(views->footer().value("updated"), "");
    store->setPhase(LibraryPhase::finished(clock));
    EXPECT_FALSE(views->footer().value("updated").toString().isEmpty());
    store->setLibrarySource(LibrarySource::Plex);
    EXPECT_EQ(views->footer().value("local"), false);
}

TEST_F(LibraryViewsTest, HeroShowsTheTitleWatchedLast) {
    EXPECT_EQ(heroFacts().value("found"), false);
    setWatch([](WatchState& w) { w.resume.insert("f2", mark(2700, 6000)); });
    QVariantMap hero = heroFacts();
    EXPECT_EQ(hero.value("entryID"), "f2");
    EXPECT_EQ(hero.value("resumeLabel"), "Resume");
    EXPECT_EQ(hero.value("resumes"), true);
    EXPECT_EQ(hero.value("leftOffAt"), "45:00");
    EXPECT_EQ(hero.value("hasEpisode"), false);

    // A show: the episode to continue with.
    setWatch([](WatchState& w) {
        w.resume.clear();
        // With the first episode watched, the hero points to season 1, episode 2 and offers "Play
        // next" where the film offered "Resume".
        w.watchedEpisodes.insert(WatchState::episodeKey("s1", 1, 1));
        w.resume.insert("s1", mark(20, 1500));
    });
    hero = heroFacts();
    EXPECT_EQ(hero.value("entryID"), "s1");
    EXPECT_EQ(hero.value("resumeLabel"), "Play next");
    EXPECT_EQ(hero.value("hasEpisode"), true);
    EXPECT_EQ(hero.value("season").toInt(), 1);
    EXPECT_EQ(hero.value("episode").toInt(), 2);
}

TEST_F(LibraryViewsTest, AmbientArtworkIsTheBackdropOfTheOpenTitleElseOfTheTitleWatchedLast) {
    QList<MediaEntry> entries = store->entries();
    entries[0].backdrop = "https://art.example/f1-wide.jpg";
    entries[1].poster = "https://art.example/f2-poster.jpg"; // no backdrop: the poster stands in
    store->setEntries(entries);
    // Counts changes over the whole test, so the total near the end depends on each step above it.
    QSignalSpy changes(views.get(), &LibraryViews::ambientArtworkChanged);
    // The answer follows a change on the next pass of the event loop, when the change is done.
    const auto artwork = [this] {
        QCoreApplication::processEvents();
        return views->ambientArtwork();
    };
    EXPECT_EQ(artwork(), QUrl()) << "nothing watched, no page open";

    setWatch([](WatchState& w) { w.resume.insert("f2", mark(2700, 6000)); });
    EXPECT_EQ(artwork(), QUrl("https://art.example/f2-poster.jpg"));
    store->setSelectedEntryID(QStringLiteral("f1"));
    EXPECT_EQ(artwork(), QUrl("https://art.example/f1-wide.jpg"));
    // A backdrop the user chose comes before the entry's own.
    store->setCustomBackdrops({{"f1", "https://art.example/f1-chosen.jpg"}});
    EXPECT_EQ(artwork(), QUrl("https://art.example/f1-chosen.jpg"));
    store->setSelectedEntryID(QStringLiteral("gone")); // no such title: the one watched last
    EXPECT_EQ(artwork(), QUrl("https://art.example/f2-poster.jpg"));
    store->setShowsBackdrops(false);
    EXPECT_EQ(artwork(), QUrl());
    // There is no pass of the event loop between this line and the next, so the two changes give
    // one signal.
    store->setShowsBackdrops(true);
    store->setSelectedEntryID(std::nullopt); // told once for both changes
    EXPECT_EQ(artwork(), QUrl("https://art.example/f2-poster.jpg"));
    setWatch([](WatchState& w) {
        w.resume.clear();
        w.resume.insert("s1", mark(20, 1500)); // a title without artwork
    });
    EXPECT_EQ(artwork(), QUrl());
    // The seven are: f2's poster, f1's backdrop, the chosen one, f2's poster again, none while
    // backdrops are off, f2's poster once more, and none for the show without artwork.
    EXPECT_EQ(changes.count(), 7);
    const int before = int(changes.count());
    store->setPhase(LibraryPhase::finished(clock));
    // Sets the same entries again. The store is written to, but the artwork comes out the same, so
    // no signal may follow.
    store->setEntries(store->entries());
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), before) << "told only when it changes";
}

TEST_F(LibraryViewsTest, ArrowHintIsRevealedOnceForGood) {
    // The first call both answers true and stores the flag that makes later calls answer false, so
    // asking has a lasting effect.
    EXPECT_TRUE(views->revealHintIfFirstTime());
    EXPECT_FALSE(views->revealHintIfFirstTime());
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("seenArrowHint")));
}

TEST(ShowInFolderTest, AsksTheFileManagerFirstThenOpensTheFolder) {
    QList<QUrl> asked;
    QList<QPair<QString, QStringList>> launched;
    const auto launch = [&](const QString& program, const QStringList& args) {
        launched.append({program, args});
        return true;
    };
    // A file manager that takes the request. The other callback, silent, records the address too
    // but reports failure, which brings on the fallback.
    const auto answering = [&](const QUrl& url) {
        asked.append(url);
        return true;
    };
    const auto silent = [&](const QUrl& url) {
        asked.append(url);
        return false;
    };
    EXPECT_TRUE(ShowInFolder::show(QUrl::fromLocalFile("/films/a b.mkv"), answering, launch));
    EXPECT_EQ(asked, QList<QUrl>{QUrl::fromLocalFile("/films/a b.mkv")});
    // Once the file manager has answered, no program is started.
    EXPECT_TRUE(launched.isEmpty());

    EXPECT_TRUE(ShowInFolder::show(QUrl::fromLocalFile("/films/-rf/a.mkv"), silent, launch));
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0].first, "xdg-open");
    // The fallback opens the folder, not the file, and passes it as a file URL. A folder named
    // "-rf" therefore can't be read as an option, since the argument starts with "file:".
    EXPECT_EQ(launched[0].second, QStringList{"file:///films/-rf"});

    launched.clear();
    asked.clear();
    // A server address and an empty one are refused at the start: the callback would have answered
    // true, yet neither it nor the launcher is called.
    EXPECT_FALSE(ShowInFolder::show(QUrl("http://10.0.0.2:32400/a.mkv"), answering, launch));
    EXPECT_FALSE(ShowInFolder::show(QUrl(), answering, launch));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(launched.isEmpty());
}

} // namespace
