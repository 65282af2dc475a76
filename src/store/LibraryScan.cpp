/*
 * Builds a library document from the media files under the library folders, in one coroutine.
 * run() has the folders walked while a worker checks which of them cannot be listed, then asks its
 * caller for the matching inputs, shapes the groups with preparedGroups() and takes the titles one
 * after another. A failed lookup leaves a title with the catalogue data it had, while an answered
 * search without a good hit leaves it unmatched. Files under folders that could not be listed are
 * added back from the previous library before the final sort. A cancelled run gives no document.
 */
#include "store/LibraryScan.h"

#include "library/FilenameParser.h"
#include "library/LibraryScanner.h"
#include "library/Persistence.h"
#include "metadata/MetadataMatcher.h"
#include "net/Web.h"
#include "net/WhenFinished.h"
#include "platform/core/Logging.h"
#include "platform/core/LongJobs.h"
#include "platform/core/UserDefaults.h"
#include "store/StoreInternal.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>

#include <algorithm>
#include <exception>

VANTILE_LOCAL_LOG(lcScan, "scan")

namespace {

using Group = LibraryScanner::ScanGroup;

// What one title's catalogue lookup gave.
struct Lookup {
    // run() treats the three differently: matched overwrites the catalogue fields, noMatch leaves
    // the title as freshly built, and failed copies over what the title had before.
    enum class Result { matched, noMatch, failed };
    Result result = Result::noMatch;
    std::optional<MetadataDetails> details;
    bool notConnected = false; // failed because the machine is offline
};

// A catalogue that answered that it has nothing (or cannot have it) is a "no match"; anything
// else that went wrong leaves the question open.
Lookup failedWith(const std::exception_ptr& error) {
    Lookup out;
    try {
        std::rethrow_exception(error);
    } catch (const MetadataError& e) {
        // The untouched Lookup returned here means noMatch, so run() lets go of the title's older
        // catalogue data instead of carrying it over.
        if (e.kind() == MetadataError::Case::noResults || e.kind() == MetadataError::Case::notSupported)
            return out;
        out.result = Lookup::Result::failed;
    } catch (const TransportError& e) {
        out.result = Lookup::Result::failed;
        out.notConnected = e.code() == TransportError::Code::notConnectedToInternet;
    } catch (...) {
        out.result = Lookup::Result::failed;
    }
    return out;
}

// Fetches one catalogue record, directly for a manual match and after the search in lookup()
// otherwise. Errors come back as a Lookup; only a cancellation is thrown on, so that run() can
// stop.
QCoro::Task<Lookup> detailsOf(std::shared_ptr<const MetadataProviding> provider, QString id, MediaKind kind,
                              CancelToken cancel) {
    Lookup out;
    std::exception_ptr error;
    try {
        out.details = co_await provider->details(id, kind, cancel);
        out.result = Lookup::Result::matched;
    } catch (const CancelledError&) {
        // Keeps the catch-all below from recording a cancellation as a lookup error.
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    // If the token was cancelled while the request ran, the run stops here, whatever record or
    // error came back.
    cancel.throwIfCancelled();
    if (error) out = failedWith(error);
    co_return out;
}

// Searches, picks the best-scoring hit and fetches its details. A search can give hits and a
// failure together, so both are kept until the hits have been judged.
QCoro::Task<Lookup> lookup(std::shared_ptr<const MetadataProviding> provider, MetadataQuery query,
                           CancelToken cancel) {
    QList<MetadataCandidate> hits;
    std::exception_ptr error;
    try {
        MetadataProviding::SearchOutcome outcome = co_await provider->searchReportingFailure(query, cancel);
        hits = std::move(outcome.hits);
        error = outcome.failure;
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    cancel.throwIfCancelled();
    // A hit that reaches matchThreshold is used even when the search also reported a failure; the
    // error only counts when no hit is good enough.
    const auto best = MetadataMatcher::best(hits, query);
    if (!best || best->second < MetadataMatcher::matchThreshold) {
        // Nothing good enough: only a search that was answered in full says there is no match.
        Lookup out;
        if (error) out = failedWith(error);
        co_return out;
    }
    const QString id = best->first.id;
    Lookup out = co_await detailsOf(std::move(provider), id, query.kind, cancel);
    co_return out;
}

// The cleaned form matters for the text comparisons in unreachableFolders() and under():
// "/media/films/" becomes "/media/films".
QString rootPath(const QUrl& url) {
    return QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

// Whether a library folder can be listed now (an unplugged drive or a share that is down cannot).
bool reachable(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return false;
    // Being a directory does not prove that it can be listed: opendir also fails where read
    // permission is lacking, for example.
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) return false;
    ::closedir(dir);
    return true;
}

// Library folders whose titles a scan must keep as they were: roots that cannot be listed now,
// and bookmarked folders that did not resolve (their drive was away when they were read).
QStringList unreachableFolders(const QStringList& roots) {
    QStringList out;
    for (const QString& root : roots)
        if (!reachable(root)) out.append(root);
    const QVariant stored = UserDefaults::standard().value(Persistence::bookmarksKey);
    if (stored.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : stored.toList()) {
            if (item.typeId() != QMetaType::QByteArray) continue;
            const QString path = QString::fromUtf8(item.toByteArray());
            // Stored items that are not byte arrays holding an absolute path are passed over.
            if (!QDir::isAbsolutePath(path)) continue;
            const QString clean = QDir::cleanPath(path);
            // The roots were already tested above, and a folder that is in the list needs no
            // second entry.
            if (!roots.contains(clean) && !out.contains(clean) && !reachable(clean)) out.append(clean);
        }
    }
    return out;
}

// True for a folder itself and for what lies below it. The added slash keeps "/media/tv" from
// covering "/media/tv2"; a folder that already ends in one, such as "/", gets no second.
bool under(const QString& path, const QStringList& folders) {
    for (const QString& folder : folders)
        if (path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/')) return true;
    return false;
}

// Pins applied, and groups that then share an id made one (the first keeps its place).
QList<Group> preparedGroups(QList<Group> groups, const QSet<QString>& pins) {
    QList<Group> out;
    QHash<QString, qsizetype> byKey;
    for (Group& g : groups) {
        // Pins name the film group's key, so they must be tested before the key is replaced by the
        // show id.
        if (g.kind == MediaKind::Movie && pins.contains(g.key)) {
            g.kind = MediaKind::Show;
            g.key = LibraryScan::showID(g.title);
            g.year.reset();
            g.files = LibraryScan::numberedAsEpisodes(std::move(g.files));
        }
        // A pinned film's new key can equal that of a group already placed. Its files then join
        // that group, whose title and year stand. Positions are stored rather than pointers
        // because appending to the list can move its elements.
        const auto it = byKey.constFind(g.key);
        if (it != byKey.cend()) {
            out[*it].files.append(g.files);
            continue;
        }
        // The key and the position are recorded before the group is moved from; out.size() is the
        // index it is about to take.
        byKey.insert(g.key, out.size());
        out.append(std::move(g));
    }
    return out;
}

// Makes a title from the file names alone, unmatched and without catalogue data. Only addedAt
// survives from the previous library, so a rescan does not make an old title look new.
MediaEntry builtFrom(const Group& g, const QHash<QString, const MediaEntry*>& previous,
                     const QDateTime& now) {
    MediaEntry e;
    e.id = g.key;
    e.kind = g.kind;
    e.parsedTitle = g.title;
    e.parsedYear = g.year;
    e.title = g.title;
    if (g.year) e.year = QString::number(*g.year);
    e.files = g.files;
    e.matchState = MatchState::Unmatched;
    const MediaEntry* before = previous.value(e.id);
    e.addedAt = before ? before->addedAt : now;
    return e;
}

// Titles and files of the previous library under folders that could not be read, added back.
void keepUnreachable(QList<MediaEntry>& titles, const QList<MediaEntry>& previous,
                     const QStringList& folders) {
    if (folders.isEmpty()) return;
    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (!byID.contains(titles[i].id)) byID.insert(titles[i].id, i);
    for (const MediaEntry& before : previous) {
        QList<MediaFileRef> held;
        // Server files are left out because their paths do not belong to the local folders being
        // tested.
        for (const MediaFileRef& f : before.files)
            if (!isServerFile(f) && under(f.path, folders)) held.append(f);
        if (held.isEmpty()) continue;
        const auto it = byID.constFind(before.id);
        if (it == byID.cend()) {
            // The copy keeps its catalogue data, match state and addedAt, but only the files that
            // lie under an unreachable folder. A file missing from a folder that could be listed
            // is really gone and is not brought back.
            MediaEntry kept = before;
            kept.files = held;
            byID.insert(kept.id, titles.size());
            titles.append(std::move(kept));
            continue;
        }
        MediaEntry& now = titles[*it];
        for (const MediaFileRef& f : held) {
            // The walk may have found the same path, so only missing files are added.
            const bool present = std::any_of(now.files.cbegin(), now.files.cend(),
                                             [&](const MediaFileRef& g) { return g.path == f.path; });
            if (!present) now.files.append(f);
        }
    }
}

// File-name order with runs of digits compared by value ("Heat 2" before "Heat 10").
int naturalCompare(const QCollator& collator, const QString& a, const QString& b) {
    // Both names are cut into alternating runs of ASCII digits and other text, compared pair by
    // pair until one pair differs.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit() && a[i].unicode() < 0x80, db = b[j].isDigit() && b[j].unicode() < 0x80;
        if (da && db) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit() && a[ei].unicode() < 0x80)
                ++ei;
            while (ej < b.size() && b[ej].isDigit() && b[ej].unicode() < 0x80)
                ++ej;
            QStringView na = QStringView(a).mid(i, ei - i), nb = QStringView(b).mid(j, ej - j);
            // Leading zeros do not count, so "007" equals "7"; the last digit stays, so "000"
            // becomes "0".
            while (na.size() > 1 && na.front() == u'0')
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == u'0')
                nb = nb.mid(1);
            // Without leading zeros the longer run is the larger number, so 2 sorts before 10 with
            // no conversion that could overflow.
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        // At most one side stands at a digit here, and its text run is then empty: "2" against
        // "Heat" compares "" with "Heat". The other side moves forward, so the loop ends.
        qsizetype ei = i, ej = j;
        while (ei < a.size() && !(a[ei].isDigit() && a[ei].unicode() < 0x80))
            ++ei;
        while (ej < b.size() && !(b[ej].isDigit() && b[ej].unicode() < 0x80))
            ++ej;
        if (const int c = collator.compare(QStringView(a).mid(i, ei - i), QStringView(b).mid(j, ej - j));
            c != 0)
            return c;
        i = ei;
        j = ej;
    }
    // Reached when one name is used up with all pairs equal: "Heat" against "Heat2" gives 0 - 1 =
    // -1, the shorter first.
    return (i < a.size()) - (j < b.size());
}

} // namespace

