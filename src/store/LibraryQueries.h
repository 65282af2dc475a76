#pragma once

// The store's queries over a read-only snapshot of its inputs: browse filters and sort orders,
// the grid's list, the sidebar's lists and the footer's totals, the Home rails, what is being
// watched, recommendations, related titles and search, with the answers they keep.

#include "store/LibraryStore.h"

#include <QCollatorSortKey>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The stored inputs the queries read, as bits of a set.
namespace QueryInput {
enum : unsigned {
    Entries = 1u << 0,
    Watch = 1u << 1,
    Tags = 1u << 2,
    Offline = 1u << 3,  // the titles available offline
    Arrivals = 1u << 4, // the arrivals and the one in flight
    // Read from the snapshot itself on every question, so they need no revision:
    SortOrder = 1u << 5,
    AirDates = 1u << 6, // how many episode air dates have passed
    Landings = 1u << 7, // how many landed arrivals have left their landing window
    OfflinePlex = 1u << 8,
};
inline constexpr int revisioned = 5; // the first five have revisions
inline constexpr unsigned all = Entries | Watch | Tags | Offline | Arrivals;
} // namespace QueryInput

// What each kept answer reads: the one list of the inputs an answer depends on.
namespace QueryReads {
using namespace QueryInput;
inline constexpr unsigned facts = Entries;
inline constexpr unsigned landingEnds = Arrivals;
inline constexpr unsigned progress = Entries | Watch | AirDates;
inline constexpr unsigned order = Entries; // with the order asked for
inline constexpr unsigned selection = Entries | Watch | Tags | Offline;
inline constexpr unsigned folderCounts = Entries | Tags;
inline constexpr unsigned timedSelection = selection | AirDates; // in progress, unwatched
inline constexpr unsigned grid =
    Entries | Watch | Tags | Offline | Arrivals | AirDates | Landings | QueryInput::SortOrder;
inline constexpr unsigned rails = grid | OfflinePlex;
// The lists of genres, libraries, films and shows, the total size and the search.
inline constexpr unsigned titles = Entries;
inline constexpr unsigned missing = Entries | AirDates;
inline constexpr unsigned watching = Entries | Watch | AirDates;
} // namespace QueryReads

// What the queries read, taken from the store for one question. The containers share their data
// with the store's, so taking a snapshot copies nothing.
struct QuerySnapshot {
    QList<MediaEntry> entries;
    WatchState watch;
    TagStore tags;
    QSet<QString> offlineAvailableIDs;
    QList<LibraryStore::Arrival> arrivals;
    std::optional<QString> arrivalInFlight;
    SortOrder sortOrder = SortOrder::Title;
    LibraryFilter browseFilter; // what the grid shows
    bool offlinePlex = false;   // a server library while the server cannot be reached
    QDateTime now;
};

// Answers each question afresh from the snapshot it is given, or from an answer it kept: an
// answer is kept with the revisions of the inputs it read (changed() counts them), and a later
// question whose inputs have the same revisions gets it back.
class LibraryQueries {
public:
    using HomeRail = LibraryStore::HomeRail;
    using Arrival = LibraryStore::Arrival;

    // Inputs of the QueryInput set changed; the answers that read them are computed again.
    void changed(unsigned inputs);
    // Off: every question is computed afresh (the kept answers are checked against fresh ones).
    void setKeepsAnswers(bool on) { m_enabled = on; }

    QList<MediaEntry> filtered(const QuerySnapshot& in, const QList<MediaEntry>& list,
                               const LibraryFilter& filter);
    QList<MediaEntry> sorted(const QuerySnapshot& in, const QList<MediaEntry>& list);
    QList<MediaEntry> visibleEntries(const QuerySnapshot& in);
    int count(const QuerySnapshot& in, const LibraryFilter& filter);
    QStringList genres(const QuerySnapshot& in);
    QStringList plexLibraries(const QuerySnapshot& in);
    QList<MediaEntry> movies(const QuerySnapshot& in);
    QList<MediaEntry> shows(const QuerySnapshot& in);
    qint64 totalMissing(const QuerySnapshot& in);
    qint64 totalSize(const QuerySnapshot& in);

    QList<HomeRail> homeRails(const QuerySnapshot& in);
    QStringList railGenres(const QuerySnapshot& in);
    QList<MediaEntry> currentlyWatching(const QuerySnapshot& in);
    static bool isNew(const QuerySnapshot& in, const MediaEntry& entry);
    static QList<MediaEntry> recommendations(const QuerySnapshot& in, const MediaEntry& after, int limit);
    static QList<MediaEntry> related(const QuerySnapshot& in, const MediaEntry& to, int limit);
    QList<MediaEntry> results(const QuerySnapshot& in, const QString& text);

