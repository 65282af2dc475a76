#pragma once

// The scan and match: the library folders walked, each title looked up in a catalogue, and the
// library document built from what was found. It reads no store: the store hands it what a run
// reads and commits the document it gives.

#include "metadata/MetadataProvider.h"
#include "models/Cancellation.h"
#include "models/Library.h"
#include "store/StoreTypes.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class LibraryScan {
public:
    // Smaller files are skipped (20 MiB).
    static constexpr qint64 minimumBytes = 20'971'520;

    // What the lookups of a run read, asked for once the folders are walked.
    struct Matching {
        std::shared_ptr<const MetadataProviding> provider;
        // Asked once, before the lookups, whether it can be reached: offline, no title is asked.
        QUrl catalogueAddress;
        QList<MediaEntry> previous;            // the library before the run
        QHash<QString, QString> manualMatches; // title id -> catalogue id
        QSet<QString> showPins;                // ids of film groups that are series
        std::function<QDateTime()> now;
    };
    using Report = std::function<void(const LibraryPhase&)>;

    // One run over `roots`: the phases it passes through go to `report` (scanning, matching, or
    // failed with the walk's error), and the document it built comes back, its titles in
    // display-title order. None when cancelled, when the walk failed or when `matching` gave
    // none.
    static QCoro::Task<std::optional<LibraryDocument>> run(QList<QUrl> roots,
                                                           std::function<std::optional<Matching>()> matching,
                                                           Report report, CancelToken cancel);

    // A film group's files as season-1 episodes, in natural file-name order.
    static QList<MediaFileRef> numberedAsEpisodes(QList<MediaFileRef> files);
    // Copies a catalogue record into a title; the caller sets the match state.
    static void applyDetails(MediaEntry& entry, const MetadataDetails& details);
    // The catalogue fields, metaID and match state of `from`, for a title whose lookup failed.
    static void carryCatalogueData(MediaEntry& entry, const MediaEntry& from);
    // "show:" and the normalised title.
    static QString showID(const QString& title);

    LibraryScan() = default;
    // Cancels the run in progress.
    ~LibraryScan();
    LibraryScan(const LibraryScan&) = delete;
    LibraryScan& operator=(const LibraryScan&) = delete;

    // The run in progress: the next one cancels it.
    const std::optional<CancelToken>& task() const { return m_task; }
    void setTask(std::optional<CancelToken> task) { m_task = std::move(task); }
    void cancelTask() {
        if (m_task) m_task->cancel();
    }

    // Where the catalogue clients send their requests (the public services unless set).
    const CatalogueAddresses& addresses() const { return m_addresses; }
    void setAddresses(const CatalogueAddresses& addresses) { m_addresses = addresses; }
    // Runs that have returned, committed or not.
    int runsEnded() const { return m_runsEnded; }
    void runEnded() { ++m_runsEnded; }

private:
    std::optional<CancelToken> m_task;
    CatalogueAddresses m_addresses;
    int m_runsEnded = 0;
};
