/*
 * Holds the library state that the interface shows and announces its changes through signals.
 * init() fills it from the saved files, user defaults and stored secrets; after that the setters
 * change one field each and emit when it changed, some also saving the value. The titles shown are
 * derived: rebuildEntries() takes the scanned document and lays the user's overrides and
 * attachments over it, so it has to run after one of these three is replaced. Saves go through
 * StoreFiles, which is flushed at quit and on destruction.
 */
#include "store/LibraryStore.h"

#include "library/Persistence.h"
#include "metadata/Catalogues.h"
#include "models/Json.h"
#include "models/TextRules.h"
#include "platform/core/Bookmarks.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryScan.h"
#include "store/PlexLibrary.h"
#include "store/StoreFiles.h"
#include "store/StoreInternal.h"
#include "store/StoreSecrets.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJSEngine>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// The QPointer turns null by itself when the store is destroyed, so instance() does not hand out a
// dangling pointer.
QPointer<LibraryStore>& theInstance() {
    static QPointer<LibraryStore> store;
    return store;
}

// The two large files, read and decoded on workers.
struct FileReads {
    QFuture<std::optional<LibraryDocument>> library;
    QFuture<std::optional<WatchState>> watch;

    // Both loads start at once on the global thread pool, so the wait in init() is about that of
    // the slower one.
    static FileReads start() {
        return {
            QtConcurrent::run([] { return Persistence::load<LibraryDocument>(Persistence::libraryFile); }),
            QtConcurrent::run([] { return Persistence::load<WatchState>(Persistence::watchFile); })};
    }
};

// Reads started before init(), on the GUI thread.
std::optional<FileReads>& earlyReads() {
    static std::optional<FileReads> reads;
    return reads;
}

} // namespace

// Optional head start: init() takes these reads if they are there and starts its own otherwise.
void LibraryStore::startReadingFiles() {
    earlyReads() = FileReads::start();
}

// ---- phase

LibraryPhase LibraryPhase::scanning(int found, const QString& current) {
    // Each of these factories fills only the fields that belong to its kind; the others keep their
    // defaults.
    LibraryPhase p;
    p.kind = Kind::Scanning;
    p.found = found;
    p.current = current;
    return p;
}

// done counts the titles finished before current, so it is below total while a title is being
// matched.
LibraryPhase LibraryPhase::matching(int done, int total, const QString& current) {
    LibraryPhase p;
    p.kind = Kind::Matching;
    p.done = done;
    p.total = total;
    p.current = current;
    return p;
}

LibraryPhase LibraryPhase::finished(const QDateTime& date) {
    LibraryPhase p;
    p.kind = Kind::Finished;
    p.date = date;
    return p;
}

LibraryPhase LibraryPhase::failed(const QString& message) {
    LibraryPhase p;
    p.kind = Kind::Failed;
    p.message = message;
    return p;
}

// ---- life

LibraryStore::LibraryStore(QObject* parent)
    : QObject(parent), m_files(std::make_unique<StoreFiles>(this)), m_plex(makePlexLibrary()),
      m_play(makePlayLauncher()) {
    // Nothing accepted is lost at quit: the writer finishes before the event loop returns.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LibraryStore::flushSaves);
}

LibraryStore::~LibraryStore() {
    // Cancelled first, so that the wait below is for runs already told to stop.
    m_indexing.cancel();
    // Local-copy runs read the shared index, which goes soon after the store: let them end.
    for (QFutureWatcherBase* run : findChildren<QFutureWatcherBase*>(Qt::FindDirectChildrenOnly))
        run->waitForFinished();
    // The scan is told to stop but not waited for.
    if (m_scan) m_scan->cancelTask();
    // QPointer would clear itself only later, in QObject's destructor. Clearing it here hides the
    // half-destroyed store during the flush, and the check leaves another registered store in
    // place.
    if (theInstance() == this) theInstance() = nullptr;
    // Has to happen in the destructor body, while m_files still exists.
    flushSaves();
}

void LibraryStore::setInstance(LibraryStore* store) {
    theInstance() = store;
}

