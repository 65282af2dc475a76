// Handing titles to other applications: the user's choice, what it can take, its name and the
// hand-off itself.

#include "store/PlayLauncher.h"

#include "platform/Workspace.h"
#include "platform/core/DefaultsKeys.h"
#include "platform/core/UserDefaults.h"
#include "store/FileChooser.h"

#include <QPointer>
#include <QStandardPaths>

namespace {

UserDefaults& defaults() {
    return UserDefaults::standard();
}

using Kind = PlayLauncher::ExternalPlayer::Kind;

} // namespace

// The text stored under DefaultsKeys::externalPlayer. externalPlayer() compares against the same
// literals, so a word changed here alone would no longer be recognised when read back.
QString PlayLauncher::ExternalPlayer::raw(Kind kind) {
    switch (kind) {
    case Kind::Custom:
        return QStringLiteral("custom");
    case Kind::SystemDefault:
        return QStringLiteral("system");
    case Kind::Plex:
        return QStringLiteral("plex");
    case Kind::IINA:
        return QStringLiteral("iina");
    case Kind::VLC:
        return QStringLiteral("vlc");
    }
    return QStringLiteral("system");
}

namespace {

// Only letters and digits stay as they are.
QString encodedComponent(const QString& text) {
    // The third argument forces the four marks that toPercentEncoding would otherwise leave alone
    // to be encoded as well. Slashes are encoded too: "/library/metadata/42" becomes
    // "%2Flibrary%2Fmetadata%2F42", so a whole path fits into one query value.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(), "-._~"));
}

// The application a case names, when it is there to start.
std::optional<Workspace::Application> installedApplication(const PlayLauncher::ExternalPlayer& player) {
    // The system default and Plex are reached through a default handler or a link, never through
    // an application of their own, so they give nothing here.
    if (player.kind != Kind::Custom && player.kind != Kind::VLC && player.kind != Kind::IINA)
        return std::nullopt;
    const auto address = player.applicationURL();
    if (!address || !address->isLocalFile()) return std::nullopt;
    return Workspace::application(address->toLocalFile());
}

const QString defaultPlayerName = QStringLiteral("your default player");

} // namespace

// Every kind takes a local file, so a refusal always concerns a server file. IINA refuses all
// server files, because applicationURL() has no address for it.
bool PlayLauncher::ExternalPlayer::canOpen(const MediaFileRef& file) const {
    const bool server = isServerFile(file);
    switch (kind) {
    case Kind::Custom:
    case Kind::IINA:
    case Kind::VLC:
        // A missing application means the default one, which may be a browser keeping history.
        return !server || installedApplication(*this).has_value();
    case Kind::SystemDefault:
        return !server;
    case Kind::Plex:
        // With a rating key, Plex is sent the key and not the file, so a server file is fine.
        // Without one only a local file passes, which openExternally() then gives to the default
        // application.
        return file.plexRatingKey.has_value() || !server;
    }
    return false;
}

// Where the application should be, not proof that it can start: the custom address is returned as
// stored, and installedApplication() does the checking.
std::optional<QUrl> PlayLauncher::ExternalPlayer::applicationURL() const {
    switch (kind) {
    case Kind::Custom:
        return application;
    case Kind::VLC: {
        // A desktop entry is preferred; the bare program on the search path is the fallback for a
        // VLC that has no entry. Both become file URLs because installedApplication() accepts only
        // local ones.
        if (const auto entry = Workspace::desktopEntry(QStringLiteral("vlc.desktop")))
            return QUrl::fromLocalFile(*entry);
        const QString program = QStandardPaths::findExecutable(QStringLiteral("vlc"));
        if (!program.isEmpty()) return QUrl::fromLocalFile(program);
        return std::nullopt;
    }
    case Kind::IINA: // not made for this system
    case Kind::SystemDefault:
    case Kind::Plex:
        return std::nullopt;
    }
    return std::nullopt;
}

