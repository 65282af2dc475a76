#include "AppTestSupport.h"

#include "app/Navigation.h"
#include "app/Shell.h"
#include "app/VantilePlexApp.h"
#include "plex/PlexAccount.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

namespace {

const bool noSecretService = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    return true;
}();

class AppObjectTest : public AppTest {};

TEST_F(AppObjectTest, TheLongLivedObjectsAreMadeOnceInOrderWithTheStoreLoadedFirst) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"))});
    VantilePlexApp app({QStringLiteral("vantile-app")});
    EXPECT_EQ(app.creationOrder(),
              (QStringList{QStringLiteral("delegate"), QStringLiteral("store"), QStringLiteral("updater"),
                           QStringLiteral("plexAccount"), QStringLiteral("ticket")}));
    ASSERT_EQ(app.store()->entries().size(), 1) << "the store is loaded when it is made";
    EXPECT_EQ(LibraryStore::instance(), app.store());
    EXPECT_EQ(Shell::instance()->updater(), app.updater());
    EXPECT_EQ(Shell::instance()->ticket(), app.ticket());
    EXPECT_EQ(Shell::instance()->plexAccount(), app.plexAccount());
    EXPECT_EQ(app.updater()->stateKind(), Updater::Kind::Idle);
    EXPECT_EQ(app.updater()->justUpdatedFrom(), std::nullopt);
    EXPECT_FALSE(app.ticket()->record().has_value());
    EXPECT_EQ(app.plexAccount()->stateKind(), PlexAccount::StateKind::SignedOut);
}

TEST_F(AppObjectTest, EveryOpenedUrlGoesToTheStoreWhichActsOnVantileUrlsOnly) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast")),
                titled(QStringLiteral("movie:b"), QStringLiteral("Brass Meridian"))});
    VantilePlexApp app({QStringLiteral("vantile-app")});
    LibraryStore& store = *app.store();
    store.setShowingWishlist(true);
    store.setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Shows));
    store.setSearchText(QStringLiteral("brass"));

    app.openURL(QStringLiteral("vantile://open?id=movie:b"));
    EXPECT_EQ(store.selectedEntryID(), QStringLiteral("movie:b"));
    EXPECT_FALSE(store.showingWishlist());
    EXPECT_EQ(store.browseFilter(), std::nullopt);
    EXPECT_EQ(store.searchText(), QStringLiteral("brass")) << "open leaves the search";

    for (const char* ignored : {"VANTILE://open?id=movie:a", "vantile2://open?id=movie:a", "vantile://OPEN?id=movie:a",
                                "https://example.invalid/?id=movie:a", "vantile://open?id=movie:none"}) {
        app.openURL(QString::fromLatin1(ignored));
        EXPECT_EQ(store.selectedEntryID(), QStringLiteral("movie:b")) << ignored;
    }

    app.openURL(QStringLiteral("vantile://search?q=a+b%20c&q=second"));
    EXPECT_EQ(store.selectedEntryID(), std::nullopt);
    EXPECT_EQ(store.searchText(), QStringLiteral("a+b c")) << "a plus stays a plus; the first item counts";
    app.openURL(QStringLiteral("vantile://search"));
    EXPECT_EQ(store.searchText(), QString());
}

} // namespace
