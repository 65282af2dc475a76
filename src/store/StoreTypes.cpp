/*
 * Gives sort orders and library filters their display texts and symbol names, and hashes filters
 * so that they can serve as keys. The switches have no default, so a compiler can warn when a new
 * enum value lacks a case.
 */
#include "store/StoreTypes.h"

#include <QHashFunctions>

QString sortOrderLabel(SortOrder order) {
    switch (order) {
    case SortOrder::Title:
        return QStringLiteral("Title");
    case SortOrder::RecentlyAdded:
        return QStringLiteral("Recently added");
    case SortOrder::Rating:
        return QStringLiteral("Rating");
    case SortOrder::Year:
        return QStringLiteral("Year");
    case SortOrder::Size:
        return QStringLiteral("Size on disk");
    }
    // Reached only by a number outside the enum, for instance from an unchecked cast, which gives
    // an empty label.
    return {};
}

QString LibraryFilter::label() const {
    switch (kind) {
    case Kind::All:
        return QStringLiteral("Everything");
    case Kind::Movies:
        return QStringLiteral("Movies");
    case Kind::Shows:
        return QStringLiteral("TV Shows");
    case Kind::Watchlist:
        return QStringLiteral("Watch later");
    case Kind::InProgress:
        return QStringLiteral("Continue watching");
    case Kind::Unwatched:
        return QStringLiteral("Unwatched");
    case Kind::AvailableOffline:
        return QStringLiteral("Available offline");
    case Kind::Genre:
    case Kind::Tag:
    case Kind::PlexLibrary:
        // These kinds have no fixed text: a Tag filter named "Noir" is labelled "Noir", while its
        // symbol is still that of its kind.
        return name;
    }
    return {};
}

QString LibraryFilter::symbol() const {
    switch (kind) {
    case Kind::All:
        return QStringLiteral("square.grid.2x2");
    case Kind::Movies:
        return QStringLiteral("film");
    case Kind::Shows:
        return QStringLiteral("tv");
    case Kind::Watchlist:
        return QStringLiteral("bookmark");
    case Kind::InProgress:
        return QStringLiteral("play.circle");
    case Kind::Unwatched:
        return QStringLiteral("circle");
    case Kind::AvailableOffline:
        return QStringLiteral("externaldrive.fill.badge.checkmark");
    case Kind::Genre:
        return QStringLiteral("theatermasks");
    case Kind::Tag:
        return QStringLiteral("tag.fill");
    case Kind::PlexLibrary:
        return QStringLiteral("rectangle.stack");
    }
    return {};
}

size_t qHash(const LibraryFilter& filter, size_t seed) {
    // The name counts only for kinds that carry one, so a leftover name on another kind does not
    // change its hash. Filters that compare equal must hash equal, so a field added to the
    // comparison may be left out here, but a field it ignores must not be added.
    return qHashMulti(seed, int(filter.kind), LibraryFilter::hasName(filter.kind) ? filter.name : QString());
}