PlayLauncher::ExternalPlayer PlayLauncher::externalPlayer() const {
    const QVariant value = defaults().value(DefaultsKeys::externalPlayer);
    // A stored value that is not a string counts as empty, matches no name below and ends in the
    // default-constructed player.
    const QString raw = value.typeId() == QMetaType::QString ? value.toString() : QString();
    if (raw == QLatin1String("plex")) return {Kind::Plex, {}};
    if (raw == QLatin1String("iina")) return {Kind::IINA, {}};
    if (raw == QLatin1String("vlc")) return {Kind::VLC, {}};
    if (raw == QLatin1String("custom")) {
        // "custom" without a readable path also falls through to the default-constructed player,
        // instead of giving a custom player with no application.
        const QVariant path = defaults().value(DefaultsKeys::externalPlayerPath);
        if (path.typeId() == QMetaType::QString)
            return ExternalPlayer::custom(QUrl::fromLocalFile(path.toString()));
    }
    return {};
}

// The path is written only for a custom player, so choosing VLC leaves the earlier path stored but
// unread. The host is told last, when kind and path are both in place.
void PlayLauncher::setExternalPlayer(const ExternalPlayer& player) {
    defaults().set(DefaultsKeys::externalPlayer, ExternalPlayer::raw(player.kind));
    if (player.kind == Kind::Custom)
        defaults().set(DefaultsKeys::externalPlayerPath, player.application.toLocalFile());
    m_host.configurationChanged();
}

QString PlayLauncher::externalPlayerName() const {
    const ExternalPlayer player = externalPlayer();
    switch (player.kind) {
    case Kind::Plex:
        return QStringLiteral("Plex");
    case Kind::IINA:
        return QStringLiteral("IINA");
    case Kind::VLC:
        return QStringLiteral("VLC");
    case Kind::Custom:
        return Workspace::displayName(player.application.toLocalFile());
    case Kind::SystemDefault:
        break;
    }
    // The system default depends on the file type, so the first local file in the library serves
    // as the sample. Server files are skipped because canOpen() never lets the system default have
    // them.
    std::optional<QString> firstLocal;
    for (const MediaEntry& e : m_host.entries()) {
        for (const MediaFileRef& f : e.files) {
            if (!isServerFile(f)) {
                firstLocal = f.path;
                break;
            }
        }
        // The inner break leaves only the file loop; this one ends the search over the entries.
        if (firstLocal) break;
    }
    if (!firstLocal) return defaultPlayerName;
    const QString type = Workspace::mimeType(*firstLocal);
    // The cached value is itself optional. A key that is present with an empty value means the
    // question was answered and nothing is set for the type, so it is not asked again here.
    if (const auto it = m_defaultApplications.constFind(type); it != m_defaultApplications.cend())
        return *it ? Workspace::displayName(**it) : defaultPlayerName;
    // Asked in the background; the views re-read the name when the answer comes.
    if (!m_askingDefault.contains(type)) {
        m_askingDefault.insert(type);
        // The getter is const, but the answer has to update the launcher's cache, and the request
        // needs the object as its non-const context.
        auto* self = const_cast<PlayLauncher*>(this);
        Workspace::defaultApplication(type, self, [self, type](std::optional<QString> entry) {
            self->m_askingDefault.remove(type);
            self->rememberDefaultApplication(type, entry);
        });
    }
    return defaultPlayerName;
}

// Picks the file to play: for a show, the episode that resumeTarget() names; for anything else,
// the first file. With no target or no files, nothing happens.
void PlayLauncher::openExternally(const MediaEntry& entry) {
    std::optional<MediaFileRef> file;
    if (entry.kind == MediaKind::Show) {
        if (const auto target = m_host.watch().resumeTarget(entry, m_host.now()))
            file = entry.file(target->season, target->number);
    } else if (!entry.files.isEmpty()) {
        file = entry.files.first();
    }
    if (!file) return;
    // A file the player cannot take changes nothing.
    if (!externalPlayer().canOpen(*file)) {
        if (isServerFile(*file)) showUnopenableNotice(entry.displayTitle());
        return;
    }
    const QDateTime at = m_host.now();
    m_host.editWatch([&](WatchState& watch) { watch.lastOpened.insert(file->path, at); });
    openExternally(*file, entry);
}

