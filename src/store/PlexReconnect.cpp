// Keeping the Plex server reachable: the probe of the saved address, finding the server again
// through the account's server list, and connecting to a server the user picked.
//
// An address is trusted with the token only once it has named itself as the expected server:
// its identity is asked first without the token, and its machine identifier must be the
// server's.

#include "store/PlexLibrary.h"

#include "platform/core/UserDefaults.h"
#include "plex/Connectivity.h"
#include "plex/PlexPayload.h"
#include "plex/PlexResources.h"
#include "plex/PlexSession.h"
#include "store/StoreSecrets.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <numeric>

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds probeTimeout = 4s;
constexpr std::chrono::milliseconds resourcesTimeout = 60s;

QString plexToken() {
    return StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString());
}

bool succeeded(const Web::Reply& reply) {
    return reply.status >= 200 && reply.status <= 299;
}

using plex_resources::Connection;
using plex_resources::Resource;
using plex_resources::triedBefore;

} // namespace

QCoro::Task<bool> PlexLibrary::probeIdentity(QString address, QString token, QString expectedServer,
                                             CancelToken cancel) {
    const PlexAddress::Parts parts = PlexAddress::split(address);
    if (!parts.valid || !QUrl(address).isValid()) co_return false;
    const QUrl url = PlexAddress::toUrl(PlexAddress::appending(address, QStringLiteral("identity")));

    try {
        // Who answers there, asked without the token.
        PlexSession::Request ask;
        ask.url = url;
        ask.headers = {{"Accept", "application/json"}};
        ask.timeout = probeTimeout;
        const Web::Reply identity = co_await PlexSession::send(ask, cancel);
        // Answered there, not by a server it redirected to.
        if (!succeeded(identity) || identity.url != url) co_return false;
        if (!expectedServer.isEmpty()) {
            PlexIdentityReply named;
            try {
                named = plex_payload::identity(identity.body);
            } catch (const std::exception&) {
                co_return false;
            }
            if (named.machineIdentifier != expectedServer) co_return false;
        }

        PlexSession::Request probe;
        probe.url = url;
        probe.headers = {{"X-Plex-Token", token.toUtf8()}};
        probe.timeout = probeTimeout;
        const Web::Reply answer = co_await PlexSession::send(probe, cancel);
        co_return succeeded(answer);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> PlexLibrary::discoverServerAddress(CancelToken cancel) {
    QPointer<PlexLibrary> self(this);
    QString base = m_accountService;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);

    PlexSession::Request request;
    request.url =
        PlexAddress::toUrl(base + QStringLiteral("/api/v2/resources?includeHttps=1&includeRelay=1"));
    request.headers = {{"Accept", "application/json"},
                       {"X-Plex-Client-Identifier", PlexClient::clientIdentifier().toUtf8()},
                       {"X-Plex-Token", plexToken().toUtf8()}};
    request.timeout = resourcesTimeout;

    QList<Resource> resources;
    try {
        const Web::Reply reply = co_await PlexSession::send(request, cancel);
        resources = plex_resources::decode(reply.body);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self) co_return std::nullopt;

    QList<Resource> servers;
    for (const Resource& r : std::as_const(resources))
        if (r.provides && r.provides->contains(QLatin1String("server"))) servers.append(r);
    const QString savedID = UserDefaults::standard().get(DefaultsKeys::plexServerID);
    const bool savedListed =
        !savedID.isEmpty() && std::any_of(servers.cbegin(), servers.cend(),
                                          [&](const Resource& r) { return r.clientIdentifier == savedID; });

    // Each address with the server it belongs to.
    struct Candidate {
        Connection connection;
        QString server;
    };
    QList<Candidate> candidates;
    for (const Resource& r : std::as_const(servers)) {
        if (savedListed && r.clientIdentifier != savedID) continue;
        for (const Connection& c : r.connections)
            candidates.append({c, r.clientIdentifier.value_or(QString())});
    }
    // Sorted by index: GCC 12 sees the optionals of a moved candidate as maybe uninitialized.
    QList<qsizetype> order(candidates.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return triedBefore(candidates[a].connection, candidates[b].connection);
    });

    for (const qsizetype index : std::as_const(order)) {
        const Candidate& candidate = candidates[index];
        const Connection& c = candidate.connection;
        if (!c.uri) continue;
        if (*c.uri == m_host.baseURL()) continue; // that address has just failed
        // A server that cannot name itself cannot be told from an impostor, and the token never
        // travels in clear text beyond the local network.
        if (candidate.server.isEmpty() || !c.mayCarryToken()) continue;
        const bool answered = co_await probeIdentity(*c.uri, plexToken(), candidate.server, cancel);
        if (!self) co_return std::nullopt;
        if (answered) co_return *c.uri;
    }
    co_return std::nullopt;
}

