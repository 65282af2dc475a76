/*
 * Turns lists of folder paths into model rows, pairing each path with a short display name. New
 * lists go through the base model's diff, which finds rows by path, so the raw path must reach the
 * row unchanged.
 */
#include "settings/SettingsFolders.h"

#include <QDir>
#include <QFileInfo>

SettingsFolder SettingsFolder::of(const QString& path) {
    // Cleaning drops a trailing slash, which would leave no file name: "/media/Films/" gives
    // "Films". The root "/" has no last component and shows as itself.
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    return {path, name.isEmpty() ? clean : name};
}

void SettingsFolderModel::apply(const QStringList& paths) {
    QList<SettingsFolder> rows;
    rows.reserve(paths.size());
    for (const QString& path : paths)
        rows.append(SettingsFolder::of(path));
    const int before = rowCount();
    applyRows(rows);
    // Swapping one folder for another keeps the count, so no signal goes out.
    if (rowCount() != before) Q_EMIT countChanged();
}

QVariant SettingsFolderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) return {};
    const SettingsFolder& row = rowAt(index.row());
    switch (role) {
    case PathRole:
        return row.path;
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsFolderModel::roleNames() const {
    return {{PathRole, "path"}, {NameRole, "name"}};
}

QList<int> SettingsFolderModel::changedRoles(const SettingsFolder& before,
                                             const SettingsFolder& after) const {
    return before.name == after.name ? QList<int>() : QList<int>{NameRole};
}
