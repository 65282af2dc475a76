#pragma once

#include "models/Library.h"
#include "models/ListDiff.h"
#include "store/LibraryStore.h"
#include "store/StoreListModels.h"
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

// The resume hero of the title watched most recently: one row with the card roles and the
// hero's own, or no row when nothing is being watched.
class ResumeHeroModel : public EntryListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The views make it")

public:
    enum Role {
        ResumeLabelRole = CardRoles::End + 1,
        ResumesRole,
        LeftOffAtRole,
        HasEpisodeRole,
        SeasonRole,
        EpisodeRole,
        EpisodeTitleRole,
        HeroEnd,
    };
    Q_ENUM(Role)

    explicit ResumeHeroModel(LibraryStore* store, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Reads the title watched last and where it stands afresh.
    void refresh();

protected:
    // One hero, whichever title it shows: another title is a change of its roles, so the view
    // keeps its item.
    QString rowID(const MediaEntry&) const override { return QStringLiteral("hero"); }
    QList<int> changedRoles(const MediaEntry& before, const MediaEntry& after) const override;

private:
    QPointer<LibraryStore> m_heroStore;
    QVariantList m_values; // the hero roles' values, in role order
};

// The sidebar's sections in order: title, rows (kind "filter" with filter, or "wishlist"; label,
// symbol, count, selected). "Folders" holds no rows: the folders' own section stands there.
struct SidebarSection {
    QString title;
    QVariantList rows;
};

class SidebarSectionModel : public DiffedListModel<SidebarSection> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The views make it")

public:
    using Section = SidebarSection;
    enum Role { TitleRole = Qt::UserRole + 1, RowsRole };
    Q_ENUM(Role)

    using DiffedListModel::DiffedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    void apply(const QList<Section>& sections) { applyRows(sections); }

protected:
    QString rowID(const Section& section) const override { return section.title; }
    QList<int> changedRoles(const Section& before, const Section& after) const override;
};

// The sort orders in menu order: order, label, orderSymbol (the check mark for the current one),
// current.
class SortOrderModel : public DiffedListModel<SortOrder> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The views make it")

public:
    enum Role { OrderRole = Qt::UserRole + 1, LabelRole, SymbolRole, CurrentRole };
    Q_ENUM(Role)

    explicit SortOrderModel(QObject* parent = nullptr);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Marks `current`.
    void setCurrent(SortOrder current);

protected:
    QString rowID(const SortOrder& order) const override { return QString::number(int(order)); }
    QList<int> changedRoles(const SortOrder&, const SortOrder&) const override { return {}; }

private:
    SortOrder m_current = SortOrder::Title;
};

// The actions the library views' cards, rows and banners take, straight on the store, and what
// the banners, the sidebar and the footer read of it beyond its properties, shaped for QML. The
// cards and the resume hero read their facts as roles of list models (BrowseCellModel,
// EntryListModel, FolderCardModel, ResumeHeroModel), the sidebar and the sort menu theirs from
// models of their own, and the rest are properties; each tells of a change only when a store
// change it reads fires (one table in LibraryViews.cpp says which).
//
// In QML it is the singleton LibraryViews of Vantile.Library, over the application's store.
class LibraryViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(ResumeHeroModel* resumeHero READ resumeHero CONSTANT)
    Q_PROPERTY(SidebarSectionModel* sidebarSections READ sidebarSections CONSTANT)
    Q_PROPERTY(SortOrderModel* sortOrders READ sortOrders CONSTANT)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY sortLabelChanged)
    Q_PROPERTY(QString scanHeadline READ scanHeadline NOTIFY scanHeadlineChanged)
    Q_PROPERTY(int pendingArrivalCount READ pendingArrivalCount NOTIFY pendingArrivalCountChanged)
    // shows, movies, files, onDisk, missing, hasMissing, local, updated (empty unless finished).
    Q_PROPERTY(QVariantMap footer READ footer NOTIFY footerChanged)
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
    // Every folder with whether the title is filed in it: name, color, checked (asked as its menu
    // opens).
    Q_INVOKABLE QVariantList folderChoices(const QString& entryID) const;
    Q_INVOKABLE void toggleFolder(const QString& entryID, const QString& folderName);
    Q_INVOKABLE void newFolder(const QString& entryID);
    // A drop on the card of `targetID`: the id under our own type, else the plain text. Makes a
    // folder of the two titles (on the next pass of the event loop) and answers true when the
    // drop names another title; changes nothing otherwise.
    Q_INVOKABLE bool dropOnto(const QString& targetID, const QString& ownTypeText, const QString& plainText);

    // ---- Home page

    ResumeHeroModel* resumeHero() const { return m_hero; }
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
    int pendingArrivalCount() const;

    // ---- banners and footer

    QString scanHeadline() const;
    Q_INVOKABLE static QString maskToken(const QString& message);
    QVariantMap footer() const;
    Q_INVOKABLE void retryLoad();
    Q_INVOKABLE void reconnect();

    // ---- sidebar and sort menu

    SidebarSectionModel* sidebarSections() const { return m_sidebar; }
    // A filter of that kind (Library.Genre ...) and name, for QML.
    Q_INVOKABLE QVariant filterOf(int kind, const QString& name = QString()) const;
    Q_INVOKABLE void chooseFilter(const QVariant& filter);
    Q_INVOKABLE void chooseWishlist();
    SortOrderModel* sortOrders() const { return m_sortOrders; }
    QString sortLabel() const;
    Q_INVOKABLE void chooseSortOrder(int order);

    // A shared shadow picture and the room it keeps around its shape.
    Q_INVOKABLE static QString shadowSource(int radius, int blur);
    Q_INVOKABLE static int shadowPadding(int blur);

    // ---- episode card

    // "%02d" of the episode number.
    Q_INVOKABLE static QString twoDigits(qint64 number);
    Q_INVOKABLE static QString byteCount(qint64 bytes);
    Q_INVOKABLE static QString abbreviatedDate(const QDateTime& date);

    // What the views show beyond the cards, each told of on its own.
    enum class Fact { Hero, Sidebar, SortOrders, SortLabel, ScanHeadline, PendingArrivals, Offline, Footer };

Q_SIGNALS:
    void offlineChanged();
    void sortLabelChanged();
    void scanHeadlineChanged();
    void pendingArrivalCountChanged();
    void footerChanged();
    void ambientArtworkChanged();

private:
    void refresh(const QList<Fact>& facts);
    QList<SidebarSectionModel::Section> sections() const;
    void updateAmbientArtwork();
    std::optional<MediaEntry> find(const QString& entryID) const;

    QPointer<LibraryStore> m_store;
    ResumeHeroModel* m_hero = nullptr;
    SidebarSectionModel* m_sidebar = nullptr;
    SortOrderModel* m_sortOrders = nullptr;
    // The values last told of, by fact.
    QHash<Fact, QVariant> m_told;
    Revealer m_revealer;
    QUrl m_ambientArtwork;
    bool m_ambientQueued = false;
    mutable QHash<QString, qsizetype> m_index;
    mutable bool m_indexValid = false;
};
