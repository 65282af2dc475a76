#pragma once

#include "models/Library.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LibraryStore;

// What a part of the detail page shows of one title, read from the store by the title's id and
// read again whenever the store changes what the title is or how it is watched. Subclasses
// compute their facts in update() and notify with changed().
class EntryFacts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the page makes its own")
    Q_PROPERTY(QString entryID READ entryID WRITE setEntryID NOTIFY entryIDChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
public:
    // `store` null: the application's store.
    explicit EntryFacts(LibraryStore* store = nullptr, QObject* parent = nullptr);

    QString entryID() const { return m_entryID; }
    void setEntryID(const QString& id);
    bool exists() const { return m_entry.has_value(); }

    LibraryStore* store() const { return m_store; }
    const std::optional<MediaEntry>& entry() const { return m_entry; }

Q_SIGNALS:
    void entryIDChanged();
    void changed();

protected:
    // Called after the title was read again (also when it no longer exists).
    virtual void update() {}
    // Reads the title again, calls update() and says changed().
    void reload();

private:
    LibraryStore* m_store;
    QString m_entryID;
    std::optional<MediaEntry> m_entry;
};
