/*
 * Backs the settings window: it mirrors stored preferences in members, writes changes back, and
 * turns the store, updater and command-line tool into text and flags for the views. Setters pass
 * through one helper that reports whether the value really changed, and that answer decides
 * whether anything is written. Signals from the store lead to refresh methods that recompute the
 * derived values. Slow work such as measuring or clearing the cache, choosing a player and testing
 * the key runs in detached coroutines, which hold guarded pointers because the window may be gone
 * when they resume.
 */
#include "settings/SettingsState.h"

#include "artwork/ImageCache.h"
#include "metadata/Catalogues.h"
#include "metadata/TMDBProvider.h"
#include "net/MetadataError.h"
#include "net/Web.h"
#include "platform/DetachedTask.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "settings/BugReport.h"
#include "settings/CommandLineTool.h"
#include "store/LibraryScan.h"
#include "store/LibraryStore.h"
#include "updates/Updater.h"

#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QThreadPool>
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

// verifyWorked() recognises success by the start of this text, so a new wording has to change
// there as well.
const QString keyWorks = QStringLiteral("Key works.");

} // namespace

SettingsState::SettingsState(QObject* parent) : SettingsState(LibraryStore::instance(), parent) {}

// The sections model and both folder models are children of this object and are deleted with it.
// The preferences held in the user defaults are read before the store check, so they are filled in
// even without a store.
SettingsState::SettingsState(LibraryStore* store, QObject* parent)
    : QObject(parent), m_store(store), m_sections(new SettingsSectionModel(store, this)),
      m_folders(new SettingsFolderModel(this)), m_offline(new SettingsFolderModel(this)) {
    // Read once, as the window is built.
    m_externalChoice = defaults().string(DefaultsKeys::externalPlayer.name, QStringLiteral("system"));
    // A stored value of another type, such as a number, counts as no choice and falls back to the
    // system player.
    if (defaults().value(DefaultsKeys::externalPlayer).typeId() != QMetaType::QString)
        m_externalChoice = QStringLiteral("system");
    m_crtLayout = defaults().get(DefaultsKeys::crtLayout);
    m_crtVideo = defaults().get(DefaultsKeys::crtVideo);
    m_crtSD = defaults().get(DefaultsKeys::crtSDVideo);
    m_crtInterlace = defaults().get(DefaultsKeys::crtInterlaceSafe);
    m_defaultCrop = defaults().get(DefaultsKeys::defaultCropMode);
    // Taken before any switch can be changed here, so it holds the start values that the relaunch
    // row compares against.
    m_launch = SettingsPanes::launchSwitches();

    // Without a store there is nothing to follow, and the remaining members keep their initial
    // values.
    if (!store) return;
    connect(store, &LibraryStore::appearanceChanged, this, &SettingsState::appearanceChanged);
    connect(store, &LibraryStore::foldersChanged, this, &SettingsState::refreshFolders);
    connect(store, &LibraryStore::phaseChanged, this, &SettingsState::refreshPhase);
    // One revision signal covers several settings, so both the offline folders and the external
    // player's name are read again. The refresh methods signal only real differences, which keeps
    // an unrelated change quiet.
    connect(store, &LibraryStore::configurationRevisionChanged, this, [this] {
        refreshOffline();
        refreshPlayerNames();
    });
    connect(store, &LibraryStore::localCopyCountChanged, this, &SettingsState::refreshOffline);
    connect(store, &LibraryStore::sourceChanged, this, &SettingsState::metadataSourceChanged);
    connect(store, &LibraryStore::tmdbKeyChanged, this, [this] {
        // The key changes with each edit of the field, but the views care only whether there is
        // one. Typing a second character leaves this true and sends nothing.
        const bool inUse = keyInUse();
        if (inUse != m_keyInUse) {
            m_keyInUse = inUse;
            Q_EMIT keyInUseChanged();
        }
    });
    // The connections above report later changes only, so the starting values are computed here.
    // The key flag is set directly, without a signal.
    m_keyInUse = keyInUse();
    refreshFolders();
    refreshOffline();
    refreshPhase();
    refreshPlayerNames();
}

SettingsState::~SettingsState() {
    // Stops a key test still in progress, whose result nobody would see.
    m_verifyRun.cancel();
}

