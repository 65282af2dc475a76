#pragma once

#include "artwork/ImageCache.h"
#include "library/Keychain.h"
#include "library/LocalCopies.h"
#include "net/Web.h"
#include "platform/SecretStore.h"
#include "platform/core/UserDefaults.h"
#include "plex/Connectivity.h"
#include "plex/PlexSession.h"

#include <QNetworkAccessManager>

// The owner of the application's services: made on the GUI thread once the QGuiApplication
// exists, and destroyed before it. Each service is installed behind its accessor
// (UserDefaults::standard(), Web::session() ...) in dependency order, and destroyed in reverse,
// so a service still finds every service below it while it goes.
class AppServices {
public:
    AppServices();
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

private:
    // Declaration order is the order of construction.
    UserDefaults::Instance::Scope m_defaults;
    SecretStore::Instance::Scope m_secretStore;
    Keychain::Instance::Scope m_keychain;
    LocalCopies::Instance::Scope m_localCopies;
    Web::Instance::Scope m_web;
    ImageCache::Instance::Scope m_imageCache;
    PlexSession::Instance::Scope m_plexSession;
    Connectivity::Instance::Scope m_connectivity;
};
