#pragma once

// The user's folders as the views show and change them: the sidebar's folder rows, a title's
// folder chips, the folder editor and the new-folder sheet. Every change goes to the store's
// folder operations (which animate and save it), each given the folder as the store holds it at
// that moment, looked up by name.

#include "models/Tag.h"
#include "store/LibraryStore.h"
#include "store/StoreListModels.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace FolderRules {

// The folder of that name as the store holds it now.
std::optional<LibraryTag> current(const LibraryStore& store, const QString& name);
// Whether a folder other than `except` has the name (trimmed of white space and new lines) in
// any letter case.
bool nameTaken(const LibraryStore& store, const QString& name, const QString& except);
// The new-folder sheet's test for its "Create" button: spaces and tabs off both ends leave
// something. The store trims again, new lines too.
bool canCreate(const QString& name);
// The new-folder sheet's explanation, naming the title it was asked for from when there is one.
QString explanation(const LibraryStore& store, const QString& entryID);
// Opens the folder's browse page: no title page, no search, no wishlist, then the folder.
void open(LibraryStore& store, const QString& name);

} // namespace FolderRules

// One row of the sidebar's folders.
struct FolderRow {
    LibraryTag tag;
    int count = 0; // titles of the library filed in it
    bool selected = false;
    bool pinned = false;
};

// The sidebar's folder rows by name (the store's allTags), each with its count, whether its
// browse page is shown and whether it is on Home; kept up to date once per pass of the event
// loop after a change of the folders, the titles or the browse page.
class FolderRowModel : public DiffedListModel<FolderRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FolderViews makes it")

public:
    enum Role { NameRole = Qt::UserRole + 1, ColorIDRole, ColorRole, CountRole, SelectedRole, PinnedRole };
    Q_ENUM(Role)

    explicit FolderRowModel(LibraryStore* store, QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Applies the store's current folders at once.
    void refresh();

protected:
    QString rowID(const FolderRow& row) const override { return row.tag.name; }
    QList<int> changedRoles(const FolderRow& before, const FolderRow& after) const override;

private:
    void schedule();
    QPointer<LibraryStore> m_store;
    bool m_queued = false;
};

// The folders one title is filed in, by name, as chips: name, colorID, color. Follows the
// store once per pass of the event loop, by inserts and removes.
class FolderChipModel : public DiffedListModel<LibraryTag> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString entryID READ entryID WRITE setEntryID NOTIFY entryIDChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, ColorIDRole, ColorRole };
    Q_ENUM(Role)

    explicit FolderChipModel(QObject* parent = nullptr);
    explicit FolderChipModel(LibraryStore* store, QObject* parent = nullptr);

    QString entryID() const { return m_entryID; }
    void setEntryID(const QString& id);
    int count() const { return rowCount(); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    void refresh();

Q_SIGNALS:
    void entryIDChanged();
    void countChanged();

protected:
    QString rowID(const LibraryTag& tag) const override { return tag.name; }
    QList<int> changedRoles(const LibraryTag& before, const LibraryTag& after) const override;

private:
    QPointer<LibraryStore> m_store;
    QString m_entryID;
    bool m_queued = false;
};

// The folder editor's view of one folder, held by name: its colour and pin as the store has
// them now, and the editor's actions on it.
class FolderEditing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folderName READ folderName WRITE setFolderName NOTIFY folderNameChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY folderChanged)
    Q_PROPERTY(QString colorID READ colorID NOTIFY folderChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY folderChanged)
    // The line under the name after a refused Save; empty otherwise.
    Q_PROPERTY(QString warning READ warning NOTIFY warningChanged)

public:
    explicit FolderEditing(QObject* parent = nullptr);
    explicit FolderEditing(LibraryStore* store, QObject* parent = nullptr);

    QString folderName() const { return m_name; }
    void setFolderName(const QString& name);
    bool exists() const;
    QString colorID() const;
    bool pinned() const;
    QString warning() const { return m_warning; }

    Q_INVOKABLE void recolor(const QString& colorID);
    Q_INVOKABLE void togglePinned();
    Q_INVOKABLE void deleteFolder();
    // Renames the folder to `typed` (the store trims it). True when the sheet may close: renamed,
    // or nothing to do (blank, unchanged, the folder gone). False, with the warning, when another
    // folder has the name.
    Q_INVOKABLE bool save(const QString& typed);
    Q_INVOKABLE void clearWarning();

Q_SIGNALS:
    void folderNameChanged();
    void folderChanged();
    void warningChanged();

private:
    std::optional<LibraryTag> folder() const;
    void setWarning(const QString& text);

    QPointer<LibraryStore> m_store;
    QString m_name;
    QString m_warning;
};

// What the folder views do beyond their models, shaped for QML.
//
// In QML it is the singleton FolderViews of Vantile.Library, over the application's store.
class FolderViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(FolderRowModel* rows READ rows CONSTANT)
    // The palette in order: id, color.
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    // The title the open new-folder request files into the new folder; empty for none.
    Q_PROPERTY(QString requestedEntryID READ requestedEntryID NOTIFY newFolderRequestChanged)

public:
    explicit FolderViews(LibraryStore* store, QObject* parent = nullptr);
    static FolderViews* create(QQmlEngine* engine, QJSEngine*);

    FolderRowModel* rows() const { return m_rows; }
    static QVariantList palette();
    QString requestedEntryID() const;

    // The sidebar's inline field: the draft as typed.
    Q_INVOKABLE void createFromDraft(const QString& draft);
    Q_INVOKABLE void open(const QString& name);
    Q_INVOKABLE void togglePinned(const QString& name);
    Q_INVOKABLE void deleteFolder(const QString& name);
    Q_INVOKABLE bool isPinned(const QString& name) const;

    // The new-folder sheet.
    Q_INVOKABLE static bool canCreate(const QString& name) { return FolderRules::canCreate(name); }
    Q_INVOKABLE QString explanation(const QString& entryID) const;
    // Nothing for a name of only spaces and tabs; otherwise the store's createFolder.
    Q_INVOKABLE bool createFolder(const QString& name, const QString& colorID, const QString& entryID);

    Q_INVOKABLE static QColor color(const QString& colorID);

Q_SIGNALS:
    void newFolderRequestChanged();

private:
    QPointer<LibraryStore> m_store;
    FolderRowModel* m_rows = nullptr;
};
