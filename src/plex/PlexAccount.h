#pragma once

#include "models/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class PlexServerListModel;
Q_MOC_INCLUDE("plex/PlexServerListModel.h")

// The user's Plex account: signing in by PIN, the token (keychain account "plexToken"), and the
// account's servers. One instance lives for the whole run, on the main thread; its properties
// notify only when they really change.
//
// Sign-in asks the account service for a PIN, opens the web sign-in page for it in the browser,
// and polls the service every few seconds (100 tries) until the user has approved the PIN there;
// the approved PIN carries the token. The token is never logged and never part of a message.
class PlexAccount : public QObject {
    Q_OBJECT
    Q_PROPERTY(StateKind stateKind READ stateKind NOTIFY stateChanged)
    // The PIN to approve and the page it is approved on, while waiting.
    Q_PROPERTY(QString pinCode READ pinCode NOTIFY stateChanged)
    Q_PROPERTY(QUrl signInUrl READ signInUrl NOTIFY stateChanged)
    // Why the last sign-in failed, while failed.
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // One row per server (PlexServerListModel's roles); the same list as servers().
    Q_PROPERTY(PlexServerListModel* servers READ serverList CONSTANT)

public:
    enum class StateKind { Waiting, Failed, SignedOut, SignedIn };
    Q_ENUM(StateKind)

    // Where the sign-in stands. `code` and `url` belong to waiting, `message` to failed.
    struct State {
        StateKind kind = StateKind::SignedOut;
        QString code;
        QUrl url;
        QString message;

        static State waiting(QString code, QUrl url) {
            return {StateKind::Waiting, std::move(code), std::move(url), {}};
        }
        static State failed(QString message) { return {StateKind::Failed, {}, {}, std::move(message)}; }
        static State signedOut() { return {}; }
        static State signedIn() { return {StateKind::SignedIn, {}, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    // A Plex Media Server of the account, with its addresses in the order to try them: local
    // ones first, then direct before relayed, then plain http before https. Remote plain-http
    // addresses are left out (and the load logs it): the token is never sent in clear text
    // beyond the local network. A server left without addresses stays in the list.
    struct Server {
        QString id; // the server's client identifier; a random one when the reply has none
        QString name;
        QList<QUrl> connections;

        // The addresses a connection to the server tries, in order. Throws
        // PlexClient::PlexError::noSecureConnection when there is none.
        const QList<QUrl>& addressesToTry() const;

        bool operator==(const Server&) const = default;
    };

    // Where the account service and the web sign-in page are.
    struct Endpoints {
        QString accountService = QStringLiteral("https://plex.tv");
        QString signInPage = QStringLiteral("https://app.plex.tv/auth");
    };

    using UrlOpener = std::function<void(const QUrl&)>;

    struct Options {
        Endpoints endpoints;
        std::chrono::milliseconds pollInterval{3000};
        // Opens the sign-in page; the desktop's browser when not set.
        UrlOpener openUrl;
    };

    static constexpr int pollTries = 100;

    explicit PlexAccount(QObject* parent = nullptr);
    explicit PlexAccount(Options options, QObject* parent = nullptr);
    ~PlexAccount() override;

    // The application's account (it makes one for the run): the account made while no other
    // existed, until it goes; nullptr then. Views that are built without arguments find it here.
    static PlexAccount* current();

    const State& state() const { return m_state; }
    const QList<Server>& servers() const { return m_servers; }
    PlexServerListModel* serverList() const { return m_serverList; }
    bool busy() const { return m_busy; }

    // The token held, or empty text; never waits. The keychain is read once, at start-up, and
    // the account becomes signedIn when a stored token arrives; until then this is empty.
    QString token() const;
    // Keeps the token and becomes signedIn, or signedOut for empty text. The keychain item is
    // written (or, for empty text, removed) in the background.
    void setToken(const QString& token);

    // Requests a PIN, opens its sign-in page and starts polling for its approval (without
    // waiting for it). A failed request or an unreadable reply ends in failed.
    QCoro::Task<> signIn();
    // Stops polling; back to signedOut unless a token is held, then signedIn.
    void cancelSignIn();
    // Stops polling, removes the token and forgets the servers.
    void signOut();
    // Replaces `servers` with the account's servers. A failed request (no answer, or a status
    // outside 200...299 whatever its body) or an unreadable reply leaves them as they were;
    // without a token nothing is asked.
    QCoro::Task<> loadServers();

    StateKind stateKind() const { return m_state.kind; }
    QString pinCode() const { return m_state.code; }
    QUrl signInUrl() const { return m_state.url; }
    QString failureMessage() const { return m_state.message; }

    // The web sign-in page for a PIN: the code and the client identifier are percent-encoded as
    // values of the fragment.
    static QUrl signInAddress(const QString& page, const QString& clientIdentifier, const QString& code);

Q_SIGNALS:
    void stateChanged();
    void serversChanged();
    void busyChanged();

private:
    struct Pin {
        qint64 id = 0;
        QString code;
        std::optional<QString> authToken;
        static Pin fromJson(const QByteArray& bytes);
    };

    static QCoro::Task<> loadStoredToken(QPointer<PlexAccount> self);
    static QCoro::Task<> runSignIn(QPointer<PlexAccount> self);
    static QCoro::Task<> runPoll(QPointer<PlexAccount> self, Pin pin, CancelToken cancel,
                                 std::chrono::milliseconds interval, QUrl address);
    static QCoro::Task<> runLoadServers(QPointer<PlexAccount> self);

    void poll(const Pin& pin);
    void setState(const State& state);
    void setBusy(bool busy);
    void setServers(const QList<Server>& servers);
    QUrl accountAddress(const QString& pathAndQuery) const;

    Options m_options;
    State m_state;
    QList<Server> m_servers;
    PlexServerListModel* const m_serverList; // a child
    bool m_busy = false;
    std::optional<QString> m_cachedToken; // nothing until the keychain answers or a token is set
    std::optional<CancelToken> m_pollTask;
};
