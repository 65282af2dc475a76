#pragma once

#include "library/Extras.h"
#include "models/Library.h"
#include "models/Watch.h"
#include "plex/PlexClient.h"
#include "store/PlayRequest.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class FileChooser;
class LibraryStore;

// Plays titles: in the app's player (with the server's transcode as the fallback of a server
// stream, and its session), from a local copy of a server file, or handed to another
// application the user chose. It owns its presentations, the desktop's answers about default
// applications and the hand-off notice; the library and the watch state belong to the store,
// which it reaches only through its host.
class PlayLauncher : public QObject {
    Q_OBJECT

public:
    // The application another player hands files to.
    struct ExternalPlayer {
        enum class Kind { Custom, SystemDefault, Plex, IINA, VLC };
        Kind kind = Kind::SystemDefault;
        QUrl application; // Custom only: the chosen desktop entry or executable

        static ExternalPlayer custom(const QUrl& application) { return {Kind::Custom, application}; }
        bool operator==(const ExternalPlayer& other) const {
            return kind == other.kind && (kind != Kind::Custom || application == other.application);
        }
        // Whether the player takes the file. A server file's address carries the token, so it
        // goes only to an explicitly chosen player that is installed (or, by rating key, to Plex).
        bool canOpen(const MediaFileRef& file) const;
        // The application to open files with: a desktop entry or executable; none when the case
        // names none or it is not installed.
        std::optional<QUrl> applicationURL() const;
        // The case as the user default "externalPlayer" stores it: "custom", "system", "plex" ...
        static QString raw(Kind kind);
    };

    // A hand-off to another player that did not go as asked, for an alert: a title and the
    // message.
    struct HandOffNotice {
        QString title;
        QString message;
        bool operator==(const HandOffNotice&) const = default;
    };

    // What the playback-problem alert's action does with the file: a local file opens in the
    // default application, a server file only in the chosen player, when it is installed.
    enum class ProblemHandOff { DefaultApplication, ChosenPlayer, Nowhere };

    // What playing reads from the store and what it commits there.
    struct Host {
        std::function<QDateTime()> now;
        // The library and the watch state as the store holds them.
        std::function<const QList<MediaEntry>&()> entries;
        std::function<const WatchState&()> watch;
        // Applies an edit to the watch state, then notifies and saves it.
        std::function<void(const std::function<void(WatchState&)>&)> editWatch;
        // A presentation's progress, and its saving when the player closes.
        std::function<void(const QString& entryID, const MediaFileRef& file, double position,
                           double duration)>
            recordProgress;
        std::function<void()> flushProgress;
        // A file that failed to play, for the playback-problem alert.
        std::function<void(const QString& title, const MediaFileRef& file, const QString& entryID)>
            playbackFailed;
        std::function<void(const QString&)> setOfflineNotice;
        // Set while autoplay replaces a finished episode with the next one.
        std::function<bool()> handingOff;
        std::function<void(bool)> setHandingOff;
        // Settings.
        std::function<bool()> plexSource; // the library source is the Plex server
        std::function<bool()> alwaysExternal;
        std::function<bool()> preferLocalCopies;
        std::function<bool()> playFullScreen;
        std::function<bool()> autoplayNext;
        std::function<bool()> autoMarkWatched;
        // The player choice or a default application changed (the views re-read the name).
        std::function<void()> configurationChanged;
        std::function<std::optional<PlexClient>()> plexClient;
        std::function<QCoro::Task<>()> reconnectPlex;
        // The open panel for the custom player; none shows nothing.
        std::function<FileChooser*()> chooser;
        // The store the player is handed with each request (none when playing without one).
        std::function<LibraryStore*()> store;
    };

    // From this fraction of the duration on, a title counts as played through.
    static constexpr double watchedFraction = 0.92;

    explicit PlayLauncher(Host host, QObject* parent = nullptr);
    ~PlayLauncher() override;

