/*
 * Shows a list of servers as a flat Qt model and changes it to a new list without a model reset,
 * so views can keep their selection and position. apply() first removes rows that are gone, then
 * marks which servers are new, then inserts or moves rows from the top, while update() reports
 * changed contents. Rows are matched by identifier, and repeated identifiers by count. Each change
 * to the rows has to stay between its begin and end call.
 */
#include "plex/PlexServerListModel.h"

#include <QStringList>

#include <utility>

namespace {

QStringList addressTexts(const QList<QUrl>& connections) {
    QStringList texts;
    texts.reserve(connections.size());
    for (const QUrl& url : connections)
        texts.append(url.toString(QUrl::FullyEncoded));
    return texts;
}

} // namespace

PlexServerListModel::PlexServerListModel(QObject* parent) : QAbstractListModel(parent) {}

int PlexServerListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_servers.size());
}

QVariant PlexServerListModel::data(const QModelIndex& index, int role) const {
    // The row test refuses an index kept from before the list shrank.
    if (!index.isValid() || index.model() != this || index.row() >= m_servers.size()) return {};
    const PlexAccount::Server& server = m_servers.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return server.name;
    case IdentifierRole:
        return server.id;
    case ConnectionsRole:
        return addressTexts(server.connections);
    case ConnectionCountRole:
        return int(server.connections.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> PlexServerListModel::roleNames() const {
    return {
        {NameRole, "name"},
        {IdentifierRole, "identifier"},
        {ConnectionsRole, "connections"},
        {ConnectionCountRole, "connectionCount"},
    };
}

void PlexServerListModel::apply(const QList<PlexAccount::Server>& servers) {
    // Also covers two empty lists, so the first fill below has at least one row and its range is
    // valid.
    if (servers == m_servers) return;
    const int count = int(servers.size());

    // Wholesale: the first fill, and emptying.
    if (m_servers.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, count - 1);
        m_servers = servers;
        endInsertRows();
        return;
    }
    if (servers.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, int(m_servers.size()) - 1);
        m_servers.clear();
        endRemoveRows();
        return;
    }

    // Rows whose server is no longer listed go, bottom up in runs. With an identifier listed
    // more than once, its first rows are the ones kept.
    QHash<QString, int> wanted;
    // Counts, not a set: with rows A, A, B and a new list of just A, the first A is kept and the
    // other two rows go.
    for (const PlexAccount::Server& server : servers)
        ++wanted[server.id];
    QList<bool> keep(m_servers.size());
    for (qsizetype row = 0; row < m_servers.size(); ++row) {
        // An identifier that is not listed is added here with 0, which reads as not kept.
        int& left = wanted[m_servers.at(row).id];
        keep[row] = left > 0;
        if (left > 0) --left;
    }
    // Going upwards, a removal shifts only rows already handled, so keep still matches the rows
    // left to visit.
    for (int last = int(m_servers.size()) - 1; last >= 0;) {
        if (keep.at(last)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !keep.at(first - 1))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_servers.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Which of the new list's servers have a row now (the first ones of an identifier).
    QHash<QString, int> present;
    for (const PlexAccount::Server& server : std::as_const(m_servers))
        ++present[server.id];
    QList<bool> isNew(count);
    for (int i = 0; i < count; ++i) {
        int& left = present[servers.at(i).id];
        isNew[i] = left == 0;
        if (left > 0) --left;
    }

    // Row by row from the top: new servers are inserted in runs, the others moved up into place.
    for (int i = 0; i < count;) {
        if (isNew.at(i)) {
            int end = i;
            while (end < count && isNew.at(end))
                ++end;
            beginInsertRows(QModelIndex(), i, end - 1);
            for (int k = i; k < end; ++k)
                m_servers.insert(k, servers.at(k));
            endInsertRows();
            i = end;
            continue;
        }
        int from = i;
        // Needs no bounds check: the server is not new, so the counts above guarantee a row with
        // its identifier at i or below.
        while (m_servers.at(from).id != servers.at(i).id)
            ++from;
        if (from != i) {
            // The row always moves up, so i is both Qt's destination and the final position. From
            // A, B, C to C, A, B takes one move, from 2 to 0.
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
            m_servers.move(from, i);
            endMoveRows();
        }
        // Only the identifier was matched, so name and addresses may still differ.
        update(i, servers.at(i));
        ++i;
    }
}

void PlexServerListModel::update(int row, const PlexAccount::Server& server) {
    PlexAccount::Server& current = m_servers[row];
    QList<int> roles;
    if (current.name != server.name) roles << Qt::DisplayRole << NameRole;
    if (current.connections != server.connections) {
        roles << ConnectionsRole;
        // Swapping one address for another changes the list but not its count.
        if (current.connections.size() != server.connections.size()) roles << ConnectionCountRole;
    }
    // Stored before the signal, because views read data() again in response to it.
    current = server;
    if (roles.isEmpty()) return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
}