// Stores a value and emits its signal only when it differs, and returns whether it did. The field
// is set before the signal, so a slot that reads the property gets the new value. Setters use the
// result to skip needless writes, which also ends a loop where a view echoes back the value it was
// just given.
template <class T> bool SettingsState::assign(T& field, const T& value, void (SettingsState::*changed)()) {
    if (field == value) return false;
    field = value;
    Q_EMIT(this->*changed)();
    return true;
}

QUrl SettingsState::tmdbKeyPage() {
    return QUrl(QStringLiteral("https://www.themoviedb.org/settings/api"));
}

// Having no folders wins over the count: without folders the text is "No folders yet." even if
// copies are still indexed. With folders and 12 copies it is "12 files indexed."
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
    // The old updater is disconnected first, or its later changes would still refresh the status
    // of the new one.
    if (m_updater) disconnect(m_updater, nullptr, this, nullptr);
    m_updater = updater;
    // The parameter is a plain QObject. One that is not an Updater is kept but not followed, and
    // the status methods then treat it as absent.
    if (auto* u = qobject_cast<Updater*>(updater))
        connect(u, &Updater::stateChanged, this, &SettingsState::updateStateChanged);
    Q_EMIT updaterChanged();
    // Status text and checking state are derived from the updater, so replacing it changes them
    // even though no updater has signalled.
    Q_EMIT updateStateChanged();
}

// Reloads the members each time the window appears, as the values may have changed elsewhere
// meanwhile. It assigns the fields directly instead of calling the setters, which would write each
// loaded value straight back. Without a store it loads nothing and measures nothing.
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
    // With no updater attached, a temporary one answers, so the switch still shows the stored
    // preference.
    const bool checks = updater ? updater->checksAutomatically() : Updater().checksAutomatically();
    assign(m_autoUpdate, checks, &SettingsState::autoUpdateChanged);
    // Loading the draft bypassed setKeyDraft(), which normally sends this signal.
    Q_EMIT canVerifyChanged();
    // The current generation goes along, so the result can be dropped if the cache is cleared
    // while the measurement runs.
    startDetached(measureCache(QPointer<SettingsState>(this), m_cacheGeneration, m_measuringPool),
                  lcSettings());
}

// Static, with everything it needs passed in, because the object may be destroyed while the disk
// is being read. The pool is a parameter so a caller can choose where the work runs; null means
// the global pool.
QCoro::Task<> SettingsState::measureCache(QPointer<SettingsState> self, quint64 generation,
                                          QThreadPool* pool) {
    ImageCache* cache = ImageCache::Instance::current();
    if (!cache) co_return;
    // The worker gets its own copy of the path and so does not touch the cache object from another
    // thread.
    const QString folder = cache->directory();
    // Made before the await: a lambda inside the awaited expression is destroyed twice by GCC 12.
    QFuture<qint64> measuring = QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(),
                                                  [folder] { return ImageCache::diskSize(folder); });
    const qint64 bytes = co_await measuring;
    // A measurement that ended before it was awaited resumes inside appear(): the size still
    // arrives from the event loop, after the window has shown 0.
    if (self)
        QMetaObject::invokeMethod(
            self,
            [self, bytes, generation] {
                // A clear that started after this measurement has the last word.
                if (self && self->m_cacheGeneration == generation) self->setCacheSize(bytes);
            },
            Qt::QueuedConnection);
}

void SettingsState::setCacheSize(qint64 bytes) {
    assign(m_cacheSize, bytes, &SettingsState::cacheSizeChanged);
}

// ---- switches and pickers, written through on change

void SettingsState::setKeyDraft(const QString& text) {
    if (!assign(m_keyDraft, text, &SettingsState::keyDraftChanged)) return;
    // Whether the key can be tested depends on the draft, so this follows each real change. The
    // text is then saved at once, without waiting for a successful test.
    Q_EMIT canVerifyChanged();
    if (m_store) m_store->setTmdbKey(text);
}

// "autoMarkWatched", "playInApp" and "alwaysExternal" are written as they are: the store reads
// them when it needs them, and no view follows them.
void SettingsState::setAutoMark(bool on) {
    if (assign(m_autoMark, on, &SettingsState::autoMarkChanged))
        defaults().set(DefaultsKeys::autoMarkWatched, on);
}

