// The user's corrections of a scan: another match (a film can become a series), file
// overrides and attachments.

#include "library/FileGroup.h"
#include "library/Persistence.h"
#include "models/TextRules.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexClient.h"
#include "store/FileChooser.h"
#include "store/LibraryScan.h"
#include "store/StoreInternal.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

// Applies the user's corrections to a scanned library and keeps everything stored under a title's
// id in step with them. A new match is fetched first and then written into a copy of the document,
// which replaces the live one in a single step. When a film becomes a series its id changes, so
// the watch state, tags, overrides, attachments, artwork and arrivals filed under the old id move
// to the new one. Overrides and attachments are edited as copies of the store's maps, set,
// followed by a rebuild of the entries, and then saved.
qsizetype indexOf(const QList<MediaEntry>& entries, const QString& id) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].id == id) return i;
    return -1;
}

// The key's title id replaced, when the key is `from` or starts with `from` and "|".
std::optional<QString> movedKey(const QString& key, const QString& from, const QString& to) {
    if (key == from) return to;
    if (key.size() > from.size() && key.startsWith(from) && key[from.size()] == u'|')
        return to + key.mid(from.size());
    return std::nullopt;
}

// Every member whose key names `from` moved to `to`; a member `to` already has wins.
template <class Map, class Merge>
bool moveKeys(Map& map, const QString& from, const QString& to, Merge merge) {
    QList<std::pair<QString, typename Map::mapped_type>> moved;
    for (auto it = map.begin(); it != map.end();) {
        if (auto key = movedKey(it.key(), from, to)) {
            moved.append({*key, it.value()});
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, value] : moved) {
        const auto existing = map.find(key);
        if (existing == map.end())
            map.insert(key, value);
        else
            merge(existing.value(), value);
    }
    return !moved.isEmpty();
}

// A merge that does nothing: the value already under the new key stays and the moved one is
// dropped.
template <class T> void keepExisting(T&, const T&) {}

} // namespace

// ---- match fixing

QCoro::Task<QList<MetadataCandidate>> LibraryStore::candidates(MediaEntry entry, std::optional<QString> term,
                                                               std::optional<MediaKind> kind) {
    MetadataQuery query;
    // An empty search term counts as none, so the title parsed from the file is used.
    query.title = term && !term->isEmpty() ? *term : entry.parsedTitle;
    query.kind = kind.value_or(entry.kind);
    // The parsed year narrows the search only while the kind is unchanged. Searching a film as a
    // series drops it, because a film's year need not be the year a series began.
    query.year = !kind || *kind == entry.kind ? entry.parsedYear : std::nullopt;
    const std::shared_ptr<const MetadataProviding> catalogue = provider();
    try {
        // Awaiting inside the try block turns a failed search into an empty list instead of an
        // exception for the caller.
        co_return co_await catalogue->search(query);
    } catch (...) {
        co_return QList<MetadataCandidate>();
    }
}

