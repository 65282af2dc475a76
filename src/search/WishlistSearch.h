#pragma once

#include "browse/CandidateModel.h"
#include "metadata/MetadataProvider.h"
#include "models/Cancellation.h"
#include "search/PauseTimer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class LibraryStore;

// The catalogue hits the wishlist's add box lists, at most eight, in the store's order: one row
// per hit with what the row shows and whether the hit's id is already on the wishlist.
class CandidateListModel : public CandidateModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The add box makes it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { AddedRole = FirstOwnRole };
    Q_ENUM(Role)

    static constexpr int maxRows = 8;

    explicit CandidateListModel(LibraryStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // Shows the first eight of `hits`.
    void apply(const QList<MetadataCandidate>& hits);
    // The hit shown at `row`, or none.
    std::optional<MetadataCandidate> at(int row) const;

    // Whether an item of the store's wishlist has that id.
    static bool isAdded(const LibraryStore* store, const QString& id);

Q_SIGNALS:
    void countChanged();

private:
    QPointer<LibraryStore> m_store;
};

// The wishlist's add box: the text, the search it starts after a pause, and what shows under
// the field. Every edit cancels the pending search; a text shorter than two user-perceived
// characters once trimmed of white space other than line breaks searches nothing; any other
// waits 0.35 s of no edits, then asks the store, and only a search that no edit overtook (checked
// after the pause and after the search) shows its hits.
class WishlistSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(CandidateListModel* results READ results CONSTANT)
    // No hits to list, text in the field (as typed) and no search pending: "No matches.".
    Q_PROPERTY(bool showsNoMatches READ showsNoMatches NOTIFY stateChanged)
    // Whether the last change of the hits came from a finished search (the box animates those).
    Q_PROPERTY(bool lastChangeAnimated READ lastChangeAnimated NOTIFY lastChangeAnimatedChanged)

public:
    using Search = std::function<QCoro::Task<QList<MetadataCandidate>>(QString)>;

    static constexpr std::chrono::milliseconds pause{350};

    // Over the application's store.
    explicit WishlistSearch(QObject* parent = nullptr);
    // Over a store of the caller's; the timer and the search are the store's and the event
    // loop's unless a test sets its own.
    explicit WishlistSearch(LibraryStore* store, QObject* parent = nullptr);
    ~WishlistSearch() override;

    void setPauseTimer(std::unique_ptr<PauseTimer> timer);
    void setSearch(Search search);

    const QString& query() const { return m_query; }
    void setQuery(const QString& text);
    bool searching() const { return m_searching; }
    CandidateListModel* results() const { return m_results; }
    // Every hit of the last finished search, also those past the eighth.
    const QList<MetadataCandidate>& hits() const { return m_hits; }
    bool showsNoMatches() const;
    bool lastChangeAnimated() const { return m_animated; }

    // The clear button: no text and no hits.
    Q_INVOKABLE void clear();
    // The row's Add button: the hit goes on the wishlist (a hit already there changes nothing).
    Q_INVOKABLE void add(int row);

    // The number of user-perceived characters (grapheme clusters) of a text.
    static int perceivedLength(const QString& text);

Q_SIGNALS:
    void queryChanged();
    void searchingChanged();
    void stateChanged();
    void lastChangeAnimatedChanged();

private:
    static QCoro::Task<> run(QPointer<WishlistSearch> self, Search search, QString text, CancelToken cancel);
    void setHits(const QList<MetadataCandidate>& hits, bool animated);
    void setSearching(bool on);

    QPointer<LibraryStore> m_store;
    CandidateListModel* m_results = nullptr;
    std::unique_ptr<PauseTimer> m_timer;
    Search m_search;
    QString m_query;
    QList<MetadataCandidate> m_hits;
    bool m_searching = false;
    bool m_animated = false;
    // The pending search's token; a fresh one per search, cancelled by the next edit.
    CancelToken m_pending;
};
