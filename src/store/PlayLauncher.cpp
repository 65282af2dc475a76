// The play part's life, and the store's play section: the host it hands the part and the
// forwards of the store's play functions.

#include "store/PlayLauncher.h"

#include "store/StoreInternal.h"

#include <utility>

// Connects the store to the launcher that carries out playback. The store hands over a set of
// callbacks through which the launcher reads the library and watch state, changes settings and
// reports problems, so the launcher holds no copy of that state. In the other direction, the
// store's public play functions pass their arguments on to `m_play`, which must therefore be set
// before they are called. Changes to the hand-off notice travel back as a signal that the store
// emits as its own.
PlayLauncher::PlayLauncher(Host host, QObject* parent) : QObject(parent), m_host(std::move(host)) {}

PlayLauncher::~PlayLauncher() = default;

// ---- the store's play section

std::unique_ptr<PlayLauncher> LibraryStore::makePlayLauncher() {
    // The callbacks capture a bare `this`, so the launcher must not call them once the store is
    // gone. Each runs when called, so the launcher sees the current value and not the one from
    // when it was made.
    PlayLauncher::Host host;
    host.now = [this] { return now(); };
    // The explicit return type matters: without it the lambda would return a copy of the whole
    // list. The reference shows the live list, which can change after a later store update.
    host.entries = [this]() -> const QList<MediaEntry>& { return m_entries; };
    host.watch = [this]() -> const WatchState& { return m_watch; };
    // The edit works directly on the store's watch state. The signal follows it, so listeners read
    // the edited state, and saving comes last.
    host.editWatch = [this](const std::function<void(WatchState&)>& edit) {
        edit(m_watch);
        Q_EMIT watchChanged();
        saveWatch();
    };
    host.recordProgress = [this](const QString& entryID, const MediaFileRef& file, double position,
                                 double duration) { recordProgress(entryID, file, position, duration); };
    host.flushProgress = [this] { flushProgress(); };
    host.playbackFailed = [this](const QString& title, const MediaFileRef& file, const QString& entryID) {
        setPlaybackProblem(PlaybackProblem{title, file, entryID});
    };
    host.setOfflineNotice = [this](const QString& notice) { setOfflineNotice(notice); };
    host.handingOff = [this] { return m_handingOff; };
    host.setHandingOff = [this](bool on) { setHandingOff(on); };
    host.plexSource = [this] { return m_librarySource == LibrarySource::Plex; };
    host.alwaysExternal = [this] { return alwaysExternal(); };
    host.preferLocalCopies = [this] { return preferLocalCopies(); };
    host.playFullScreen = [this] { return playFullScreen(); };
    host.autoplayNext = [this] { return autoplayNext(); };
    host.autoMarkWatched = [this] { return autoMarkWatched(); };
    // Raising the counter by one gives the setter a value that differs from the last, which marks
    // a change without saying what changed.
    host.configurationChanged = [this] { setConfigurationRevision(m_configurationRevision + 1); };
    host.plexClient = [this] { return plexClient(); };
    host.reconnectPlex = [this] { return reconnectPlexIfNeeded(); };
    host.chooser = [this] { return m_chooser; };
    host.store = [this] { return this; };

    auto play = std::make_unique<PlayLauncher>(std::move(host));
    // Connects signal to signal, so listeners of the store need not know the launcher. Qt drops
    // the connection when either object is destroyed.
    connect(play.get(), &PlayLauncher::handOffNoticeChanged, this, &LibraryStore::handOffNoticeChanged);
    return play;
}

LibraryStore::ExternalPlayer LibraryStore::externalPlayer() const {
    return m_play->externalPlayer();
}

void LibraryStore::setExternalPlayer(const ExternalPlayer& player) {
    m_play->setExternalPlayer(player);
}

QString LibraryStore::externalPlayerName() const {
    return m_play->externalPlayerName();
}

void LibraryStore::setPlexWebAppHost(const QString& host) {
    m_play->setPlexWebAppHost(host);
}

