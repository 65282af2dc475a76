#pragma once

// The services a test program's libraries offer, made in the current XDG home and installed in
// the order the application makes them; destroyed in reverse. The build names them
// (VANTILE_TEST_<SERVICE>, see vantile_test_services in tests/CMakeLists.txt).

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