void SettingsState::setAutoplayNext(bool on) {
    // The order matters: assign() runs first, so the switch moves even without a store, and only
    // the saving is skipped.
    if (assign(m_autoplayNext, on, &SettingsState::autoplayNextChanged) && m_store)
        m_store->setAutoplayNext(on);
}

void SettingsState::setRewindCaptions(bool on) {
    if (assign(m_rewindCaptions, on, &SettingsState::rewindCaptionsChanged) && m_store)
        m_store->setRewindCaptions(on);
}

void SettingsState::setInApp(bool on) {
    if (assign(m_inApp, on, &SettingsState::inAppChanged)) defaults().set(DefaultsKeys::playInApp, on);
}

void SettingsState::setExternal(bool on) {
    if (assign(m_external, on, &SettingsState::externalChanged))
        defaults().set(DefaultsKeys::alwaysExternal, on);
}

void SettingsState::setAutoUpdate(bool on) {
    // Written to the user defaults directly, so the choice is kept even when no updater is
    // attached.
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

// appear() reads this preference from the user defaults, but changes go through the store, unlike
// the switches that are written to the defaults here.
void SettingsState::setPreferLocal(bool on) {
    if (assign(m_preferLocal, on, &SettingsState::preferLocalChanged) && m_store)
        m_store->setPreferLocalCopies(on);
}

void SettingsState::setShowingAdvanced(bool on) {
    assign(m_showingAdvanced, on, &SettingsState::showingAdvancedChanged);
}

// Each switch writes its key at once; the running process keeps its launch values.
void SettingsState::setCrtLayout(bool on) {
    if (assign(m_crtLayout, on, &SettingsState::crtChanged)) defaults().set(DefaultsKeys::crtLayout, on);
}
void SettingsState::setCrtVideo(bool on) {
    if (assign(m_crtVideo, on, &SettingsState::crtChanged)) defaults().set(DefaultsKeys::crtVideo, on);
}
void SettingsState::setCrtSD(bool on) {
    if (assign(m_crtSD, on, &SettingsState::crtChanged)) defaults().set(DefaultsKeys::crtSDVideo, on);
}
void SettingsState::setCrtInterlace(bool on) {
    if (assign(m_crtInterlace, on, &SettingsState::crtChanged))
        defaults().set(DefaultsKeys::crtInterlaceSafe, on);
}
void SettingsState::setDefaultCrop(const QString& raw) {
    if (!assign(m_defaultCrop, raw, &SettingsState::crtChanged)) return;
    // The automatic option has an empty tag, for which storedCrop() returns nothing. The key is
    // then removed, so automatic is the absence of a value and not a stored empty string.
    if (const std::optional<QString> stored = SettingsPanes::storedCrop(raw))
        defaults().set(DefaultsKeys::defaultCropMode, *stored);
    else
        defaults().remove(DefaultsKeys::defaultCropMode);
}

// Replaces the start values used by this object alone; the process-wide copy in SettingsPanes
// stays as it was.
void SettingsState::setLaunchSwitches(const SettingsPanes::CrtSwitches& switches) {
    if (m_launch == switches) return;
    m_launch = switches;
    Q_EMIT crtChanged();
}

QVariantList SettingsState::cropOptions() const {
    QVariantList options;
    // Built anew on each call because the automatic option's label follows the 4:3 video switch.
    for (const SettingsPanes::CropOption& option : SettingsPanes::cropOptions(m_crtVideo))
        options.append(
            QVariantMap{{QStringLiteral("tag"), option.tag}, {QStringLiteral("text"), option.text}});
    return options;
}

// Finds the stored tag's position in the same list cropOptions() shows: an empty tag gives 0 and
// "fill" gives 2. The switch passed in affects a label only, so it cannot shift the index.
int SettingsState::cropIndex() const {
    const QList<SettingsPanes::CropOption> options = SettingsPanes::cropOptions(m_crtVideo);
    for (qsizetype i = 0; i < options.size(); ++i)
        if (options[i].tag == m_defaultCrop) return int(i);
    return -1; // a stored value the picker does not offer
}

bool SettingsState::showsRelaunch() const {
    // The braces fill CrtSwitches by position: layout, video, SD video, interlace. All four are
    // bool, so the compiler would accept a wrong order. Turning a switch on and back off makes
    // both sides equal again and hides the row.
    return SettingsPanes::needsRelaunch({m_crtLayout, m_crtVideo, m_crtSD, m_crtInterlace}, m_launch);
}

void SettingsState::setInstaller(QObject* installer) {
    if (m_installer == installer) return;
    m_installer = installer;
    Q_EMIT installerChanged();
}

void SettingsState::relaunch() {
    if (!m_installer) {
        qCWarning(lcSettings) << "no installer to relaunch with";
        return;
    }
    // A relaunch that cannot start is the installer's to handle; this pane reports nothing.
    bool started = false;
    // Called by name through the meta-object system, so this class needs no knowledge of the
    // installer's type. The call fails if the object has no invokable relaunchRunning with a
    // matching bool result. The value returned in started is deliberately not acted on.
    if (!QMetaObject::invokeMethod(m_installer, "relaunchRunning", Q_RETURN_ARG(bool, started)))
        qCWarning(lcSettings) << "the installer cannot relaunch";
}

// ---- updates

QString SettingsState::currentVersion() {
    return Updater::currentVersion();
}

QString SettingsState::updateStatus() const {
    const auto* updater = qobject_cast<const Updater*>(m_updater.data());
    // No updater gives an empty line, the same as an updater with nothing to say.
    return updater ? SettingsPanes::updateStatus(updater->state()) : QString();
}

bool SettingsState::checking() const {
    const auto* updater = qobject_cast<const Updater*>(m_updater.data());
    return updater && updater->stateKind() == Updater::Kind::Checking;
}

void SettingsState::checkNow() {
    if (auto* updater = qobject_cast<Updater*>(m_updater.data())) updater->checkNow();
}

// ---- the command-line tool

QObject* SettingsState::commandLine() const {
    return m_commandLine;
}

void SettingsState::setCommandLine(QObject* object) {
    // An object of another type becomes null here and is handled like having no tool.
    auto* tool = qobject_cast<CommandLineTool*>(object);
    if (m_commandLine == tool) return;
    // Without this, a late answer from the previous tool would land in the fields cleared below.
    if (m_commandLine) disconnect(m_commandLine, nullptr, this, nullptr);
    m_commandLine = tool;
    // What the last install said belongs to the tool it was asked of.
    m_cliError.reset();
    m_cliNote.clear();
    m_cliQuestion.clear();
    if (tool) {
        connect(tool, &CommandLineTool::statusChanged, this, &SettingsState::cliChanged);
        connect(tool, &CommandLineTool::busyChanged, this, &SettingsState::cliChanged);
        // The lambda converts the outcome to the int that installFinished() takes. With this
        // object as context, the connection ends when either side is destroyed.
        connect(tool, &CommandLineTool::installFinished, this,
                [this](CommandLineTool::Outcome outcome, const QString& message) {
                    installFinished(int(outcome), message);
                });
        // The status as the window is made.
        tool->refresh();
    }
    Q_EMIT commandLineChanged();
    // The row, the busy flag and the messages all depend on the tool, so they are announced
    // together with the change of tool.
    Q_EMIT cliChanged();
}

QVariantMap SettingsState::cliRow() const {
    // With no tool attached the row reads as if the build lacked it: a line of text and no
    // buttons.
    const CommandLineTool::State state =
        m_commandLine ? m_commandLine->state() : CommandLineTool::MissingFromBundle;
    const SettingsPanes::CommandLineRow row =
        SettingsPanes::commandLineRow(state, m_commandLine ? m_commandLine->linkPathText() : QString(),
                                      m_commandLine ? m_commandLine->elsewhere() : QString());
    // The flags are flattened into a map so the view can read them by key. A field added to
    // CommandLineRow has to be added here too before a view can see it.
    return {{QStringLiteral("text"), row.text},
            {QStringLiteral("checkmark"), row.checkmark},
            {QStringLiteral("secondary"), row.secondary},
            {QStringLiteral("caption"), row.caption},
            {QStringLiteral("installButton"), row.installButton},
            {QStringLiteral("installLabel"), SettingsPanes::installLabel()},
            {QStringLiteral("removeButton"), row.removeButton},
            {QStringLiteral("manualCommand"), row.manualCommand}};
}

QString SettingsState::manualCommand() const {
    return m_commandLine ? m_commandLine->manualCommandText() : QString();
}

QString SettingsState::cliDescription() const {
    // The text names the folder, so the last component is cut off: "~/.local/bin/vantile" becomes
    // "~/.local/bin". The fixed path keeps the sentence complete when no tool is attached.
    QString folder = m_commandLine ? m_commandLine->linkPathText() : QStringLiteral("~/.local/bin/vantile");
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')));
    return SettingsPanes::commandLineDescription(folder);
}

bool SettingsState::cliBusy() const {
    return m_commandLine && m_commandLine->busy();
}

void SettingsState::setCliError(const std::optional<QString>& text) {
    // Sends no signal of its own. Callers change the related texts as well and then emit
    // cliChanged once, so views do not see a half-updated state.
    m_cliError = text;
}

// First step of installing. The answer comes back through installFinished(); if it asks for
// confirmation, the question stays up until replaceTool() or keepTool() is called. A press while
// the tool is busy is ignored.
void SettingsState::installTool() {
    if (!m_commandLine || m_commandLine->busy()) return;
    m_cliQuestion.clear();
    m_commandLine->install(false);
    Q_EMIT cliChanged();
}

void SettingsState::replaceTool() {
    if (!m_commandLine || m_commandLine->busy()) return;
    m_cliQuestion.clear();
    // True is the user's consent to replace what is there, so this belongs after a question and
    // not on the plain install button.
    m_commandLine->install(true);
    Q_EMIT cliChanged();
}

void SettingsState::keepTool() {
    // Declining only withdraws the question; the tool is not called, so what is on disk stays.
    m_cliQuestion.clear();
    Q_EMIT cliChanged();
}

void SettingsState::removeTool() {
    if (!m_commandLine || m_commandLine->busy()) return;
    m_cliQuestion.clear();
    // A note from an earlier install would no longer hold once the link is removed.
    m_cliNote.clear();
    m_commandLine->uninstall();
    Q_EMIT cliChanged();
}

// Sorts the tool's answer into the note, question or error text. A success or a question clears an
// earlier error, and a failure clears an earlier note, so an outdated message does not contradict
// the new one.
void SettingsState::installFinished(int outcome, const QString& message) {
    switch (CommandLineTool::Outcome(outcome)) {
    case CommandLineTool::Done:
        setCliError(std::nullopt);
        m_cliNote = message;
        break;
    case CommandLineTool::NeedsConfirmation:
        setCliError(std::nullopt);
        m_cliQuestion = message;
        break;
    case CommandLineTool::Failed:
        setCliError(message);
        m_cliNote.clear();
        break;
    }
    Q_EMIT cliChanged();
}

// ---- the artwork cache

void SettingsState::clearCache() {
    startDetached(runClearCache(), lcSettings());
}

// Clears the cache on a worker thread and then shows a size of 0. Raising the generation first
// makes earlier measurements stale: one started at generation 4 finds 5 when it reports and is
// dropped, so an old size cannot replace the 0.
QCoro::Task<> SettingsState::runClearCache() {
    // Taken before the await, because afterwards this may no longer exist and only the guarded
    // pointer can tell.
    QPointer<SettingsState> self(this);
    const quint64 generation = ++m_cacheGeneration;
    // The cache lives as long as the process's services.
    if (ImageCache* cache = ImageCache::Instance::current()) {
        // Its memory tier is locked and the folder is only removed and made again: safe off the
        // GUI thread, which never waits for the files to go.
        QFuture<void> clearing = QtConcurrent::run([cache] { cache->clear(); });
        co_await clearing;
    }
    // If another clear has started meanwhile, its own end sets the size. With no cache present
    // nothing is awaited and the size becomes 0 at once.
    if (self && self->m_cacheGeneration == generation) self->setCacheSize(0);
}

// ---- feedback

QString SettingsState::feedbackSource() const {
    // With no store the report names local folders.
    return SettingsPanes::feedbackSource(m_store && m_store->librarySource() == LibrarySource::Plex);
}

void SettingsState::reportBug() const {
    BugReport::open(BugReport::Bug, feedbackSource());
}

void SettingsState::requestFeature() const {
    BugReport::open(BugReport::Feature, feedbackSource());
}

// Keeps the picked entry and passes the matching player to the store. The custom entry differs:
// the player is known only after the user picks an application, so the store is left to
// chooseCustomPlayer(). An unchanged choice returns early and does not open the panel again.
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
        // Takes "system" and any unknown text alike, so an unexpected value ends at the system's
        // default player.
        m_store->setExternalPlayer(Player{Kind::SystemDefault, {}});
    }
    // The labels depend on both the choice and the store's player, so they are refreshed after
    // both were set. For a custom player the name may still be the earlier one here, since the
    // panel can still be open.
    refreshPlayerNames();
}

