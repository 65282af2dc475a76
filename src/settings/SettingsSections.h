#pragma once

#include "store/StoreTypes.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LibraryStore;

// The settings window's sections, in the column's order: each with its heading (title and
// one-line description; the ticket section and the Advanced group draw their own) and whether
// it shows for the library's source. The local folders and the catalogue choice show for a
// library of folders, the offline copies for a Plex one, in their place.
namespace SettingsSections {

struct Section {
    QString id;
    QString title;
    QString description;
    // Shown for this source only; none: for both.
    std::optional<LibrarySource> only;

    bool shown(LibrarySource source) const { return !only || *only == source; }
};

// Every section, in order.
const QList<Section>& all();
// The ids of the sections shown for the source, in order.
QStringList shown(LibrarySource source);

} // namespace SettingsSections

// The sections as rows (every one of them, always in the same order), with a role that says
// whether the row shows for the store's library source now; a change of source changes that
// role only, so the panes stay as they are.
class SettingsSectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window's state makes it")

public:
    enum Role { SectionIDRole = Qt::UserRole + 1, TitleRole, DescriptionRole, ShownRole };
    Q_ENUM(Role)

    explicit SettingsSectionModel(LibraryStore* store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The ids of the rows shown now, in order.
    Q_INVOKABLE QStringList shownIDs() const;

private:
    LibrarySource source() const;
    void sourceChanged();

    QPointer<LibraryStore> m_store;
    LibrarySource m_source = LibrarySource::Local;
};
