#pragma once

#include "store/StoreTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LibraryStore;
class QJSEngine;
class QQmlEngine;

// The main window's page, worked out from the store's navigation fields, and the steps back
// out of it. It owns no navigation state: the store's selectedEntryID, searchText,
// showingWishlist and browseFilter decide, in that order of precedence.
//
// In QML it is the singleton Navigation of Vantile.App.
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Page page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString detailEntryID READ detailEntryID NOTIFY pageChanged)
    Q_PROPERTY(QVariant pageFilter READ pageFilter NOTIFY pageChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY pageChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)

public:
    enum class Page { Browse, Detail, Home, Search, Wishlist };
    Q_ENUM(Page)

    // A page and what it shows.
    struct Route {
        Page page = Page::Home;
        std::optional<LibraryFilter> filter; // browse
        QString entryID;                     // detail
        bool operator==(const Route&) const = default;
    };

    explicit Navigation(LibraryStore* store, QObject* parent = nullptr);

    static void setInstance(Navigation* navigation);
    static Navigation* instance();
    static Navigation* create(QQmlEngine*, QJSEngine*);

    // The search text, without the spaces and tabs around it, is not empty.
    static bool searching(const LibraryStore& store);
    // The first that holds: a selected title that exists, a search, the wishlist, a browse
    // filter, else Home.
    static Route route(const LibraryStore& store);
    // Whether the header's back button shows: a selection, any search text (untrimmed) or a
    // browse filter; the wishlist alone does not count.
    static bool canGoBack(const LibraryStore& store);

    Page page() const { return m_route.page; }
    QString detailEntryID() const { return m_route.entryID; }
    QVariant pageFilter() const;
    bool searching() const;
    bool canGoBack() const;

    // Escape: clears one level, the first set of selection, search (trimmed), wishlist, filter.
    Q_INVOKABLE void escape();
    // The header's back button: the same levels, the search text tested untrimmed.
    Q_INVOKABLE void back();
    // Home: no filter, no selection, no search text.
    Q_INVOKABLE void goHome();
    // Sets the browse filter only (the Library menu's filter items).
    Q_INVOKABLE void showFilter(StoreEnums::FilterKind kind);
    Q_INVOKABLE void toggleSidebar();
    Q_INVOKABLE void closeSidebar();

Q_SIGNALS:
    void pageChanged();
    void canGoBackChanged();

private:
    void update();

    QPointer<LibraryStore> m_store;
    Route m_route;
    bool m_canGoBack = false;
};
