/*
 * Builds the requests to a Plex server, reads its sections and identity, and puts the token into
 * addresses or takes it out. A public operation passes a copy of the client to a static coroutine,
 * which fetches the reply, decodes it off the main thread, checks for cancellation and maps the
 * result. The token functions edit address text through PlexAddress, and one template applies them
 * to the addresses of a library entry. The installation's identifier in the user defaults is the
 * state that outlives a call here.
 */
#include "plex/PlexClient.h"

#include "platform/core/UserDefaults.h"
#include "plex/PlexIdentity.h"
#include "plex/PlexPayload.h"
#include "plex/PlexSession.h"

#include <QUuid>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Adding and removing share this name, so a token added here is found again; the comparison
// respects letter case.
const QString kTokenItem = QStringLiteral("X-Plex-Token");

} // namespace

// Runs while PlexError is still being constructed, to supply the base class text, so it must be
// static and use only its arguments. `status` matters for `http` alone.
QString PlexClient::PlexError::describe(Case c, int status) {
    switch (c) {
    case Case::http:
        if (status == 401)
            return QStringLiteral("Plex rejected the token. Sign in again, or check the token in Settings.");
        return QStringLiteral("The Plex server returned HTTP ") + QString::number(status) + QLatin1Char('.');
    case Case::notConfigured:
        return QStringLiteral("No Plex server configured yet.");
    case Case::signInTimedOut:
        return QStringLiteral("Sign-in timed out. Try again.");
    case Case::noSecureConnection:
        return QStringLiteral("This server offers no secure connection. Turn on secure connections in the "
                              "server's network settings, then try again.");
    }
    return {};
}

QString PlexClient::Identity::displayName() const {
    // Presence alone decides: a friendly name that is present but empty is returned as it is.
    if (friendlyName) return *friendlyName;
    if (machineIdentifier) return *machineIdentifier;
    return QStringLiteral("Plex");
}

QString PlexClient::clientIdentifier() {
    UserDefaults& defaults = UserDefaults::standard();
    QString identifier = defaults.get(DefaultsKeys::plexClientIdentifier);
    if (!identifier.isEmpty()) return identifier;
    identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Without storing it, each call would make a new identifier, and requests would no longer
    // appear to come from one installation.
    defaults.set(DefaultsKeys::plexClientIdentifier, identifier);
    return identifier;
}

QList<std::pair<QByteArray, QByteArray>> PlexClient::identityHeaders() {
    return {
        {"Accept", "application/json"},
        {"X-Plex-Product", PlexIdentity::product().toUtf8()},
        {"X-Plex-Version", PlexIdentity::version().toUtf8()},
        {"X-Plex-Client-Identifier", clientIdentifier().toUtf8()},
        {"X-Plex-Platform", PlexIdentity::platform().toUtf8()},
        {"X-Plex-Device", PlexIdentity::device().toUtf8()},
        {"X-Plex-Device-Name", PlexIdentity::deviceName().toUtf8()},
    };
}

// The values are unencoded, as encodeQuery does the encoding. Unlike the headers, this set has no
// "X-Plex-Platform".
PlexQuery PlexClient::identityParameters(const QString& token) {
    return {
        {QStringLiteral("X-Plex-Product"), PlexIdentity::product()},
        {QStringLiteral("X-Plex-Version"), PlexIdentity::version()},
        {QStringLiteral("X-Plex-Client-Identifier"), clientIdentifier()},
        {QStringLiteral("X-Plex-Device"), PlexIdentity::device()},
        {QStringLiteral("X-Plex-Device-Name"), PlexIdentity::deviceName()},
        {kTokenItem, token},
    };
}

QNetworkAccessManager* PlexClient::session() {
    return PlexSession::manager();
}

PlexSession::Request PlexClient::request(const QString& path, const PlexQuery& query) const {
    PlexSession::Request request;
    // With an empty `query`, a query that the base address has itself is kept.
    request.url = PlexAddress::toUrl(PlexAddress::appending(m_base, path, query));
    request.headers = identityHeaders();
    request.headers.append({"X-Plex-Token", m_token.toUtf8()});
    request.timeout = 15s;
    return request;
}

// Reads this client's members, so the client must live until the task is done. The callers see to
// that by holding `self` as a parameter in their own coroutine frame.
QCoro::Task<QByteArray> PlexClient::fetch(QString path, CancelToken cancel) const {
    const Web::Reply reply = co_await PlexSession::send(request(path), cancel);
    // Status 0 passes like 200...299, and its body is returned; 199 or 300 throws.
    if (reply.status != 0 && (reply.status < 200 || reply.status > 299)) throw PlexError::http(reply.status);
    co_return reply.body;
}

