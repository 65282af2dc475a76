#pragma once

#include "store/StoreListModels.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LibraryStore;

// The search page's answer: the store's results for the term, asked once per change of the
// term or of the library's titles, and read from that one answer by the heading's count, the
// grid (a list model that takes a new answer as removes, inserts and moves, never a reset for a
// small change) and the empty card.
class SearchResults : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString term READ term WRITE setTerm NOTIFY termChanged)
    Q_PROPERTY(EntryListModel* model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)

public:
    // Over the application's store.
    explicit SearchResults(QObject* parent = nullptr);
    // Over a store of the caller's (tests, benchmarks).
    explicit SearchResults(LibraryStore* store, QObject* parent = nullptr);

    const QString& term() const { return m_term; }
    void setTerm(const QString& term);
    EntryListModel* model() const { return m_model; }
    int count() const { return m_count; }
    // The count as "%lld" writes it.
    QString countText() const;

    // Asks the store once and applies the answer at once.
    void refresh();
    // How many times the store was asked (one per change of the term or of the titles).
    int refreshCount() const { return m_refreshes; }

Q_SIGNALS:
    void termChanged();
    void countChanged();

private:
    void schedule();

    QPointer<LibraryStore> m_store;
    EntryListModel* m_model = nullptr;
    QString m_term;
    int m_count = 0;
    int m_refreshes = 0;
    bool m_queued = false;
};
