#pragma once

#include "models/Cancellation.h"
#include "models/Library.h"
#include "models/RawEnum.h"
#include "net/Web.h"
#include "plex/PlexAddress.h"
#include "plex/PlexSession.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <utility>

class QNetworkAccessManager;
struct PlexMetadata;

// The client of one Plex Media Server: a plain value of the server's base address and the
// user's token, copied freely into any task. It keeps no state; every request goes through the
// one Plex session (PlexSession). Operations are started on the main thread, where the session
// lives; replies are decoded on a worker thread.
//
// The token is sent as the header "X-Plex-Token" on server requests; only addresses that must
// work without headers (artwork, transcoder, watchlist) carry it as a query item. It never
// appears in an error text.
//
// Every operation takes a CancelToken and ends with CancelledError when it is cancelled; the
// ones documented as never failing throw nothing else.
class PlexClient {
public:
    // One library section of the server.
    struct Section {
        QString id;    // the section's key
        QString title; // becomes `plexLibrary` of the section's entries
        QString type;  // "movie", "show" ...; empty when the server gives none

        bool operator==(const Section&) const = default;
    };

    // The server's identity ("identity").
    struct Identity {
        std::optional<QString> friendlyName;
        std::optional<QString> machineIdentifier;

        // The name a connection test shows: the friendly name, else the machine identifier,
        // else "Plex".
        QString displayName() const;
        bool operator==(const Identity&) const = default;
    };

    // One extra of a title.
    struct Extra {
        QString id;
        QString title;
        QString subtype;
        std::optional<double> durationSeconds;
        QUrl url; // without the token
        std::optional<QUrl> thumbnail;
        std::optional<QString> ratingKey;

        bool operator==(const Extra&) const = default;
    };

    // A show's episode guide and its files.
    struct Episodes {
        QList<EpisodeInfo> guide;  // by season, then episode (stable)
        QList<MediaFileRef> files; // in reply order
    };

    // A transcode negotiation: the playlist to play, or none and why.
    struct TranscodeStart {
        std::optional<QUrl> url; // "start.m3u8" with the token as a query item
        QString report;
        // The transcode session the negotiation used; stopTranscode(session) ends it.
        QString session;
    };

    // Cumulative parameter sets for probing the transcoder.
    enum class TranscodeVariant { minimal, negotiated, webClient, modern };
    static QString displayName(TranscodeVariant variant);

    struct VariantProbe {
        std::optional<TranscodeVariant> variant;
        QString report; // one line per variant tried
    };

    // Errors of server requests, with the texts users see.
    class PlexError : public std::runtime_error {
    public:
        enum class Case { http, notConfigured, signInTimedOut, noSecureConnection };

        static PlexError http(int status) { return PlexError(Case::http, status); }
        static PlexError notConfigured() { return PlexError(Case::notConfigured, 0); }
        static PlexError signInTimedOut() { return PlexError(Case::signInTimedOut, 0); }
        // A server without an address the token may be sent to (it offers remote plain http only).
        static PlexError noSecureConnection() { return PlexError(Case::noSecureConnection, 0); }

        Case kind() const { return m_case; }
        int status() const { return m_status; } // the HTTP status of `http`; 0 otherwise
        QString errorDescription() const { return QString::fromUtf8(what()); }
        static QString describe(Case c, int status);

    private:
        PlexError(Case c, int status)
            : std::runtime_error(describe(c, status).toStdString()), m_case(c), m_status(status) {}
        Case m_case;
        int m_status;
    };

    // ---- the value

    // The base address is kept as written (its host's letter case matters to streamBaseURL).
    PlexClient(QString baseURL, QString token) : m_base(std::move(baseURL)), m_token(std::move(token)) {}
    PlexClient(const QUrl& baseURL, QString token)
        : m_base(baseURL.toString(QUrl::FullyEncoded)), m_token(std::move(token)) {}

    QUrl baseURL() const { return PlexAddress::toUrl(m_base); }
    const QString& baseAddress() const { return m_base; }
    const QString& token() const { return m_token; }

    // ---- identity

    // The installation's identifier, kept under the user default "plexClientIdentifier" and made
    // (a random upper-case UUID) on first use. Read from the store on every call.
    static QString clientIdentifier();
    // "Accept", "X-Plex-Product", "X-Plex-Version", "X-Plex-Client-Identifier",
    // "X-Plex-Platform", "X-Plex-Device", "X-Plex-Device-Name", in this order; made afresh.
    static QList<std::pair<QByteArray, QByteArray>> identityHeaders();
    // The identity as query items for addresses that cannot carry headers, ending with the token.
    static PlexQuery identityParameters(const QString& token);

    // The shared session of all Plex traffic (PlexSession::manager()).
    static QNetworkAccessManager* session();

    // ---- server requests

    // GET of `path` under the base address with `query`, the identity headers, "X-Plex-Token"
    // and a 15-second idle time-out.
    PlexSession::Request request(const QString& path, const PlexQuery& query = {}) const;

    // The library sections, in reply order; directories without a key or a title are left out.
    // Throws TransportError, PlexError::http for a status outside 200...299, DecodingError.
    QCoro::Task<QList<Section>> sections(CancelToken cancel = CancelToken()) const;
    // The server's name and identifier; throws as sections().
    QCoro::Task<Identity> identity(CancelToken cancel = CancelToken()) const;

