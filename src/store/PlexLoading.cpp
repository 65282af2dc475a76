// Loading the library from the Plex server, and the reload that chooses between a Plex load and
// the folders.

#include "net/Web.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "plex/Connectivity.h"
#include "store/StoreInternal.h"

#include <QCollator>

#include <algorithm>
#include <exception>
#include <vector>

VANTILE_LOCAL_LOG(lcPlexLoad, "plex-load")

namespace {

// Episode requests in flight at once: one batch of shows.
constexpr qsizetype episodeBatch = 6;

struct ShowEpisodes {
    qsizetype offset = 0;
    PlexClient::Episodes episodes;
};

// One show's episodes; a failure leaves the show without episodes and files.
QCoro::Task<ShowEpisodes> episodesOf(PlexClient client, QString ratingKey, qsizetype offset, CancelToken cancel) {
    ShowEpisodes out;
    out.offset = offset;
    try {
        out.episodes = co_await client.episodes(ratingKey, cancel);
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        out.episodes = PlexClient::Episodes();
    }
    co_return out;
}

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlexClient::PlexError& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return TransportError::message(TransportError::Code::unknown);
}

} // namespace

void LibraryStore::reloadDetached() { startDetached(reload(), lcPlexLoad()); }

QCoro::Task<> LibraryStore::reload() {
    if (m_librarySource == LibrarySource::Plex) {
        co_await loadFromPlex();
        co_return;
    }
    if (!m_document.entries.isEmpty()) {
        rebuildEntries();
        setPhase(m_document.lastScan ? Phase::finished(*m_document.lastScan) : Phase::idle());
        co_return;
    }
    rescan();
}

QCoro::Task<> LibraryStore::loadFromPlex() {
    if (demoMode()) co_return;
    // Only the latest load commits: starting one cancels the one that runs.
    m_plexLoad.cancel();
    m_plexLoad = CancelToken();
    const CancelToken run = m_plexLoad;
    QPointer<LibraryStore> self(this);
    struct Ended {
        QPointer<LibraryStore>& store;
        ~Ended() {
            if (store) ++store->m_plexLoadsEnded;
        }
    } ended{self};

    const std::optional<PlexClient> client = plexClient();
    if (!client) {
        setPhase(Phase::failed(QStringLiteral("Connect a Plex server in Settings first.")));
        co_return;
    }
    setPhase(Phase::scanning(0, QStringLiteral("Contacting Plex…")));

    QList<MediaEntry> entries;
    std::exception_ptr error;
    try {
        const QList<PlexClient::Section> sections = co_await client->sections(run);
        for (const PlexClient::Section& section : sections) {
            if (!self || run.isCancelled()) co_return;
            setPhase(Phase::scanning(int(entries.size()), section.title));
            entries += co_await client->items(section, run);
        }
    } catch (const CancelledError&) {
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || run.isCancelled()) co_return;
    if (error) {
        // The cached library stays; offline it is shown as if freshly loaded.
        const Connectivity* connectivity = Connectivity::Instance::current();
        if (connectivity && connectivity->isOffline() && !m_document.entries.isEmpty())
            setPhase(Phase::finished(m_document.lastScan.value_or(now())));
        else
            setPhase(Phase::failed(describe(error)));
        indexLocalCopies();
        co_return;
    }

    QList<qsizetype> shows;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].kind == MediaKind::Show) shows.append(i);
    const qsizetype total = shows.size();
    for (qsizetype start = 0; start < total; start += episodeBatch) {
        const qsizetype end = std::min(start + episodeBatch, total);
        setPhase(Phase::matching(int(start), int(total), entries[shows[start]].title));
        std::vector<QCoro::Task<ShowEpisodes>> batch;
        batch.reserve(size_t(end - start));
        for (qsizetype k = start; k < end; ++k) {
            const qsizetype offset = shows[k];
            QString ratingKey = entries[offset].metaID.value_or(QString());
            ratingKey.remove(QStringLiteral("plex:"));
            batch.push_back(episodesOf(*client, ratingKey, offset, run));
        }
        try {
            for (QCoro::Task<ShowEpisodes>& child : batch) {
                ShowEpisodes result = co_await std::move(child);
                if (!self || run.isCancelled()) co_return;
                MediaEntry& show = entries[result.offset];
                show.episodes = std::move(result.episodes.guide);
                show.files = std::move(result.episodes.files);
            }
        } catch (const CancelledError&) {
            co_return;
        }
        if (!self || run.isCancelled()) co_return;
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const MediaEntry& a, const MediaEntry& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    LibraryDocument document;
    document.entries = std::move(entries);
    document.lastScan = now();
    const QDateTime loadedAt = *document.lastScan;
    {
        AnimatedChange animated(*this, Animation::Smooth);
        setDocument(std::move(document));
        rebuildEntries();
        setPhase(Phase::finished(loadedAt));
    }
    setLastPlexRefresh(now());
    reconcileWishlist();
    warmArtwork();
    indexLocalCopies();
}
