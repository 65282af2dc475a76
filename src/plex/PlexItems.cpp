/*
 * Maps a media server's replies to library entries, an episode guide and extras, and builds the
 * addresses they carry. Each request method passes a copy of the client to a static coroutine,
 * which fetches the body, decodes and maps it through Web::offMainThread(), and checks for
 * cancellation before returning. Entries and episodes share fileRefs() for their files. File
 * addresses start from streamBaseURL(), which may differ from the base used for artwork.
 */
#include "plex/PlexClient.h"

#include "plex/PlexHosts.h"
#include "plex/PlexPayload.h"

#include "models/Json.h"

#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace {

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A date the library file can keep; else now, in whole seconds as a save keeps it.
QDateTime fromUnixSeconds(const std::optional<qint64>& seconds) {
    if (seconds)
        if (const std::optional<QDateTime> date = recordDateFromUnixSeconds(*seconds)) return *date;
    return currentRecordDate();
}

std::optional<double> seconds(const std::optional<qint64>& milliseconds) {
    if (!milliseconds) return std::nullopt;
    // A missing duration stays missing instead of becoming 0; 90500 becomes 90.5.
    return double(*milliseconds) / 1000.0;
}

// The last component of a path on the server's disk. A server on Windows writes its paths
// with backslashes only.
QString lastComponent(QString path) {
    // One forward slash anywhere makes it the separator, so a backslash in a Unix file name stays
    // part of the name.
    const QChar separator = path.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    // Without this a path ending in a separator would give an empty name. The size test leaves a
    // lone separator, whose last component is empty; fileRefs() then uses another name.
    while (path.size() > 1 && path.endsWith(separator))
        path.chop(1);
    return path.mid(path.lastIndexOf(separator) + 1);
}

bool isOctet(const QString& text) {
    // At most three characters keep toInt() in range, and the digit test below refuses signs and
    // blanks. So 255 passes, 256 and +12 do not.
    if (text.isEmpty() || text.size() > 3) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return text.toInt() <= 255;
}

} // namespace

// ---- addresses

QString PlexClient::artworkAddress(const QString& imagePath, int width, int height) const {
    return PlexAddress::appending(m_base, QStringLiteral("photo/:/transcode"),
                                  {{QStringLiteral("width"), QString::number(width)},
                                   {QStringLiteral("height"), QString::number(height)},
                                   {QStringLiteral("minSize"), QStringLiteral("1")},
                                   {QStringLiteral("upscale"), QStringLiteral("1")},
                                   {QStringLiteral("url"), imagePath},
                                   {QStringLiteral("X-Plex-Token"), m_token}});
}

QString PlexClient::fileAddress(const QString& partKey) const {
    // One leading slash is dropped, giving the key the same relative form as the transcoder path
    // above.
    const QString key = partKey.startsWith(QLatin1Char('/')) ? partKey.mid(1) : partKey;
    return PlexAddress::appending(streamBaseURL(), key);
}

QString PlexClient::streamBaseURL() const {
    const PlexAddress::Parts parts = PlexAddress::split(m_base);
    if (!parts.valid || parts.host.isEmpty() || !parts.host.endsWith(PlexHosts::directConnectDomain()))
        return m_base;
    const QStringList labels = parts.host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (labels.isEmpty()) return m_base;
    QString candidate = labels.first();
    candidate.replace(QLatin1Char('-'), QLatin1Char('.'));
    const QStringList octets = candidate.split(QLatin1Char('.'));
    // Labels that are not four numbers from 0 to 255 end here, so the toInt() below cannot fail.
    if (octets.size() != 4 || !std::all_of(octets.begin(), octets.end(), isOctet)) return m_base;
    const int second = octets[1].toInt();
    // The private IPv4 ranges. For 172 the second number decides: 172.20 qualifies, 172.32 does
    // not.
    const bool isPrivate = octets[0] == QLatin1String("10") ||
                           (octets[0] == QLatin1String("192") && octets[1] == QLatin1String("168")) ||
                           (octets[0] == QLatin1String("172") && second >= 16 && second <= 31);
    if (!isPrivate) return m_base;
    // Only scheme, host and port are rebuilt; a path in the base is not carried over. Without a
    // port in the base, 32400 is used.
    return QStringLiteral("http://") + candidate + QLatin1Char(':') +
           QString::number(parts.port.value_or(32400));
}

