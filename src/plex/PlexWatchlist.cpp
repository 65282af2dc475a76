/*
 * Fetches the watchlist of the account the token belongs to and maps its movies and shows to
 * WishlistItem values. Apart from cancellation, failures give an empty list, so the caller cannot
 * tell them from an empty watchlist.
 */
#include "plex/PlexClient.h"

#include "plex/PlexHosts.h"
#include "plex/PlexPayload.h"
#include "plex/PlexSession.h"

#include "models/Json.h"

using namespace std::chrono_literals;

QCoro::Task<QList<WishlistItem>> PlexClient::watchlist(QString token, CancelToken cancel) {
    if (token.isEmpty()) co_return QList<WishlistItem>();
    const QUrl url = PlexAddress::toUrl(PlexAddress::appending(
        PlexHosts::discoveryService(), QStringLiteral("library/sections/watchlist/all"),
        {{QStringLiteral("includeFields"),
          QStringLiteral("title,year,type,thumb,summary,guid,ratingKey,addedAt")},
         {QStringLiteral("X-Plex-Token"), token}}));
    if (!url.isValid() || url.host().isEmpty()) co_return QList<WishlistItem>();

    PlexSession::Request request;
    request.url = url;
    request.headers = identityHeaders(); // "Accept" first; the token travels in the query only
    request.timeout = 60s;

    QList<WishlistItem> out;
    try {
        const Web::Reply reply = co_await PlexSession::send(request, cancel);
        if (reply.status < 200 || reply.status > 299) co_return out;
        QList<PlexWatchlistItem> items;
        // The lambda works on `items` and `reply` by reference; both live in the coroutine's
        // frame, which waits here until the parsing is done.
        co_await Web::offMainThread([&] { items = plex_payload::watchlist(reply.body); });
        for (const PlexWatchlistItem& item : items) {
            // Entries without a title or type, and below those of any other type, are skipped
            // without failing the rest.
            if (!item.title || !item.type) continue;
            WishlistItem wish;
            if (*item.type == QLatin1String("movie"))
                wish.kind = MediaKind::Movie;
            else if (*item.type == QLatin1String("show"))
                wish.kind = MediaKind::Show;
            else
                continue;
            // The first of guid, ratingKey and title that is present; the prefix marks the id as
            // coming from Plex.
            wish.id = QStringLiteral("plex:") + (item.guid        ? *item.guid
                                                 : item.ratingKey ? *item.ratingKey
                                                                  : *item.title);
            wish.title = *item.title;
            if (item.year) wish.year = QString::number(*item.year);
            wish.poster = item.thumb;
            wish.overview = item.summary.value_or(QString());
            std::optional<QDateTime> added;
            if (item.addedAt) added = recordDateFromUnixSeconds(*item.addedAt);
            // Without a usable date the item counts as added now.
            wish.addedAt = added ? *added : currentRecordDate();
            wish.source = WishlistItem::Source::Plex;
            out.append(wish);
        }
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        // Drops items already mapped, so a failure midway does not return part of the list.
        out.clear();
    }
    // Reports a cancellation that came during parsing.
    cancel.throwIfCancelled();
    co_return out;
}
