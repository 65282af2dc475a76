#pragma once

#include "browse/ScreenPresence.h"
#include "models/Cancellation.h"
#include "models/Library.h"
#include "models/ListDiff.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class LibraryStore;

// The wanted titles of one of the wishlist page's sections, in the store's order, one row per
// item with what its poster card shows: the placeholder title the card is built from, its
// poster, and the tooltip (the overview, else the title). Changes arrive as inserts, removes and
// moves.
class WishlistItemModel : public DiffedListModel<WishlistItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The wishlist page makes them")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemIDRole = Qt::UserRole + 1,
        EntryIDRole, // the placeholder title's id, "wish:" and the item's id
        TitleRole,   // also Qt::DisplayRole
        YearRole,
        IsShowRole,
        PosterURLRole,
        ToolTipRole,
    };
    Q_ENUM(Role)

    using DiffedListModel::DiffedListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    void apply(const QList<WishlistItem>& items);
    std::optional<WishlistItem> item(const QString& id) const;

    static QString toolTip(const WishlistItem& item);

Q_SIGNALS:
    void countChanged();

protected:
    QString rowID(const WishlistItem& item) const override { return item.id; }
    QList<int> changedRoles(const WishlistItem& before, const WishlistItem& after) const override;
};

// The wishlist page's rules beside its add box: its two sections (the Plex one only for the
// Plex source), their actions, and the refresh of the Plex watchlist, started once each time
// the page comes on screen and cancelled when it leaves.
class WishlistPage : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
    Q_PROPERTY(WishlistItemModel* wishlist READ wishlist CONSTANT)
    Q_PROPERTY(WishlistItemModel* plexWatchlist READ plexWatchlist CONSTANT)
    Q_PROPERTY(bool showsPlexSection READ showsPlexSection NOTIFY showsPlexSectionChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit WishlistPage(QObject* parent = nullptr);
    explicit WishlistPage(LibraryStore* store, QObject* parent = nullptr);
    ~WishlistPage() override;

    bool onScreen() const { return m_presence.onScreen(); }
    void setOnScreen(bool on);
    WishlistItemModel* wishlist() const { return m_wishlist; }
    WishlistItemModel* plexWatchlist() const { return m_plex; }
    bool showsPlexSection() const;
    // A refresh of the Plex watchlist started by the page is running.
    bool refreshing() const { return m_refreshing; }
    // The refresh's token: a fresh one per appearance, cancelled when the page leaves.
    const CancelToken& refreshToken() const { return m_refresh; }

    // A wishlist card's menu item: the item leaves the wishlist.
    Q_INVOKABLE void remove(const QString& itemID);
    // A Plex watchlist card's menu item: the item is copied onto the wishlist.
    Q_INVOKABLE void copyToWishlist(const QString& itemID);

    void classBegin() override { m_presence.classBegin(); }
    void componentComplete() override { m_presence.componentComplete(); }

Q_SIGNALS:
    void onScreenChanged();
    void showsPlexSectionChanged();
    void refreshingChanged();

private:
    static QCoro::Task<> refresh(QPointer<WishlistPage> self, QPointer<LibraryStore> store,
                                 CancelToken cancel);
    void appear();
    void leave();
    void setRefreshing(bool on);

    QPointer<LibraryStore> m_store;
    WishlistItemModel* m_wishlist = nullptr;
    WishlistItemModel* m_plex = nullptr;
    ScreenPresence m_presence{[this] { appear(); }, [this] { leave(); }};
    bool m_appeared = false;
    bool m_refreshing = false;
    CancelToken m_refresh;
};