QCoro::Task<bool> LibraryStore::applyMatch(MetadataCandidate candidate, QString entryID,
                                           std::optional<MediaKind> kind) {
    const qsizetype at = indexOf(m_document.entries, entryID);
    if (at < 0) co_return false;
    const MediaKind wanted = kind.value_or(m_document.entries[at].kind);
    const std::shared_ptr<const MetadataProviding> catalogue = provider();
    // The store can be destroyed while the request is pending; the guarded pointer lets the
    // coroutine notice before it touches a member again.
    QPointer<LibraryStore> self(this);
    std::optional<MetadataDetails> details;
    try {
        details = co_await catalogue->details(candidate.id, wanted);
    } catch (...) {
        co_return false;
    }
    if (!self) co_return false;
    // The document may have changed meanwhile: the details land on the title with this id or nowhere.
    qsizetype target = indexOf(m_document.entries, entryID);
    if (target < 0) co_return false;

    LibraryDocument document = m_document;
    QString key = entryID;
    // Only a film matched as a series needs a new identity; otherwise the entry keeps its id and
    // `key` stays equal to `entryID`.
    if (wanted == MediaKind::Show && document.entries[target].kind == MediaKind::Movie) {
        QStringList pins = showPins();
        if (!pins.contains(entryID)) pins.append(entryID);
        UserDefaults::standard().set(DefaultsKeys::showPins, pins);

        MediaEntry series = document.entries[target];
        series.kind = MediaKind::Show;
        // The id is derived from the parsed title, so a film can arrive at the id of a series
        // already in the library; the lookup below handles that case.
        series.id = LibraryScan::showID(series.parsedTitle);
        series.parsedYear.reset();
        series.files = numberedAsEpisodes(std::move(series.files));
        key = series.id;
        const qsizetype existing = indexOf(document.entries, series.id);
        if (existing >= 0 && existing != target) {
            // The series is already in the library: the film's files join it.
            MediaEntry& into = document.entries[existing];
            for (const MediaFileRef& f : std::as_const(series.files)) {
                const bool present = std::any_of(into.files.cbegin(), into.files.cend(),
                                                 [&](const MediaFileRef& g) { return g.path == f.path; });
                if (!present) into.files.append(f);
            }
            document.entries.removeAt(target);
            // Removing the film shifts later entries down by one. With the film at 2, a series at
            // 5 is now at 4, while a series at 1 stays at 1.
            target = existing > target ? existing - 1 : existing;
        } else {
            document.entries[target] = std::move(series);
        }
    }

    QHash<QString, QString> manual = manualMatches();
    // The choice is filed under the final id, which for a converted film is the series id and not
    // `entryID`.
    manual.insert(key, candidate.id);
    QVariantMap stored;
    for (auto it = manual.cbegin(); it != manual.cend(); ++it)
        stored.insert(it.key(), it.value());
    UserDefaults::standard().set(DefaultsKeys::manualMatches, stored);

    {
        AnimatedChange animated(*this, Animation::Smooth);
        // User data moves before the document is replaced and the entries are rebuilt, so the
        // rebuild finds it under the new id.
        if (key != entryID) moveUserData(entryID, key);
        LibraryScan::applyDetails(document.entries[target], *details);
        document.entries[target].matchState = MatchState::Manual;
        setDocument(std::move(document));
        rebuildEntries();
    }
    // Tokens are stripped from a copy made for saving, so the document in memory keeps them.
    LibraryDocument written = m_document;
    for (MediaEntry& e : written.entries)
        e = PlexClient::removingTokens(std::move(e));
    (void)Persistence::save(written);
    co_return true;
}

void LibraryStore::moveUserData(const QString& from, const QString& to) {
    if (from == to) return;

    WatchState watch = m_watch;
    auto moveID = [&](QSet<QString>& set) {
        if (set.remove(from)) set.insert(to);
    };
    moveID(watch.watchedMovies);
    moveID(watch.watchlist);
    if (const auto mark = watch.resume.constFind(from); mark != watch.resume.cend()) {
        // The mark is copied because removing it from the hash invalidates the iterator it came
        // from.
        const PlaybackMark moved = *mark;
        watch.resume.remove(from);
        const auto existing = watch.resume.constFind(to);
        // If both ids have a mark, the one opened later wins; on a tie the target's mark stays.
        if (existing == watch.resume.cend() || existing->openedAt < moved.openedAt)
            watch.resume.insert(to, moved);
    }
    QSet<QString> episodes;
    for (const QString& k : std::as_const(watch.watchedEpisodes)) {
        const qsizetype bar = k.indexOf(u'|');
        // Only the part before the first "|" is compared and replaced. Keys without a bar are kept
        // as they are, and an episode watched under both ids ends up in the set once.
        episodes.insert(bar >= 0 && k.left(bar) == from ? to + k.mid(bar) : k);
    }
    watch.watchedEpisodes = episodes;
    setWatch(std::move(watch));
    saveWatch();

    if (m_tagStore.assignments.contains(from)) {
        TagStore tags = m_tagStore;
        const QSet<QString> names = tags.assignments.take(from);
        // Tags from both ids are united; indexing creates an empty set when the target had none.
        tags.assignments[to].unite(names);
        setTagStore(std::move(tags));
        saveTags();
    }

    OverrideMap overrides = m_overrides;
    if (moveKeys(overrides, from, to, keepExisting<FileOverride>)) {
        setOverrides(overrides);
        (void)Persistence::save(m_overrides);
    }
    AttachmentMap attachments = m_attachments;
    // The target's own paths keep their place in front, and moved paths are appended unless
    // already listed.
    const auto unitePaths = [](QStringList& into, const QStringList& more) {
        for (const QString& p : more)
            if (!into.contains(p)) into.append(p);
    };
    if (moveKeys(attachments, from, to, unitePaths)) {
        setAttachments(attachments);
        (void)Persistence::save(m_attachments);
    }
    ArtworkMap artwork = m_customArtwork;
    if (moveKeys(artwork, from, to, keepExisting<QString>)) {
        setCustomArtwork(artwork);
        saveCustomArtwork();
    }
    QHash<QString, QString> backdrops = m_customBackdrops;
    if (moveKeys(backdrops, from, to, keepExisting<QString>)) {
        setCustomBackdrops(backdrops);
        saveCustomBackdrops();
    }
    QHash<QString, QList<double>> framing = m_backdropFraming;
    if (moveKeys(framing, from, to, keepExisting<QList<double>>)) {
        setBackdropFraming(framing);
        QVariantMap stored;
        for (auto it = framing.cbegin(); it != framing.cend(); ++it) {
            QVariantList numbers;
            for (double n : it.value())
                numbers.append(n);
            stored.insert(it.key(), numbers);
        }
        UserDefaults::standard().set(DefaultsKeys::backdropFraming, stored);
    }

    const bool queued = std::any_of(m_arrivals.cbegin(), m_arrivals.cend(),
                                    [&](const Arrival& a) { return a.entryID == from; });
    if (queued) {
        // Checked before the loop so that one title never gets a second arrival: if the target is
        // already queued, the old id's arrivals are dropped, otherwise they are renamed in place.
        const bool targetQueued = std::any_of(m_arrivals.cbegin(), m_arrivals.cend(),
                                              [&](const Arrival& a) { return a.entryID == to; });
        QList<Arrival> arrivals;
        for (Arrival a : std::as_const(m_arrivals)) {
            if (a.entryID == from) {
                if (targetQueued) continue;
                a.entryID = to;
            }
            arrivals.append(a);
        }
        setArrivals(arrivals);
        persistArrivals();
    }
    // These hold a single id each and would otherwise keep pointing at an entry that no longer
    // exists under it.
    if (m_arrivalInFlight == from) setArrivalInFlight(to);
    if (m_selectedEntryID == from) setSelectedEntryID(to);
    if (m_matchPickerEntryID == from) setMatchPickerEntryID(to);
}

