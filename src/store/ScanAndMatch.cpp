// The library folders, the scan and match that turns them into the library document, and the
// catalogue client the store uses.

#include "library/FilenameParser.h"
#include "library/LibraryScanner.h"
#include "library/Persistence.h"
#include "metadata/AutoProvider.h"
#include "metadata/MetadataMatcher.h"
#include "net/WhenFinished.h"
#include "net/Web.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "platform/core/LongJobs.h"
#include "platform/core/UserDefaults.h"
#include "store/FileChooser.h"
#include "store/ScanInternal.h"
#include "store/StoreInternal.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <dirent.h>

#include <algorithm>
#include <exception>

VANTILE_LOCAL_LOG(lcScan, "scan")

namespace scan {

void applyDetails(MediaEntry& entry, const MetadataDetails& d) {
    entry.metaID = d.id;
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

void carryCatalogueData(MediaEntry& entry, const MediaEntry& from) {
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

QString showID(const QString& title) { return QStringLiteral("show:") + FilenameParser::normalizeKey(title); }

} // namespace scan

namespace {

using Group = LibraryScanner::ScanGroup;

// What one title's catalogue lookup gave.
struct Lookup {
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
        if (e.kind() == MetadataError::Case::noResults || e.kind() == MetadataError::Case::notSupported) return out;
        out.result = Lookup::Result::failed;
    } catch (const TransportError& e) {
        out.result = Lookup::Result::failed;
        out.notConnected = e.code() == TransportError::Code::notConnectedToInternet;
    } catch (...) {
        out.result = Lookup::Result::failed;
    }
    return out;
}

QCoro::Task<Lookup> detailsOf(std::shared_ptr<const MetadataProviding> provider, QString id, MediaKind kind,
                              CancelToken cancel) {
    Lookup out;
    std::exception_ptr error;
    try {
        out.details = co_await provider->details(id, kind, cancel);
        out.result = Lookup::Result::matched;
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    cancel.throwIfCancelled();
    if (error) out = failedWith(error);
    co_return out;
}

QCoro::Task<Lookup> lookup(std::shared_ptr<const MetadataProviding> provider, MetadataQuery query,
                           CancelToken cancel) {
    QList<MetadataCandidate> hits;
    std::exception_ptr error;
    try {
        if (const auto* automatic = dynamic_cast<const AutoProvider*>(provider.get())) {
            AutoProvider::SearchOutcome outcome = co_await automatic->searchReportingFailure(query, cancel);
            hits = std::move(outcome.hits);
            error = outcome.failure;
        } else {
            hits = co_await provider->search(query, cancel);
        }
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    cancel.throwIfCancelled();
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

// Whether the source's catalogue cannot be reached for want of a network, asked once before a
// run's lookups: every request would first wait the session's whole offline wait.
bool catalogueOffline(MetadataSource source, const CatalogueAddresses& addresses) {
    switch (source) {
    case MetadataSource::TVmaze: return Web::isOffline(addresses.tvmaze);
    case MetadataSource::TMDB: return Web::isOffline(addresses.tmdb);
    case MetadataSource::Cinemeta:
    case MetadataSource::Automatic: break;
    }
    return Web::isOffline(addresses.cinemeta);
}

QString rootPath(const QUrl& url) {
    return QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

// Whether a library folder can be listed now (an unplugged drive or a share that is down cannot).
bool reachable(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return false;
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
            if (!QDir::isAbsolutePath(path)) continue;
            const QString clean = QDir::cleanPath(path);
            if (!roots.contains(clean) && !out.contains(clean) && !reachable(clean)) out.append(clean);
        }
    }
    return out;
}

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
        if (g.kind == MediaKind::Movie && pins.contains(g.key)) {
            g.kind = MediaKind::Show;
            g.key = scan::showID(g.title);
            g.year.reset();
            g.files = LibraryStore::numberedAsEpisodes(std::move(g.files));
        }
        const auto it = byKey.constFind(g.key);
        if (it != byKey.cend()) {
            out[*it].files.append(g.files);
            continue;
        }
        byKey.insert(g.key, out.size());
        out.append(std::move(g));
    }
    return out;
}

MediaEntry builtFrom(const Group& g, const QHash<QString, const MediaEntry*>& previous, const QDateTime& now) {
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
void keepUnreachable(QList<MediaEntry>& titles, const QList<MediaEntry>& previous, const QStringList& folders) {
    if (folders.isEmpty()) return;
    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (!byID.contains(titles[i].id)) byID.insert(titles[i].id, i);
    for (const MediaEntry& before : previous) {
        QList<MediaFileRef> held;
        for (const MediaFileRef& f : before.files)
            if (!isServerFile(f) && under(f.path, folders)) held.append(f);
        if (held.isEmpty()) continue;
        const auto it = byID.constFind(before.id);
        if (it == byID.cend()) {
            MediaEntry kept = before;
            kept.files = held;
            byID.insert(kept.id, titles.size());
            titles.append(std::move(kept));
            continue;
        }
        MediaEntry& now = titles[*it];
        for (const MediaFileRef& f : held) {
            const bool present = std::any_of(now.files.cbegin(), now.files.cend(),
                                             [&](const MediaFileRef& g) { return g.path == f.path; });
            if (!present) now.files.append(f);
        }
    }
}

// File-name order with runs of digits compared by value ("Heat 2" before "Heat 10").
int naturalCompare(const QCollator& collator, const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit() && a[i].unicode() < 0x80, db = b[j].isDigit() && b[j].unicode() < 0x80;
        if (da && db) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit() && a[ei].unicode() < 0x80) ++ei;
            while (ej < b.size() && b[ej].isDigit() && b[ej].unicode() < 0x80) ++ej;
            QStringView na = QStringView(a).mid(i, ei - i), nb = QStringView(b).mid(j, ej - j);
            while (na.size() > 1 && na.front() == u'0') na = na.mid(1);
            while (nb.size() > 1 && nb.front() == u'0') nb = nb.mid(1);
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        qsizetype ei = i, ej = j;
        while (ei < a.size() && !(a[ei].isDigit() && a[ei].unicode() < 0x80)) ++ei;
        while (ej < b.size() && !(b[ej].isDigit() && b[ej].unicode() < 0x80)) ++ej;
        if (const int c = collator.compare(QStringView(a).mid(i, ei - i), QStringView(b).mid(j, ej - j)); c != 0)
            return c;
        i = ei;
        j = ej;
    }
    return (i < a.size()) - (j < b.size());
}

} // namespace