void LibraryStore::resume(const MediaEntry& entry) {
    m_play->resume(entry);
}

void LibraryStore::resume(const QString& entryID) {
    // An id that is not in the library is ignored. The found entry is held in `e` for the length
    // of the call, since the other overload takes it by reference.
    if (const auto e = entry(entryID)) resume(*e);
}

void LibraryStore::launch(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                          std::optional<qint64> episode) {
    m_play->launch(file, entry, season, episode);
}

void LibraryStore::markFinished(const QString& entryID, std::optional<qint64> season,
                                std::optional<qint64> episode) {
    m_play->markFinished(entryID, season, episode);
}

std::optional<EpisodeInfo> LibraryStore::nextEpisode(const MediaEntry& after, qint64 season,
                                                     qint64 episode) const {
    // Called on the class and not on `m_play`, so the answer depends only on the arguments and
    // works without a launcher instance.
    return PlayLauncher::nextEpisode(after, season, episode);
}

double LibraryStore::startPosition(const std::optional<PlaybackMark>& mark, const QString& path) {
    return PlayLauncher::startPosition(mark, path);
}

QString LibraryStore::subtitle(const MediaEntry& entry, std::optional<qint64> season,
                               std::optional<qint64> episode) {
    return PlayLauncher::subtitle(entry, season, episode);
}

void LibraryStore::open(const MediaFileRef& file, const std::optional<MediaEntry>& entry) {
    m_play->open(file, entry);
}

void LibraryStore::openExternally(const MediaEntry& entry) {
    m_play->openExternally(entry);
}

void LibraryStore::openExternally(const QString& entryID) {
    // As with resuming by id, an unknown id does nothing.
    if (const auto e = entry(entryID)) openExternally(*e);
}

QCoro::Task<> LibraryStore::chooseCustomExternalPlayer() {
    // The launcher's task is returned directly, without awaiting it here, so this function is not
    // a coroutine itself and adds no frame of its own.
    return m_play->chooseCustomExternalPlayer();
}

void LibraryStore::openInExternalPlayer(const PlaybackProblem& problem) {
    setPlaybackProblem(std::nullopt);
    m_play->openInExternalPlayer(problem.file, problem.title);
}

LibraryStore::ProblemHandOff LibraryStore::problemHandOff(const PlaybackProblem& problem) const {
    return m_play->problemHandOff(problem.file);
}

const std::optional<LibraryStore::HandOffNotice>& LibraryStore::handOffNotice() const {
    return m_play->handOffNotice();
}

void LibraryStore::setHandOffNotice(const std::optional<HandOffNotice>& notice) {
    m_play->setHandOffNotice(notice);
}

// Turns the notice into a map with "title" and "message" for QML; an invalid value stands for no
// notice.
QVariant LibraryStore::handOffNoticeValue() const {
    const auto& notice = m_play->handOffNotice();
    if (!notice) return QVariant();
    return QVariantMap{{QStringLiteral("title"), notice->title},
                       {QStringLiteral("message"), notice->message}};
}

// QML only clears it.
void LibraryStore::setHandOffNoticeValue(const QVariant& value) {
    // Accepts the same empty value that the getter returns for no notice. Anything else is
    // ignored, so a notice with content can be set only through `setHandOffNotice`.
    if (!value.isValid() || value.isNull()) setHandOffNotice(std::nullopt);
}

PlayRequest::Fallback LibraryStore::transcodeFallback(const MediaFileRef& file, double startAt) {
    return m_play->transcodeFallback(file, startAt);
}

void LibraryStore::endPlexSession() {
    m_play->endPlexSession();
}

QCoro::Task<QList<SpecialFeature>> LibraryStore::specialFeatures(MediaEntry entry) {
    // The entry is taken by value and moved on, so the launcher's task does not depend on the
    // caller's object staying alive.
    return m_play->specialFeatures(std::move(entry));
}

void LibraryStore::play(const SpecialFeature& feature, const MediaEntry& entry) {
    m_play->play(feature, entry);
}
