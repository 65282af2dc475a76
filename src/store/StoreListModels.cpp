#include "store/StoreListModels.h"

#include <QSet>

EntryListModel::EntryListModel(QObject* parent) : DiffedListModel<MediaEntry>(parent) {}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const MediaEntry& e = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return e.displayTitle();
    case EntryIDRole: return e.id;
    case YearRole: return e.year ? QVariant(*e.year) : QVariant();
    case KindRole: return rawText(e.kind);
    case PosterRole: return e.poster ? QVariant(*e.poster) : QVariant();
    case BackdropRole: return e.backdrop ? QVariant(*e.backdrop) : QVariant();
    case RatingRole: return e.rating ? QVariant(*e.rating) : QVariant();
    default: return {};
    }
}

QHash<int, QByteArray> EntryListModel::roleNames() const {
    return {{EntryIDRole, "entryID"}, {TitleRole, "title"},     {YearRole, "year"},     {KindRole, "kind"},
            {PosterRole, "poster"},   {BackdropRole, "backdrop"}, {RatingRole, "rating"}};
}

QList<int> EntryListModel::changedRoles(const MediaEntry& before, const MediaEntry& after) const {
    QList<int> roles;
    if (before.displayTitle() != after.displayTitle()) roles << Qt::DisplayRole << TitleRole;
    if (before.year != after.year) roles << YearRole;
    if (before.kind != after.kind) roles << KindRole;
    if (before.poster != after.poster) roles << PosterRole;
    if (before.backdrop != after.backdrop) roles << BackdropRole;
    if (before.rating != after.rating) roles << RatingRole;
    return roles;
}

void EntryListModel::apply(const QList<MediaEntry>& entries) {
    const qsizetype before = m_rows.size();
    applyRows(entries);
    if (m_rows.size() != before) Q_EMIT countChanged();
}

HomeRailListModel::HomeRailListModel(QObject* parent) : DiffedListModel<QString>(parent) {}

QVariant HomeRailListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const QString& id = rowAt(index.row());
    const Rail rail = m_rails.value(id);
    switch (role) {
    case Qt::DisplayRole:
    case RailIDRole: return id;
    case FilterRole: return QVariant::fromValue(rail.filter);
    case CountRole: return rail.count;
    case EntriesRole: return QVariant::fromValue(static_cast<QObject*>(m_entries.value(id)));
    default: return {};
    }
}

QHash<int, QByteArray> HomeRailListModel::roleNames() const {
    return {{RailIDRole, "railID"}, {FilterRole, "filter"}, {CountRole, "count"}, {EntriesRole, "entries"}};
}

void HomeRailListModel::apply(const QList<Rail>& rails) {
    QList<QString> ids;
    QHash<QString, Rail> byID;
    for (const Rail& r : rails) {
        if (byID.contains(r.id)) continue; // a rail's id is its identity
        ids.append(r.id);
        byID.insert(r.id, r);
    }
    // Models of new rails exist before their rows are inserted; those of gone rails go after.
    for (const Rail& r : std::as_const(byID)) {
        EntryListModel*& model = m_entries[r.id];
        if (!model) model = new EntryListModel(this);
    }
    const QHash<QString, Rail> previous = m_rails;
    m_rails = byID;
    applyRows(ids);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (byID.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_entries.erase(it);
    }
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const Rail& now = m_rails[m_rows.at(row)];
        m_entries.value(now.id)->apply(now.entries);
        const auto old = previous.constFind(now.id);
        if (old == previous.cend()) continue;
        QList<int> roles;
        if (!(old->filter == now.filter)) roles << FilterRole;
        if (old->count != now.count) roles << CountRole;
        if (roles.isEmpty()) continue;
        const QModelIndex at = index(int(row));
        Q_EMIT dataChanged(at, at, roles);
    }
}