    // Plays a title: a film from its first file, a show where the user left off.
    void resume(const MediaEntry& entry);
    // Plays one file of a title: the central play entry.
    void launch(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                std::optional<qint64> episode);
    void markFinished(const QString& entryID, std::optional<qint64> season, std::optional<qint64> episode);
    // The next episode after (season, episode) among the guide's that have a file.
    static std::optional<EpisodeInfo> nextEpisode(const MediaEntry& after, qint64 season, qint64 episode);
    // Where a file starts: the title's resume mark when it is for the same path, past 30 s and
    // not near the end (92 % of a known duration); else 0.
    static double startPosition(const std::optional<PlaybackMark>& mark, const QString& path);
    // The player's second line: "S01E02 · Title" or the year.
    static QString subtitle(const MediaEntry& entry, std::optional<qint64> season,
                            std::optional<qint64> episode);
    // Opens one file: through launch() when its title is known, else with the system.
    void open(const MediaFileRef& file, const std::optional<MediaEntry>& entry);

    ExternalPlayer externalPlayer() const;
    void setExternalPlayer(const ExternalPlayer& player);
    QString externalPlayerName() const;
    // Where the Plex web app is opened when no application takes "plex://" links.
    void setPlexWebAppHost(const QString& host) { m_plexWebAppHost = host; }
    // Hands a title to the external player.
    void openExternally(const MediaEntry& entry);
    // Lets the user pick an application and makes it the custom player.
    QCoro::Task<> chooseCustomExternalPlayer();
    // The playback-problem alert's action for a file of the titled title.
    void openInExternalPlayer(const MediaFileRef& file, const QString& title);
    ProblemHandOff problemHandOff(const MediaFileRef& file) const;

    const std::optional<HandOffNotice>& handOffNotice() const { return m_handOffNotice; }
    void setHandOffNotice(const std::optional<HandOffNotice>& notice);

    // The server transcode handed to the player for a server file with a rating key; none
    // without a Plex client.
    PlayRequest::Fallback transcodeFallback(const MediaFileRef& file, double startAt);
    // Stops the transcode session the current presentation's fallback started, if any.
    void endPlexSession();
    QCoro::Task<QList<SpecialFeature>> specialFeatures(MediaEntry entry);
    void play(const SpecialFeature& feature, const MediaEntry& entry);

Q_SIGNALS:
    void handOffNoticeChanged();

private:
    // The transcode session of one presentation: known once its fallback answered.
    struct PlaySession {
        QString id;
        bool ended = false;
    };
    PlayRequest::Fallback transcodeFallback(const std::optional<QString>& ratingKey, double startAt);
    void present(const MediaFileRef& file, const MediaEntry& entry, std::optional<qint64> season,
                 std::optional<qint64> episode, double startAt, const std::optional<QUrl>& localURL);
    // Ends the outgoing presentation's session and starts a new one; returns its serial.
    quint64 beginPresentation();
    void stopSession(const std::shared_ptr<PlaySession>& session);
    void openExternally(const MediaFileRef& file, const MediaEntry& entry);
    void openPlex(const QString& ratingKey);
    void showUnopenableNotice(const QString& title);
    // Opens a local file with the desktop's default application for its type once xdg-mime has
    // named one (calling `opening` first), and says so when it names none; `missing` is the
    // chosen player that is not installed, when that is why.
    void openWithDefaultApplication(const MediaFileRef& file, const QString& title,
                                    const QString& missing = {}, const std::function<void()>& opening = {});
    QUrl handedOver(const MediaFileRef& file) const;
    // Keeps xdg-mime's answer for a type; the views re-read the player's name when it changed.
    void rememberDefaultApplication(const QString& type, const std::optional<QString>& entry);
    static QCoro::Task<> presentLocalCopy(QPointer<PlayLauncher> launcher, MediaFileRef file,
                                          MediaEntry entry, std::optional<qint64> season,
                                          std::optional<qint64> episode, double startAt, bool offline);

    Host m_host;
    quint64 m_presentation = 0;
    std::shared_ptr<PlaySession> m_playSession;
    QString m_plexWebAppHost = QStringLiteral("app.plex.tv");
    mutable QHash<QString, std::optional<QString>> m_defaultApplications; // MIME type -> entry
    mutable QSet<QString> m_askingDefault;
    std::optional<HandOffNotice> m_handOffNotice;
};