void LibraryScan::applyDetails(MediaEntry& entry, const MetadataDetails& d) {
    entry.metaID = d.id;
    // An empty title or a missing year leaves what the file name gave; the fields below are
    // overwritten even by empty values.
    if (!d.title.isEmpty()) entry.title = d.title;
    if (d.year) entry.year = d.year;
    entry.overview = d.overview;
    entry.genres = d.genres;
    entry.rating = d.rating;
    entry.voteCount = d.voteCount;
    entry.poster = d.poster;
    entry.backdrop = d.backdrop;
    entry.logo = d.logo;
    entry.cast = d.cast;
    entry.runtime = d.runtime;
    entry.trailerURL = d.trailerURL ? std::optional<QString>(d.trailerURL->toString()) : std::nullopt;
    entry.episodes = d.episodes;
}

// Leaves id, kind, parsed title and year, files and addedAt alone, since those come from the
// current scan.
void LibraryScan::carryCatalogueData(MediaEntry& entry, const MediaEntry& from) {
    entry.metaID = from.metaID;
    entry.title = from.title;
    entry.year = from.year;
    entry.overview = from.overview;
    entry.genres = from.genres;
    entry.rating = from.rating;
    entry.voteCount = from.voteCount;
    entry.poster = from.poster;
    entry.backdrop = from.backdrop;
    entry.logo = from.logo;
    entry.cast = from.cast;
    entry.runtime = from.runtime;
    entry.trailerURL = from.trailerURL;
    entry.episodes = from.episodes;
    entry.matchState = from.matchState;
}