// ---- mapping

namespace {

// Values of the item that are stamped on each of its files. entry() leaves season and episode
// unset; episodesOf() sets both.
struct FileContext {
    std::optional<QString> title;
    std::optional<QString> ratingKey;
    std::optional<double> duration;
    // The last resort for a name, when the server path yields none and the item has no title.
    QString fallbackName;
    std::optional<qint64> season;
    std::optional<qint64> episode;
};

} // namespace

static QList<MediaFileRef> fileRefs(const PlexClient& client, const PlexMetadata& item,
                                    const FileContext& context) {
    QList<MediaFileRef> files;
    for (const PlexMedia& media : item.media) {
        for (const PlexPart& part : media.parts) {
            // Without a key there is no address to stream from, so the part is left out. An item
            // can therefore end up with no files at all.
            if (!part.key) continue;
            MediaFileRef file;
            file.path = client.fileAddress(*part.key);
            QString name = part.file ? lastComponent(*part.file) : QString();
            if (name.isEmpty()) name = context.title.value_or(context.fallbackName);
            file.filename = name;
            // Here 0 also means that the server gave no size.
            file.sizeBytes = part.size.value_or(0);
            file.season = context.season;
            file.episode = context.episode;
            file.plexRatingKey = context.ratingKey;
            file.serverPath = part.file;
            // The duration of the whole item, not of the part: two parts of one item both get the
            // full value.
            file.durationSeconds = context.duration;
            files.append(file);
        }
    }
    return files;
}

MediaEntry PlexClient::entry(const PlexMetadata& item, MediaKind kind) const {
    MediaEntry e;
    // The rating key gives the same id on every fetch. Without one the id is random, so the same
    // item gets a different id next time.
    e.id = QStringLiteral("plex:") + (item.ratingKey ? *item.ratingKey : newUuid());
    e.kind = kind;
    e.parsedTitle = item.title.value_or(QStringLiteral("Untitled"));
    e.parsedYear = item.year;
    e.metaID = QStringLiteral("plex:") + item.ratingKey.value_or(QString());
    e.title = e.parsedTitle;
    if (item.year) e.year = QString::number(*item.year);
    e.overview = item.summary.value_or(QString());
    e.genres = item.genres;
    // The test is for presence, not value: a rating of 0 is kept and does not give way to the
    // audience rating.
    e.rating = item.rating ? item.rating : item.audienceRating;
    if (item.thumb) e.poster = artworkAddress(*item.thumb, 400, 600);
    if (item.art) e.backdrop = artworkAddress(*item.art, 1280, 720);
    e.cast = item.roles;
    if (item.duration) {
        char text[32];
        // Whole minutes, rounded down: 5459999 ms is one short of 91 minutes and gives 90 min.
        std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(*item.duration / 60000));
        e.runtime = QString::fromLatin1(text);
    }
    e.files = fileRefs(*this, item,
                       {item.title, item.ratingKey, seconds(item.duration), QStringLiteral("item"), {}, {}});
    e.matchState = MatchState::Matched;
    e.addedAt = fromUnixSeconds(item.addedAt);
    return e;
}

// ---- requests

QCoro::Task<QList<MediaEntry>> PlexClient::items(Section section, CancelToken cancel) const {
    // The coroutine takes the client by value, so its frame owns a copy and the task does not
    // depend on this object staying alive.
    return itemsOf(*this, section, cancel);
}

QCoro::Task<QList<MediaEntry>> PlexClient::itemsOf(PlexClient self, Section section, CancelToken cancel) {
    const QByteArray body = co_await self.fetch(
        QStringLiteral("library/sections/") + section.id + QStringLiteral("/all"), cancel);
    QList<MediaEntry> entries;
    // The lambda uses this frame's locals by reference, so it must be awaited before they are read
    // or go out of scope.
    co_await Web::offMainThread([&] {
        // A section type other than "show", a missing one included, is mapped as movies.
        const MediaKind kind = section.type == QLatin1String("show") ? MediaKind::Show : MediaKind::Movie;
        const QList<PlexMetadata> metadata = plex_payload::metadata(body);
        entries.reserve(metadata.size());
        for (const PlexMetadata& item : metadata) {
            MediaEntry e = self.entry(item, kind);
            // entry() does not know the section, so the library title is added here.
            e.plexLibrary = section.title;
            entries.append(std::move(e));
        }
    });
    // The mapping loop does not look at the token; a cancel that arrives during it takes effect
    // here and discards the list.
    cancel.throwIfCancelled();
    co_return entries;
}

