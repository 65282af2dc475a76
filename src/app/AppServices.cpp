/*
 * Constructs the application's services in one initialiser list, after a check that ends the
 * process if it runs too early or off the GUI thread.
 */
#include "app/AppServices.h"

#include "platform/NetworkPath.h"
#include "platform/core/Paths.h"

#include <QGuiApplication>
#include <QThread>

namespace {

// Runs before the first service is made.
bool onTheApplicationThread() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) qFatal("AppServices: made before the QGuiApplication");
    if (QThread::currentThread() != app->thread()) qFatal("AppServices: made off the GUI thread");
    return true;
}

} // namespace

// The comma operator runs the check before the defaults are made. As m_defaults is the first
// member, no service is constructed ahead of the check.
AppServices::AppServices()
    : m_defaults(
          (onTheApplicationThread(), std::make_unique<UserDefaults>(UserDefaults::standardFilePath()))),
      m_secretStore(std::make_unique<SecretStore::Worker>()), m_keychain(std::make_unique<Keychain::State>()),
      m_localCopies(std::make_unique<LocalCopies>()), m_web(Web::makeSession()),
      m_imageCache(std::make_unique<ImageCache>(Paths::artworkCacheDirectory())),
      m_plexSession(PlexSession::makeManager()),
      m_connectivity(std::make_unique<Connectivity>(NetworkPathSource::system())) {}

AppServices::~AppServices() = default;
