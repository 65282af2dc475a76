/*
 * Decodes reply bodies into plain structs that keep absent members apart from empty ones. Each
 * public function gives payload::parse() a reader that opens the envelope through container() and
 * then applies one element reader to the list it wants. The readers nest, from metadata to media
 * to part, so an error in a single part fails the whole reply. Units and date texts are passed on
 * as sent; the mapping code converts them.
 */
#include "plex/PlexPayload.h"

#include "net/JsonPayload.h"

namespace {

payload::Object container(const payload::Value& root) {
    return root.object().object("MediaContainer");
}

QStringList tags(const payload::Object& o, std::string_view key) {
    QStringList out;
    // Each element yields an optional of its own, so one without a tag is skipped below and not
    // turned into an empty string. Drama, an element without a tag, then Crime gives two entries.
    const auto elements = o.optList(key, [](const payload::Value& v) { return v.object().optString("tag"); });
    if (!elements) return out;
    for (const auto& tag : *elements)
        if (tag) out.append(*tag);
    return out;
}

PlexPart readPart(const payload::Value& v) {
    const payload::Object o = v.object();
    // Filled by position: the order must match the fields of PlexPart. Key and file have the same
    // type, so swapping them would still compile.
    return {o.optString("key"), o.optString("file"), o.optInteger("size")};
}

PlexMedia readMedia(const payload::Value& v) {
    // A media element without parts is kept with an empty list, so users must check before taking
    // the first part.
    return {v.object().optList("Part", readPart).value_or(QList<PlexPart>())};
}

PlexMetadata readMetadata(const payload::Value& v) {
    const payload::Object o = v.object();
    PlexMetadata m;
    m.ratingKey = o.optString("ratingKey");
    m.title = o.optString("title");
    m.summary = o.optString("summary");
    m.year = o.optInteger("year");
    m.thumb = o.optString("thumb");
    m.art = o.optString("art");
    m.duration = o.optInteger("duration");
    m.rating = o.optNumber("rating");
    m.audienceRating = o.optNumber("audienceRating");
    m.addedAt = o.optInteger("addedAt");
    m.index = o.optInteger("index");
    m.parentIndex = o.optInteger("parentIndex");
    m.originallyAvailableAt = o.optString("originallyAvailableAt");
    m.subtype = o.optString("subtype");
    m.genres = tags(o, "Genre");
    m.roles = tags(o, "Role");
    m.media = o.optList("Media", readMedia).value_or(QList<PlexMedia>());
    return m;
}

PlexDirectory readDirectory(const payload::Value& v) {
    const payload::Object o = v.object();
    // Also filled by position, here with three members of one type.
    return {o.optString("key"), o.optString("title"), o.optString("type")};
}

PlexWatchlistItem readWatchlistItem(const payload::Value& v) {
    const payload::Object o = v.object();
    PlexWatchlistItem item;
    item.guid = o.optString("guid");
    item.ratingKey = o.optString("ratingKey");
    item.title = o.optString("title");
    item.year = o.optInteger("year");
    item.type = o.optString("type");
    item.thumb = o.optString("thumb");
    item.summary = o.optString("summary");
    item.addedAt = o.optInteger("addedAt");
    return item;
}

} // namespace

namespace plex_payload {

QList<PlexMetadata> metadata(const QByteArray& body) {
    return payload::parse(body, [](const payload::Value& root) {
        return container(root).optList("Metadata", readMetadata).value_or(QList<PlexMetadata>());
    });
}

QList<PlexDirectory> directories(const QByteArray& body) {
    return payload::parse(body, [](const payload::Value& root) {
        return container(root).optList("Directory", readDirectory).value_or(QList<PlexDirectory>());
    });
}

PlexIdentityReply identity(const QByteArray& body) {
    return payload::parse(body, [](const payload::Value& root) {
        const payload::Object o = container(root);
        // Only the envelope is required; a reply with neither name still decodes, and the caller
        // has to test both.
        return PlexIdentityReply{o.optString("friendlyName"), o.optString("machineIdentifier")};
    });
}

QList<PlexWatchlistItem> watchlist(const QByteArray& body) {
    return payload::parse(body, [](const payload::Value& root) {
        // The list has the same name as in metadata() but its own reader, so members that only
        // readMetadata() checks, such as the rating, cannot fail a watchlist reply.
        return container(root).optList("Metadata", readWatchlistItem).value_or(QList<PlexWatchlistItem>());
    });
}

} // namespace plex_payload
