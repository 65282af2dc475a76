#pragma once

#include "app/LaunchArguments.h"
#include "app/PlayerWindowHooks.h"
#include "store/PlayRequest.h"
#include "updates/Installer.h"
#include "updates/Ticket.h"
#include "updates/Updater.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>

class AppDelegate;
class Installer;
class LibraryStore;
class Navigation;
class PlexAccount;
class QQmlApplicationEngine;
class QQuickWindow;
class Shell;
class Ticket;
class Updater;

// The application object: makes the long-lived objects once, in this order, and owns them for
// the run - the delegate, the store (loaded before anything else is made), the installer, the
// updater, the Plex account and the ticket. It shows the main window, hands every URL the application is
// asked to open to the store, and retries the Plex connection whenever the application
// becomes active. The services' owner (AppServices) must exist first.
class VantilePlexApp : public QObject {
    Q_OBJECT
public:
    // Where the installer, the updater and the ticket reach their services: the deployment's
    // values unless a test passes its own.
    struct Services {
        Installer::Config installer = Installer::Config::standard();
        Updater::Config updater = Updater::defaultConfig();
        Ticket::Config ticket;
    };

    explicit VantilePlexApp(QStringList arguments, QObject* parent = nullptr);
    VantilePlexApp(QStringList arguments, Services services, QObject* parent = nullptr);
    ~VantilePlexApp() override;

    AppDelegate* delegate() const { return m_delegate.get(); }
    LibraryStore* store() const { return m_store.get(); }
    Installer* installer() const { return m_installer.get(); }
    Updater* updater() const { return m_updater.get(); }
    PlexAccount* plexAccount() const { return m_plexAccount.get(); }
    Ticket* ticket() const { return m_ticket.get(); }
    const LaunchArguments& arguments() const { return m_arguments; }
    // The objects' names in the order they were made.
    const QStringList& creationOrder() const { return m_creationOrder; }

    // Loads the main window (hidden title bar, minimum 1120 x 720, or 640 x 480 in the CRT
    // layout) and the ticket window's scene; starts the start-up task once the main window is
    // shown. False when the views do not load.
    bool showMainWindow();
    // Makes the QML engine and compiles the main window's views without making any of them, for
    // the next showMainWindow() to use: the program does it while the store's files are read.
    static void compileMainWindowAhead();
    QQuickWindow* mainWindow() const;
    QQmlApplicationEngine* engine() const { return m_engine.get(); }

    // The URL entry: brings the window to the front, then the store handles the URL (it acts on
    // "vantile:" URLs only).
    void openURL(const QString& url);
    // Brings the main window to the front.
    void raise();

    // The size the main window first shows at (the window's own when not set).
    void setInitialWindowSize(QSize size) { m_initialSize = size; }

    // How often the start-up task's test hooks look again (tests make it quick).
    void setStartupPacing(std::chrono::milliseconds pollInterval, double secondScale);

Q_SIGNALS:
    // The start-up task has run to its end.
    void startupFinished();

private:
    template <class T> std::unique_ptr<T> made(const char* name, std::unique_ptr<T> object);
    void onApplicationActive();
    void startStartupTask();

    QStringList m_creationOrder;
    LaunchArguments m_arguments;
    // The long-lived objects, in the order they are made.
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<LibraryStore> m_store;
    std::unique_ptr<Installer> m_installer;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<PlexAccount> m_plexAccount;
    std::unique_ptr<Ticket> m_ticket;
    // What the views reach beyond them.
    PlayerWindowHooks m_player;
    // The store's player, gone before the store.
    std::unique_ptr<PlayerPresenter::Instance::Scope> m_storePlayer;
    std::unique_ptr<Navigation> m_navigation;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    bool m_startupStarted = false;
    QSize m_initialSize;
    std::chrono::milliseconds m_pollInterval{1000};
    double m_secondScale = 1.0;
};
