#pragma once

#include "models/Library.h"
#include "models/ListDiff.h"
#include "models/Tag.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class LibraryStore;

// The facts the views' cards show, as roles of the list models they read: a title's card (the
// entry models and the browse grid's title cells) and a folder's card (the grid's folder cells
// and the Home page's folders). A change of the store touches only the roles `follow` names for
// it; a change of a title itself is found by comparing its values.
namespace CardRoles {

enum Role {
    EntryID = Qt::UserRole + 1,
    Title, // the display title
    Year,  // empty when unknown
    Kind,  // "movie" or "show"
    Poster,
    Backdrop,
    Rating,
    IsShow,
    EpisodeCount,
    Unmatched,
    PosterURL, // the custom poster if any, else the title's, as text
    Progress,
    IsWatched,
    IsWatchLater,
    IsNew,
    TagColors, // the colours of the folders the title is filed in, in folder order
    HasFiles,
    HasCustomPoster,
    CanReveal, // the first file is on this computer
    FolderName,
    FolderColor,
    FolderCount,   // titles filed in the folder
    FolderPosters, // up to three poster addresses
    FolderTitles,  // the display titles of the newest three, joined with ", "
    FolderNewest,  // the latest date a title filed in it was added; invalid when none
    End,
};

// The names QML reads the title roles and the folder roles by.
QHash<int, QByteArray> entryNames();
QHash<int, QByteArray> folderNames();

// A role's value for a title or a folder; without a store, the store's facts are at rest.
QVariant entryValue(const LibraryStore* store, const MediaEntry& entry, int role);
QVariant folderValue(const LibraryStore* store, const LibraryTag& folder, int role);

// The title roles whose values differ between two versions of one title.
QList<int> changedBetween(const LibraryStore* store, const MediaEntry& before, const MediaEntry& after);

// Calls `touched` with the roles a change of the store may have changed, for as long as
// `context` lives; the one place that knows which store changes reach which card facts.
void follow(LibraryStore* store, QObject* context, const std::function<void(const QList<int>&)>& touched);

} // namespace CardRoles

// Titles as the views list them (a Home rail, later the search results), one row per title, with
// the card roles. A new answer is applied as removes, inserts and moves, with dataChanged for
// rows whose shown fields changed; a change of the store's facts is dataChanged of just the roles
// it touches.
class EntryListModel : public DiffedListModel<MediaEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The store makes them")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        EntryIDRole = CardRoles::EntryID,
        TitleRole = CardRoles::Title, // also Qt::DisplayRole
        YearRole = CardRoles::Year,
        KindRole = CardRoles::Kind,
        PosterRole = CardRoles::Poster,
        BackdropRole = CardRoles::Backdrop,
        RatingRole = CardRoles::Rating,
    };
    Q_ENUM(Role)

    // Over a store of the caller's, whose facts the card roles read and follow; none at rest.
    explicit EntryListModel(LibraryStore* store = nullptr, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void apply(const QList<MediaEntry>& entries);

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const MediaEntry& entry) const override { return entry.id; }
    QList<int> changedRoles(const MediaEntry& before, const MediaEntry& after) const override;

private:
    QPointer<LibraryStore> m_store;
};

// The Home page's rails, one row per rail in the store's order. Each row carries its titles as a
// list model of its own, kept for the rail's life so that its rows animate too.
class HomeRailListModel : public DiffedListModel<QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The store makes it")

public:
    struct Rail {
        QString id;
        LibraryFilter filter;
        QList<MediaEntry> entries;
        int count = 0; // titles the filter selects from the whole library

        bool operator==(const Rail&) const = default;
    };

    enum Role {
        RailIDRole = Qt::UserRole + 1, // also Qt::DisplayRole
        FilterRole,
        CountRole,
        EntriesRole, // an EntryListModel
    };
    Q_ENUM(Role)

    // The rails' titles models read the card facts of `store`.
    explicit HomeRailListModel(LibraryStore* store = nullptr, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void apply(const QList<Rail>& rails);
    // The titles model of a rail, or null.
    EntryListModel* entries(const QString& railID) const { return m_entries.value(railID); }

protected:
    QString rowID(const QString& id) const override { return id; }
    QList<int> changedRoles(const QString&, const QString&) const override { return {}; }

private:
    QPointer<LibraryStore> m_store;
    QHash<QString, Rail> m_rails;
    QHash<QString, EntryListModel*> m_entries;
};
