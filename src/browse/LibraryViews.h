#pragma once

#include "models/Library.h"
#include "store/LibraryStore.h"
#include "store/StoreTypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// The actions the library views' cards, rows and banners take, straight on the store, and what
// the banners, the sidebar and the footer read of it beyond its properties, shaped for QML. The
// cards read their facts as roles of the list models (BrowseCellModel, EntryListModel,
// FolderCardModel). Every answer is read afresh; `revision` moves whenever something an answer
// reads may have changed, so a binding that names it follows:
//
//     readonly property var totals: LibraryViews.revision, LibraryViews.footer()
//
// In QML it is the singleton LibraryViews of Vantile.Library, over the application's store.
class LibraryViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY revisionChanged)
    Q_PROPERTY(QString entryMimeType READ entryMimeType CONSTANT)
    // The store the answers come from; the views read the store's properties through it, so a
    // test can hand the views a store of its own.
    Q_PROPERTY(LibraryStore* store READ store CONSTANT)
    // The artwork the window's backdrop blurs: the backdrop of the title whose page is open, else
    // of the title watched last; none while backdrops are switched off or no title has one.
    Q_PROPERTY(QUrl ambientArtwork READ ambientArtwork NOTIFY ambientArtworkChanged)
    // The browse grid's card width and the room between its columns.
    Q_PROPERTY(double gridCardWidth READ gridCardWidth CONSTANT)
    Q_PROPERTY(double gridSpacing READ gridSpacing CONSTANT)

public:
    explicit LibraryViews(LibraryStore* store, QObject* parent = nullptr);
    static LibraryViews* create(QQmlEngine* engine, QJSEngine*);
    // Shows a file in the file manager (tests put their own in).
    using Revealer = std::function<bool(const QUrl&)>;
    void setRevealer(Revealer revealer) { m_revealer = std::move(revealer); }

    LibraryStore* store() const { return m_store; }
    int revision() const { return m_revision; }
    bool offline() const;
    QString entryMimeType() const;
    QUrl ambientArtwork() const { return m_ambientArtwork; }

    // ---- cards

    // Whether the chosen external player takes the title's first file (asked as its menu opens).
    Q_INVOKABLE bool canOpenExternally(const QString& entryID) const;
    Q_INVOKABLE void open(const QString& entryID);
    Q_INVOKABLE void toggleWatched(const QString& entryID);
    Q_INVOKABLE void toggleWatchLater(const QString& entryID);
    Q_INVOKABLE void resume(const QString& entryID);
    Q_INVOKABLE void openExternally(const QString& entryID);
    Q_INVOKABLE void choosePoster(const QString& entryID);
    Q_INVOKABLE void resetPoster(const QString& entryID);
    Q_INVOKABLE void changeMatch(const QString& entryID);
    Q_INVOKABLE bool showInFolder(const QString& entryID);
    Q_INVOKABLE void prefetchDetail(const QString& entryID);
    // Every folder with whether the title is filed in it: name, checked.
    Q_INVOKABLE QVariantList folderChoices(const QString& entryID) const;
    Q_INVOKABLE void toggleFolder(const QString& entryID, const QString& folderName);
    Q_INVOKABLE void newFolder(const QString& entryID);
    // A drop on the card of `targetID`: the id under our own type, else the plain text. Makes a
    // folder of the two titles (on the next pass of the event loop) and answers true when the
    // drop names another title; changes nothing otherwise.
    Q_INVOKABLE bool dropOnto(const QString& targetID, const QString& ownTypeText, const QString& plainText);

    // ---- Home page

    // The resume hero of the most recently watched title: found, entryID, title, posterURL,
    // progress, resumeLabel, resumes, leftOffAt, hasEpisode, season, episode, episodeTitle.
    Q_INVOKABLE QVariantMap hero() const;
    // The number of cards of each Home rail, in rail order.
    Q_INVOKABLE QVariantList railLengths() const;
    Q_INVOKABLE QString railEntryID(int rail, int item) const;
    Q_INVOKABLE void prefetchRail(int rail, int item) const;
    // The Home cursor's next place: {rail, item}, or null when there are no rails.
    Q_INVOKABLE QVariant moveOnRails(const QVariant& cursor, int direction) const;
    // The grid cursor's next cell, or -1 when there are no cells.
    Q_INVOKABLE int moveInGrid(int cursor, int direction, int count, int columns) const;
    Q_INVOKABLE int gridColumns(double width) const;
    Q_INVOKABLE double gridColumnWidth(double width) const;
    static double gridCardWidth();
    static double gridSpacing();
    // True the first time ever (and records it under "seenArrowHint").
    Q_INVOKABLE bool revealHintIfFirstTime();
    Q_INVOKABLE int pendingArrivalCount() const;

    // ---- banners and footer

    Q_INVOKABLE QString scanHeadline() const;
    Q_INVOKABLE static QString maskToken(const QString& message);
    // shows, movies, files, onDisk, missing, local, updated (empty unless finished).
    Q_INVOKABLE QVariantMap footer() const;
    Q_INVOKABLE void retryLoad();
    Q_INVOKABLE void reconnect();

    // ---- sidebar and sort menu

    // The sidebar's sections: title, rows (kind "filter" with filter, or "wishlist"; label,
    // symbol, count, selected).
    Q_INVOKABLE QVariantList sidebarSections() const;
    // A filter of that kind (Library.Genre ...) and name, for QML.
    Q_INVOKABLE QVariant filterOf(int kind, const QString& name = QString()) const;
    Q_INVOKABLE void chooseFilter(const QVariant& filter);
    Q_INVOKABLE void chooseWishlist();
    // The sort orders in menu order: order, label, symbol (the check mark for the current one),
    // current.
    Q_INVOKABLE QVariantList sortOrders() const;
    Q_INVOKABLE QString sortLabel() const;
    Q_INVOKABLE void chooseSortOrder(int order);

    // A shared shadow picture and the room it keeps around its shape.
    Q_INVOKABLE static QString shadowSource(int radius, int blur);
    Q_INVOKABLE static int shadowPadding(int blur);

    // ---- episode card

    // "%02d" of the episode number.
    Q_INVOKABLE static QString twoDigits(qint64 number);
    Q_INVOKABLE static QString byteCount(qint64 bytes);
    Q_INVOKABLE static QString abbreviatedDate(const QDateTime& date);

Q_SIGNALS:
    void revisionChanged();
    void ambientArtworkChanged();

private:
    void bump();
    void updateAmbientArtwork();
    std::optional<MediaEntry> find(const QString& entryID) const;

    QPointer<LibraryStore> m_store;
    int m_revision = 0;
    bool m_bumpQueued = false;
    Revealer m_revealer;
    QUrl m_ambientArtwork;
    bool m_ambientQueued = false;
    mutable QHash<QString, qsizetype> m_index;
    mutable bool m_indexValid = false;
};
