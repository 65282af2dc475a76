#include "settings/SettingsState.h"

#include "artwork/ImageCache.h"
#include "metadata/Catalogues.h"
#include "metadata/TMDBProvider.h"
#include "net/MetadataError.h"
#include "net/Web.h"
#include "platform/DetachedTask.h"
#include "platform/Workspace.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryScan.h"
#include "store/LibraryStore.h"
#include "updates/Updater.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

VANTILE_LOCAL_LOG(lcSettings, "settings")

namespace {

using Kind = LibraryStore::ExternalPlayer::Kind;

UserDefaults& defaults() {
    return UserDefaults::standard();
}

QVariantMap choice(const QString& raw, const QString& label) {
    return {{QStringLiteral("raw"), raw}, {QStringLiteral("label"), label}};
}

const QString keyWorks = QStringLiteral("Key works.");

} // namespace

SettingsState::SettingsState(QObject* parent) : SettingsState(LibraryStore::instance(), parent) {}

SettingsState::SettingsState(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_sections(new SettingsSectionModel(store, this)),
      m_folders(new SettingsFolderModel(this)), m_offline(new SettingsFolderModel(this)) {
    // Read once, as the window is built.
    m_externalChoice = defaults().string(DefaultsKeys::externalPlayer.name, QStringLiteral("system"));
    if (defaults().value(DefaultsKeys::externalPlayer).typeId() != QMetaType::QString)
        m_externalChoice = QStringLiteral("system");
    m_crtLayout = defaults().get(DefaultsKeys::crtLayout);
    m_crtVideo = defaults().get(DefaultsKeys::crtVideo);
    m_crtSD = defaults().get(DefaultsKeys::crtSDVideo);
    m_crtInterlace = defaults().get(DefaultsKeys::crtInterlaceSafe);
    m_defaultCrop = defaults().get(DefaultsKeys::defaultCropMode);

    if (!store) return;
    connect(store, &LibraryStore::appearanceChanged, this, &SettingsState::appearanceChanged);
    connect(store, &LibraryStore::foldersChanged, this, &SettingsState::refreshFolders);
    connect(store, &LibraryStore::phaseChanged, this, &SettingsState::refreshPhase);
    connect(store, &LibraryStore::configurationRevisionChanged, this, [this] {
        refreshOffline();
        refreshPlayerNames();
    });
    connect(store, &LibraryStore::localCopyCountChanged, this, &SettingsState::refreshOffline);
    connect(store, &LibraryStore::sourceChanged, this, &SettingsState::metadataSourceChanged);
    connect(store, &LibraryStore::tmdbKeyChanged, this, [this] {
        const bool inUse = keyInUse();
        if (inUse != m_keyInUse) {
            m_keyInUse = inUse;
            Q_EMIT keyInUseChanged();
        }
    });
    m_keyInUse = keyInUse();
    refreshFolders();
    refreshOffline();
    refreshPhase();
    refreshPlayerNames();
}

SettingsState::~SettingsState() {
    m_verifyRun.cancel();
}

template <class T> bool SettingsState::assign(T& field, const T& value, void (SettingsState::*changed)()) {
    if (field == value) return false;
    field = value;
    Q_EMIT(this->*changed)();
    return true;
}

QUrl SettingsState::tmdbKeyPage() {
    return QUrl(QStringLiteral("https://www.themoviedb.org/settings/api"));
}

QString SettingsState::offlineCountText(bool hasFolders, qint64 indexed) {
    if (!hasFolders) return QStringLiteral("No folders yet.");
    return QString::number(indexed) + QStringLiteral(" files indexed.");
}

QString SettingsState::externalChoiceRaw(const LibraryStore& store) {
    return LibraryStore::ExternalPlayer::raw(store.externalPlayer().kind);
}

// ---- appearing

void SettingsState::setOnScreen(bool on) {
    m_presence.setOnScreen(on, [this] { Q_EMIT onScreenChanged(); });
}

void SettingsState::setUpdater(QObject* updater) {
    if (m_updater == updater) return;
    m_updater = updater;
    Q_EMIT updaterChanged();
}

void SettingsState::appear() {
    if (!m_store) return;
    const LibraryStore& store = *m_store;
    // Loaded as they are: a value that differs from the member's is the stored one already.
    assign(m_keyDraft, store.tmdbKey(), &SettingsState::keyDraftChanged);
    assign(m_autoMark, store.autoMarkWatched(), &SettingsState::autoMarkChanged);
    assign(m_autoplayNext, store.autoplayNext(), &SettingsState::autoplayNextChanged);
    assign(m_rewindCaptions, store.rewindCaptions(), &SettingsState::rewindCaptionsChanged);
    assign(m_inApp, store.playInApp(), &SettingsState::inAppChanged);
    assign(m_external, store.alwaysExternal(), &SettingsState::externalChanged);
    assign(m_titleLogos, defaults().get(DefaultsKeys::usesTitleLogos), &SettingsState::titleLogosChanged);
    assign(m_backdrops, store.showsBackdrops(), &SettingsState::backdropsChanged);
    assign(m_uiStyle, store.uiStyle(), &SettingsState::uiStyleChanged);
    assign(m_preferLocal, defaults().get(DefaultsKeys::preferLocalCopies),
           &SettingsState::preferLocalChanged);
    const auto* updater = qobject_cast<const Updater*>(m_updater.data());
    const bool checks = updater ? updater->checksAutomatically() : Updater().checksAutomatically();
    assign(m_autoUpdate, checks, &SettingsState::autoUpdateChanged);
    Q_EMIT canVerifyChanged();
    startDetached(measureCache(QPointer<SettingsState>(this)), lcSettings());
}

QCoro::Task<> SettingsState::measureCache(QPointer<SettingsState> self) {
    ImageCache* cache = ImageCache::Instance::current();
    if (!cache) co_return;
    const QString folder = cache->directory();
    // Made before the await: a lambda inside the awaited expression is destroyed twice by GCC 12.
    QFuture<qint64> measuring = QtConcurrent::run([folder] { return ImageCache::diskSize(folder); });
    const qint64 bytes = co_await measuring;
    // A measurement that ended before it was awaited resumes inside appear(): the size still
    // arrives from the event loop, after the window has shown 0.
    if (self)
        QMetaObject::invokeMethod(
            self,
            [self, bytes] {
                if (self) self->setCacheSize(bytes);
            },
            Qt::QueuedConnection);
}

void SettingsState::setCacheSize(qint64 bytes) {
    assign(m_cacheSize, bytes, &SettingsState::cacheSizeChanged);
}

// ---- switches and pickers, written through on change

void SettingsState::setKeyDraft(const QString& text) {
    if (!assign(m_keyDraft, text, &SettingsState::keyDraftChanged)) return;
    Q_EMIT canVerifyChanged();
    if (m_store) m_store->setTmdbKey(text);
}

void SettingsState::setAutoMark(bool on) {
    if (assign(m_autoMark, on, &SettingsState::autoMarkChanged) && m_store) m_store->setAutoMarkWatched(on);
}

void SettingsState::setAutoplayNext(bool on) {
    if (assign(m_autoplayNext, on, &SettingsState::autoplayNextChanged) && m_store)
        m_store->setAutoplayNext(on);
}

void SettingsState::setRewindCaptions(bool on) {
    if (assign(m_rewindCaptions, on, &SettingsState::rewindCaptionsChanged) && m_store)
        m_store->setRewindCaptions(on);
}

void SettingsState::setInApp(bool on) {
    if (assign(m_inApp, on, &SettingsState::inAppChanged) && m_store) m_store->setPlayInApp(on);
}

void SettingsState::setExternal(bool on) {
    if (assign(m_external, on, &SettingsState::externalChanged) && m_store) m_store->setAlwaysExternal(on);
}

void SettingsState::setAutoUpdate(bool on) {
    if (assign(m_autoUpdate, on, &SettingsState::autoUpdateChanged))
        defaults().set(DefaultsKeys::checksForUpdates, on);
}

void SettingsState::setTitleLogos(bool on) {
    if (assign(m_titleLogos, on, &SettingsState::titleLogosChanged) && m_store)
        m_store->setUsesTitleLogos(on);
}

void SettingsState::setBackdrops(bool on) {
    if (assign(m_backdrops, on, &SettingsState::backdropsChanged) && m_store) m_store->setShowsBackdrops(on);
}

void SettingsState::setUiStyle(const QString& style) {
    if (assign(m_uiStyle, style, &SettingsState::uiStyleChanged) && m_store) m_store->setUiStyle(style);
}

void SettingsState::setShowingAcknowledgements(bool on) {
    assign(m_showingAcknowledgements, on, &SettingsState::showingAcknowledgementsChanged);
}

void SettingsState::setPreferLocal(bool on) {
    if (assign(m_preferLocal, on, &SettingsState::preferLocalChanged) && m_store)
        m_store->setPreferLocalCopies(on);
}

void SettingsState::setShowingAdvanced(bool on) {
    assign(m_showingAdvanced, on, &SettingsState::showingAdvancedChanged);
}

void SettingsState::setCrtLayout(bool on) {
    assign(m_crtLayout, on, &SettingsState::crtChanged);
}
void SettingsState::setCrtVideo(bool on) {
    assign(m_crtVideo, on, &SettingsState::crtChanged);
}
void SettingsState::setCrtSD(bool on) {
    assign(m_crtSD, on, &SettingsState::crtChanged);
}
void SettingsState::setCrtInterlace(bool on) {
    assign(m_crtInterlace, on, &SettingsState::crtChanged);
}
void SettingsState::setDefaultCrop(const QString& raw) {
    assign(m_defaultCrop, raw, &SettingsState::crtChanged);
}

void SettingsState::setExternalChoice(const QString& raw) {
    if (!assign(m_externalChoice, raw, &SettingsState::externalChoiceChanged)) return;
    if (!m_store) return;
    using Player = LibraryStore::ExternalPlayer;
    if (raw == QLatin1String("plex")) {
        m_store->setExternalPlayer(Player{Kind::Plex, {}});
    } else if (raw == QLatin1String("iina")) {
        m_store->setExternalPlayer(Player{Kind::IINA, {}});
    } else if (raw == QLatin1String("vlc")) {
        m_store->setExternalPlayer(Player{Kind::VLC, {}});
    } else if (raw == QLatin1String("custom")) {
        startDetached(chooseCustomPlayer(QPointer<SettingsState>(this), m_store), lcSettings());
    } else {
        m_store->setExternalPlayer(Player{Kind::SystemDefault, {}});
    }
    refreshPlayerNames();
}

QCoro::Task<> SettingsState::chooseCustomPlayer(QPointer<SettingsState> self, QPointer<LibraryStore> store) {
    co_await store->chooseCustomExternalPlayer();
    if (!self || !store) co_return;
    // The player in force: the chosen application, or the one before when the panel was cancelled.
    if (self->assign(self->m_externalChoice, externalChoiceRaw(*store),
                     &SettingsState::externalChoiceChanged))
        self->refreshPlayerNames();
}

// ---- what the panes read from the store

QString SettingsState::appearance() const {
    return m_store ? rawText(m_store->appearance()) : QStringLiteral("system");
}

QVariantList SettingsState::appearances() {
    const auto pill = [](const char* raw, const char* label, const char* symbol) {
        return QVariantMap{{QStringLiteral("raw"), QString::fromLatin1(raw)},
                           {QStringLiteral("label"), QString::fromLatin1(label)},
                           {QStringLiteral("symbol"), QString::fromLatin1(symbol)}};
    };
    return {pill("system", "System", "circle.lefthalf.filled"), pill("light", "Light", "sun.max"),
            pill("dark", "Dark", "moon")};
}

void SettingsState::chooseAppearance(const QString& raw) {
    const std::optional<AppAppearance> choice = fromRaw<AppAppearance>(raw);
    if (choice && m_store) m_store->setAppearance(*choice);
}

void SettingsState::refreshFolders() {
    QStringList paths;
    if (m_store)
        for (const QUrl& folder : m_store->folders())
            paths.append(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
    m_folders->apply(paths);
    refreshPhase();
}

void SettingsState::refreshOffline() {
    const QStringList paths = m_store ? m_store->offlineFolders() : QStringList();
    m_offline->apply(paths);
    const QString text = offlineCountText(!paths.isEmpty(), m_store ? m_store->localCopyCount() : 0);
    assign(m_offlineCountText, text, &SettingsState::offlineCountTextChanged);
}

void SettingsState::refreshPhase() {
    bool busy = false;
    if (m_store) {
        const LibraryPhase::Kind kind = m_store->phase().kind;
        busy = kind == LibraryPhase::Kind::Scanning || kind == LibraryPhase::Kind::Matching;
    }
    assign(m_scanning, busy, &SettingsState::scanningChanged);
    const bool enabled = !busy && m_store && !m_store->folders().isEmpty();
    assign(m_rescanEnabled, enabled, &SettingsState::rescanEnabledChanged);
}

bool SettingsState::scanning() const {
    return m_scanning;
}

bool SettingsState::rescanEnabled() const {
    return m_rescanEnabled;
}

QString SettingsState::offlineCountText() const {
    return m_offlineCountText;
}

void SettingsState::addFolder() {
    if (m_store) startDetached(m_store->addFolder(), lcSettings());
}

void SettingsState::removeFolder(const QString& path) {
    if (!m_store) return;
    for (const QUrl& folder : m_store->folders()) {
        const QString folderPath = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
        if (folderPath == path) return m_store->removeFolder(folder);
    }
}

void SettingsState::rescan() {
    if (m_store && m_rescanEnabled) m_store->rescan();
}

void SettingsState::addOfflineFolder() {
    if (m_store) startDetached(m_store->addOfflineFolder(), lcSettings());
}

void SettingsState::removeOfflineFolder(const QString& path) {
    if (m_store) m_store->removeOfflineFolder(path);
}

QString SettingsState::metadataSource() const {
    return m_store ? rawText(m_store->source()) : rawText(MetadataSource::Automatic);
}

QVariantList SettingsState::sourceCards() {
    const auto card = [](const char* raw, const char* name, bool keyless, const char* description) {
        return QVariantMap{{QStringLiteral("raw"), QString::fromLatin1(raw)},
                           {QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("keyless"), keyless},
                           {QStringLiteral("description"), QString::fromUtf8(description)}};
    };
    return {
        card("automatic", "Automatic", true,
             "TV from TVmaze, films from Cinemeta, and TMDB too once you add a key — each filling the "
             "others' gaps."),
        card("cinemeta", "Cinemeta", true, "Movies and TV, IMDb ratings and episode art. No account needed."),
        card("tvmaze", "TVmaze", true,
             "TV only, with the strongest episode and air-date data. No account needed."),
        card("tmdb", "TMDB", false,
             "The largest catalogue, with the best artwork. Requires a free API key.")};
}

void SettingsState::chooseSource(const QString& raw) {
    const std::optional<MetadataSource> source = fromRaw<MetadataSource>(raw);
    if (source && m_store) m_store->setSource(*source);
}

QString SettingsState::credentialBadge() const {
    return metadataSource() == QLatin1String("tmdb") ? QStringLiteral("required")
                                                     : QStringLiteral("optional");
}

QString SettingsState::credentialNote() const {
    if (metadataSource() == QLatin1String("automatic"))
        return QStringLiteral(
            "With Automatic, adding a key brings TMDB in alongside TVmaze and Cinemeta — it's "
            "used to fill anything the other two are missing.");
    return QStringLiteral("Used when TMDB is the selected source.");
}

bool SettingsState::keyInUse() const {
    return m_store && !m_store->tmdbKey().isEmpty();
}

void SettingsState::refreshPlayerNames() {
    const QString name = m_store ? m_store->externalPlayerName() : QString();
    const QString custom = m_externalChoice == QLatin1String("custom") ? name : QStringLiteral("Other…");
    assign(m_customLabel, custom, &SettingsState::externalChoicesChanged);
    assign(m_playerName, name, &SettingsState::alwaysPlayInLabelChanged);
}

QVariantList SettingsState::externalChoices() const {
    const QString& custom = m_customLabel;
    return {choice(QStringLiteral("system"), QStringLiteral("Default app for the file")),
            choice(QStringLiteral("plex"), QStringLiteral("Plex")),
            choice(QStringLiteral("iina"), QStringLiteral("IINA")),
            choice(QStringLiteral("vlc"), QStringLiteral("VLC")), choice(QStringLiteral("custom"), custom)};
}

int SettingsState::externalChoiceIndex() const {
    static const QStringList raws{QStringLiteral("system"), QStringLiteral("plex"), QStringLiteral("iina"),
                                  QStringLiteral("vlc"), QStringLiteral("custom")};
    return int(raws.indexOf(m_externalChoice));
}

QString SettingsState::alwaysPlayInLabel() const {
    return QStringLiteral("Always play in ") + m_playerName;
}

QString SettingsState::markedCaption() {
    const int percent = int(std::lround(LibraryStore::watchedFraction * 100));
    return QStringLiteral(
               "External players report nothing back, so this assumes an opened movie was watched. "
               "Titles played in this window are marked automatically at ") +
           QString::number(percent) + QStringLiteral("%.");
}

// ---- the credential test

bool SettingsState::verifyWorked() const {
    return m_verifyResult && m_verifyResult->startsWith(QLatin1String("Key works"));
}

void SettingsState::setVerifying(bool on) {
    if (assign(m_verifying, on, &SettingsState::verifyingChanged)) Q_EMIT canVerifyChanged();
}

void SettingsState::setVerifyResult(const std::optional<QString>& text) {
    assign(m_verifyResult, text, &SettingsState::verifyResultChanged);
}

void SettingsState::verify() {
    if (!canVerify()) return;
    startDetached(runVerify(), lcSettings());
}

QCoro::Task<> SettingsState::runVerify() {
    QPointer<SettingsState> self(this);
    setVerifying(true);
    setVerifyResult(std::nullopt);
    TMDBProvider provider(m_keyDraft);
    provider.source = MetadataSource::TMDB;
    provider.base = m_store ? m_store->libraryScan().addresses().tmdb : CatalogueAddresses().tmdb;
    m_verifyRun = CancelToken();
    const CancelToken run = m_verifyRun;
    // Only the typed errors' fixed texts are shown: the network layer's own descriptions name the
    // request's address, which carries the key.
    std::optional<QString> result;
    try {
        co_await provider.verify(run);
        result = keyWorks;
    } catch (const MetadataError& error) {
        result = error.errorDescription();
    } catch (const TransportError& error) {
        result = QString::fromUtf8(error.what());
    } catch (const DecodingError& error) {
        result = QString::fromUtf8(error.what());
    } catch (const CancelledError&) {
        co_return;
    } catch (const std::exception&) {
        result = TransportError::message(TransportError::Code::unknown);
    }
    if (!self) co_return;
    self->setVerifyResult(result);
    self->setVerifying(false);
}

void SettingsState::openKeyPage() const {
    (void)Workspace::open(tmdbKeyPage());
}