LibraryStore* LibraryStore::instance() {
    return theInstance();
}

// Factory for the QML engine. It gives out the existing store and marks it as owned by C++, since
// the engine would otherwise be free to delete it. Null when no store is registered.
LibraryStore* LibraryStore::create(QQmlEngine*, QJSEngine*) {
    LibraryStore* store = instance();
    if (store) QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

void LibraryStore::flushSaves() {
    m_files->flush();
}

void LibraryStore::setClockForTesting(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
}

// Times are UTC unless a test clock is set.
QDateTime LibraryStore::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// ---- start-up

void LibraryStore::init() {
    // The two large files are read and decoded on workers while the settings are read here.
    FileReads reads = earlyReads() ? *std::exchange(earlyReads(), std::nullopt) : FileReads::start();
    // The early slot was emptied when its reads were taken: takeResult() below uses a future up,
    // so another init() must start new reads.
    QFuture<std::optional<LibraryDocument>>& libraryFile = reads.library;
    QFuture<std::optional<WatchState>>& watchFile = reads.watch;
    UserDefaults& defaults = UserDefaults::standard();

    // 1. Empty values.
    m_document = LibraryDocument();
    // Most fields in this function are assigned directly, so no change signals go out for them.
    // Their setters would also write the values just read back to the user defaults.
    m_watch = WatchState();
    m_phase = Phase::idle();

    // 2-7. Settings.
    m_librarySource = defaults.get(DefaultsKeys::librarySource) == QLatin1String("plex")
                          ? LibrarySource::Plex
                          : LibrarySource::Local;
    // Stored text that names no sort order falls back to Title.
    m_sortOrder = fromRaw<SortOrder>(defaults.get(DefaultsKeys::sortOrder)).value_or(SortOrder::Title);
    m_filter = LibraryFilter();
    m_showingSidebar = false;
    m_uiStyle = defaults.get(DefaultsKeys::uiStyle);
    m_showsBackdrops = defaults.get(DefaultsKeys::showsBackdrops);
    m_logoRevision = 0;
    m_configurationRevision = 0;
    m_localCopyCount = 0;
    m_offlineAvailableIDs.clear();
    m_offlineNotice.reset();
    m_showsSearchField = true;
    m_plex->forgetLastRefresh();
    const QString appearance = defaults.get(DefaultsKeys::appearance);
    // Anything but "dark" or "light" means following the desktop.
    m_appearance = appearance == QLatin1String("dark")    ? AppAppearance::Dark
                   : appearance == QLatin1String("light") ? AppAppearance::Light
                                                          : AppAppearance::System;

    // 8. Corrections and artwork.
    m_overrides = Persistence::load<OverrideMap>(Persistence::overridesFile).value_or(OverrideMap());
    // A file that yields no value leaves an empty map, so start-up goes on without it.
    m_attachments = Persistence::load<AttachmentMap>(Persistence::attachmentsFile).value_or(AttachmentMap());
    m_customArtwork = Persistence::load<ArtworkMap>(Persistence::artworkFile).value_or(ArtworkMap());

    // 9. Tables in the user defaults.
    m_wishlist = decodeJson<Wishlist>(defaults.get(DefaultsKeys::wishlist), DateForm::referenceSeconds)
                     .value_or(Wishlist());
    m_arrivals = decodeArrivals(defaults.get(DefaultsKeys::arrivals)).value_or(QList<Arrival>());
    m_customBackdrops =
        readStringMap(defaults.value(DefaultsKeys::customBackdrops)).value_or(QHash<QString, QString>());
    m_backdropFraming = readNumberListMap(defaults.value(DefaultsKeys::backdropFraming));

    // 10. Folders.
    m_tagStore = Persistence::load<TagStore>(Persistence::tagsFile).value_or(TagStore());

    // 11. Catalogue and credential.
    m_source = fromRaw<MetadataSource>(defaults.get(DefaultsKeys::metadataSource))
                   .value_or(MetadataSource::Automatic);
    m_tmdbKey = StoreSecrets::read(StoreSecrets::tmdbAccount).value_or(QString());

    // 12. The library and the watch state, artwork addresses of the saved server with the token.
    LibraryDocument document = libraryFile.takeResult().value_or(LibraryDocument());
    // takeResult() above blocks until the worker has finished, then moves the document out.
    const QString base = plexBaseURL();
    if (!base.isEmpty()) {
        const QString token = StoreSecrets::read(StoreSecrets::plexTokenAccount).value_or(QString());
        // Without both address and token the entries stay as loaded. This is done on the local
        // copy, so documentChanged goes out once, with the addresses already restored.
        if (!token.isEmpty())
            for (MediaEntry& entry : document.entries)
                entry = PlexClient::restoringTokens(std::move(entry), base, token);
    }
    setDocument(std::move(document));
    setWatch(watchFile.takeResult().value_or(WatchState()));

    // 13. Library folders.
    setFolders(Persistence::resolveBookmarks());

    // 14.
    rebuildEntries();
    // Needs the folders set in step 13.
    claimScopes();
    // The appearance was assigned without its setter, so the dark state is worked out and
    // announced here.
    applyAppearance();

    // 15.
    if (m_document.lastScan) setPhase(Phase::finished(*m_document.lastScan));

    // 16.
    indexLocalCopies();
}

// Recomputes the shown titles from the document, the overrides and the attachments. The document
// itself is not altered, so removing a correction and rebuilding brings the scanned numbers back.
void LibraryStore::rebuildEntries() {
    if (m_overrides.isEmpty() && m_attachments.isEmpty()) {
        // The list is passed on with its data shared, which lets setEntries() recognise an
        // unchanged one without comparing titles.
        setEntries(m_document.entries);
        return;
    }
    // Only titles that an override or attachment key can name need a copy.
    QSet<QString> named;
    auto addPrefixes = [&named](const QString& key) {
        // An id may itself contain a bar, so every prefix that ends at a bar is taken:
        // "show:a|1|2" names both "show:a" and "show:a|1". A name too many costs only a needless
        // copy.
        for (qsizetype i = key.indexOf(u'|'); i >= 0; i = key.indexOf(u'|', i + 1))
            named.insert(key.left(i));
    };
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        addPrefixes(it.key());
    for (auto it = m_attachments.cbegin(); it != m_attachments.cend(); ++it)
        addPrefixes(it.key());
    // A copy, because the loop below writes into it; m_document must keep the scanned values.
    QList<MediaEntry> entries = m_document.entries;
    for (MediaEntry& entry : entries)
        if (named.contains(entry.id)) entry = applyingOverrides(entry);
    setEntries(entries);
}

// Gives a corrected copy of one title: first the overrides renumber files it has, then the
// attachments add files. Attached files are therefore not touched by overrides.
MediaEntry LibraryStore::applyingOverrides(const MediaEntry& entry) const {
    MediaEntry out = entry;
    // The bar is part of the prefix, so that the id "show:a" does not pick up the keys of
    // "show:ab".
    const QString prefix = entry.id + QLatin1Char('|');
    if (!m_overrides.isEmpty()) {
        for (MediaFileRef& file : out.files) {
            const auto it = m_overrides.constFind(prefix + file.groupKey());
            if (it == m_overrides.cend()) continue;
            // Season and episode are overridden independently; one that is not set leaves the
            // file's own number.
            if (it->season) file.season = *it->season;
            if (it->episode) {
                file.episode = *it->episode;
                // The old end belongs to the old range: a file read as episodes 3 to 4 and
                // corrected to 5 would otherwise end before it starts.
                file.episodeEnd.reset();
            }
        }
    }
    for (auto it = m_attachments.cbegin(); it != m_attachments.cend(); ++it) {
        if (!it.key().startsWith(prefix)) continue;
        // For the title "show:heat" the key "show:heat|1|3" leaves "1|3", season 1 and episode 3.
        // Any other number of pieces belongs to a longer id or is malformed and is skipped, as are
        // pieces that are not numbers.
        const QStringList pieces = it.key().mid(prefix.size()).split(u'|', Qt::SkipEmptyParts);
        if (pieces.size() != 2) continue;
        const std::optional<qint64> season = parseDecimal(pieces[0]);
        const std::optional<qint64> episode = parseDecimal(pieces[1]);
        if (!season || !episode) continue;
        for (const QString& path : it.value()) {
            // A path the title already lists is not added twice, and its numbers stay as they are.
            const bool present = std::any_of(out.files.cbegin(), out.files.cend(),
                                             [&](const MediaFileRef& f) { return f.path == path; });
            if (present) continue;
            MediaFileRef file;
            file.path = path;
            file.filename = lastPathComponent(QUrl::fromLocalFile(path).path());
            const QFileInfo info(path);
            // An attached file that is away, on an unplugged drive for instance, is still listed,
            // with size 0.
            file.sizeBytes = info.exists() ? info.size() : 0;
            file.season = season;
            file.episode = episode;
            out.files.append(file);
        }
    }
    return out;
}

// Gives up the access held for the old folders, then claims the current ones. Only folders whose
// claim succeeded are remembered, so each stopAccessing() answers a successful startAccessing().
void LibraryStore::claimScopes() {
    for (const QUrl& url : std::as_const(m_activeScopes))
        Bookmarks::stopAccessing(url);
    QList<QUrl> claimed;
    for (const QUrl& url : std::as_const(m_folders))
        if (Bookmarks::startAccessing(url)) claimed.append(url);
    setActiveScopes(claimed);
}

bool LibraryStore::isConfigured() const {
    (void)configurationRevision();
    // With Plex the local folders do not count: a client or demo mode is needed. Otherwise one
    // folder is enough.
    if (m_librarySource == LibrarySource::Plex) return plexClient().has_value() || demoMode();
    return !m_folders.isEmpty();
}

// Linear search through the shown titles, corrections included. It gives a copy, or none when the
// id is missing or unknown.
std::optional<MediaEntry> LibraryStore::entry(const std::optional<QString>& id) const {
    if (!id) return std::nullopt;
    for (const MediaEntry& e : m_entries)
        if (e.id == *id) return e;
    return std::nullopt;
}

bool LibraryStore::appearsDark() const {
    switch (m_appearance) {
    case AppAppearance::Dark:
        return true;
    case AppAppearance::Light:
        return false;
    case AppAppearance::System:
        return m_desktopPrefersDark;
    }
    // Reached only by a value outside the enumeration.
    return false;
}

void LibraryStore::setDesktopPrefersDark(bool dark) {
    m_desktopPrefersDark = dark;
    applyAppearance();
}

// m_appliedDark is the state last announced. Going from Dark to System on a dark desktop changes
// the setting but not the result, so no signal goes out.
void LibraryStore::applyAppearance() {
    const bool dark = appearsDark();
    if (dark != m_appliedDark) {
        m_appliedDark = dark;
        Q_EMIT appearsDarkChanged();
    }
}

// ---- setters

template <class T> bool LibraryStore::assign(T& field, T value, void (LibraryStore::*changed)()) {
    // Compared before the move, which may empty value. The field is set before the signal, so that
    // slots read the new value, and the result tells callers whether to emit dependent signals.
    const bool same = field == value;
    field = std::move(value);
    if (!same) Q_EMIT(this->*changed)();
    return !same;
}

// Emits without comparing, so setting an equal value is announced too: the same playback problem
// or folder request twice gives two signals.
template <class T> void LibraryStore::assignAlways(T& field, T value, void (LibraryStore::*changed)()) {
    field = std::move(value);
    Q_EMIT(this->*changed)();
}

// Does not touch the entries; rebuildEntries() has to follow before the shown titles reflect the
// new document.
void LibraryStore::setDocument(LibraryDocument document) {
    assignAlways(m_document, std::move(document), &LibraryStore::documentChanged);
}
void LibraryStore::setWatch(WatchState watch) {
    assignAlways(m_watch, std::move(watch), &LibraryStore::watchChanged);
}
void LibraryStore::setPhase(const Phase& phase) {
    assign(m_phase, phase, &LibraryStore::phaseChanged);
}
void LibraryStore::setFolders(const QList<QUrl>& folders) {
    // Emitted on any change of the list, even from one folder to two, where the answer of
    // isConfigured() stays the same.
    if (assign(m_folders, folders, &LibraryStore::foldersChanged)) Q_EMIT isConfiguredChanged();
}
void LibraryStore::setSearchText(const QString& text) {
    assign(m_searchText, text, &LibraryStore::searchTextChanged);
}
void LibraryStore::setSelectedEntryID(const std::optional<QString>& id) {
    assign(m_selectedEntryID, id, &LibraryStore::selectedEntryIDChanged);
}
void LibraryStore::setMatchPickerEntryID(const std::optional<QString>& id) {
    assign(m_matchPickerEntryID, id, &LibraryStore::matchPickerEntryIDChanged);
}
void LibraryStore::setShowingSettings(bool on) {
    assign(m_showingSettings, on, &LibraryStore::showingSettingsChanged);
}
void LibraryStore::setShowingTVBetaInvite(bool on) {
    assign(m_showingTVBetaInvite, on, &LibraryStore::showingTVBetaInviteChanged);
}

void LibraryStore::setLibrarySource(LibrarySource source) {
    // Kept before the assignment, since onLibrarySourceChanged() compares it with the new value.
    const LibrarySource previous = m_librarySource;
    if (assign(m_librarySource, source, &LibraryStore::librarySourceChanged)) Q_EMIT isConfiguredChanged();
    onLibrarySourceChanged(previous);
}

void LibraryStore::onLibrarySourceChanged(LibrarySource previous) {
    if (m_librarySource == previous) return;
    UserDefaults::standard().set(DefaultsKeys::librarySource, rawText(m_librarySource));
    // Puts the phase back to what the document says, so a failure or progress shown for the old
    // source does not linger.
    setPhase(m_document.lastScan ? Phase::finished(*m_document.lastScan) : Phase::idle());
    // Queued, so the reload starts from the event loop after the setter and its signal handlers
    // have returned.
    QMetaObject::invokeMethod(this, &LibraryStore::reloadDetached, Qt::QueuedConnection);
}

// The choice is written to the user defaults even when it is unchanged; init() reads it back.
void LibraryStore::setSortOrder(SortOrder order) {
    assign(m_sortOrder, order, &LibraryStore::sortOrderChanged);
    UserDefaults::standard().set(DefaultsKeys::sortOrder, rawText(order));
}
// Not saved: init() starts with an empty filter.
void LibraryStore::setFilter(const LibraryFilter& filter) {
    assign(m_filter, filter, &LibraryStore::filterChanged);
}
void LibraryStore::setShowingSidebar(bool on) {
    assign(m_showingSidebar, on, &LibraryStore::showingSidebarChanged);
}
void LibraryStore::setUiStyle(const QString& style) {
    assign(m_uiStyle, style, &LibraryStore::uiStyleChanged);
    UserDefaults::standard().set(DefaultsKeys::uiStyle, style);
}
void LibraryStore::setShowsBackdrops(bool on) {
    assign(m_showsBackdrops, on, &LibraryStore::showsBackdropsChanged);
    UserDefaults::standard().set(DefaultsKeys::showsBackdrops, on);
}
void LibraryStore::setLogoRevision(int revision) {
    assign(m_logoRevision, revision, &LibraryStore::logoRevisionChanged);
}
void LibraryStore::setShowsSearchField(bool on) {
    assign(m_showsSearchField, on, &LibraryStore::showsSearchFieldChanged);
}
void LibraryStore::setShowsSearchField(bool on, Animation preset) {
    // Must be declared before the change. Handlers of showsSearchFieldChanged then see the preset,
    // and the destructor puts the previous one back on return.
    const AnimatedChange change(*this, preset);
    setShowsSearchField(on);
}
void LibraryStore::setBrowseFilter(const std::optional<LibraryFilter>& filter) {
    assign(m_browseFilter, filter, &LibraryStore::browseFilterChanged);
}
// isConfigured() gets its Plex answer from plexClient(), not from a field with a setter here.
// Raising the revision is the way to have it asked again.
void LibraryStore::setConfigurationRevision(int revision) {
    if (assign(m_configurationRevision, revision, &LibraryStore::configurationRevisionChanged))
        Q_EMIT isConfiguredChanged();
}
void LibraryStore::setLocalCopyCount(int count) {
    assign(m_localCopyCount, count, &LibraryStore::localCopyCountChanged);
}
void LibraryStore::setOfflineAvailableIDs(const QSet<QString>& ids) {
    assign(m_offlineAvailableIDs, ids, &LibraryStore::offlineAvailableIDsChanged);
}
void LibraryStore::setOfflineNotice(const std::optional<QString>& notice) {
    assign(m_offlineNotice, notice, &LibraryStore::offlineNoticeChanged);
}
void LibraryStore::setSource(MetadataSource source) {
    assign(m_source, source, &LibraryStore::sourceChanged);
    UserDefaults::standard().set(DefaultsKeys::metadataSource, rawText(source));
}
void LibraryStore::setTmdbKey(const QString& key) {
    assign(m_tmdbKey, key, &LibraryStore::tmdbKeyChanged);
    // The key goes to the secret store, not to the user defaults, and is written on each call, an
    // empty key included.
    StoreSecrets::write(key, StoreSecrets::tmdbAccount);
}
void LibraryStore::setAppearance(AppAppearance appearance) {
    assign(m_appearance, appearance, &LibraryStore::appearanceChanged);
    UserDefaults::standard().set(DefaultsKeys::appearance, rawText(appearance));
    // After the assignment, because appearsDark() reads m_appearance.
    applyAppearance();
}
// Only replaces the list. Claiming and releasing access is done in claimScopes().
void LibraryStore::setActiveScopes(const QList<QUrl>& scopes) {
    assign(m_activeScopes, scopes, &LibraryStore::activeScopesChanged);
}
void LibraryStore::setPlaybackProblem(const std::optional<PlaybackProblem>& problem) {
    assignAlways(m_playbackProblem, problem, &LibraryStore::playbackProblemChanged);
}
void LibraryStore::setLastProgressSave(double seconds) {
    assign(m_lastProgressSave, seconds, &LibraryStore::lastProgressSaveChanged);
}
void LibraryStore::setEntries(const QList<MediaEntry>& entries) {
    // The same shared list is equal without comparing its titles.
    if (m_entries.constData() == entries.constData() && m_entries.size() == entries.size()) return;
    // Lists with separate storage are compared by content, so a rebuild that gives equal titles
    // emits nothing.
    assign(m_entries, entries, &LibraryStore::entriesChanged);
}
// Neither saves the overrides nor rebuilds the entries; the shown numbers change only with
// rebuildEntries(). The same holds for setAttachments().
void LibraryStore::setOverrides(const OverrideMap& overrides) {
    assign(m_overrides, overrides, &LibraryStore::overridesChanged);
}
void LibraryStore::setAttachments(const AttachmentMap& attachments) {
    assign(m_attachments, attachments, &LibraryStore::attachmentsChanged);
}
void LibraryStore::setCustomArtwork(const ArtworkMap& artwork) {
    assign(m_customArtwork, artwork, &LibraryStore::customArtworkChanged);
}
// Unlike setSortOrder(), this writes nothing to the user defaults, although init() reads the
// wishlist from there.
void LibraryStore::setWishlist(const Wishlist& wishlist) {
    assign(m_wishlist, wishlist, &LibraryStore::wishlistChanged);
}
void LibraryStore::setPlexWatchlist(const Wishlist& watchlist) {
    assign(m_plexWatchlist, watchlist, &LibraryStore::plexWatchlistChanged);
}
void LibraryStore::setShowingWishlist(bool on) {
    assign(m_showingWishlist, on, &LibraryStore::showingWishlistChanged);
}
void LibraryStore::setArrivals(const QList<Arrival>& arrivals) {
    assign(m_arrivals, arrivals, &LibraryStore::arrivalsChanged);
}
void LibraryStore::setArrivalInFlight(const std::optional<QString>& id) {
    assign(m_arrivalInFlight, id, &LibraryStore::arrivalInFlightChanged);
}
void LibraryStore::setCustomBackdrops(const QHash<QString, QString>& backdrops) {
    assign(m_customBackdrops, backdrops, &LibraryStore::customBackdropsChanged);
}
void LibraryStore::setBackdropFraming(const QHash<QString, QList<double>>& framing) {
    assign(m_backdropFraming, framing, &LibraryStore::backdropFramingChanged);
}
void LibraryStore::setTagStore(TagStore tags) {
    assignAlways(m_tagStore, std::move(tags), &LibraryStore::tagStoreChanged);
}
void LibraryStore::setNewFolderRequest(const std::optional<NewFolderRequest>& request) {
    assignAlways(m_newFolderRequest, request, &LibraryStore::newFolderRequestChanged);
}

// ---- QML forms of the optional fields: null for none

namespace {

// An empty string stays a value of its own, distinct from none.
QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

// Only a string counts. A number, null or undefined coming from QML gives none instead of being
// converted to text.
std::optional<QString> textOf(const QVariant& value) {
    if (value.isNull() || !value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

} // namespace

QVariant LibraryStore::selectedEntryIDValue() const {
    return optionalText(m_selectedEntryID);
}
// Goes through the typed setter, so comparison and signal are the same for QML and C++ callers;
// the other Value setters do likewise.
void LibraryStore::setSelectedEntryIDValue(const QVariant& value) {
    setSelectedEntryID(textOf(value));
}
QVariant LibraryStore::matchPickerEntryIDValue() const {
    return optionalText(m_matchPickerEntryID);
}
void LibraryStore::setMatchPickerEntryIDValue(const QVariant& value) {
    setMatchPickerEntryID(textOf(value));
}
QVariant LibraryStore::offlineNoticeValue() const {
    return optionalText(m_offlineNotice);
}
void LibraryStore::setOfflineNoticeValue(const QVariant& value) {
    setOfflineNotice(textOf(value));
}
QVariant LibraryStore::arrivalInFlightValue() const {
    return optionalText(m_arrivalInFlight);
}
void LibraryStore::setArrivalInFlightValue(const QVariant& value) {
    setArrivalInFlight(textOf(value));
}
QVariant LibraryStore::browseFilterValue() const {
    return m_browseFilter ? QVariant::fromValue(*m_browseFilter) : QVariant();
}
void LibraryStore::setBrowseFilterValue(const QVariant& value) {
    // The type must be exactly LibraryFilter; any other value, null included, clears the browse
    // filter.
    if (value.userType() == qMetaTypeId<LibraryFilter>())
        setBrowseFilter(value.value<LibraryFilter>());
    else
        setBrowseFilter(std::nullopt);
}

// ---- animated changes

LibraryStore::AnimatedChange::AnimatedChange(LibraryStore& store, Animation preset)
    : m_store(store), m_previous(store.m_animation) {
    // The previous preset was stored in the initialiser list, before this change. If the preset is
    // already in force, nothing is set or announced.
    if (preset == m_previous) return;
    m_store.m_animation = preset;
    Q_EMIT m_store.animationChanged();
}

// Restores the preset that was in force at construction. Nested changes unwind in reverse order,
// each back to the one around it. The store is held by reference and must outlive this object.
LibraryStore::AnimatedChange::~AnimatedChange() {
    if (m_store.m_animation == m_previous) return;
    m_store.m_animation = m_previous;
    Q_EMIT m_store.animationChanged();
}

// ---- saves

void LibraryStore::saveWatch() {
    // setWatch() only changes memory; the watch file follows through this call. flushSaves()
    // finishes what is still pending.
    m_files->saveWatch(m_watch);
}
void LibraryStore::saveTags() {
    // As with the watch state, setTagStore() alone does not reach the file.
    m_files->saveTags(m_tagStore);
}