    // Every item of the section as a library entry, in reply order; shows when the section's
    // type is "show", films otherwise. Throws as sections().
    QCoro::Task<QList<MediaEntry>> items(Section section, CancelToken cancel = CancelToken()) const;
    // Every episode of a show; throws as sections().
    QCoro::Task<Episodes> episodes(QString showRatingKey, CancelToken cancel = CancelToken()) const;
    // A title's extras, in reply order; any failure gives an empty list.
    QCoro::Task<QList<Extra>> extras(QString ratingKey, CancelToken cancel = CancelToken()) const;

    // ---- addresses

    // The photo transcoder's address for a server image path at width x height, with the token.
    QString artworkAddress(const QString& imagePath, int width, int height) const;
    // The playable address of a part key on the stream base, without the token.
    QString fileAddress(const QString& partKey) const;
    // The base of playable addresses: a server reached under the direct-connect domain (see
    // PlexHosts) at a private IPv4 address is addressed as "http://<address>:<port>" (port 32400
    // when the base has none); any other base is returned unchanged.
    QString streamBaseURL() const;

    // ---- transcoding

    // Negotiates an HLS transcode under a fresh session identifier: offers mp4, then mpegts when
    // the server picked another container. Never fails; the report says what happened.
    QCoro::Task<TranscodeStart> transcodeStart(QString ratingKey, double offset,
                                               CancelToken cancel = CancelToken()) const;
    // Ends the transcode session `session` (from TranscodeStart). Errors are ignored.
    QCoro::Task<> stopTranscode(QString session, CancelToken cancel = CancelToken()) const;
    // Tries the variants in order against the playlist address; the first that answers with an
    // HLS playlist is stored under the user default "plexTranscodeVariant". Never fails.
    QCoro::Task<VariantProbe> findWorkingVariant(QString ratingKey, CancelToken cancel = CancelToken()) const;
    // The query items of one variant (8, 14, 25 or 29 items).
    static PlexQuery transcodeParameters(const QString& ratingKey, double offset, const QString& token,
                                         TranscodeVariant variant);

    // ---- watchlist

    // The account's watchlist from the discovery service as wishlist items of source plex, in
    // reply order. An empty token makes no request; every failure gives an empty list.
    static QCoro::Task<QList<WishlistItem>> watchlist(QString token, CancelToken cancel = CancelToken());

    // ---- the token in addresses

    // Whether requests to `address` may carry the token: not over plain http beyond the local
    // network. The scheme is compared as QUrl reads it, in any letter case ("HTTP://" is plain
    // http too); `local` is what the account's server list says of the address.
    static bool mayCarryToken(const QString& address, bool local);

    // The address with the query item "X-Plex-Token" = token added (for file addresses handed
    // to the player or another application). An empty token leaves it unchanged.
    static QString addingToken(const QString& address, const QString& token);
    static QUrl addingToken(const QUrl& address, const QString& token);
    // The address without any "X-Plex-Token" item; everything else kept byte for byte.
    static QString removingToken(const QString& address);
    // For an address read back from disk: when it begins with the saved server address and a
    // token is known, the address with the token (any stale one replaced); else unchanged.
    static QString restoringToken(const QString& address, const QString& savedBaseURL, const QString& token);
    // Removal over every address an entry holds (poster, backdrop, logo, trailer, episode
    // thumbnails, file paths); restoring over its artwork only, as file addresses never keep it.
    static MediaEntry removingTokens(MediaEntry entry);
    static MediaEntry restoringTokens(MediaEntry entry, const QString& savedBaseURL, const QString& token);

private:
    // The operations run on a copy of the client, so a task may outlive the value it came from.
    static QCoro::Task<QList<Section>> sectionsOf(PlexClient self, CancelToken cancel);
    static QCoro::Task<Identity> identityOf(PlexClient self, CancelToken cancel);
    static QCoro::Task<QList<MediaEntry>> itemsOf(PlexClient self, Section section, CancelToken cancel);
    static QCoro::Task<Episodes> episodesOf(PlexClient self, QString showRatingKey, CancelToken cancel);
    static QCoro::Task<QList<Extra>> extrasOf(PlexClient self, QString ratingKey, CancelToken cancel);
    static QCoro::Task<TranscodeStart> transcodeStartOf(PlexClient self, QString ratingKey, double offset,
                                                        CancelToken cancel);
    static QCoro::Task<> stopTranscodeOf(PlexClient self, QString session, CancelToken cancel);
    static QCoro::Task<VariantProbe> findWorkingVariantOf(PlexClient self, QString ratingKey,
                                                          CancelToken cancel);

    QCoro::Task<QByteArray> fetch(QString path, CancelToken cancel) const;
    MediaEntry entry(const PlexMetadata& item, MediaKind kind) const;

    QString m_base;
    QString m_token;
};

template <> struct RawValues<PlexClient::TranscodeVariant> {
    using V = PlexClient::TranscodeVariant;
    static constexpr std::array table{std::pair{V::minimal, std::string_view("minimal")},
                                      std::pair{V::negotiated, std::string_view("negotiated")},
                                      std::pair{V::webClient, std::string_view("webClient")},
                                      std::pair{V::modern, std::string_view("modern")}};
};
