/*
 * Works out picture addresses and framing from the values passed in, holding no state of its own.
 * A title's picture is found in two steps: a reference is picked, the user's choice before the
 * catalogue's text, and is then made an address by a route that depends on which of the two it
 * was. The remaining functions compare or strip references and keep framing numbers within their
 * limits.
 */
#include "store/ArtworkChoices.h"

#include "plex/PlexClient.h"

#include <algorithm>
#include <cmath>

namespace {

// Strict parsing rejects malformed text instead of repairing it, and text without a scheme, such
// as a bare file name, is relative and gives none.
std::optional<QUrl> parsedURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    return url;
}

} // namespace

namespace ArtworkChoices {

std::optional<QUrl> parsedURL(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // The leading colons select the file's own helper, which takes plain text, over this function
    // of the same name.
    return ::parsedURL(*text);
}

std::optional<QUrl> resolve(const QString& reference, const QString& base,
                            const std::function<QString()>& token) {
    if (!isWebAddress(reference)) return QUrl::fromLocalFile(reference);
    QString text = reference;
    // Every text starts with an empty one, so without the first test an unset base would match all
    // web references. The token is asked for only on a match.
    if (!base.isEmpty() && reference.startsWith(base))
        text = PlexClient::restoringToken(reference, base, token());
    return ::parsedURL(text);
}

std::optional<Reference> posterReference(const QHash<QString, QString>& chosen, const MediaEntry& entry) {
    const auto custom = chosen.constFind(entry.id);
    // A choice wins without being checked. If it later fails to resolve, the title has no address,
    // and the catalogue's picture does not step in.
    if (custom != chosen.cend()) return Reference{*custom, true};
    if (entry.poster && ::parsedURL(*entry.poster)) return Reference{*entry.poster, false};
    return std::nullopt;
}

std::optional<Reference> backdropReference(const QHash<QString, QString>& chosen, const MediaEntry& entry) {
    const auto custom = chosen.constFind(entry.id);
    if (custom != chosen.cend()) return Reference{*custom, true};
    // The poster stands in only when there is no backdrop text at all; a backdrop text that is not
    // an address gives none.
    const std::optional<QString>& own = entry.backdrop ? entry.backdrop : entry.poster;
    if (own && ::parsedURL(*own)) return Reference{*own, false};
    return std::nullopt;
}

bool sameReference(const QString& offered, const QString& reference) {
    return PlexClient::removingToken(offered) == PlexClient::removingToken(reference);
}

QHash<QString, QString> withoutTokens(QHash<QString, QString> references) {
    for (QString& reference : references)
        reference = PlexClient::removingToken(reference);
    return references;
}

namespace {

std::optional<QUrl> addressOf(const std::optional<Reference>& reference,
                              const std::function<std::optional<QUrl>(const QString&)>& resolveChoice) {
    if (!reference) return std::nullopt;
    // Only chosen references go through the caller's resolver, as they may be files or lack their
    // token. Catalogue text is parsed as it stands.
    return reference->chosen ? resolveChoice(reference->text) : ::parsedURL(reference->text);
}

} // namespace

std::optional<QUrl> posterURL(const QHash<QString, QString>& chosen, const MediaEntry& entry,
                              const std::function<std::optional<QUrl>(const QString&)>& resolveChoice) {
    return addressOf(posterReference(chosen, entry), resolveChoice);
}

std::optional<QUrl> backdropURL(const QHash<QString, QString>& chosen, const MediaEntry& entry,
                                const std::function<std::optional<QUrl>(const QString&)>& resolveChoice) {
    return addressOf(backdropReference(chosen, entry), resolveChoice);
}

QStringList backdropOptions(const MediaEntry& entry) {
    QStringList out;
    auto add = [&](const std::optional<QString>& text) {
        // A repeated text keeps its first place, so a poster equal to the backdrop is listed once,
        // as the backdrop.
        if (text && !out.contains(*text)) out.append(*text);
    };
    add(entry.backdrop);
    add(entry.poster);
    for (const EpisodeInfo& e : entry.episodes)
        add(e.thumbnail);
    return out;
}

QList<double> framing(const QHash<QString, QList<double>>& stored, const QString& entryID) {
    const QList<double> own = stored.value(entryID);
    // Each number falls back separately: a stored [0.3] gives [0.3, 1.0].
    return {own.size() > 0 ? own.at(0) : 0.5, own.size() > 1 ? own.at(1) : 1.0};
}

QList<double> framedByHand(double focal, double zoom) {
    return {focal, std::max(zoom, 1.0)};
}

double focalFromSaliency(double focus) {
    const double raised = focus - 0.13;
    // Tested before the limits are applied, because comparisons with NaN are false and std::max
    // would pass it through.
    if (std::isnan(raised)) return 0.1;
    // A focus of 0.5 gives 0.37, 0.2 drops to 0.07 and is lifted to 0.1, and 1.0 gives 0.87, cut
    // to 0.8.
    return std::min(std::max(raised, 0.1), 0.8);
}

} // namespace ArtworkChoices