// ---- overrides and attachments

void LibraryStore::setOverride(const FileOverride& override, const MediaEntry& entry,
                               const FileGroup& group) {
    const QString key = entry.id + QLatin1Char('|') + group.key;
    OverrideMap overrides = m_overrides;
    // An override with none of its three values set means the user cleared it, so its key is
    // removed instead of storing an empty record.
    if (override.title || override.season || override.episode)
        overrides.insert(key, override);
    else
        overrides.remove(key);
    {
        AnimatedChange animated(*this, Animation::Smooth);
        setOverrides(overrides);
        rebuildEntries();
    }
    (void)Persistence::save(m_overrides);
}

QCoro::Task<> LibraryStore::attachFiles(MediaEntry entry, qint64 season, qint64 episode) {
    if (!m_chooser) co_return;
    QPointer<LibraryStore> self(this);
    char numbers[64];
    // Numbers are padded to two digits, so season 2, episode 5 gives "S02E05", and longer numbers
    // are printed in full. Even two 20-character values fit in the 64 bytes.
    std::snprintf(numbers, sizeof numbers, "S%02lldE%02lld", static_cast<long long>(season),
                  static_cast<long long>(episode));
    FileChooser::Panel panel;
    panel.directories = false;
    panel.multiple = true;
    panel.prompt = QStringLiteral("Attach");
    panel.message = QStringLiteral("Choose the file (or files) for ") + QString::fromLatin1(numbers) +
                    QStringLiteral(" of ") + entry.displayTitle() +
                    QStringLiteral(". Nothing is copied or renamed — Vantile just remembers where it is.");
    panel.nameFilters = {QStringLiteral("Videos (*.mkv *.mp4 *.m4v *.mov *.avi *.webm *.mpg *.mpeg *.ts)"),
                         QStringLiteral("All files (*)")};
    const QList<QUrl> chosen = co_await m_chooser->choose(panel);
    // An empty choice leaves the attachments untouched.
    if (!self || chosen.isEmpty()) co_return;

    const QString key = WatchState::episodeKey(entry.id, season, episode);
    // Read after the panel closes, so attachments changed while it was open are kept and the new
    // paths are added behind them.
    QStringList paths = m_attachments.value(key);
    for (const QUrl& url : chosen) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        if (!paths.contains(path)) paths.append(path);
    }
    AttachmentMap attachments = m_attachments;
    attachments.insert(key, paths);
    {
        AnimatedChange animated(*this, Animation::Bouncy);
        setAttachments(attachments);
        rebuildEntries();
    }
    (void)Persistence::save(m_attachments);
}