// preparedGroups() gives this id to pinned films, so titles that normalise alike end up in one
// show.
QString LibraryScan::showID(const QString& title) {
    return QStringLiteral("show:") + FilenameParser::normalizeKey(title);
}

QList<MediaFileRef> LibraryScan::numberedAsEpisodes(QList<MediaFileRef> files) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(files.begin(), files.end(), [&](const MediaFileRef& a, const MediaFileRef& b) {
        return naturalCompare(collator, a.filename, b.filename) < 0;
    });
    for (qsizetype p = 0; p < files.size(); ++p) {
        if (!files[p].season) files[p].season = 1;
        // Numbers follow the sorted position: "Heat 2" and "Heat 10" become episodes 1 and 2. A
        // number the file already has is kept, and the file still takes up its position.
        if (!files[p].episode) files[p].episode = p + 1;
    }
    return files;
}

// This only signals the token. run() is static and owns its arguments, so a run may outlive this
// object and give none at its next check.
LibraryScan::~LibraryScan() {
    cancelTask();
}

QCoro::Task<std::optional<LibraryDocument>>
LibraryScan::run(QList<QUrl> roots, std::function<std::optional<Matching>()> matching, Report report,
                 CancelToken cancel) {
    std::optional<LibraryDocument> none;
    if (cancel.isCancelled()) co_return none;

    report(LibraryPhase::scanning(0, QString()));
    QStringList rootPaths;
    for (const QUrl& root : roots)
        rootPaths.append(rootPath(root));

    LibraryScanner::Options options;
    options.minimumBytes = minimumBytes;
    // The closing report (no file name) is left out: the matching phase follows at once.
    auto progress = [report, cancel](const LibraryScanner::Progress& p) {
        if (cancel.isCancelled() || p.current.isEmpty()) return;
        report(LibraryPhase::scanning(int(p.found), p.current));
    };
    // Runs beside the walk, on a worker, because listing a share that is down can block. The
    // lambda holds its own copy of the paths, so it stays valid if the run ends early.
    QFuture<QStringList> unreachableCheck =
        QtConcurrent::run(longJobPool(), [rootPaths] { return unreachableFolders(rootPaths); });

    LibraryScanner::Outcome outcome;
    QStringList unreachable;
    try {
        outcome = co_await whenFinished(LibraryScanner::scan(roots, options, progress, cancel));
        unreachable = co_await whenFinished(unreachableCheck);
    } catch (const CancelledError&) {
        co_return none;
    } catch (const std::exception& e) {
        if (!cancel.isCancelled()) report(LibraryPhase::failed(QString::fromUtf8(e.what())));
        co_return none;
    }
    if (cancel.isCancelled()) co_return none;
    for (const QString& folder : std::as_const(unreachable))
        qCWarning(lcScan).noquote() << "library folder not reachable, its titles are kept as they were:"
                                    << logSafe(folder);

    // Asked for after the walk, which can be long, so the matches, pins and previous library are
    // those in force now.
    const std::optional<Matching> inputs = matching();
    if (!inputs) co_return none;
    const QHash<QString, QString>& manual = inputs->manualMatches;
    const QList<MediaEntry>& previousTitles = inputs->previous;
    // The pointers lead into inputs->previous, which lives unchanged in the coroutine frame until
    // the run ends.
    QHash<QString, const MediaEntry*> previous;
    for (const MediaEntry& e : previousTitles)
        if (!previous.contains(e.id)) previous.insert(e.id, &e);
    const std::shared_ptr<const MetadataProviding>& provider = inputs->provider;

    // Only the groups are moved out; outcome.skippedFiles is still read at the end.
    const QList<Group> groups = preparedGroups(std::move(outcome.groups), inputs->showPins);
    const int total = int(groups.size());
    QList<MediaEntry> titles;
    titles.reserve(total);
    // Offline, no title is asked; once a lookup finds no network, the rest are not asked either.
    // (Asked once: every request would first wait the session's whole offline wait.)
    bool offline = Web::isOffline(inputs->catalogueAddress);
    if (offline && total > 0) qCInfo(lcScan) << "offline: the titles keep their catalogue data";
    for (int i = 0; i < total; ++i) {
        if (cancel.isCancelled()) co_return none;
        const Group& group = groups[i];
        // The count is of titles already done: three titles report 0, 1 and 2 of 3.
        report(LibraryPhase::matching(i, total, group.title));
        MediaEntry title = builtFrom(group, previous, inputs->now());

        Lookup found;
        const auto pinned = manual.constFind(title.id);
        try {
            if (offline) {
                // Marked failed, not noMatch, so that the title keeps its catalogue data.
                found.result = Lookup::Result::failed;
            } else if (pinned != manual.cend()) {
                const QString catalogueID = *pinned;
                found = co_await detailsOf(provider, catalogueID, group.kind, cancel);
            } else {
                const MetadataQuery query{group.title, group.year, group.kind};
                found = co_await lookup(provider, query, cancel);
            }
        } catch (const CancelledError&) {
            co_return none;
        }
        if (cancel.isCancelled()) co_return none;
        // The title that met the missing network is itself failed, so it keeps its data like those
        // after it.
        if (found.notConnected && !offline) {
            offline = true;
            qCInfo(lcScan) << "offline: the remaining titles keep their catalogue data";
        }
        switch (found.result) {
        case Lookup::Result::matched:
            // matched is set only after details was assigned, so the value is there.
            applyDetails(title, *found.details);
            title.matchState = pinned != manual.cend() ? MatchState::Manual : MatchState::Matched;
            break;
        case Lookup::Result::failed:
            // The question stays open: what the title had is kept.
            if (const MediaEntry* before = previous.value(title.id)) carryCatalogueData(title, *before);
            break;
        case Lookup::Result::noMatch:
            break;
        }
        titles.append(std::move(title));
    }
    if (cancel.isCancelled()) co_return none;

    // Must come before the sort, as titles added back are appended at the end.
    keepUnreachable(titles, previousTitles, unreachable);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(titles.begin(), titles.end(), [&](const MediaEntry& a, const MediaEntry& b) {
        return collator.compare(a.displayTitle(), b.displayTitle()) < 0;
    });
    LibraryDocument document;
    document.entries = std::move(titles);
    document.lastScan = inputs->now();
    document.scannedFolders = rootPaths;
    document.skippedFiles = outcome.skippedFiles;
    co_return document;
}