QCoro::Task<> PlexLibrary::reconnectIfNeeded() {
    if (!m_host.plexSource() || plexToken().isEmpty() || m_reconnecting) co_return;
    QPointer<PlexLibrary> self(this);
    setReconnecting(true);
    struct Done {
        QPointer<PlexLibrary>& plex;
        ~Done() {
            if (plex) plex->setReconnecting(false);
        }
    } done{self};
    // A connection to a server the user picks supersedes this run.
    m_reconnectRun = CancelToken();
    const CancelToken run = m_reconnectRun;

    Connectivity* connectivity = Connectivity::Instance::current();
    if (connectivity && !connectivity->hasNetwork()) co_return;

    try {
        const bool reachable = co_await probeIdentity(
            m_host.baseURL(), plexToken(), UserDefaults::standard().get(DefaultsKeys::plexServerID), run);
        if (!self || run.isCancelled()) co_return;
        connectivity = Connectivity::Instance::current();
        if (connectivity) {
            connectivity->setServerReachable(reachable);
            connectivity->setLastProbe(m_host.now());
        }
        if (reachable) {
            const bool stale = m_host.phase().kind == LibraryPhase::Kind::Failed || !m_host.hasEntries() ||
                               m_lastRefresh.msecsTo(m_host.now()) > 60'000;
            if (stale) co_await load();
            co_return;
        }

        const std::optional<QString> found = co_await discoverServerAddress(run);
        if (!self || run.isCancelled()) co_return;
        if (found && *found != m_host.baseURL()) {
            m_host.setBaseURL(*found);
            connectivity = Connectivity::Instance::current();
            if (connectivity) {
                connectivity->setServerReachable(true);
                connectivity->setLastProbe(m_host.now());
            }
            co_await load();
        }
    } catch (const CancelledError&) {
    }
}

QCoro::Task<bool> PlexLibrary::connectTo(PlexAccount::Server server, QString token) {
    QPointer<PlexLibrary> self(this);
    // The newest connection wins: an older one, and a reconnection that runs, stop here.
    m_connect.cancel();
    m_connect = CancelToken();
    const CancelToken run = m_connect;
    m_reconnectRun.cancel();

    if (server.connections.isEmpty()) co_return false;
    for (const QUrl& connection : std::as_const(server.connections)) {
        const QString address = connection.toString(QUrl::FullyEncoded);
        bool answered = false;
        try {
            answered = co_await probeIdentity(address, token, server.id, run);
        } catch (const CancelledError&) {
            co_return false;
        }
        if (!self || run.isCancelled()) co_return false;
        if (!answered) continue;

        m_reconnectRun.cancel(); // one that began meanwhile must not adopt another address
        if (plexToken() != token) {
            StoreSecrets::write(token, StoreSecrets::plexTokenAccount);
            m_host.tokenChanged();
        }
        if (plexToken().isEmpty()) co_return false;
        UserDefaults::standard().set(DefaultsKeys::plexServerID, server.id);
        m_host.setBaseURL(address);
        co_await load();
        co_return self && !run.isCancelled();
    }
    co_return false;
}

QCoro::Task<> PlexLibrary::useAddress(QString address, QString token) {
    m_connect.cancel();
    m_connect = CancelToken();
    m_reconnectRun.cancel();

    m_host.setBaseURL(address);
    StoreSecrets::write(token, StoreSecrets::plexTokenAccount);
    m_host.tokenChanged();
    co_await load();
}
