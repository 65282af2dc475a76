#pragma once

#include "library/Extras.h"
#include "models/Cancellation.h"
#include "models/Library.h"
#include "models/Tag.h"
#include "models/Watch.h"
#include "store/PlayLauncher.h"
#include "store/PlayRequest.h"
#include "store/StoreListModels.h"
#include "store/StoreTypes.h"

#include <QCollatorSortKey>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LibraryScan;
class MetadataProviding;
class QJSEngine;
class QQmlEngine;
class StoreFiles;
class FileChooser;
struct CatalogueAddresses;
struct FileGroup;
struct MetadataCandidate;
enum class MetadataSource;
class PlexClient;
class PlexLibrary;
class LibraryQueries;
struct QuerySnapshot;

// The application's one model object: the library, the watch state, the library settings and
// the main window's navigation state. It lives on the GUI thread; every stored field notifies
// its signal when it changes (an equal value is stored silently, except for the document, the
// watch state, the folders document, the playback problem and the new-folder request, which
// notify on every assignment).
//
// Changes the views animate are made while `animation` names the preset to animate them with;
// a view reads it in the change handler of the property.
//
// In QML it is the singleton LibraryStore of Vantile.Store: the instance the application set.
class LibraryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(LibraryPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QVariant selectedEntryID READ selectedEntryIDValue WRITE setSelectedEntryIDValue NOTIFY
                   selectedEntryIDChanged)
    Q_PROPERTY(QVariant matchPickerEntryID READ matchPickerEntryIDValue WRITE setMatchPickerEntryIDValue
                   NOTIFY matchPickerEntryIDChanged)
    Q_PROPERTY(
        bool showingSettings READ showingSettings WRITE setShowingSettings NOTIFY showingSettingsChanged)
    Q_PROPERTY(bool showingTVBetaInvite READ showingTVBetaInvite WRITE setShowingTVBetaInvite NOTIFY
                   showingTVBetaInviteChanged)
    Q_PROPERTY(StoreEnums::LibrarySource librarySource READ librarySource WRITE setLibrarySource NOTIFY
                   librarySourceChanged)
    Q_PROPERTY(StoreEnums::SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(LibraryFilter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool showingSidebar READ showingSidebar WRITE setShowingSidebar NOTIFY showingSidebarChanged)
    Q_PROPERTY(QString uiStyle READ uiStyle WRITE setUiStyle NOTIFY uiStyleChanged)
    Q_PROPERTY(bool showsBackdrops READ showsBackdrops WRITE setShowsBackdrops NOTIFY showsBackdropsChanged)
    Q_PROPERTY(int logoRevision READ logoRevision NOTIFY logoRevisionChanged)
    Q_PROPERTY(
        bool showsSearchField READ showsSearchField WRITE setShowsSearchField NOTIFY showsSearchFieldChanged)
    Q_PROPERTY(
        QVariant browseFilter READ browseFilterValue WRITE setBrowseFilterValue NOTIFY browseFilterChanged)
    Q_PROPERTY(int configurationRevision READ configurationRevision NOTIFY configurationRevisionChanged)
    Q_PROPERTY(int localCopyCount READ localCopyCount NOTIFY localCopyCountChanged)
    Q_PROPERTY(QVariant offlineNotice READ offlineNoticeValue WRITE setOfflineNoticeValue NOTIFY
                   offlineNoticeChanged)
    Q_PROPERTY(QString saveFailureNotice READ saveFailureNotice NOTIFY saveFailureNoticeChanged)
    Q_PROPERTY(QVariant handOffNotice READ handOffNoticeValue WRITE setHandOffNoticeValue NOTIFY
                   handOffNoticeChanged)
    Q_PROPERTY(QString tmdbKey READ tmdbKey WRITE setTmdbKey NOTIFY tmdbKeyChanged)
    Q_PROPERTY(
        StoreEnums::AppAppearance appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(
        bool showingWishlist READ showingWishlist WRITE setShowingWishlist NOTIFY showingWishlistChanged)
    Q_PROPERTY(QVariant arrivalInFlight READ arrivalInFlightValue WRITE setArrivalInFlightValue NOTIFY
                   arrivalInFlightChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY isConfiguredChanged)
    Q_PROPERTY(StoreEnums::Animation animation READ animation NOTIFY animationChanged)

public:
    using Animation = StoreEnums::Animation;

    using Phase = LibraryPhase;

    // A file that failed to play; its identity is the file's path.
    struct PlaybackProblem {
        QString title;
        MediaFileRef file;
        QString entryID;

        QString id() const { return file.path; }
        bool operator==(const PlaybackProblem&) const = default;
    };

    // A wishlist title that turned up in the library: boxed until its poster lands in the grid.
    struct Arrival {
        QString entryID;
        QString title;
        QDateTime queuedAt;
        std::optional<QDateTime> landedAt;

        bool operator==(const Arrival&) const = default;
    };

    // Asks the root view for the new-folder sheet, optionally filing a title into the folder.
    struct NewFolderRequest {
        QUuid id;
        std::optional<QString> entryID;

        bool operator==(const NewFolderRequest&) const = default;
    };

    // Fourteen days: how long a landed arrival stays pinned and new.
    static constexpr double landingWindowSeconds = 1'209'600;
    // Progress saves during playback are at least this far apart.
    static constexpr double progressSaveInterval = 5.0;
    // From this fraction of the duration on, a title counts as played through.
    static constexpr double watchedFraction = PlayLauncher::watchedFraction;

    explicit LibraryStore(QObject* parent = nullptr);
    ~LibraryStore() override;

    // The application's store, which QML's create() hands out. The application sets it before
    // the first view loads and clears it before the store goes.
    static void setInstance(LibraryStore* store);
    static LibraryStore* instance();
    static LibraryStore* create(QQmlEngine*, QJSEngine*);

    // Start-up: settings, the support folder's files, the library folders, then the appearance
    // and the local-copy index (in the background). Synchronous apart from the index.
    void init();
    // Starts reading and decoding the library and watch files on workers, for the next init() to
    // take (the program does it before its window system is up). Only while nothing writes them.
    static void startReadingFiles();

    // Waits for every save handed to the background writer (the quit path does this).
    void flushSaves();

    // ---- stored state, in declaration order

    const LibraryDocument& document() const { return m_document; }
    void setDocument(LibraryDocument document);
    const WatchState& watch() const { return m_watch; }
    void setWatch(WatchState watch);
    const Phase& phase() const { return m_phase; }
    void setPhase(const Phase& phase);
    const QList<QUrl>& folders() const { return m_folders; }
    void setFolders(const QList<QUrl>& folders);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    const std::optional<QString>& selectedEntryID() const { return m_selectedEntryID; }
    void setSelectedEntryID(const std::optional<QString>& id);
    const std::optional<QString>& matchPickerEntryID() const { return m_matchPickerEntryID; }
    void setMatchPickerEntryID(const std::optional<QString>& id);
    bool showingSettings() const { return m_showingSettings; }
    void setShowingSettings(bool on);
    bool showingTVBetaInvite() const { return m_showingTVBetaInvite; }
    void setShowingTVBetaInvite(bool on);
    LibrarySource librarySource() const { return m_librarySource; }
    void setLibrarySource(LibrarySource source);
    SortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortOrder order);
    const LibraryFilter& filter() const { return m_filter; }
    void setFilter(const LibraryFilter& filter);
    bool showingSidebar() const { return m_showingSidebar; }
    void setShowingSidebar(bool on);
    const QString& uiStyle() const { return m_uiStyle; }
    void setUiStyle(const QString& style);
    bool showsBackdrops() const { return m_showsBackdrops; }
    void setShowsBackdrops(bool on);
    int logoRevision() const { return m_logoRevision; }
    void setLogoRevision(int revision);
    bool showsSearchField() const { return m_showsSearchField; }
    void setShowsSearchField(bool on);
    // The same change, animated with `preset` by the views that show it.
    void setShowsSearchField(bool on, Animation preset);
    const std::optional<LibraryFilter>& browseFilter() const { return m_browseFilter; }
    void setBrowseFilter(const std::optional<LibraryFilter>& filter);
    int configurationRevision() const { return m_configurationRevision; }
    void setConfigurationRevision(int revision);
    int localCopyCount() const { return m_localCopyCount; }
    void setLocalCopyCount(int count);
    const QSet<QString>& offlineAvailableIDs() const { return m_offlineAvailableIDs; }
    void setOfflineAvailableIDs(const QSet<QString>& ids);
    const std::optional<QString>& offlineNotice() const { return m_offlineNotice; }
    void setOfflineNotice(const std::optional<QString>& notice);
    // Why saves into the support folder fail, while they do; empty otherwise.
    QString saveFailureNotice() const;
    MetadataSource source() const { return m_source; }
    void setSource(MetadataSource source);
    const QString& tmdbKey() const { return m_tmdbKey; }
    void setTmdbKey(const QString& key);
    AppAppearance appearance() const { return m_appearance; }
    void setAppearance(AppAppearance appearance);
    const std::optional<PlaybackProblem>& playbackProblem() const { return m_playbackProblem; }
    void setPlaybackProblem(const std::optional<PlaybackProblem>& problem);
    const QList<MediaEntry>& entries() const { return m_entries; }
    void setEntries(const QList<MediaEntry>& entries);
    const OverrideMap& overrides() const { return m_overrides; }
    void setOverrides(const OverrideMap& overrides);
    const AttachmentMap& attachments() const { return m_attachments; }
    void setAttachments(const AttachmentMap& attachments);
    const ArtworkMap& customArtwork() const { return m_customArtwork; }
    void setCustomArtwork(const ArtworkMap& artwork);
    const Wishlist& wishlist() const { return m_wishlist; }
    void setWishlist(const Wishlist& wishlist);
    const Wishlist& plexWatchlist() const { return m_plexWatchlist; }
    void setPlexWatchlist(const Wishlist& watchlist);
    bool showingWishlist() const { return m_showingWishlist; }
    void setShowingWishlist(bool on);
    const QList<Arrival>& arrivals() const { return m_arrivals; }
    void setArrivals(const QList<Arrival>& arrivals);
    const std::optional<QString>& arrivalInFlight() const { return m_arrivalInFlight; }
    void setArrivalInFlight(const std::optional<QString>& id);
    const QHash<QString, QString>& customBackdrops() const { return m_customBackdrops; }
    void setCustomBackdrops(const QHash<QString, QString>& backdrops);
    const QHash<QString, QList<double>>& backdropFraming() const { return m_backdropFraming; }
    void setBackdropFraming(const QHash<QString, QList<double>>& framing);
    const TagStore& tagStore() const { return m_tagStore; }
    void setTagStore(TagStore tags);
    const std::optional<NewFolderRequest>& newFolderRequest() const { return m_newFolderRequest; }
    void setNewFolderRequest(const std::optional<NewFolderRequest>& request);

    // The preset of the change being made, None outside animated changes.
    Animation animation() const { return m_animation; }

    // ---- settings read from the user defaults on every use (StoreSettings.cpp)

    QStringList offlineFolders() const;
    void setOfflineFolders(const QStringList& folders);
    bool preferLocalCopies() const;
    void setPreferLocalCopies(bool on);
    bool usesTitleLogos() const;
    void setUsesTitleLogos(bool on);
    bool autoplayNext() const;
    void setAutoplayNext(bool on);
    bool rewindCaptions() const;
    void setRewindCaptions(bool on);
    bool autoMarkWatched() const;
    void setAutoMarkWatched(bool on);
    bool playInApp() const;
    void setPlayInApp(bool on);
    bool alwaysExternal() const;
    void setAlwaysExternal(bool on);
    bool playFullScreen() const;
    bool demoMode() const;
    QString plexBaseURL() const;
    void setPlexBaseURL(const QString& address);
    // The client for the saved server and token, or none (the Plex library's).
    std::optional<PlexClient> plexClient() const;
    // Title id -> catalogue id; a value that is not text makes the whole map read empty.
    QHash<QString, QString> manualMatches() const;
    // Ids of film groups the user treats as series.
    QStringList showPins() const;

    // ---- start-up queries (LibraryStore.cpp)

    bool isConfigured() const;
    // The library title with that id, or none.
    std::optional<MediaEntry> entry(const std::optional<QString>& id) const;
    // The appearance in force: the user's choice, or the desktop's for system.
    bool appearsDark() const;
    // The desktop's colour scheme, for the system choice (the application follows the desktop).
    void setDesktopPrefersDark(bool dark);

    // ---- watch state and progress (WatchProgress.cpp)

    Q_INVOKABLE void toggleWatched(const QString& entryID);
    void toggleWatched(const MediaEntry& entry);
    void toggleWatched(const MediaEntry& entry, qint64 season, qint64 episode);
    void toggleSeason(const MediaEntry& entry, qint64 season);
    void toggleWatchlist(const MediaEntry& entry);
    void recordProgress(const QString& entryID, const MediaFileRef& file, double position, double duration);
    void flushProgress();

    // ---- arrivals (Arrivals.cpp)

    // The library titles of the arrivals still boxed, in queue order.
    QList<MediaEntry> pendingArrivals() const;
    Q_INVOKABLE void landArrival(const QString& entryID);
    void seedArrivalsForTesting(int count);

    // The persisted form of the queue: JSON, dates as seconds since 2001-01-01 UTC.
    static std::optional<QByteArray> encodeArrivals(const QList<Arrival>& arrivals);
    static std::optional<QList<Arrival>> decodeArrivals(const QByteArray& bytes);

    // ---- folders (Folders.cpp)

    QList<LibraryTag> allTags() const;
    QList<LibraryTag> tags(const MediaEntry& entry) const;
    QSet<QString> members(const LibraryTag& tag) const;
    QList<MediaEntry> folderPreview(const LibraryTag& tag, int limit) const;
    QList<LibraryTag> pinnedTags() const;

    std::optional<LibraryTag> createTag(const QString& name);
    std::optional<LibraryTag> createFolder(const QString& name, const std::optional<QString>& colorID,
                                           const std::optional<QString>& filing);
    void makeFolder(const QString& firstID, const QString& secondID);
    void toggleTag(const LibraryTag& tag, const MediaEntry& entry);
    void recolor(const LibraryTag& tag, const QString& colorID);
    // Whether the folder took the new name: a blank or unchanged one, another folder's (any letter
    // case) or a folder the store does not hold leaves everything as it was.
    bool rename(const LibraryTag& tag, const QString& newName);
    void togglePinned(const LibraryTag& tag);
    void deleteTag(const LibraryTag& tag);
    // Asks for the new-folder sheet.
    Q_INVOKABLE void requestNewFolder(const QString& entryID = {});
    void seedFolderForTesting();

    // ---- for tests

    void setClockForTesting(std::function<QDateTime()> clock);

Q_SIGNALS:
    void documentChanged();
    void watchChanged();
    void phaseChanged();
    void foldersChanged();
    void searchTextChanged();
    void selectedEntryIDChanged();
    void matchPickerEntryIDChanged();
    void showingSettingsChanged();
    void showingTVBetaInviteChanged();
    void librarySourceChanged();
    void sortOrderChanged();
    void filterChanged();
    void showingSidebarChanged();
    void uiStyleChanged();
    void showsBackdropsChanged();
    void logoRevisionChanged();
    void showsSearchFieldChanged();
    void browseFilterChanged();
    void configurationRevisionChanged();
    void reconnectingPlexChanged();
    void lastPlexRefreshChanged();
    void localCopyCountChanged();
    void offlineAvailableIDsChanged();
    void offlineNoticeChanged();
    void saveFailureNoticeChanged();
    void handOffNoticeChanged();
    void sourceChanged();
    void tmdbKeyChanged();
    void appearanceChanged();
    void scanTaskChanged();
    void activeScopesChanged();
    void playbackProblemChanged();
    void lastProgressSaveChanged();
    void entriesChanged();
    void overridesChanged();
    void attachmentsChanged();
    void customArtworkChanged();
    void wishlistChanged();
    void plexWatchlistChanged();
    void showingWishlistChanged();
    void arrivalsChanged();
    void arrivalInFlightChanged();
    void customBackdropsChanged();
    void backdropFramingChanged();
    void tagStoreChanged();
    void newFolderRequestChanged();
    void animationChanged();
    // The appearance in force changed (the user's choice or the desktop's).
    void appearsDarkChanged();
    // Something isConfigured reads may have changed.
    void isConfiguredChanged();

    // ---- scan and match, match fixing, offline folders (ScanAndMatch.cpp, MatchFixing.cpp,
    // OfflineFolders.cpp)
public:
    // The open panels of every choose operation (folders, files, images); the application sets
    // its own, tests theirs. Not owned; none shows nothing.
    void setFileChooser(FileChooser* chooser) { m_chooser = chooser; }
    // Where the catalogue clients send their requests (the public services unless set).
    void setCatalogueAddresses(const CatalogueAddresses& addresses);
    // The scan and match pipeline and its state (the run in progress, the catalogue addresses,
    // the runs ended).
    const LibraryScan& libraryScan() const { return scan(); }

    // Lets the user pick library folders and keeps a bookmark of each; does not scan.
    QCoro::Task<> addFolder();
    void removeFolder(const QUrl& folder);
    // The "-libraryFolder" hook: the folder joins for this run only, then a scan starts.
    void addFolderForTesting(const QUrl& folder);
    // Starts a scan and match of the library folders, cancelling one that runs.
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void cancelScan();
    // False only for TMDB without a key.
    bool sourceIsReady() const;
    // The catalogue client of the chosen source, built afresh.
    std::shared_ptr<const MetadataProviding> provider() const;
    // A film group's files as season-1 episodes, in natural file-name order.
    static QList<MediaFileRef> numberedAsEpisodes(QList<MediaFileRef> files);

    // One catalogue search for the match picker; never fails.
    QCoro::Task<QList<MetadataCandidate>> candidates(MediaEntry entry, std::optional<QString> term,
                                                     std::optional<MediaKind> kind);
    // Pins a title to a catalogue hit; with kind show a film becomes a series, its user data
    // moving to the new id. False when nothing was applied (no such title in the document, or
    // the hit's details could not be fetched); nothing is changed then.
    QCoro::Task<bool> applyMatch(MetadataCandidate candidate, QString entryID, std::optional<MediaKind> kind);
    void setOverride(const FileOverride& override, const MediaEntry& entry, const FileGroup& group);
    QCoro::Task<> attachFiles(MediaEntry entry, qint64 season, qint64 episode);

    QCoro::Task<> addOfflineFolder();
    void removeOfflineFolder(const QString& folder);

    // ---- browse filters and sort orders, home rails, recommendations, search (Queries.cpp,
    //      HomeQueries.cpp), the views' list models (StoreModels.cpp) and artwork choices
    //      (Artwork.cpp). An answer is kept until one of the inputs it reads changes, so a
    //      second read is free; it never differs from a fresh computation.
public:
    Q_PROPERTY(HomeRailListModel* railsModel READ railsModel CONSTANT)

    // One row of the Home page; its id is its title.
    struct HomeRail {
        QString id;
        LibraryFilter filter;
        QList<MediaEntry> entries;

        bool operator==(const HomeRail&) const = default;
    };

    static constexpr int railLength = 24;
    static constexpr int railGenreLimit = 8;

    // The titles of `list` the filter keeps, in the list's order.
    QList<MediaEntry> filtered(const QList<MediaEntry>& list, const LibraryFilter& filter) const;
    // `list` in the current sort order (stable).
    QList<MediaEntry> sorted(const QList<MediaEntry>& list) const;
    // What the browse grid shows.
    QList<MediaEntry> visibleEntries() const;
    // How many library titles the filter selects (sidebar rows, folder cards, rail counts).
    Q_INVOKABLE int count(const LibraryFilter& filter) const;
    QStringList genres() const;
    QStringList plexLibraries() const;
    QList<MediaEntry> movies() const;
    QList<MediaEntry> shows() const;
    qint64 totalMissing() const;
    qint64 totalSize() const;

    QList<HomeRail> homeRails() const;
    QStringList railGenres() const;
    QList<MediaEntry> currentlyWatching() const;
    bool isNew(const MediaEntry& entry) const;
    QList<MediaEntry> recommendations(const MediaEntry& after, int limit) const;
    QList<MediaEntry> related(const MediaEntry& to, int limit) const;
    QList<MediaEntry> results(const QString& text) const;

    // The Home rails, kept up to date once per pass of the event loop after a change.
    HomeRailListModel* railsModel();

    // Artwork choices and warm-up.
    std::optional<QUrl> posterURL(const MediaEntry& entry) const;
    std::optional<QUrl> backdropURL(const MediaEntry& entry) const;
    // The texts those two addresses are made from: the chosen reference (without the server's
    // token), else the catalogue's address text; none where the address is none.
    std::optional<QString> posterReference(const MediaEntry& entry) const;
    std::optional<QString> backdropReference(const MediaEntry& entry) const;
    QStringList backdropOptions(const MediaEntry& entry) const;
    // The stored framing [focal, zoom], or [0.5, 1.0].
    QList<double> framing(const MediaEntry& entry) const;
    void setArtwork(const QString& reference, const MediaEntry& entry);
    void clearArtwork(const MediaEntry& entry);
    // The open panel for one image; its file becomes the title's poster (saved) or backdrop.
    QCoro::Task<> chooseArtwork(MediaEntry entry);
    void setBackdrop(const QString& reference, const MediaEntry& entry);
    void clearBackdrop(const MediaEntry& entry);
    QCoro::Task<> chooseBackdropFile(MediaEntry entry);
    void setBackdropFraming(double focal, double zoom, const MediaEntry& entry);
    void resetBackdropFraming(const MediaEntry& entry);
    QCoro::Task<> autoFocusBackdropIfNeeded(MediaEntry entry);
    void warmArtwork();
    void prefetchAhead(const QList<MediaEntry>& list, qsizetype from, qsizetype count);
    void prefetchDetail(const MediaEntry& entry);

    // Focal point of a backdrop from the saliency result: 0.13 higher, within 0.1...0.8.
    static double focalFromSaliency(double focus);

    // ---- the Plex library (PlexLibrary.h; the store's forwards in PlexLibrary.cpp) and the
    //      wishlist (Wishlist.cpp)
public:
    // Loads the library from its source: the Plex server, or the saved document (a folder scan
    // when it has no titles).
    QCoro::Task<> reload();
    // reload() started on its own; returns at once.
    Q_INVOKABLE void reloadDetached();
    // Replaces the library with the server's sections, items and episodes (kept in memory
    // only). A newer load cancels an older one that still runs, so only the latest commits.
    QCoro::Task<> loadFromPlex();

    // Probes the saved server, reloads a stale library, and finds the server again through the
    // account's server list when the saved address no longer answers.
    QCoro::Task<> reconnectPlexIfNeeded();
    // Where discovery asks for the account's servers (the Plex account service unless set).
    void setPlexAccountService(const QString& base);
    // The library of the Plex server, which loads, reconnects and connects to a server.
    PlexLibrary& plex();
    const PlexLibrary& plex() const;

    void addToWishlist(const MetadataCandidate& candidate);
    void addToWishlist(const WishlistItem& item);
    Q_INVOKABLE void removeFromWishlist(const QString& id);
    // Catalogue films and series for the text that the library does not hold; never fails.
    QCoro::Task<QList<MetadataCandidate>> searchWishlist(QString text);
    // A cancelled refresh leaves the list as it was.
    QCoro::Task<> refreshPlexWatchlist(CancelToken cancel = CancelToken());
    // Wished-for titles now in the library leave the wishlist and are queued as arrivals.
    void reconcileWishlist();

    // ---- play requests, external players, server streams and extras (PlayLauncher.h; the
    //      store's forwards in PlayLauncher.cpp) and the URL scheme (UrlScheme.cpp)
public:
    Q_PROPERTY(QString externalPlayerName READ externalPlayerName NOTIFY configurationRevisionChanged)

    // The part that plays (PlayLauncher.h); its types under the store's names.
    using ExternalPlayer = PlayLauncher::ExternalPlayer;
    using HandOffNotice = PlayLauncher::HandOffNotice;
    using ProblemHandOff = PlayLauncher::ProblemHandOff;

    ExternalPlayer externalPlayer() const;
    void setExternalPlayer(const ExternalPlayer& player);
    QString externalPlayerName() const;
    // Where the Plex web app is opened when no application takes "plex://" links.
    void setPlexWebAppHost(const QString& host);

    // Plays a title: a film from its first file, a show where the user left off.
    void resume(const MediaEntry& entry);
    Q_INVOKABLE void resume(const QString& entryID);
    // Plays one file of a title: the central play entry.
    void launch(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                std::optional<qint64> episode);
    void markFinished(const QString& entryID, std::optional<qint64> season, std::optional<qint64> episode);
    // The next episode after (season, episode) among the guide's that have a file.
    std::optional<EpisodeInfo> nextEpisode(const MediaEntry& after, qint64 season, qint64 episode) const;
    // Where a file starts: the title's resume mark when it is for the same path, past 30 s and
    // not near the end (92 % of a known duration); else 0.
    static double startPosition(const std::optional<PlaybackMark>& mark, const QString& path);
    // The player's second line: "S01E02 · Title" or the year.
    static QString subtitle(const MediaEntry& entry, std::optional<qint64> season,
                            std::optional<qint64> episode);
    // Opens one file: through launch() when its title is known, else with the system.
    void open(const MediaFileRef& file, const std::optional<MediaEntry>& entry);
    // Hands a title to the external player.
    void openExternally(const MediaEntry& entry);
    Q_INVOKABLE void openExternally(const QString& entryID);
    // Lets the user pick an application and makes it the custom player.
    QCoro::Task<> chooseCustomExternalPlayer();
    // The playback-problem alert's action.
    void openInExternalPlayer(const PlaybackProblem& problem);
    // What that action does with the problem's file: a local file opens in the default
    // application, a server file only in the chosen player, when it is installed.
    ProblemHandOff problemHandOff(const PlaybackProblem& problem) const;

    // A hand-off to another player that did not go as asked, for an alert. In QML a map
    // {title, message}, or null; writing null clears it.
    const std::optional<HandOffNotice>& handOffNotice() const;
    void setHandOffNotice(const std::optional<HandOffNotice>& notice);

    // A "vantile://" URL, as its raw text (scheme and host are compared as written).
    void handle(const QString& url);
    static const QLoggingCategory& urlLog();

    // The server transcode handed to the player for a server file with a rating key; none
    // without a Plex client.
    PlayRequest::Fallback transcodeFallback(const MediaFileRef& file, double startAt);
    // Stops the transcode session the current presentation's fallback started, if any.
    void endPlexSession();
    QCoro::Task<QList<SpecialFeature>> specialFeatures(MediaEntry entry);
    void play(const SpecialFeature& feature, const MediaEntry& entry);

private:
    std::unique_ptr<PlayLauncher> makePlayLauncher();
    QVariant handOffNoticeValue() const;
    void setHandOffNoticeValue(const QVariant& value);

private:
    friend struct LibraryStoreTesting;
    class AnimatedChange;

    template <class T> bool assign(T& field, T value, void (LibraryStore::*changed)());
    template <class T> void assignAlways(T& field, T value, void (LibraryStore::*changed)());

    // Private stored fields.
    void setScanTask(const std::optional<CancelToken>& task);
    void setActiveScopes(const QList<QUrl>& scopes);
    void setLastProgressSave(double seconds);
    void setHandingOff(bool on) { m_handingOff = on; }

    void rebuildEntries();
    void claimScopes();
    MediaEntry applyingOverrides(const MediaEntry& entry) const;
    void indexLocalCopies();
    void onLibrarySourceChanged(LibrarySource previous);
    // Tells when the appearance in force has turned.
    void applyAppearance();

    QDateTime now() const;
    void saveWatch();
    void saveTags();
    void persistArrivals();
    QSet<QString> pendingArrivalIDs() const;
    QList<MediaEntry> hidingBoxed(const QList<MediaEntry>& list) const;
    QList<MediaEntry> pinningLanded(const QList<MediaEntry>& list) const;
    std::optional<QDateTime> recentlyLanded(const MediaEntry& entry) const;
    void pruneArrivals();
    // A folder change: `change` edits the folders document while `preset` is in force.
    template <class F> void changeTags(Animation preset, F change);
    void fileTitle(const LibraryTag& tag, const QString& entryID);

    QVariant selectedEntryIDValue() const;
    void setSelectedEntryIDValue(const QVariant& value);
    QVariant matchPickerEntryIDValue() const;
    void setMatchPickerEntryIDValue(const QVariant& value);
    QVariant browseFilterValue() const;
    void setBrowseFilterValue(const QVariant& value);
    QVariant offlineNoticeValue() const;
    void setOfflineNoticeValue(const QVariant& value);
    QVariant arrivalInFlightValue() const;
    void setArrivalInFlightValue(const QVariant& value);

    LibraryDocument m_document;
    WatchState m_watch;
    Phase m_phase;
    QList<QUrl> m_folders;
    QString m_searchText;
    std::optional<QString> m_selectedEntryID;
    std::optional<QString> m_matchPickerEntryID;
    bool m_showingSettings = false;
    bool m_showingTVBetaInvite = false;
    LibrarySource m_librarySource = LibrarySource::Local;
    SortOrder m_sortOrder = SortOrder::Title;
    LibraryFilter m_filter;
    bool m_showingSidebar = false;
    QString m_uiStyle = QStringLiteral("classic");
    bool m_showsBackdrops = true;
    int m_logoRevision = 0;
    bool m_showsSearchField = true;
    std::optional<LibraryFilter> m_browseFilter;
    int m_configurationRevision = 0;
    int m_localCopyCount = 0;
    QSet<QString> m_offlineAvailableIDs;
    std::optional<QString> m_offlineNotice;
    MetadataSource m_source{}; // automatic
    QString m_tmdbKey;
    AppAppearance m_appearance = AppAppearance::System;
    QList<QUrl> m_activeScopes;
    std::optional<PlaybackProblem> m_playbackProblem;
    double m_lastProgressSave = 0;
    bool m_handingOff = false;
    QList<MediaEntry> m_entries;
    OverrideMap m_overrides;
    AttachmentMap m_attachments;
    ArtworkMap m_customArtwork;
    Wishlist m_wishlist;
    Wishlist m_plexWatchlist;
    bool m_showingWishlist = false;
    QList<Arrival> m_arrivals;
    std::optional<QString> m_arrivalInFlight;
    QHash<QString, QString> m_customBackdrops;
    QHash<QString, QList<double>> m_backdropFraming;
    TagStore m_tagStore;
    std::optional<NewFolderRequest> m_newFolderRequest;

    Animation m_animation = Animation::None;
    std::unique_ptr<StoreFiles> m_files;
    bool m_desktopPrefersDark = false;
    bool m_appliedDark = false;
    std::function<QDateTime()> m_clock;
    CancelToken m_indexing;

    // ---- scan and match, match fixing (private)
    static QCoro::Task<> performScan(QPointer<LibraryStore> store, CancelToken run);
    void pruneWatchState();
    // Every id-keyed user datum of `from` moved to `to`, merged into what `to` already has.
    void moveUserData(const QString& from, const QString& to);

    struct LibraryScanDeleter {
        void operator()(LibraryScan* scan) const;
    };
    // Made on first use.
    LibraryScan& scan() const;

    FileChooser* m_chooser = nullptr;
    mutable std::unique_ptr<LibraryScan, LibraryScanDeleter> m_scan;

    // ---- queries, list models and artwork
    struct QueriesDeleter {
        void operator()(LibraryQueries* queries) const;
    };
    // The queries part, told of every change of the inputs it reads.
    LibraryQueries& queries() const;
    // What the queries read, as it is now.
    QuerySnapshot querySnapshot() const;
    void refreshModels();
    void scheduleModelRefresh();
    mutable std::unique_ptr<LibraryQueries, QueriesDeleter> m_queries;
    HomeRailListModel* m_railsModel = nullptr;
    bool m_modelRefreshQueued = false;

    // ---- artwork (private): the one way each choice map reaches the disk, every address
    // without the server's token.
    void saveCustomArtwork() const;
    void saveCustomBackdrops() const;

    // ---- the Plex library, wishlist (private)
    std::unique_ptr<PlexLibrary> makePlexLibrary();
    std::optional<MediaEntry> libraryEntry(const QString& title, const std::optional<QString>& year) const;
    static QString normalized(const QString& text);
    void persistWishlist();

    std::unique_ptr<PlexLibrary> m_plex;
    // Last: its presentations' callbacks and answers reach the store through it.
    std::unique_ptr<PlayLauncher> m_play;
};

// The QML singleton LibraryStore: the instance the application set. (Registered through this
// wrapper, since Qt 6.4 would make a store of its own for a singleton type that can be made
// without arguments, whatever its create() says.)
struct LibraryStoreForeign {
    Q_GADGET
    QML_FOREIGN(LibraryStore)
    QML_NAMED_ELEMENT(LibraryStore)
    QML_SINGLETON
public:
    static LibraryStore* create(QQmlEngine* engine, QJSEngine* js) {
        return LibraryStore::create(engine, js);
    }
};