// Static with guarded pointers, since the window or the store may go while the panel is open. The
// choice is then read back from the store and assigned directly; going through setExternalChoice()
// would set the player again or reopen the panel.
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
    // The raw values come back through chooseAppearance(), so they have to be names that
    // AppAppearance can be parsed from.
    return {pill("system", "System", "circle.lefthalf.filled"), pill("light", "Light", "sun.max"),
            pill("dark", "Dark", "moon")};
}

void SettingsState::chooseAppearance(const QString& raw) {
    const std::optional<AppAppearance> choice = fromRaw<AppAppearance>(raw);
    // Text that names no known appearance is ignored and the current one stays.
    if (choice && m_store) m_store->setAppearance(*choice);
}

// Local folders are listed by file path and others by their full URL. removeFolder() repeats this
// conversion to find the folder again, so the two must stay alike.
void SettingsState::refreshFolders() {
    QStringList paths;
    if (m_store)
        for (const QUrl& folder : m_store->folders())
            paths.append(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
    m_folders->apply(paths);
    // The rescan button depends on there being a folder, so adding the first or removing the last
    // one changes it without any change of phase.
    refreshPhase();
}

void SettingsState::refreshOffline() {
    const QStringList paths = m_store ? m_store->offlineFolders() : QStringList();
    m_offline->apply(paths);
    // The folder list and the count share this refresh because the text needs both; a change of
    // either one leads here.
    const QString text = offlineCountText(!paths.isEmpty(), m_store ? m_store->localCopyCount() : 0);
    assign(m_offlineCountText, text, &SettingsState::offlineCountTextChanged);
}

void SettingsState::refreshPhase() {
    bool busy = false;
    if (m_store) {
        const LibraryPhase::Kind kind = m_store->phase().kind;
        // Scanning and matching both count as busy: the files may all be found while their titles
        // are still being looked up.
        busy = kind == LibraryPhase::Kind::Scanning || kind == LibraryPhase::Kind::Matching;
    }
    assign(m_scanning, busy, &SettingsState::scanningChanged);
    // A rescan needs a store, at least one folder and no run in progress. The result is cached, so
    // the button and rescan() go by the same answer.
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

// The view knows rows by their text, while the store wants the URL, so the list is searched for
// the folder whose text matches. The first match is removed and the loop left at once, without
// walking on through a list that has just changed. A path that matches nothing does nothing.
void SettingsState::removeFolder(const QString& path) {
    if (!m_store) return;
    for (const QUrl& folder : m_store->folders()) {
        const QString folderPath = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
        if (folderPath == path) return m_store->removeFolder(folder);
    }
}

void SettingsState::rescan() {
    // Checks the cached flag again, so a call that does not come from the enabled button cannot
    // start a second run.
    if (m_store && m_rescanEnabled) m_store->rescan();
}

void SettingsState::addOfflineFolder() {
    if (m_store) startDetached(m_store->addOfflineFolder(), lcSettings());
}

void SettingsState::removeOfflineFolder(const QString& path) {
    if (m_store) m_store->removeOfflineFolder(path);
}

QString SettingsState::metadataSource() const {
    // Without a store the source reads as automatic, which keeps the badge and the note below
    // consistent with it.
    return m_store ? rawText(m_store->source()) : rawText(MetadataSource::Automatic);
}

QVariantList SettingsState::sourceCards() {
    // Names and descriptions are decoded as UTF-8 because the texts hold a dash outside Latin-1.
    // The raw value is plain ASCII and is what chooseSource() receives back.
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
    // An unknown name yields no value and leaves the source as it is.
    if (source && m_store) m_store->setSource(*source);
}

QString SettingsState::credentialBadge() const {
    // A key is needed only when TMDB is the chosen source; for the others it is an extra.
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
    // Looks at the key in the store, not at the draft. An empty key counts as none.
    return m_store && !m_store->tmdbKey().isEmpty();
}

// Updates two labels from one name. With "custom" chosen and a player called "mpv", the last entry
// reads "mpv"; with another choice it returns to "Other…", while the "Always play in" label still
// uses the name.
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
    // These must stay in the order of externalChoices(), since the index selects an entry there:
    // "vlc" gives 3. A stored value not in the list gives -1, so no entry is selected.
    static const QStringList raws{QStringLiteral("system"), QStringLiteral("plex"), QStringLiteral("iina"),
                                  QStringLiteral("vlc"), QStringLiteral("custom")};
    return int(raws.indexOf(m_externalChoice));
}

QString SettingsState::alwaysPlayInLabel() const {
    return QStringLiteral("Always play in ") + m_playerName;
}

QString SettingsState::markedCaption() {
    // Rounded instead of cut off, because a fraction times 100 can land just under the whole
    // number: 0.29 * 100 is slightly less than 29 in floating point and would show as 28.
    const int percent = int(std::lround(LibraryStore::watchedFraction * 100));
    return QStringLiteral(
               "External players report nothing back, so this assumes an opened movie was watched. "
               "Titles played in this window are marked automatically at ") +
           QString::number(percent) + QStringLiteral("%.");
}

// ---- the credential test

bool SettingsState::verifyWorked() const {
    // Judged by the text's beginning, so a failure message must not start the same way. While
    // there is no result this is false.
    return m_verifyResult && m_verifyResult->startsWith(QLatin1String("Key works"));
}

void SettingsState::setVerifying(bool on) {
    // A running test also affects whether another may start, so both signals go out, but only when
    // the state really flips.
    if (assign(m_verifying, on, &SettingsState::verifyingChanged)) Q_EMIT canVerifyChanged();
}

void SettingsState::setVerifyResult(const std::optional<QString>& text) {
    // Clearing a result that is already absent compares equal and sends nothing.
    assign(m_verifyResult, text, &SettingsState::verifyResultChanged);
}

void SettingsState::verify() {
    // Checked here as well as in the view, so a direct call cannot start a test when none is
    // allowed.
    if (!canVerify()) return;
    startDetached(runVerify(), lcSettings());
}

// Tests the key as it stands in the field and leaves one line of text as the result. The old
// result is cleared before the request, so the previous answer is not shown beside a running test.
// Members are used freely up to the await; after it, only through the guarded pointer.
QCoro::Task<> SettingsState::runVerify() {
    QPointer<SettingsState> self(this);
    setVerifying(true);
    setVerifyResult(std::nullopt);
    TMDBProvider provider(m_keyDraft);
    provider.source = MetadataSource::TMDB;
    // Uses the address the store's scan is set up with, so the test reaches the same service as
    // the scan. Without a store the default address serves.
    provider.base = m_store ? m_store->libraryScan().addresses().tmdb : CatalogueAddresses().tmdb;
    // Each test gets a fresh token, so one cancelled earlier cannot stop it. The local copy is
    // what the request uses, because the member goes away with the object.
    m_verifyRun = CancelToken();
    const CancelToken run = m_verifyRun;
    // Only the typed errors' fixed texts are shown: the network layer's own descriptions name the
    // request's address, which carries the key.
    std::optional<QString> result;
    try {
        co_await provider.verify(run);
        result = keyWorks;
    } catch (const MetadataError& error) {
        // The message is copied into a local, not shown yet, because the object may have been
        // destroyed during the await.
        result = error.errorDescription();
    } catch (const TransportError& error) {
        result = QString::fromUtf8(error.what());
    } catch (const DecodingError& error) {
        result = QString::fromUtf8(error.what());
    } catch (const CancelledError&) {
        // The destructor cancels the run, so this leaves without touching any member.
        co_return;
    } catch (const std::exception&) {
        // Any other exception is reduced to the fixed text for an unknown failure, so its own
        // description does not reach the window.
        result = TransportError::message(TransportError::Code::unknown);
    }
    if (!self) co_return;
    // The result is set before the running flag drops, so when the test is seen to end its text is
    // already there.
    self->setVerifyResult(result);
    self->setVerifying(false);
}

void SettingsState::openKeyPage() const {
    QDesktopServices::openUrl(tmdbKeyPage());
}