QCoro::Task<PlexClient::Episodes> PlexClient::episodes(QString showRatingKey, CancelToken cancel) const {
    return episodesOf(*this, showRatingKey, cancel);
}

QCoro::Task<PlexClient::Episodes> PlexClient::episodesOf(PlexClient self, QString showRatingKey,
                                                         CancelToken cancel) {
    const QByteArray body = co_await self.fetch(
        QStringLiteral("library/metadata/") + showRatingKey + QStringLiteral("/allLeaves"), cancel);
    Episodes out;
    co_await Web::offMainThread([&] {
        for (const PlexMetadata& item : plex_payload::metadata(body)) {
            // An item lacking either number gives neither a guide row nor files. Presence is what
            // counts, so season 0 is kept.
            if (!item.index || !item.parentIndex) continue;
            EpisodeInfo episode;
            episode.season = *item.parentIndex;
            episode.number = *item.index;
            episode.title = item.title.value_or(QStringLiteral("Episode ") + QString::number(*item.index));
            episode.overview = item.summary.value_or(QString());
            if (item.thumb) episode.thumbnail = self.artworkAddress(*item.thumb, 640, 360);
            if (item.originallyAvailableAt) episode.airDate = Web::isoDay(*item.originallyAvailableAt);
            episode.rating = item.rating;
            out.guide.append(episode);
            // The same two numbers as in the guide row tie each file to its episode.
            out.files += fileRefs(self, item,
                                  {item.title, item.ratingKey, seconds(item.duration),
                                   QStringLiteral("episode"), item.parentIndex, item.index});
        }
        // Sorts the guide by number, so episode 10 follows episode 2; items with equal numbers
        // keep the reply's order. The files are not sorted and stay in the order of the reply.
        std::stable_sort(out.guide.begin(), out.guide.end(), [](const EpisodeInfo& a, const EpisodeInfo& b) {
            return a.season != b.season ? a.season < b.season : a.number < b.number;
        });
    });
    cancel.throwIfCancelled();
    co_return out;
}

QCoro::Task<QList<PlexClient::Extra>> PlexClient::extras(QString ratingKey, CancelToken cancel) const {
    return extrasOf(*this, ratingKey, cancel);
}

QCoro::Task<QList<PlexClient::Extra>> PlexClient::extrasOf(PlexClient self, QString ratingKey,
                                                           CancelToken cancel) {
    QList<Extra> out;
    QByteArray body;
    // Extras are optional to the caller: a failed request or an undecodable reply yields an empty
    // list instead of an error.
    try {
        body = co_await self.fetch(
            QStringLiteral("library/metadata/") + ratingKey + QStringLiteral("/extras"), cancel);
        co_await Web::offMainThread([&] {
            for (const PlexMetadata& item : plex_payload::metadata(body)) {
                // Only the first part of the first media is used. Both lists are tested before
                // first(), which must not be called on an empty list.
                if (item.media.isEmpty() || item.media.first().parts.isEmpty()) continue;
                const PlexPart& part = item.media.first().parts.first();
                if (!part.key) continue;
                Extra extra;
                // The part key stands in as id when there is no rating key; the ratingKey field
                // below then stays empty.
                extra.id = item.ratingKey.value_or(*part.key);
                extra.title = item.title.value_or(QStringLiteral("Extra"));
                extra.subtype = item.subtype.value_or(QStringLiteral("featurette"));
                extra.durationSeconds = seconds(item.duration);
                extra.url = PlexAddress::toUrl(self.fileAddress(*part.key));
                if (item.thumb)
                    extra.thumbnail = PlexAddress::toUrl(self.artworkAddress(*item.thumb, 640, 360));
                extra.ratingKey = item.ratingKey;
                out.append(extra);
            }
        });
    } catch (const CancelledError&) {
        // Must come before the catch-all, or a cancelled request would look like a title without
        // extras.
        throw;
    } catch (...) {
        // Drops extras already appended when the mapping failed partway.
        out.clear();
    }
    // Also covers a cancel that arrived while a different error was swallowed above.
    cancel.throwIfCancelled();
    co_return out;
}
