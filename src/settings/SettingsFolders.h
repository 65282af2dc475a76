#pragma once

#include "models/ListDiff.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// One folder of the settings window's folder lists: its path (the row's identity) and the name
// shown above it, the path's last component.
struct SettingsFolder {
    QString path;
    QString name;

    static SettingsFolder of(const QString& path);
    bool operator==(const SettingsFolder&) const = default;
};

// The library folders or the offline folders, in the store's order; rows come and go as inserts
// and removes, so the views can animate them.
class SettingsFolderModel : public DiffedListModel<SettingsFolder> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window's state makes them")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { PathRole = Qt::UserRole + 1, NameRole };
    Q_ENUM(Role)

    using DiffedListModel::DiffedListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    void apply(const QStringList& paths);

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const SettingsFolder& row) const override { return row.path; }
    QList<int> changedRoles(const SettingsFolder& before, const SettingsFolder& after) const override;
};