// ---- folders

QCoro::Task<> LibraryStore::addFolder() {
    if (!m_chooser) co_return;
    QPointer<LibraryStore> self(this);
    FileChooser::Panel panel;
    panel.directories = true;
    panel.multiple = true;
    panel.prompt = QStringLiteral("Add to Library");
    panel.message =
        QStringLiteral("Choose the folder that holds your movies and TV shows. Nothing on disk is renamed or moved.");
    const QList<QUrl> chosen = co_await m_chooser->choose(panel);
    if (!self || chosen.isEmpty()) co_return;
    for (const QUrl& folder : chosen) Persistence::saveBookmark(folder);
    {
        AnimatedChange animated(*this, Animation::Smooth);
        setFolders(Persistence::resolveBookmarks());
    }
    claimScopes();
}

void LibraryStore::removeFolder(const QUrl& folder) {
    Persistence::removeBookmark(folder);
    {
        AnimatedChange animated(*this, Animation::Smooth);
        setFolders(Persistence::resolveBookmarks());
    }
    claimScopes();
}

void LibraryStore::addFolderForTesting(const QUrl& folder) {
    QList<QUrl> folders = m_folders;
    folders.append(folder);
    setFolders(folders);
    rescan();
}

// ---- the catalogue

bool LibraryStore::sourceIsReady() const { return m_source != MetadataSource::TMDB || !m_tmdbKey.isEmpty(); }

