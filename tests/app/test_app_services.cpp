/*
 * Creates and destroys the full set of services and checks which of them can be reached at each
 * moment. A snapshot of eight flags, one for each service, is taken before, during and after the
 * teardown; during it, the snapshots come from the destroyed signals of the QObjects the services
 * own or are. Together they show that services go from the highest to the lowest while the
 * application object still exists. A death test then covers accessors called with no set
 * installed.
 */
#include "app/AppServices.h"

#include "TestSupport.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// No secret service for this program: the keychain answers at once.
const bool noSecretService = [] {
    // Set during static initialisation, before main runs any test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    return true;
}();

// Which services are installed, lowest first.
struct Reachable {
    // The order carries meaning: the expected rows in the teardown test clear these flags from the
    // right, one service after another.
    bool defaults, secretStore, keychain, localCopies, web, imageCache, plexSession, connectivity;
    bool operator==(const Reachable&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. With the
// first four services installed it prints 11110000.
void PrintTo(const Reachable& r, std::ostream* os) {
    const bool flags[] = {r.defaults, r.secretStore, r.keychain,    r.localCopies,
                          r.web,      r.imageCache,  r.plexSession, r.connectivity};
    for (const bool flag : flags)
        *os << (flag ? '1' : '0');
}

// The values fill the struct by position, so this list must keep the order of its fields.
Reachable reachable() {
    return {UserDefaults::Instance::current() != nullptr, SecretStore::Instance::current() != nullptr,
            Keychain::Instance::current() != nullptr,     LocalCopies::Instance::current() != nullptr,
            Web::Instance::current() != nullptr,          ImageCache::Instance::current() != nullptr,
            PlexSession::Instance::current() != nullptr,  Connectivity::Instance::current() != nullptr};
}

struct Destruction {
    std::string name;
    bool applicationAlive;
    Reachable reachable;
};

QUrl pictureFile(const QString& folder) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = folder + QStringLiteral("/picture.png");
    // An EXPECT, because the fatal ASSERT form cannot be used in a function that returns a value.
    EXPECT_TRUE(image.save(path));
    return QUrl::fromLocalFile(path);
}

TEST(AppServicesTest, EveryServiceGoesBeforeTheApplicationObjectInReverseOrder) {
    // Needs a process with no services left over from another test; Reachable{} has all flags
    // false.
    ASSERT_EQ(reachable(), Reachable{});
    auto services = std::make_unique<AppServices>();
    EXPECT_EQ(reachable(), (Reachable{true, true, true, true, true, true, true, true}));

    // Each service answers through its accessor.
    UserDefaults::standard().set(QStringLiteral("checksForUpdates"), true);
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("checksForUpdates")));
    EXPECT_EQ(Keychain::get(QStringLiteral("never-set")), std::nullopt);
    EXPECT_EQ(LocalCopies::shared().count(), 0);
    ASSERT_NE(Web::session()->cache(), nullptr);
    // The Plex session goes without the network cache that the web session has.
    EXPECT_EQ(PlexSession::manager()->cache(), nullptr);
    (void)Connectivity::shared()->isOffline();
    const QTemporaryDir folder;
    const QUrl picture = pictureFile(folder.path());
    // Waiting for the coroutine runs an event loop until the image is loaded; the peek that
    // follows must then find it in memory.
    EXPECT_FALSE(QCoro::waitFor(ImageCache::shared().image(picture)).isNull());
    EXPECT_FALSE(ImageCache::peek(picture).isNull());

    std::vector<Destruction> destroyed;
    const auto watch = [&](QObject* object, const std::string& name) {
        // The name is captured by value because the parameter is gone when the signal fires. The
        // vector is captured by reference and outlives the reset below.
        QObject::connect(object, &QObject::destroyed, [&destroyed, name] {
            destroyed.push_back({name, QCoreApplication::instance() != nullptr, reachable()});
        });
    };
    // The objects must be fetched now: once their service is gone, the accessors abort.
    watch(Connectivity::shared(), "connectivity");
    watch(PlexSession::manager(), "plex session");
    watch(&ImageCache::shared(), "image cache");
    watch(Web::session(), "web session");
    watch(Web::session()->cache(), "web cache");

    services.reset();

    // Fatal, since the loop below uses the index into two arrays of five.
    ASSERT_EQ(destroyed.size(), 5u);
    // In each row the service being destroyed already reads false. The last two rows are equal
    // because QObject emits destroyed before it deletes its children, so the cache follows its
    // session with no other service removed in between.
    const Reachable below[] = {
        {true, true, true, true, true, true, true, false},    // connectivity
        {true, true, true, true, true, true, false, false},   // plex session
        {true, true, true, true, true, false, false, false},  // image cache
        {true, true, true, true, false, false, false, false}, // web session
        {true, true, true, true, false, false, false, false}, // its cache, a child
    };
    const std::vector<std::string> order = {"connectivity", "plex session", "image cache", "web session",
                                            "web cache"};
    for (size_t i = 0; i < destroyed.size(); ++i) {
        SCOPED_TRACE(destroyed[i].name);
        EXPECT_EQ(destroyed[i].name, order[i]);
        EXPECT_TRUE(destroyed[i].applicationAlive);
        // It is out of reach while it goes; everything it may use is still there.
        EXPECT_EQ(destroyed[i].reachable, below[i]);
    }
    EXPECT_EQ(reachable(), Reachable{});

    // A new set starts empty: nothing was left over in memory.
    services = std::make_unique<AppServices>();
    // Shows that the picture was held by the old image cache and not by something that outlives
    // it.
    EXPECT_TRUE(ImageCache::peek(picture).isNull());
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("checksForUpdates"))); // from the file
}

TEST(AppServicesDeathTest, AccessorsFailLoudlyOnceTheOwnerIsGone) {
    // In this style the child process starts the test program afresh and runs this test up to the
    // death statement, instead of carrying on from a fork, which is unreliable once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    { const AppServices services; }
    const struct {
        const char* name;
        std::function<void()> call;
    } accessors[] = {
        {"UserDefaults::standard", [] { UserDefaults::standard(); }},
        {"Keychain", [] { Keychain::get(QStringLiteral("x")); }},
        {"LocalCopies::shared", [] { LocalCopies::shared(); }},
        {"Web::session", [] { Web::session(); }},
        {"ImageCache::shared", [] { ImageCache::shared(); }},
        {"PlexSession::manager", [] { PlexSession::manager(); }},
        {"Connectivity::shared", [] { Connectivity::shared(); }},
    };
    // (The secret store fails a late call instead: callers on other threads may outlive it.)
    for (const auto& accessor : accessors)
        EXPECT_DEATH(accessor.call(), std::string(accessor.name) + ": called with no instance installed")
            << accessor.name;
}

} // namespace
