#pragma once

#include "models/Library.h"
#include "models/ListDiff.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Titles as the views list them (the browse grid, a rail, the search results), one row per
// title. A new answer is applied as removes, inserts and moves, with dataChanged for rows whose
// shown fields changed.
class EntryListModel : public DiffedListModel<MediaEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The store makes them")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        EntryIDRole = Qt::UserRole + 1,
        TitleRole, // also Qt::DisplayRole: the display title
        YearRole,
        KindRole, // "movie" or "show"
        PosterRole,
        BackdropRole,
        RatingRole,
    };
    Q_ENUM(Role)

    explicit EntryListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    void apply(const QList<MediaEntry>& entries);

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const MediaEntry& entry) const override { return entry.id; }
    QList<int> changedRoles(const MediaEntry& before, const MediaEntry& after) const override;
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

    explicit HomeRailListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void apply(const QList<Rail>& rails);
    // The titles model of a rail, or null.
    EntryListModel* entries(const QString& railID) const { return m_entries.value(railID); }

protected:
    QString rowID(const QString& id) const override { return id; }
    QList<int> changedRoles(const QString&, const QString&) const override { return {}; }

private:
    QHash<QString, Rail> m_rails;
    QHash<QString, EntryListModel*> m_entries;
};
