#pragma once

#include "models/Library.h"
#include "models/ListDiff.h"
#include "models/Tag.h"
#include "store/StoreListModels.h"
#include "store/StoreTypes.h"

#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class LibraryStore;

// One cell of the browse grid: a title, or a folder pinned to Home (on the "Everything" page).
struct BrowseCell {
    std::optional<MediaEntry> entry;
    std::optional<LibraryTag> folder;
    int entryIndex = -1; // the title's place in the store's visible titles

    // The entry's id, or "folder:" and the folder's name.
    QString id() const;
    bool operator==(const BrowseCell&) const = default;

    // The cells of a page: the visible titles in order; on the "Everything" page with folders
    // pinned, the titles filed in a pinned folder give way to it (except the one in flight), and
    // the folders sit as one block, in pin order, after the first title.
    static QList<BrowseCell> cells(const QList<MediaEntry>& visible, const LibraryFilter& page,
                                   const QList<LibraryTag>& pinned,
                                   const std::function<QSet<QString>(const LibraryTag&)>& members,
                                   const std::optional<QString>& inFlight);
};

// The browse grid's cells over the store, kept up to date once per pass of the event loop after
// a change, as inserts, removes and moves. A cell carries the card roles of its title or its
// folder (the other kind's roles are at rest); a change of the store's facts is dataChanged of
// just the roles it touches.
class BrowseCellModel : public DiffedListModel<BrowseCell> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant filter READ filterValue WRITE setFilterValue NOTIFY filterChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int titleCount READ titleCount NOTIFY countChanged)

public:
    enum Role {
        EntryIDRole = CardRoles::EntryID,
        FolderNameRole = CardRoles::FolderName,
        CellIDRole = CardRoles::End,
        IsFolderRole,
        EntryIndexRole,
    };
    Q_ENUM(Role)

    explicit BrowseCellModel(QObject* parent = nullptr);
    // Over a store of the caller's (tests); the QML one takes the application's.
    explicit BrowseCellModel(LibraryStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    // The number of visible titles (the page header's count).
    int titleCount() const { return int(m_visible.size()); }

    QVariant filterValue() const { return QVariant::fromValue(m_filter); }
    void setFilterValue(const QVariant& value);
    const LibraryFilter& filter() const { return m_filter; }

    // Warms the posters of the `count` titles after the cell at `row`.
    Q_INVOKABLE void prefetchFrom(int row, int count) const;
    // The cell's id at a row, or empty.
    Q_INVOKABLE QString cellID(int row) const;
    Q_INVOKABLE bool isFolder(int row) const;
    // Opens the cell at `row` the way Return does: a title's page, or a folder's page.
    Q_INVOKABLE void open(int row) const;

    // Applies the store's current answer at once.
    void refresh();

Q_SIGNALS:
    void filterChanged();
    void countChanged();

protected:
    QString rowID(const BrowseCell& cell) const override { return cell.id(); }
    QList<int> changedRoles(const BrowseCell& before, const BrowseCell& after) const override;

private:
    void connectStore();
    void schedule();

    QPointer<LibraryStore> m_store;
    LibraryFilter m_filter;
    QList<MediaEntry> m_visible;
    bool m_queued = false;
};

// The folders pinned to Home, in pin order, with the folder card roles; kept up to date once per
// pass of the event loop after a change of the folders.
class FolderCardModel : public DiffedListModel<LibraryTag> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit FolderCardModel(QObject* parent = nullptr);
    // Over a store of the caller's (tests); the QML one takes the application's.
    explicit FolderCardModel(LibraryStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override { return CardRoles::folderNames(); }
    int count() const { return rowCount(); }

    // Applies the store's current folders at once.
    void refresh();

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const LibraryTag& folder) const override { return folder.name; }
    QList<int> changedRoles(const LibraryTag& before, const LibraryTag& after) const override;

private:
    QPointer<LibraryStore> m_store;
    bool m_queued = false;
};
