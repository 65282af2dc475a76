#pragma once

#include "models/Cancellation.h"
#include "models/Library.h"
#include "plex/PlexAccount.h"
#include "plex/PlexClient.h"
#include "store/StoreTypes.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The library of the Plex server: loading it, keeping the server reachable (the probe of the
// saved address, finding the server again through the account's server list) and connecting to
// a server the user picked. It owns its runs and flags; the library it loads belongs to the
// store, which it reaches only through its host.
class PlexLibrary : public QObject {
    Q_OBJECT

public:
    // What the Plex library reads from the store and what it commits there.
    struct Host {
        std::function<QDateTime()> now;
        // Settings.
        std::function<bool()> plexSource; // the library source is the Plex server
        std::function<bool()> demoMode;
        std::function<QString()> baseURL;
        std::function<void(const QString&)> setBaseURL;
        // The saved token changed.
        std::function<void()> tokenChanged;
        // The library as the store holds it.
        std::function<const LibraryPhase&()> phase;
        std::function<void(const LibraryPhase&)> setPhase;
        std::function<const LibraryDocument&()> document;
        std::function<bool()> hasEntries;
        // A loaded library: the document, its titles and the finished phase, as one change.
        std::function<void(LibraryDocument)> commit;
        // What follows a committed load once the refresh is noted (wishlist, artwork).
        std::function<void()> loaded;
        // Runs after every load the server answered, committed or failed.
        std::function<void()> indexLocalCopies;
    };

    explicit PlexLibrary(Host host, QObject* parent = nullptr);
    ~PlexLibrary() override;

    // The client for the saved server and token, or none.
    std::optional<PlexClient> client() const;

    // Replaces the library with the server's sections, items and episodes (kept in memory
    // only). A newer load cancels an older one that still runs, so only the latest commits.
    QCoro::Task<> load();
    // Probes the saved server, reloads a stale library, and finds the server again through the
    // account's server list when the saved address no longer answers.
    QCoro::Task<> reconnectIfNeeded();
    // Saves the first of the server's addresses that answers as the one to use, with the token,
    // and loads its library. False when none answered, or when a newer connection superseded
    // this one.
    QCoro::Task<bool> connectTo(PlexAccount::Server server, QString token);
    // The user's own choice of address and token, saved as given, then the library loaded from
    // there. It is the newest choice: a connection still running stops without saving, and a
    // reconnection that runs adopts nothing.
    QCoro::Task<> useAddress(QString address, QString token);
    // The first address in the account's server list, other than the saved one, that names
    // itself as its server and takes the token (only the saved server's addresses when that
    // server is listed); none when no address does.
    QCoro::Task<std::optional<QString>> discoverServerAddress(CancelToken cancel);

    // Where discovery asks for the account's servers (the Plex account service unless set).
    void setAccountService(const QString& base) { m_accountService = base; }

    // Whether a reconnection runs.
    bool reconnecting() const { return m_reconnecting; }
    // When the library was last loaded from the server; the distant past before that.
    const QDateTime& lastRefresh() const { return m_lastRefresh; }
    // Back to no load, silently (start-up).
    void forgetLastRefresh();
    // Loads that have returned, committed or not.
    int loadsEnded() const { return m_loadsEnded; }

Q_SIGNALS:
    void reconnectingChanged();
    void lastRefreshChanged();

private:
    friend struct PlexLibraryTesting;

    void setReconnecting(bool on);
    void setLastRefresh(const QDateTime& date);

    // The identity probe: the address's identity asked without the token must name
    // `expectedServer` (when given) before the token is sent to it.
    static QCoro::Task<bool> probeIdentity(QString address, QString token, QString expectedServer,
                                           CancelToken cancel);

    Host m_host;
    CancelToken m_load;         // the running load; a newer one cancels it
    CancelToken m_connect;      // the running connectTo; a newer one cancels it
    CancelToken m_reconnectRun; // the running reconnection; a connection cancels it
    QString m_accountService = QStringLiteral("https://plex.tv");
    int m_loadsEnded = 0;
    bool m_reconnecting = false;
    QDateTime m_lastRefresh;
};