    // The arrivals' part of the grid: boxed titles left out, landed ones pinned first.
    static QSet<QString> pendingArrivalIDs(const QList<Arrival>& arrivals);
    static QList<MediaEntry> hidingBoxed(const QuerySnapshot& in, const QList<MediaEntry>& list);
    static QList<MediaEntry> pinningLanded(const QuerySnapshot& in, const QList<MediaEntry>& list);
    static std::optional<QDateTime> recentlyLanded(const QuerySnapshot& in, const MediaEntry& entry);

private:
    // Facts of the library's titles, by position in `entries`, for one entries revision.
    struct Facts {
        std::vector<qint64> airDates; // every episode air date, ms since the epoch
        std::vector<qint64> sizes;    // sum of file sizes
        std::vector<int> years;       // year number, 0 when absent
        bool haveTitleKeys = false;
        QList<QCollatorSortKey> titleKeys;
        bool haveSearch = false;
        QStringList titleKeysNormalised; // normalizeKey of the display title
        QList<QStringList> foldedGenres, foldedCast, foldedEpisodes;
    };

    // The revisions of the inputs an answer reads (zero for the others), and the values of
    // those read from the snapshot.
    struct Key {
        std::array<quint64, QueryInput::revisioned> revisions{};
        int sortOrder = -1;
        qint64 airDatesPassed = -1;
        qint64 landingsPassed = -1;
        bool offlinePlex = false;
        bool operator==(const Key&) const = default;
    };
    Key key(const QuerySnapshot& in, unsigned reads);

    template <class K, class Value> struct Memo {
        std::optional<K> key;
        Value value{};

        template <class F> const Value& get(bool enabled, const K& k, F&& compute) {
            if (!enabled || !key || !(*key == k)) {
                value = compute();
                key = k;
            }
            return value;
        }
    };

    std::shared_ptr<Facts> facts(const QuerySnapshot& in);
    const QList<QCollatorSortKey>& titleKeys(const QuerySnapshot& in, Facts& facts);
    qint64 airDatesPassed(const QuerySnapshot& in);
    qint64 landingsPassed(const QuerySnapshot& in);
    std::vector<double> progressOfEntries(const QuerySnapshot& in);
    std::vector<int> entriesOrder(const QuerySnapshot& in, SortOrder order);
    static bool selects(const QuerySnapshot& in, const MediaEntry& e, const LibraryFilter& filter,
                        const std::function<double()>& progress);
    std::vector<int> selection(const QuerySnapshot& in, const LibraryFilter& filter);
    // The number of titles filed in each folder, by folder name, from one walk over the titles.
    const QHash<QString, int>& folderCounts(const QuerySnapshot& in);
    static bool isEntriesList(const QuerySnapshot& in, const QList<MediaEntry>& list);
    static QSet<QString> boxedIDs(const QuerySnapshot& in);

    std::array<quint64, QueryInput::revisioned> m_revisions{1, 1, 1, 1, 1};
    bool m_enabled = true;

    Memo<Key, std::shared_ptr<Facts>> m_facts;
    // Sort keys by display title, kept across revisions so that one changed title costs one key.
    QHash<QString, QCollatorSortKey> m_titleKeyByText;
    QHash<QString, QString> m_normalisedByText;
    // Instants at which an answer that reads the time turns: the end of the landing window of
    // landed arrivals (the air dates are facts). Answers keep the count of those passed.
    Memo<Key, std::vector<qint64>> m_landingEnds;
    Memo<Key, std::vector<double>> m_progress;
    Memo<std::pair<Key, int>, std::vector<int>> m_order; // with the order asked for
    QHash<LibraryFilter, std::pair<Key, std::vector<int>>> m_selections;
    Memo<std::pair<Key, LibraryFilter>, QList<MediaEntry>> m_visible;
    Memo<Key, QList<HomeRail>> m_rails;
    Memo<Key, QStringList> m_genres, m_plexLibraries, m_railGenres;
    Memo<Key, QList<MediaEntry>> m_movies, m_shows;
    Memo<Key, qint64> m_totalSize, m_totalMissing;
    Memo<Key, QHash<QString, int>> m_folderCounts;
    Memo<Key, QList<MediaEntry>> m_currentlyWatching;
    Memo<std::pair<Key, QString>, QList<MediaEntry>> m_results;
};