QCoro::Task<QList<PlexClient::Section>> PlexClient::sections(CancelToken cancel) const {
    return sectionsOf(*this, cancel);
}

QCoro::Task<QList<PlexClient::Section>> PlexClient::sectionsOf(PlexClient self, CancelToken cancel) {
    const QByteArray body = co_await self.fetch(QStringLiteral("library/sections"), cancel);
    QList<PlexDirectory> directories;
    // The lambda uses `body` and `directories` by reference. That works because this coroutine,
    // which owns both, waits here until the decoding has ended.
    co_await Web::offMainThread([&] { directories = plex_payload::directories(body); });
    // A cancellation that came during decoding takes effect here, before a result is built.
    cancel.throwIfCancelled();
    QList<Section> out;
    for (const PlexDirectory& d : directories) {
        if (!d.key || !d.title) continue;
        out.append(Section{*d.key, *d.title, d.type.value_or(QString())});
    }
    co_return out;
}

QCoro::Task<PlexClient::Identity> PlexClient::identity(CancelToken cancel) const {
    return identityOf(*this, cancel);
}

QCoro::Task<PlexClient::Identity> PlexClient::identityOf(PlexClient self, CancelToken cancel) {
    const QByteArray body = co_await self.fetch(QStringLiteral("identity"), cancel);
    PlexIdentityReply reply;
    co_await Web::offMainThread([&] { reply = plex_payload::identity(body); });
    cancel.throwIfCancelled();
    // Missing names are passed on as missing; displayName() chooses the fallback.
    co_return Identity{reply.friendlyName, reply.machineIdentifier};
}

// ---- the token in addresses

bool PlexClient::mayCarryToken(const QString& address, bool local) {
    // A local address passes whatever its scheme; for a remote one, "http" is the scheme refused.
    return local || QUrl(address).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0;
}

QString PlexClient::addingToken(const QString& address, const QString& token) {
    if (token.isEmpty()) return address;
    // Removing first makes repeated calls harmless: "h?X-Plex-Token=old&a=1" becomes
    // "h?a=1&X-Plex-Token=new", with one token.
    return PlexAddress::appendingQueryItem(removingToken(address), kTokenItem, token);
}

QUrl PlexClient::addingToken(const QUrl& address, const QString& token) {
    if (token.isEmpty()) return address;
    // The fully encoded form keeps existing escapes intact on the way through text and back.
    return PlexAddress::toUrl(addingToken(address.toString(QUrl::FullyEncoded), token));
}

QString PlexClient::removingToken(const QString& address) {
    return PlexAddress::removingQueryItem(address, kTokenItem);
}

QString PlexClient::restoringToken(const QString& address, const QString& savedBaseURL,
                                   const QString& token) {
    // The saved address is compared as plain text, letter case included. It must not be empty,
    // because every address begins with empty text and would then receive the token.
    if (token.isEmpty() || savedBaseURL.isEmpty() || !address.startsWith(savedBaseURL)) return address;
    return addingToken(address, token);
}

namespace {

// Rewrites the addresses of `entry` in place by calling `f` on each one present; absent ones stay
// absent. `withFiles` adds the trailer and the file paths to the artwork.
template <class F> void eachAddress(MediaEntry& entry, bool withFiles, F f) {
    for (std::optional<QString>* field : {&entry.poster, &entry.backdrop, &entry.logo})
        if (*field) **field = f(**field);
    for (EpisodeInfo& episode : entry.episodes)
        if (episode.thumbnail) *episode.thumbnail = f(*episode.thumbnail);
    if (!withFiles) return;
    if (entry.trailerURL) *entry.trailerURL = f(*entry.trailerURL);
    for (MediaFileRef& file : entry.files)
        file.path = f(file.path);
}

} // namespace

// Works on its own copy, so the caller's entry keeps its tokens. Addresses and paths without a
// token item come back unchanged.
MediaEntry PlexClient::removingTokens(MediaEntry entry) {
    eachAddress(entry, true, [](const QString& a) { return removingToken(a); });
    return entry;
}

// The counterpart for artwork after loading: `token` may differ from the one removed earlier, and
// artwork that does not begin with `savedBaseURL` is left alone.
MediaEntry PlexClient::restoringTokens(MediaEntry entry, const QString& savedBaseURL, const QString& token) {
    // Artwork only: file addresses stay without the token (their path is their identity).
    eachAddress(entry, false, [&](const QString& a) { return restoringToken(a, savedBaseURL, token); });
    return entry;
}
