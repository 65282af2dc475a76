/*
 * Signs the user in to a Plex account with a PIN and keeps the account's token and server list.
 * Sign-in requests a PIN, opens the browser page for it, then polls until the PIN carries a token;
 * the token is cached, stored in the keychain and used to load the servers. The network steps are
 * coroutines that hold the account by QPointer and test it again after waiting, since it may be
 * destroyed meanwhile. A cancel token in m_pollTask ties the running poll to the account, and a
 * new poll, a cancel, a sign-out or destruction cancels it.
 */
#include "plex/PlexAccount.h"

#include "library/Keychain.h"
#include "net/JsonPayload.h"
#include "net/Web.h"
#include "net/WhenFinished.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "plex/PlexAddress.h"
#include "plex/PlexClient.h"
#include "plex/PlexResources.h"
#include "plex/PlexServerListModel.h"
#include "plex/PlexSession.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>

#include <algorithm>

VANTILE_LOCAL_LOG(lcSignIn, "plex-signin")
VANTILE_LOCAL_LOG(lcPlex, "plex")

using namespace std::chrono_literals;

namespace {

// Both the load and the store use this key; changing it would leave tokens already saved unread.
const QString tokenAccount = QStringLiteral("plexToken");
constexpr std::chrono::milliseconds requestTimeout = 60s;

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The browser, when there is a desktop to ask.
void openInBrowser(const QUrl& url) {
    // Without a GUI application nothing is opened, and sign-in still goes on waiting for the PIN
    // to be linked.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QDesktopServices::openUrl(url);
}

// The PIN request names the application like every Plex request, without its version.
Headers pinRequestHeaders() {
    Headers headers = PlexClient::identityHeaders();
    headers.removeIf([](const auto& header) { return header.first == "X-Plex-Version"; });
    return headers;
}

// Waits `interval`, or less when the token is cancelled meanwhile.
QCoro::Task<> pause(std::chrono::milliseconds interval, CancelToken cancel) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(interval);
    // Cancelling restarts the timer at zero, so the wait ends on the next turn of its event loop.
    // The wait then returns normally, so the caller must test the token itself. The registration
    // is declared after the timer and so is destroyed before it.
    const CancelToken::Registration early = cancel.onCancel([&timer] {
        QMetaObject::invokeMethod(
            &timer, [&timer] { timer.start(0); }, Qt::QueuedConnection);
    });
    // The timer itself, not its timeout signal: a slot taking the signal's arguments would bind
    // a reference to the null QPrivateSignal that Qt passes.
    co_await timer;
}

using plex_resources::Connection;
using plex_resources::Resource;
using plex_resources::triedBefore;

// Builds a server whose addresses stand in the order they should be tried; the stable sort keeps
// the reply's order between equals. A server left with no address is still returned, and
// addressesToTry() throws for it.
PlexAccount::Server makeServer(const Resource& resource) {
    QList<Connection> connections = resource.connections;
    std::stable_sort(connections.begin(), connections.end(), triedBefore);

    PlexAccount::Server server;
    // Without an identifier the server gets a new random id on each call, so that id does not last
    // from one load to the next.
    server.id =
        resource.clientIdentifier.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    server.name = resource.name.value_or(QStringLiteral("Plex Server"));
    qsizetype plainRemote = 0;
    for (const Connection& connection : connections) {
        if (!connection.uri || connection.uri->isEmpty()) continue;
        const QUrl url(*connection.uri, QUrl::StrictMode);
        if (!url.isValid()) continue;
        // The token goes with every request to the server: never in clear text beyond the
        // local network.
        if (!connection.mayCarryToken()) {
            ++plainRemote;
            continue;
        }
        server.connections.append(url);
    }
    // Two refused addresses and one kept give only the information line, as the server can still
    // be tried. Two refused and none kept give the warning.
    if (plainRemote > 0 && server.connections.isEmpty()) {
        qCWarning(lcPlex).noquote()
            << QStringLiteral("server \"%1\" (%2) offers no secure connection: its %3 remote plain-http "
                              "address(es) were left out, as the token is never sent in clear text beyond "
                              "the local network")
                   .arg(logSafe(server.name), logSafe(server.id))
                   .arg(plainRemote);
    } else if (plainRemote > 0) {
        qCInfo(lcPlex).noquote()
            << QStringLiteral("server \"%1\" (%2): %3 remote plain-http address(es) left out, as the token "
                              "is never sent in clear text beyond the local network")
                   .arg(logSafe(server.name), logSafe(server.id))
                   .arg(plainRemote);
    }
    return server;
}

} // namespace

