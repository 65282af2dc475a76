#pragma once

#include "plex/PlexAccount.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

// The account's servers as the views list them, one row per server in the account's order.
// A new list is applied row by row, servers matched by identifier: rows that went are removed,
// new ones inserted, rows whose place changed moved, and changed fields reported with
// dataChanged, so a view keeps its scroll position, selection and row animations. Main thread.
class PlexServerListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // also Qt::DisplayRole
        IdentifierRole,              // the server's client identifier
        ConnectionsRole,             // its address texts, in the order to try them
        ConnectionCountRole,
    };
    Q_ENUM(Role)

    explicit PlexServerListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PlexAccount::Server>& servers() const { return m_servers; }
    // Makes the rows `servers`, by the smallest steps described above.
    void apply(const QList<PlexAccount::Server>& servers);

private:
    void update(int row, const PlexAccount::Server& server);

    QList<PlexAccount::Server> m_servers;
};
