#pragma once

#include "detail/EntryFacts.h"
#include "models/ListDiff.h"

#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The files of one title as rows, in stored order: path, filename, badge ("S01E05", empty
// unless both numbers are known), detail (the duration when known, else the size) and
// canReveal (the file is on this computer).
class FileRowModel : public DiffedListModel<MediaFileRef> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FileRows makes it")

public:
    enum Role { PathRole = Qt::UserRole + 1, FilenameRole, BadgeRole, DetailRole, CanRevealRole };
    Q_ENUM(Role)

    using DiffedListModel::DiffedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    void apply(const QList<MediaFileRef>& files);

protected:
    QString rowID(const MediaFileRef& file) const override { return file.path; }
    QList<int> changedRoles(const MediaFileRef& before, const MediaFileRef& after) const override;
};

// The files section of a title's page: its rows, how many there are and their total size, and
// the two actions of a row.
class FileRows : public EntryFacts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FileRowModel* files READ files CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // The size text of all files together ("Zero KB" for none).
    Q_PROPERTY(QString totalSize READ totalSize NOTIFY changed)

public:
    explicit FileRows(LibraryStore* store = nullptr, QObject* parent = nullptr);

    FileRowModel* files() const { return m_model; }
    int count() const { return m_model->rowCount(); }
    QString totalSize() const;

    // Opens the file of `path` through the store, as a file of this title.
    Q_INVOKABLE void open(const QString& path);
    // Shows the file of `path` in the file manager; a server file has no folder, so nothing
    // happens for it. True when the file manager was asked.
    Q_INVOKABLE bool reveal(const QString& path);

    // "S%02dE%02d" when both numbers are known, else empty.
    static QString badge(const MediaFileRef& file);
    // The duration text when the duration is known and positive, else the size text.
    static QString detail(const MediaFileRef& file);
    // The size text of the sum of the files' sizes.
    static QString totalSizeText(const QList<MediaFileRef>& files);

    // Shows a file in the file manager (tests put their own in; the default is ShowInFolder).
    using Revealer = std::function<bool(const QUrl&)>;
    static void setRevealer(Revealer revealer);

protected:
    void update() override;

private:
    std::optional<MediaFileRef> file(const QString& path) const;

    FileRowModel* m_model;
};