std::shared_ptr<const MetadataProviding> LibraryStore::provider() const {
    const CatalogueAddresses addresses = m_catalogueAddresses.value_or(CatalogueAddresses());
    switch (m_source) {
    case MetadataSource::Cinemeta: return std::make_shared<CinemetaProvider>(addresses);
    case MetadataSource::TVmaze: return std::make_shared<TVMazeProvider>(addresses);
    case MetadataSource::TMDB: return std::make_shared<TMDBProvider>(m_tmdbKey, addresses);
    case MetadataSource::Automatic: break;
    }
    return std::make_shared<AutoProvider>(m_tmdbKey, addresses);
}

QList<MediaFileRef> LibraryStore::numberedAsEpisodes(QList<MediaFileRef> files) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(files.begin(), files.end(), [&](const MediaFileRef& a, const MediaFileRef& b) {
        return naturalCompare(collator, a.filename, b.filename) < 0;
    });
    for (qsizetype p = 0; p < files.size(); ++p) {
        if (!files[p].season) files[p].season = 1;
        if (!files[p].episode) files[p].episode = p + 1;
    }
    return files;
}

// ---- the scan

void LibraryStore::rescan() {
    if (m_folders.isEmpty()) return;
    if (!sourceIsReady()) {
        setPhase(Phase::failed(MetadataError::missingKey().errorDescription()));
        return;
    }
    if (m_scanTask) m_scanTask->cancel();
    const CancelToken run;
    setScanTask(run);
    // The task starts from the event loop, so the phase changes once rescan() has returned.
    QMetaObject::invokeMethod(
        this, [self = QPointer<LibraryStore>(this), run] { startDetached(performScan(self, run), lcScan()); },
        Qt::QueuedConnection);
}

void LibraryStore::cancelScan() {
    if (m_scanTask) m_scanTask->cancel();
    setScanTask(std::nullopt);
    setPhase(m_document.lastScan ? Phase::finished(*m_document.lastScan) : Phase::idle());
}

