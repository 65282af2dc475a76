// The main of every test program: a Qt application object (a QGuiApplication with
// VANTILE_TEST_GUI), so event loops, timers and D-Bus work; a scratch XDG home of the program's
// own, since test programs run side by side; and the services the program's libraries offer,
// made in that home, installed for the whole run in the order the application makes them and
// destroyed before the application object. The build names them (VANTILE_TEST_<SERVICE>, see
// tests/CMakeLists.txt). A test that needs a fresh one installs its own over it meanwhile.
#include "TestSupport.h"

#include <QCoreApplication>
#ifdef VANTILE_TEST_GUI
#include <QGuiApplication>
#endif

#include <gtest/gtest.h>

#include <memory>

#ifdef VANTILE_TEST_DEFAULTS
#include "platform/core/UserDefaults.h"
#endif
#ifdef VANTILE_TEST_SECRETS
#include "platform/SecretStore.h"
#endif
#ifdef VANTILE_TEST_LIBRARY
#include "library/Keychain.h"
#include "library/LocalCopies.h"
#endif
#ifdef VANTILE_TEST_WEB
#include "net/Web.h"

#include <QNetworkAccessManager>
#endif
#ifdef VANTILE_TEST_ARTWORK
#include "artwork/ImageCache.h"
#include "platform/core/Paths.h"
#endif
#ifdef VANTILE_TEST_PLEX
#include "plex/Connectivity.h"
#include "plex/PlexSession.h"
#endif

namespace {

struct TestServices {
#ifdef VANTILE_TEST_DEFAULTS
    UserDefaults::Instance::Scope defaults{std::make_unique<UserDefaults>(UserDefaults::standardFilePath())};
#endif
#ifdef VANTILE_TEST_SECRETS
    SecretStore::Instance::Scope secretStore{std::make_unique<SecretStore::Worker>()};
#endif
#ifdef VANTILE_TEST_LIBRARY
    Keychain::Instance::Scope keychain{std::make_unique<Keychain::State>()};
    LocalCopies::Instance::Scope localCopies{std::make_unique<LocalCopies>()};
#endif
#ifdef VANTILE_TEST_WEB
    Web::Instance::Scope web{Web::makeSession()};
#endif
#ifdef VANTILE_TEST_ARTWORK
    ImageCache::Instance::Scope imageCache{std::make_unique<ImageCache>(Paths::artworkCacheDirectory())};
#endif
#ifdef VANTILE_TEST_PLEX
    PlexSession::Instance::Scope plexSession{PlexSession::makeManager()};
    // No path source: tests do not depend on this machine's network.
    Connectivity::Instance::Scope connectivity{std::make_unique<Connectivity>(nullptr)};
#endif
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing needs neither (the build lists the tests, with no display).
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
#ifdef VANTILE_TEST_GUI
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const ScopedXdgHome home;
    const auto services = std::make_unique<TestServices>();
    return RUN_ALL_TESTS();
}