// Hands over one given file without stamping lastOpened, which only the entry overload does.
void PlayLauncher::openExternally(const MediaFileRef& file, const MediaEntry& entry) {
    const ExternalPlayer player = externalPlayer();
    if (!player.canOpen(file)) return;
    // A film is marked watched as it goes to a player, not when none takes it.
    const QPointer<PlayLauncher> self(this);
    // May run after this function has returned, from the default application's answer, so it holds
    // a copy of the entry and a guarded pointer to the launcher. Shows are not marked, and films
    // only while autoMarkWatched() is on.
    const auto handedOff = [self, entry] {
        if (!self || entry.kind != MediaKind::Movie || !self->m_host.autoMarkWatched()) return;
        self->m_host.editWatch([&](WatchState& watch) { watch.watchedMovies.insert(entry.id); });
    };
    switch (player.kind) {
    case Kind::SystemDefault:
        openWithDefaultApplication(file, entry.displayTitle(), {}, handedOff);
        return;
    case Kind::Plex:
        // canOpen() lets a file without a rating key through to Plex only when it is local, so the
        // default application can take it.
        if (!file.plexRatingKey) {
            openWithDefaultApplication(file, entry.displayTitle(), {}, handedOff);
            return;
        }
        handedOff();
        openPlex(*file.plexRatingKey);
        return;
    case Kind::Custom:
    case Kind::IINA:
    case Kind::VLC:
        // The application is looked up again after canOpen(). If it is missing, a local file goes
        // to the default application and the player's name is passed along for the notice; a
        // server file goes nowhere.
        if (const auto app = installedApplication(player)) {
            handedOff();
            Workspace::openWith(*app, {handedOver(file)});
        } else if (!isServerFile(file)) {
            openWithDefaultApplication(file, entry.displayTitle(), externalPlayerName(), handedOff);
        }
        return;
    }
}

// Asks which application handles the file's type and opens the file in the answer. `missing` names
// a chosen player that was not found and is empty when there is none; `opening` runs just before
// the file is opened, and not at all when no application is set.
void PlayLauncher::openWithDefaultApplication(const MediaFileRef& file, const QString& title,
                                              const QString& missing, const std::function<void()>& opening) {
    const QString type = Workspace::mimeType(file.path);
    const QPointer<PlayLauncher> self(this);
    // Asked afresh each time: a player installed meanwhile counts.
    Workspace::defaultApplication(
        type, this, [self, file, title, missing, type, opening](std::optional<QString> entry) {
            if (!self) return;
            // The fresh answer also feeds the cache behind externalPlayerName(), so the name shown
            // follows a changed system default.
            self->rememberDefaultApplication(type, entry);
            const QString quoted = QStringLiteral("\u201C") + title + QStringLiteral("\u201D");
            if (entry) {
                if (opening) opening();
                Workspace::open(file.url());
            }
            // With no missing player, success is silent and only the lack of an application gives
            // a notice. With one, a notice follows either way: if VLC is missing but a default
            // exists, the file opens and the notice says that VLC isn't installed and that the
            // default player was used.
            if (missing.isEmpty()) {
                if (!entry)
                    self->setHandOffNotice(HandOffNotice{
                        QStringLiteral("No player for this file"),
                        QStringLiteral("Nothing on this computer is set to open ") + quoted +
                            QStringLiteral(
                                ". Install a video player such as VLC, or choose one in Settings.")});
                return;
            }
            self->setHandOffNotice(
                HandOffNotice{missing + QStringLiteral(" isn't installed"),
                              (entry ? quoted + QStringLiteral(" opens in your default player instead. ")
                                     : QStringLiteral("Nothing else on this computer is set to open ") +
                                           quoted + QStringLiteral(" either. ")) +
                                  QStringLiteral("Install ") + missing +
                                  QStringLiteral(", or choose another player in Settings.")});
        });
}

// Announces a change only when the answer is new or different. The end check matters: a type never
// asked about differs from one known to have no application, and both would otherwise look empty.
void PlayLauncher::rememberDefaultApplication(const QString& type, const std::optional<QString>& entry) {
    const auto known = m_defaultApplications.constFind(type);
    if (known != m_defaultApplications.cend() && *known == entry) return;
    m_defaultApplications.insert(type, entry);
    m_host.configurationChanged();
}

