/*
 * Builds the application object over a scratch home and checks its start-up order, its handling of
 * opened URLs and what it logs about them. Each test writes the library file first and then makes
 * the application, because the store reads the library while it is being constructed. URLs enter
 * through the application and their effect is read back from the store's selection, filters and
 * search text, or from captured log messages.
 */
#include "AppTestSupport.h"
#include "OfflineServices.h"

#include "app/Navigation.h"
#include "app/Shell.h"
#include "app/VantilePlexApp.h"
#include "plex/PlexAccount.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QLoggingCategory>

#include <utility>

namespace {

// The initialiser runs before main, so the address is in place before a test can open the session
// bus. It names a socket path that is not there, and connecting to it fails.
const bool noSecretService = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    return true;
}();

class AppObjectTest : public AppTest {};

// The messages of one logging category while alive, with its info messages on.
class CategoryLog {
public:
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture and its
    // state has to be static. Only one of these objects may therefore be alive at a time. The
    // category pointer is kept, not the text, so it must outlive the object; a string literal
    // does.
    explicit CategoryLog(const char* category) {
        s_category = category;
        s_messages.clear();
        QLoggingCategory::setFilterRules(QString::fromLatin1(category) + QStringLiteral(".info=true"));
        m_previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // Messages of other categories are dropped while the handler is installed; they
                // are not passed to the previous one.
                if (context.category && qstrcmp(context.category, s_category) == 0) s_messages.append(text);
            });
    }
    ~CategoryLog() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Takes the list and leaves it empty, so the next call returns only what was logged in
    // between.
    QStringList takeMessages() { return std::exchange(s_messages, {}); }

private:
    static inline const char* s_category = nullptr;
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(AppObjectTest, TheLongLivedObjectsAreMadeOnceInOrderWithTheStoreLoadedFirst) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"))});
    VantilePlexApp app({QStringLiteral("vantile-app")}, offlineServices());
    // The order is compared as a whole list, so an object made twice fails the check just as a
    // swapped pair does.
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
    VantilePlexApp app({QStringLiteral("vantile-app")}, offlineServices());
    LibraryStore& store = *app.store();
    // A wishlist view and a filter for shows are set up so that opening a film has something to
    // clear.
    store.setShowingWishlist(true);
    store.setBrowseFilter(LibraryFilter(LibraryFilter::Kind::Shows));
    store.setSearchText(QStringLiteral("brass"));

    app.openURL(QStringLiteral("vantile://open?id=movie:b"));
    EXPECT_EQ(store.selectedEntryID(), QStringLiteral("movie:b"));
    EXPECT_FALSE(store.showingWishlist());
    EXPECT_EQ(store.browseFilter(), std::nullopt);
    EXPECT_EQ(store.searchText(), QStringLiteral("brass")) << "open leaves the search";

    // These differ from a working address in one respect each: the case of the scheme, a longer
    // scheme, the case of the host, a foreign scheme, and an id the library lacks. The selection
    // staying on movie:b shows that none of them had an effect.
    for (const char* ignored :
         {"VANTILE://open?id=movie:a", "vantile2://open?id=movie:a", "vantile://OPEN?id=movie:a",
          "https://example.invalid/?id=movie:a", "vantile://open?id=movie:none"}) {
        app.openURL(QString::fromLatin1(ignored));
        EXPECT_EQ(store.selectedEntryID(), QStringLiteral("movie:b")) << ignored;
    }

    // Percent escapes are decoded but a plus is not turned into a space, so a+b%20c becomes "a+b
    // c". The second q is ignored.
    app.openURL(QStringLiteral("vantile://search?q=a+b%20c&q=second"));
    EXPECT_EQ(store.selectedEntryID(), std::nullopt);
    EXPECT_EQ(store.searchText(), QStringLiteral("a+b c")) << "a plus stays a plus; the first item counts";
    // Without a q the search text becomes empty instead of keeping "a+b c".
    app.openURL(QStringLiteral("vantile://search"));
    EXPECT_EQ(store.searchText(), QString());
}

TEST_F(AppObjectTest, AUrlIsLoggedAsOneLineWhateverItCarries) {
    putLibrary({titled(QStringLiteral("movie:a"), QStringLiteral("Amber Coast"))});
    VantilePlexApp app({QStringLiteral("vantile-app")}, offlineServices());
    CategoryLog log("com.morvane.vantile.url");
    struct Case {
        const char* url;
        QString logged; // what the message says of the id
    };
    // The first id decodes to a line break followed by text shaped like another log entry, ending
    // in found=1. The break must come out as a backslash and an n, with the real result, found=0,
    // after it. The others cover terminal escapes and the separators U+0085, U+2028 and U+2029.
    const Case cases[] = {
        {"vantile://open?id=x%0Acom.morvane.vantile.url:%20vantile://%20play%20id=movie:a%20found=1",
         QStringLiteral("id=x\\ncom.morvane.vantile.url: vantile:// play id=movie:a found=1 found=0")},
        {"vantile://open?id=%1B%5B2J%1B%5D0owned%07%0D",
         QStringLiteral("id=\\x1B[2J\\x1B]0owned\\x07\\r found=0")},
        {"vantile://play?id=a%C2%85b%E2%80%A8c%E2%80%A9d%7F",
         QStringLiteral("id=a\\u0085b\\u2028c\\u2029d\\x7F found=0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        app.openURL(QString::fromLatin1(c.url));
        const QStringList messages = log.takeMessages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].endsWith(c.logged)) << messages[0].toStdString();
        // Looks at every character, including the part before the id that the comparison above
        // leaves open: C0 controls, 0x7F to 0x9F and the two Unicode separators are refused.
        for (const QChar ch : messages[0]) {
            const char16_t u = ch.unicode();
            EXPECT_FALSE(u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
                << "control character " << int(u) << " in " << messages[0].toStdString();
        }
    }
}

} // namespace