QCoro::Task<> LibraryStore::performScan(QPointer<LibraryStore> store, CancelToken run) {
    struct Ended {
        QPointer<LibraryStore>& store;
        ~Ended() {
            if (store) ++store->m_scansEnded;
        }
    } ended{store};
    if (!store || run.isCancelled()) co_return;

    store->setPhase(Phase::scanning(0, QString()));
    const QList<QUrl> roots = store->m_folders;
    QStringList rootPaths;
    for (const QUrl& root : roots) rootPaths.append(rootPath(root));

    LibraryScanner::Options options;
    options.minimumBytes = scan::minimumBytes;
    // The closing report (no file name) is left out: the matching phase follows at once.
    auto progress = [store, run](const LibraryScanner::Progress& p) {
        if (!store || run.isCancelled() || p.current.isEmpty()) return;
        store->setPhase(Phase::scanning(int(p.found), p.current));
    };
    QFuture<QStringList> unreachableCheck =
        QtConcurrent::run(longJobPool(), [rootPaths] { return unreachableFolders(rootPaths); });

    LibraryScanner::Outcome outcome;
    QStringList unreachable;
    try {
        outcome = co_await whenFinished(LibraryScanner::scan(roots, options, progress, run));
        unreachable = co_await whenFinished(unreachableCheck);
    } catch (const CancelledError&) {
        co_return;
    } catch (const std::exception& e) {
        if (store && !run.isCancelled()) store->setPhase(Phase::failed(QString::fromUtf8(e.what())));
        co_return;
    }
    if (!store || run.isCancelled()) co_return;
    for (const QString& folder : std::as_const(unreachable))
        qCWarning(lcScan).noquote() << "library folder not reachable, its titles are kept as they were:"
                                    << logSafe(folder);

    const QHash<QString, QString> manual = store->manualMatches();
    const QList<MediaEntry> previousTitles = store->m_document.entries;
    QHash<QString, const MediaEntry*> previous;
    for (const MediaEntry& e : previousTitles)
        if (!previous.contains(e.id)) previous.insert(e.id, &e);
    const std::shared_ptr<const MetadataProviding> provider = store->provider();
    const QStringList pinList = store->showPins();
    const QSet<QString> pins(pinList.cbegin(), pinList.cend());

    const QList<Group> groups = preparedGroups(std::move(outcome.groups), pins);
    const int total = int(groups.size());
    QList<MediaEntry> titles;
    titles.reserve(total);
    // Offline, no title is asked; once a lookup finds no network, the rest are not asked either.
    bool offline =
        catalogueOffline(store->m_source, store->m_catalogueAddresses.value_or(CatalogueAddresses()));
    if (offline && total > 0) qCInfo(lcScan) << "offline: the titles keep their catalogue data";
    for (int i = 0; i < total; ++i) {
        if (!store || run.isCancelled()) co_return;
        const Group& group = groups[i];
        store->setPhase(Phase::matching(i, total, group.title));
        MediaEntry title = builtFrom(group, previous, store->now());

        Lookup found;
        const auto pinned = manual.constFind(title.id);
        try {
            if (offline) {
                found.result = Lookup::Result::failed;
            } else if (pinned != manual.cend()) {
                const QString catalogueID = *pinned;
                found = co_await detailsOf(provider, catalogueID, group.kind, run);
            } else {
                const MetadataQuery query{group.title, group.year, group.kind};
                found = co_await lookup(provider, query, run);
            }
        } catch (const CancelledError&) {
            co_return;
        }
        if (!store || run.isCancelled()) co_return;
        if (found.notConnected && !offline) {
            offline = true;
            qCInfo(lcScan) << "offline: the remaining titles keep their catalogue data";
        }
        switch (found.result) {
        case Lookup::Result::matched:
            scan::applyDetails(title, *found.details);
            title.matchState = pinned != manual.cend() ? MatchState::Manual : MatchState::Matched;
            break;
        case Lookup::Result::failed:
            // The question stays open: what the title had is kept.
            if (const MediaEntry* before = previous.value(title.id)) scan::carryCatalogueData(title, *before);
            break;
        case Lookup::Result::noMatch:
            break;
        }
        titles.append(std::move(title));
    }
    if (!store || run.isCancelled()) co_return;

    keepUnreachable(titles, previousTitles, unreachable);

    // Commit.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(titles.begin(), titles.end(), [&](const MediaEntry& a, const MediaEntry& b) {
        return collator.compare(a.displayTitle(), b.displayTitle()) < 0;
    });
    LibraryDocument document;
    document.entries = std::move(titles);
    document.lastScan = store->now();
    document.scannedFolders = rootPaths;
    document.skippedFiles = outcome.skippedFiles;
    const QDateTime lastScan = *document.lastScan;
    {
        AnimatedChange animated(*store, Animation::Smooth);
        store->setDocument(std::move(document));
        store->rebuildEntries();
        store->setPhase(Phase::finished(lastScan));
    }
    (void)Persistence::save(store->m_document);
    store->pruneWatchState();
}

void LibraryStore::pruneWatchState() {
    QSet<QString> ids;
    for (const MediaEntry& e : std::as_const(m_document.entries)) ids.insert(e.id);
    WatchState watch = m_watch;
    watch.watchedMovies.intersect(ids);
    watch.watchlist.intersect(ids);
    for (auto it = watch.resume.begin(); it != watch.resume.end();)
        it = ids.contains(it.key()) ? std::next(it) : watch.resume.erase(it);
    for (auto it = watch.watchedEpisodes.begin(); it != watch.watchedEpisodes.end();) {
        const QStringList pieces = it->split(u'|', Qt::SkipEmptyParts);
        it = (!pieces.isEmpty() && ids.contains(pieces.first())) ? std::next(it) : watch.watchedEpisodes.erase(it);
    }
    setWatch(std::move(watch));
    saveWatch();
}
