// Loading the library from the Plex server.

#include "store/PlexLibrary.h"

#include "net/Web.h"
#include "plex/Connectivity.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Episode requests in flight at once: one batch of shows.
constexpr qsizetype episodeBatch = 6;

// The offset is the show's position in load()'s entry list. It travels with the answer so that the
// episodes are written back to the title they were asked for.
struct ShowEpisodes {
    qsizetype offset = 0;
    PlexClient::Episodes episodes;
};

// One show's episodes; a failure leaves the show without episodes and files.
QCoro::Task<ShowEpisodes> episodesOf(PlexClient client, QString ratingKey, qsizetype offset,
                                     CancelToken cancel) {
    ShowEpisodes out;
    out.offset = offset;
    try {
        out.episodes = co_await client.episodes(ratingKey, cancel);
    } catch (const CancelledError&) {
        // Cancellation is passed on, so that load() ends instead of taking the show for one
        // without episodes.
        throw;
    } catch (...) {
        out.episodes = PlexClient::Episodes();
    }
    co_return out;
}

// Rethrows the kept exception to pick a text by its type. The handlers are tried in order, so a
// PlexError gives its own description before what() is considered.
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

QCoro::Task<> PlexLibrary::load() {
    if (m_host.demoMode()) co_return;
    // Only the latest load commits: starting one cancels the one that runs.
    m_load.cancel();
    m_load = CancelToken();
    // The run keeps its own token, because a later load() replaces m_load and the member would
    // then answer for the wrong run.
    const CancelToken run = m_load;
    QPointer<PlexLibrary> self(this);
    // Counts the end of the run on each way out from here on, early returns included. The pointer
    // is checked because the library may be destroyed while the coroutine is suspended.
    struct Ended {
        QPointer<PlexLibrary>& plex;
        ~Ended() {
            if (plex) ++plex->m_loadsEnded;
        }
    } ended{self};

    const std::optional<PlexClient> client = this->client();
    if (!client) {
        m_host.setPhase(LibraryPhase::failed(QStringLiteral("Connect a Plex server in Settings first.")));
        co_return;
    }
    m_host.setPhase(LibraryPhase::scanning(0, QStringLiteral("Contacting Plex…")));

    QList<MediaEntry> entries;
    std::exception_ptr error;
    try {
        const QList<PlexClient::Section> sections = co_await client->sections(run);
        for (const PlexClient::Section& section : sections) {
            if (!self || run.isCancelled()) co_return;
            m_host.setPhase(LibraryPhase::scanning(int(entries.size()), section.title));
            // One failing section fails the whole load: titles gathered so far are dropped and
            // never committed.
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
        const LibraryDocument& cached = m_host.document();
        if (connectivity && connectivity->isOffline() && !cached.entries.isEmpty())
            m_host.setPhase(LibraryPhase::finished(cached.lastScan.value_or(m_host.now())));
        else
            m_host.setPhase(LibraryPhase::failed(describe(error)));
        m_host.indexLocalCopies();
        co_return;
    }

    // Positions stay valid through the batches, since the list is neither resized nor sorted until
    // they are done.
    QList<qsizetype> shows;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].kind == MediaKind::Show) shows.append(i);
    const qsizetype total = shows.size();
    // With 14 shows the batches cover 0 to 5, 6 to 11 and 12 to 13. Each is awaited in full before
    // the next begins.
    for (qsizetype start = 0; start < total; start += episodeBatch) {
        const qsizetype end = std::min(start + episodeBatch, total);
        m_host.setPhase(LibraryPhase::matching(int(start), int(total), entries[shows[start]].title));
        // A QCoro task starts when it is called, so filling the vector puts the whole batch in
        // flight. Awaiting the tasks in turn below only collects their answers.
        std::vector<QCoro::Task<ShowEpisodes>> batch;
        batch.reserve(size_t(end - start));
        for (qsizetype k = start; k < end; ++k) {
            const qsizetype offset = shows[k];
            // "plex:123" becomes "123", and a missing metaID becomes an empty key.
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
    // Titles that compare equal, such as two that differ only in case, keep the order in which the
    // server listed them.
    std::stable_sort(entries.begin(), entries.end(), [&](const MediaEntry& a, const MediaEntry& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    // The document is built aside and committed whole, so no partly loaded library reaches the
    // host.
    LibraryDocument document;
    document.entries = std::move(entries);
    document.lastScan = m_host.now();
    m_host.commit(std::move(document));
    setLastRefresh(m_host.now());
    m_host.loaded();
    m_host.indexLocalCopies();
}
