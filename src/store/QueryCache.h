#pragma once

// The store's kept answers (its own files only). Each answer is stored with the revisions of
// the inputs it read; a read with the same revisions returns it, any other recomputes.

#include "store/LibraryStore.h"

#include <QCollatorSortKey>
#include <QHash>

#include <optional>
#include <tuple>
#include <vector>

// Facts of the library's titles, by position in `entries`, for one entries revision.
struct LibraryStore::QueryFacts {
    std::vector<qint64> airDates; // every episode air date, ms since the epoch
    std::vector<qint64> sizes;    // sum of file sizes
    std::vector<int> years;       // year number, 0 when absent
    bool haveTitleKeys = false;
    QList<QCollatorSortKey> titleKeys;
    bool haveSearch = false;
    QStringList titleKeysNormalised; // normalizeKey of the display title
    QList<QStringList> foldedGenres, foldedCast, foldedEpisodes;
};

class LibraryStore::QueryCache {
public:
    // Revisions of the stored inputs, counted by their change signals.
    quint64 entries = 1;
    quint64 watch = 1;
    quint64 tags = 1;
    quint64 offline = 1;
    quint64 arrivals = 1;
    bool enabled = true;

    template <class Key, class Value> struct Memo {
        std::optional<Key> key;
        Value value{};

        template <class F> const Value& get(const QueryCache& cache, const Key& k, F&& compute) {
            if (!cache.enabled || !key || !(*key == k)) {
                value = compute();
                key = k;
            }
            return value;
        }
    };

    Memo<quint64, std::shared_ptr<QueryFacts>> facts;
    // Sort keys by display title, kept across revisions so that one changed title costs one key.
    QHash<QString, QCollatorSortKey> titleKeyByText;
    QHash<QString, QString> normalisedByText;

    // Instants at which an answer that reads the time turns: air dates and the end of the
    // landing window of landed arrivals. Answers keep the count of those passed.
    Memo<quint64, std::vector<qint64>> landingEnds;

    using WatchKey = std::tuple<quint64, quint64, qint64>; // entries, watch, air dates passed
    Memo<WatchKey, std::vector<double>> progress;
    Memo<std::tuple<quint64, int>, std::vector<int>> order; // entries, sort order

    // Everything a filter, rail or grid reads.
    using AllKey = std::tuple<quint64, quint64, quint64, quint64, quint64, qint64, qint64, int>;
    QHash<LibraryFilter, std::pair<AllKey, std::vector<int>>> selections;
    Memo<std::tuple<AllKey, LibraryFilter, bool>, QList<MediaEntry>> visible;
    Memo<std::tuple<AllKey, int, bool>, QList<LibraryStore::HomeRail>> rails;
    Memo<quint64, QStringList> genres, plexLibraries, railGenres;
    Memo<quint64, QList<MediaEntry>> movies, shows;
    Memo<quint64, qint64> totalSize;
    Memo<std::pair<quint64, qint64>, qint64> totalMissing;
    Memo<WatchKey, QList<MediaEntry>> currentlyWatching;
    Memo<std::pair<quint64, QString>, QList<MediaEntry>> results;
};