// Throws on an empty list, so a caller gets an error it can show instead of a loop that tries
// nothing.
const QList<QUrl>& PlexAccount::Server::addressesToTry() const {
    if (connections.isEmpty()) throw PlexClient::PlexError::noSecureConnection();
    return connections;
}

PlexAccount::Pin PlexAccount::Pin::fromJson(const QByteArray& bytes) {
    return payload::parse(bytes, [](const payload::Value& root) {
        const payload::Object o = root.object();
        // The token is optional because a PIN that is not linked yet has none; runPoll() takes its
        // presence as the sign of success.
        return Pin{o.integer("id"), o.string("code"), o.optString("authToken")};
    });
}

namespace {

PlexAccount*& currentAccount() {
    static PlexAccount* account = nullptr;
    return account;
}

} // namespace

PlexAccount::PlexAccount(QObject* parent) : PlexAccount(Options(), parent) {}

PlexAccount::PlexAccount(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_serverList(new PlexServerListModel(this)) {
    if (!m_options.openUrl) m_options.openUrl = openInBrowser;
    // The first account made stays the current one. Later accounts do not replace it, and the
    // destructor clears the pointer only for the account it names.
    if (!currentAccount()) currentAccount() = this;
    startDetached(loadStoredToken(QPointer<PlexAccount>(this)), lcSignIn());
}

PlexAccount::~PlexAccount() {
    if (currentAccount() == this) currentAccount() = nullptr;
    if (m_pollTask) m_pollTask->cancel();
}

PlexAccount* PlexAccount::current() {
    return currentAccount();
}

QString PlexAccount::token() const {
    // Empty both when signed out and while the keychain has not answered yet.
    return m_cachedToken.value_or(QString());
}

void PlexAccount::setToken(const QString& token) {
    // Set before anything else: once the cache holds a value, even an empty one, a keychain read
    // still under way can no longer overwrite it.
    m_cachedToken = token;
    Keychain::store(token, tokenAccount); // in the background; a refusal is logged there
    setState(token.isEmpty() ? State::signedOut() : State::signedIn());
}

// The keychain answers later; the main thread goes on meanwhile.
QCoro::Task<> PlexAccount::loadStoredToken(QPointer<PlexAccount> self) {
    if (!self) co_return;
    const std::optional<QString> stored = co_await whenFinished(Keychain::fetch(tokenAccount));
    if (!self) co_return;
    // A token set or removed meanwhile is newer than what was read.
    if (!self->m_cachedToken) self->m_cachedToken = stored.value_or(QString());
    // Only a signed-out state is moved on, so a sign-in waiting on its PIN keeps its state.
    if (!self->m_cachedToken->isEmpty() && self->m_state.kind == StateKind::SignedOut)
        self->setState(State::signedIn());
}

QCoro::Task<> PlexAccount::signIn() {
    // Hands over a QPointer because the coroutine's own `this` would dangle if the account were
    // destroyed during a wait.
    return runSignIn(QPointer<PlexAccount>(this));
}

QCoro::Task<> PlexAccount::runSignIn(QPointer<PlexAccount> self) {
    if (!self) co_return;
    // From here, each way out that still has an account must clear the flag again.
    self->setBusy(true);

    PlexSession::Request request;
    request.url = self->accountAddress(QStringLiteral("/api/v2/pins?strong=true"));
    request.method = "POST";
    request.headers = pinRequestHeaders();
    request.timeout = requestTimeout;

    Web::Reply reply;
    try {
        reply = co_await PlexSession::send(request);
    } catch (const std::exception& error) {
        if (!self) co_return;
        self->setState(State::failed(QString::fromUtf8(error.what())));
        self->setBusy(false);
        co_return;
    }
    if (!self) co_return;

    Pin pin;
    try {
        pin = Pin::fromJson(reply.body);
    } catch (const std::exception& error) {
        // A body that does not decode as a PIN ends the attempt here, before a page is opened or a
        // poll started.
        self->setState(State::failed(QString::fromUtf8(error.what())));
        self->setBusy(false);
        co_return;
    }

    const QUrl page =
        signInAddress(self->m_options.endpoints.signInPage, PlexClient::clientIdentifier(), pin.code);
    // Set before the browser opens, so the code and page address can be shown even if no browser
    // appears.
    self->setState(State::waiting(pin.code, page));
    self->m_options.openUrl(page);
    // The poll runs detached, so busy ends right after this while the state stays at waiting.
    self->poll(pin);
    self->setBusy(false);
}

void PlexAccount::poll(const Pin& pin) {
    // Stops the previous poll, so an older PIN cannot go on to sign the account in.
    if (m_pollTask) m_pollTask->cancel();
    const CancelToken cancel;
    m_pollTask = cancel;
    // The interval and address are passed by value, so the poll needs the account only for its
    // results.
    startDetached(runPoll(QPointer<PlexAccount>(this), pin, cancel, m_options.pollInterval,
                          accountAddress(QStringLiteral("/api/v2/pins/") + QString::number(pin.id))),
                  lcSignIn());
}

QCoro::Task<> PlexAccount::runPoll(QPointer<PlexAccount> self, Pin pin, CancelToken cancel,
                                   std::chrono::milliseconds interval, QUrl address) {
    // Each round waits first, then asks. With an interval of 2 s and three tries, the requests
    // would go out after about 2, 4 and 6 s, plus the time the replies take. A failed request uses
    // up a try as well.
    for (int attempt = 0; attempt < pollTries; ++attempt) {
        co_await pause(interval, cancel);
        if (cancel.isCancelled() || !self) co_return;

        PlexSession::Request request;
        request.url = address;
        request.headers = {{"Accept", "application/json"},
                           {"X-Plex-Client-Identifier", PlexClient::clientIdentifier().toUtf8()}};
        request.timeout = requestTimeout;

        Web::Reply reply;
        try {
            reply = co_await PlexSession::send(request, cancel);
        } catch (const CancelledError&) {
            co_return;
        } catch (const std::exception&) {
            qCInfo(lcSignIn).noquote() << QStringLiteral("pin %1 poll: no response").arg(pin.id);
            continue;
        }
        if (cancel.isCancelled() || !self) co_return;

        std::optional<Pin> answer;
        try {
            answer = Pin::fromJson(reply.body);
        } catch (const std::exception&) {
        }
        if (answer && answer->authToken && !answer->authToken->isEmpty()) {
            qCInfo(lcSignIn).noquote() << QStringLiteral("pin %1 linked").arg(pin.id);
            // This already moves the state to signed in; the server list follows, and its failure
            // does not undo the sign-in.
            self->setToken(*answer->authToken);
            co_await runLoadServers(self);
            co_return;
        }
        qCInfo(lcSignIn).noquote()
            << QStringLiteral("pin %1 poll: HTTP %2, not linked yet").arg(pin.id).arg(reply.status);
    }
    // Reached only when the tries have run out, as success and cancellation return from inside the
    // loop.
    if (self && !cancel.isCancelled())
        self->setState(State::failed(PlexClient::PlexError::signInTimedOut().errorDescription()));
}

void PlexAccount::cancelSignIn() {
    if (m_pollTask) {
        m_pollTask->cancel();
        m_pollTask.reset();
    }
    // The token decides where to return to, so someone who was signed in and gives up a new
    // sign-in stays signed in.
    setState(token().isEmpty() ? State::signedOut() : State::signedIn());
}

void PlexAccount::signOut() {
    if (m_pollTask) m_pollTask->cancel();
    // The token is cleared before the servers, so whoever reacts to the emptied list already finds
    // token() empty.
    setToken(QString());
    setServers({});
    setState(State::signedOut());
}

QCoro::Task<> PlexAccount::loadServers() {
    return runLoadServers(QPointer<PlexAccount>(this));
}

QCoro::Task<> PlexAccount::runLoadServers(QPointer<PlexAccount> self) {
    if (!self) co_return;
    const QString token = self->token();
    if (token.isEmpty()) co_return;
    self->setBusy(true);

    PlexSession::Request request;
    request.url = self->accountAddress(QStringLiteral("/api/v2/resources?includeHttps=1&includeRelay=1"));
    request.headers = {{"Accept", "application/json"},
                       {"X-Plex-Client-Identifier", PlexClient::clientIdentifier().toUtf8()},
                       {"X-Plex-Token", token.toUtf8()}};
    request.timeout = requestTimeout;

    Web::Reply reply;
    try {
        reply = co_await PlexSession::send(request);
    } catch (const std::exception&) {
        // A failed load keeps the previous server list and the sign-in state; only the busy flag
        // changes.
        if (self) self->setBusy(false);
        co_return;
    }
    if (!self) co_return;
    // An error reply says nothing about the servers, whatever its body holds.
    if (reply.status != 0 && (reply.status < 200 || reply.status > 299)) {
        self->setBusy(false);
        co_return;
    }

    QList<Resource> resources;
    try {
        resources = plex_resources::decode(reply.body);
    } catch (const std::exception&) {
        self->setBusy(false);
        co_return;
    }

    QList<Server> servers;
    // Account resources that do not offer "server", or say nothing of what they provide, are
    // skipped; the rest keep the reply's order.
    for (const Resource& resource : resources)
        if (resource.provides && resource.provides->contains(QLatin1String("server")))
            servers.append(makeServer(resource));
    self->setServers(servers);
    self->setBusy(false);
}

// The parameters go after the `#`, in the fragment, which a browser does not send to the web
// server but leaves to the page's script. The identifier and code are encoded here, while the last
// parameter is written already encoded: %5B and %5D are the square brackets.
QUrl PlexAccount::signInAddress(const QString& page, const QString& clientIdentifier, const QString& code) {
    const QString address = page + QLatin1String("#?clientID=") +
                            QString::fromLatin1(PlexAddress::encodeQueryComponent(clientIdentifier)) +
                            QLatin1String("&code=") +
                            QString::fromLatin1(PlexAddress::encodeQueryComponent(code)) +
                            QLatin1String("&context%5Bdevice%5D%5Bproduct%5D=Vantile");
    return PlexAddress::toUrl(address);
}

QUrl PlexAccount::accountAddress(const QString& pathAndQuery) const {
    QString base = m_options.endpoints.accountService;
    // Trailing slashes go because the paths passed in begin with one: a base ending in "//" loses
    // both, and a single slash then joins the two parts.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return PlexAddress::toUrl(base + pathAndQuery);
}

void PlexAccount::setState(const State& state) {
    if (state == m_state) return;
    // Assigned before the signal, so its receivers read the new state.
    m_state = state;
    Q_EMIT stateChanged();
}

void PlexAccount::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void PlexAccount::setServers(const QList<Server>& servers) {
    if (servers == m_servers) return;
    m_servers = servers;
    // The model is brought up to date before the signal, so receivers find it and the list in
    // agreement. An unchanged list stops above and leaves the model untouched.
    m_serverList->apply(servers);
    Q_EMIT serversChanged();
}
