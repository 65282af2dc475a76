#pragma once

#include "models/RawEnum.h"

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

// The enumerations the views and the store share. In QML they are the scoped enumerations of
// the type Library in Vantile.Store: Library.Title, Library.Plex, Library.Dark.
namespace StoreEnums {
Q_NAMESPACE
QML_NAMED_ELEMENT(Library)

// The browse grid's sort order.
enum class SortOrder { Title, RecentlyAdded, Rating, Year, Size };
Q_ENUM_NS(SortOrder)

// Where the library comes from: the user's folders or a Plex Media Server.
enum class LibrarySource { Local, Plex };
Q_ENUM_NS(LibrarySource)

// The appearance the user chose; system follows the desktop.
enum class AppAppearance { System, Light, Dark };
Q_ENUM_NS(AppAppearance)

// What a browse page or a home rail shows.
enum class FilterKind {
    All,
    Movies,
    Shows,
    Watchlist,
    InProgress,
    Unwatched,
    AvailableOffline,
    Genre,
    Tag,
    PlexLibrary
};
Q_ENUM_NS(FilterKind)

// The scan or load phase's case.
enum class PhaseKind { Idle, Scanning, Matching, Finished, Failed };
Q_ENUM_NS(PhaseKind)

// The animation preset the views apply to a change the store makes.
enum class Animation { None, Smooth, Bouncy, Snappy };
Q_ENUM_NS(Animation)

} // namespace StoreEnums

using StoreEnums::AppAppearance;
using StoreEnums::LibrarySource;
using StoreEnums::SortOrder;

template <> struct RawValues<SortOrder> {
    static constexpr std::array table{std::pair{SortOrder::Title, std::string_view("title")},
                                      std::pair{SortOrder::RecentlyAdded, std::string_view("recentlyAdded")},
                                      std::pair{SortOrder::Rating, std::string_view("rating")},
                                      std::pair{SortOrder::Year, std::string_view("year")},
                                      std::pair{SortOrder::Size, std::string_view("size")}};
};
template <> struct RawValues<LibrarySource> {
    static constexpr std::array table{std::pair{LibrarySource::Local, std::string_view("local")},
                                      std::pair{LibrarySource::Plex, std::string_view("plex")}};
};
template <> struct RawValues<AppAppearance> {
    static constexpr std::array table{std::pair{AppAppearance::System, std::string_view("system")},
                                      std::pair{AppAppearance::Light, std::string_view("light")},
                                      std::pair{AppAppearance::Dark, std::string_view("dark")}};
};

inline constexpr std::array allSortOrders{SortOrder::Title, SortOrder::RecentlyAdded, SortOrder::Rating,
                                          SortOrder::Year, SortOrder::Size};
inline constexpr std::array allLibrarySources{LibrarySource::Local, LibrarySource::Plex};

// The sort menu's label of an order ("Recently added").
QString sortOrderLabel(SortOrder order);

// A browse filter: its kind and, for genre, tag (folder) and Plex library, the name it selects.
// Equal when the kind is equal and, for the named kinds, the name is too.
struct LibraryFilter {
    Q_GADGET
    QML_VALUE_TYPE(libraryFilter)
    Q_PROPERTY(StoreEnums::FilterKind kind MEMBER kind)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString symbol READ symbol)
public:
    using Kind = StoreEnums::FilterKind;

    Kind kind = Kind::All;
    QString name; // empty for the kinds without a name

    LibraryFilter() = default;
    explicit LibraryFilter(Kind k, QString n = {}) : kind(k), name(hasName(k) ? std::move(n) : QString()) {}

    static LibraryFilter genre(const QString& name) { return LibraryFilter(Kind::Genre, name); }
    static LibraryFilter tag(const QString& name) { return LibraryFilter(Kind::Tag, name); }
    static LibraryFilter plexLibrary(const QString& name) { return LibraryFilter(Kind::PlexLibrary, name); }

    static bool hasName(Kind k) { return k == Kind::Genre || k == Kind::Tag || k == Kind::PlexLibrary; }

    // "Everything", "Movies" ... or the name it carries.
    QString label() const;
    // The system symbol the views draw beside the label.
    QString symbol() const;

    bool operator==(const LibraryFilter& other) const {
        return kind == other.kind && (!hasName(kind) || name == other.name);
    }
};
size_t qHash(const LibraryFilter& filter, size_t seed = 0);

// How far the library's scan or load has come (LibraryStore::Phase).
struct LibraryPhase {
    Q_GADGET
    QML_VALUE_TYPE(libraryPhase)
    Q_PROPERTY(StoreEnums::PhaseKind kind MEMBER kind)
    Q_PROPERTY(int found MEMBER found)
    Q_PROPERTY(int done MEMBER done)
    Q_PROPERTY(int total MEMBER total)
    Q_PROPERTY(QString current MEMBER current)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(QString message MEMBER message)
public:
    using Kind = StoreEnums::PhaseKind;

    Kind kind = Kind::Idle;
    int found = 0;   // scanning
    int done = 0;    // matching
    int total = 0;   // matching
    QString current; // scanning, matching
    QDateTime date;  // finished
    QString message; // failed

    static LibraryPhase idle() { return {}; }
    static LibraryPhase scanning(int found, const QString& current);
    static LibraryPhase matching(int done, int total, const QString& current);
    static LibraryPhase finished(const QDateTime& date);
    static LibraryPhase failed(const QString& message);

    bool operator==(const LibraryPhase&) const = default;
};