void PlayLauncher::openPlex(const QString& ratingKey) {
    const QString key = encodedComponent(QStringLiteral("/library/metadata/") + ratingKey);
    // The identifier comes from the server list: encoded too, so it cannot add query items.
    const QString server = encodedComponent(defaults().get(DefaultsKeys::plexServerID));
    const QString link =
        QStringLiteral("plex://preplay/?metadataKey=") + key + QStringLiteral("&server=") + server;
    const QString web = QStringLiteral("https://") + m_plexWebAppHost +
                        QStringLiteral("/desktop/#!/server/") + server + QStringLiteral("/details?key=") +
                        key;
    // Captures the address by value because it may run from the handler's answer, after openPlex()
    // has returned. If the address does not parse strictly, nothing opens.
    auto openWeb = [web] {
        if (QUrl(web, QUrl::StrictMode).isValid()) Workspace::open(web);
    };
    if (!QUrl(link, QUrl::StrictMode).isValid()) {
        openWeb();
        return;
    }
    Workspace::defaultApplication(QStringLiteral("x-scheme-handler/plex"), this,
                                  [link, openWeb](std::optional<QString> handler) {
                                      if (handler)
                                          Workspace::open(link);
                                      else
                                          openWeb();
                                  });
}

QCoro::Task<> PlayLauncher::chooseCustomExternalPlayer() {
    FileChooser* chooser = m_host.chooser();
    if (!chooser) co_return;
    // The launcher may be destroyed while the panel is open; the guarded pointer is tested after
    // the wait, before any member is used.
    QPointer<PlayLauncher> self(this);
    FileChooser::Panel panel;
    // Panel defaults to several folders at once, so both flags must be turned off to get a single
    // file.
    panel.directories = false;
    panel.multiple = false;
    panel.message = QStringLiteral("Choose the app Vantile should hand files to.");
    panel.nameFilters = {QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")};
    const QList<QUrl> chosen = co_await chooser->choose(panel);
    if (!self || chosen.isEmpty() || !chosen.first().isLocalFile()) co_return;
    // The "All files" filter lets any file be picked, so the choice is stored only if Workspace
    // recognises it as an application.
    if (!Workspace::application(chosen.first().toLocalFile())) co_return; // not an application
    self->setExternalPlayer(ExternalPlayer::custom(chosen.first()));
}

// Follows problemHandOff() and touches no watch state: unlike openExternally(), it neither stamps
// lastOpened nor marks a film watched. The title is used only in notices.
void PlayLauncher::openInExternalPlayer(const MediaFileRef& file, const QString& title) {
    switch (problemHandOff(file)) {
    case ProblemHandOff::DefaultApplication:
        openWithDefaultApplication(file, title);
        return;
    case ProblemHandOff::ChosenPlayer:
        if (const auto app = installedApplication(externalPlayer()))
            Workspace::openWith(*app, {handedOver(file)});
        return;
    case ProblemHandOff::Nowhere:
        showUnopenableNotice(title);
        return;
    }
}

// The token-bearing address of a server file goes only to a player the user chose and has
// installed.
PlayLauncher::ProblemHandOff PlayLauncher::problemHandOff(const MediaFileRef& file) const {
    // A local file goes to the system default even when another player is chosen in the settings.
    if (!isServerFile(file)) return ProblemHandOff::DefaultApplication;
    return installedApplication(externalPlayer()) ? ProblemHandOff::ChosenPlayer : ProblemHandOff::Nowhere;
}

void PlayLauncher::showUnopenableNotice(const QString& title) {
    setHandOffNotice(HandOffNotice{
        QStringLiteral("No player for server files"),
        QStringLiteral("\u201C") + title +
            QStringLiteral(
                "\u201D is on your Plex server, so it opens only in Vantile or in a player you choose in "
                "Settings, such as VLC.")});
}

void PlayLauncher::setHandOffNotice(const std::optional<HandOffNotice>& notice) {
    // Setting an equal notice again emits nothing, so the signal always means that the value
    // differs from before.
    if (m_handOffNotice == notice) return;
    m_handOffNotice = notice;
    Q_EMIT handOffNoticeChanged();
}
