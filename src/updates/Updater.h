#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class ArchiveFetch;

// The update cycle's state, shown by the header's pill and the settings window. One instance
// lives for the run, on the GUI thread; a property notifies only when its value changes.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(Kind stateKind READ stateKind NOTIFY stateChanged)
    // The state's payload for the views: the offered release's version and notes (available),
    // the fraction done (downloading, 0 to 1), the saved archive (downloaded), the message (failed).
    Q_PROPERTY(QString offeredVersion READ offeredVersion NOTIFY stateChanged)
    Q_PROPERTY(QString offeredNotes READ offeredNotes NOTIFY stateChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY stateChanged)
    Q_PROPERTY(QUrl downloadedArchive READ downloadedArchive NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // Whether the latest change of the state is one the views animate (Motion.smooth).
    Q_PROPERTY(bool stateChangeAnimated READ stateChangeAnimated NOTIFY stateChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString justUpdatedFrom READ justUpdatedFromText NOTIFY justUpdatedFromChanged)

public:
    // One release as the feed describes it.
    struct Release {
        QString version;
        qint64 build = 0;
        QString notes;
        QUrl url;
        std::optional<QString> minimumSystemVersion;
        std::optional<QString> publishedAt;
        // Base64 of the Ed25519 signature over the version and the archive's SHA-256.
        std::optional<QString> signature;

        bool operator==(const Release&) const = default;

        // A feed body read strictly: "version", "build" (an integer), "notes" and "url" (text
        // that forms an absolute address) required; the others optional, null reading as
        // absent; unknown keys ignored. Throws DecodingError.
        static Release fromJson(const QByteArray& body);
    };

    enum class Kind { Available, Downloading, Downloaded, Failed, Idle, Checking, UpToDate, Installing };
    Q_ENUM(Kind)

    // The kind and its payload: the release (available), the fraction done (downloading), the
    // saved archive (downloaded) or the message (failed).
    struct State {
        Kind kind = Kind::Idle;
        std::optional<Release> release;
        double fraction = 0;
        QUrl image;
        QString message;

        static State idle() { return {}; }
        static State available(Release release) { return {Kind::Available, std::move(release), 0, {}, {}}; }
        static State downloading(double fraction) {
            return {Kind::Downloading, std::nullopt, fraction, {}, {}};
        }
        static State downloaded(QUrl archive) {
            return {Kind::Downloaded, std::nullopt, 0, std::move(archive), {}};
        }
        static State failed(QString message) {
            return {Kind::Failed, std::nullopt, 0, {}, std::move(message)};
        }
        static State checking() { return {Kind::Checking, std::nullopt, 0, {}, {}}; }
        static State upToDate() { return {Kind::UpToDate, std::nullopt, 0, {}, {}}; }
        static State installing() { return {Kind::Installing, std::nullopt, 0, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    // A feed that answers with a web page.
    class UpdateError : public std::runtime_error {
    public:
        // `host`: the feed's host, or its whole address when it has none.
        explicit UpdateError(const QString& host) : std::runtime_error(describe(host).toStdString()) {}
        static QString describe(const QString& host) {
            return host +
                   QStringLiteral(" returned a web page, not an update feed. Check the update feed URL "
                                  "below \u2014 the site may not be published yet.");
        }
    };

    // What the updater works with. The application builds it from its installer; tests pass
    // their own addresses, folders and steps.
    struct Config {
        // The built-in feed address, and the host of the service's former address: a stored
        // "updateFeedURL" that names it is ignored.
        QUrl feedAddress;
        QString formerHost;
        // Where an archive that cannot be installed in place is saved, and where the download
        // folder is made.
        QString downloadsFolder;
        QString temporaryFolder;
        // The tree folder the update replaces.
        std::function<QString()> installLocation;
        // Verifies and installs the archive into `target`. Blocking: run on a worker. Throws
        // InstallError.
        std::function<void(const QString& archive, const QByteArray& sha256Hex, const Updater::Release&,
                           const QString& target)>
            install;
        // Starts the tree's relaunch helper; false when it cannot start.
        std::function<bool(const QString& tree)> relaunch;
        // Hands the saved archive to the desktop (its archive manager).
        std::function<bool(const QUrl& archive)> openArchive;
        // The clock that paces progress reports; read on the download's thread.
        std::function<std::chrono::steady_clock::time_point()> clock;
    };
    // The deployment's feed and former host, the XDG download folder, the system's temporary
    // folder and the desktop's opener; no install steps (a download then fails).
    static Config defaultConfig();

    explicit Updater(Config config = defaultConfig(), QObject* parent = nullptr);
    // Stops a download that is still running.
    ~Updater() override;

    const State& state() const { return m_state; }
    Kind stateKind() const { return m_state.kind; }
    const std::optional<QString>& justUpdatedFrom() const { return m_justUpdatedFrom; }
    const Config& config() const { return m_config; }

    // The user default "checksForUpdates": true when absent or not a Boolean.
    bool checksAutomatically() const;

    // Records the running version under "lastLaunchedVersion"; after an update, remembers the
    // version that ran before in justUpdatedFrom.
    void noteLaunch();

    // Fetches and judges the release feed; the outcome is the new state. Does nothing while a
    // check, a download or an install runs.
    QCoro::Task<> check(bool manual);
    // Downloads, verifies and installs a release, then relaunches; the outcome is the new state.
    // Does nothing while another download or install runs.
    QCoro::Task<> download(Release release);
    // Remembers the release's version as skipped by automatic checks; state idle.
    void skip(const Release& release);

    // The feed address as text: "updateFeedURL" unless it names the former host, else the
    // built-in address.
    QString feedURLString() const;
    // That text read strictly as an address with a scheme; the built-in address when it is not one.
    QUrl feedURL() const;

    // The running version: the application's version, or "0" when it has none.
    static QString currentVersion();
    // Whether version `a` is newer than `b`, component by component (dot-separated).
    static bool isNewer(const QString& a, const QString& b);
    // The archive's file name: the address's last path component when it is a plain archive name
    // (ASCII letters, digits, ".", "_", "-", "+", not starting with ".", ending in ".tar.zst"),
    // else "Vantile-update.tar.zst"; `copy` 2, 3 ... inserts " (2)" ... before ".tar.zst".
    static QString archiveName(const QUrl& url, int copy = 1);

    QString offeredVersion() const { return m_state.release ? m_state.release->version : QString(); }
    QString offeredNotes() const { return m_state.release ? m_state.release->notes : QString(); }
    double fraction() const { return m_state.fraction; }
    QUrl downloadedArchive() const { return m_state.image; }
    QString message() const { return m_state.message; }
    bool stateChangeAnimated() const { return m_stateChangeAnimated; }

    // For the views: check(manual: true); download() of the offered release; skip() of the
    // offered release; dismiss() back to idle; dismissJustUpdated() forgets the marker.
    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void downloadOffered();
    Q_INVOKABLE void skipOffered();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void dismissJustUpdated();

    void setStateForTesting(const State& state, bool animated = false) { setState(state, animated); }
    void setJustUpdatedFromForTesting(const std::optional<QString>& version) { setJustUpdatedFrom(version); }

    // The message after an installed update whose relaunch helper did not start.
    static QString relaunchFailedMessage() {
        return QStringLiteral("The update is installed. Quit and reopen Vantile to use it.");
    }

Q_SIGNALS:
    void stateChanged();
    void justUpdatedFromChanged();

private:
    void setState(const State& state, bool animated = false);
    void setJustUpdatedFrom(const std::optional<QString>& version);
    QString justUpdatedFromText() const { return m_justUpdatedFrom.value_or(QString()); }
    // Moves the verified archive into the downloads folder under a free name; the new path, or
    // the system's description of why it could not be moved.
    std::pair<QString, QString> saveToDownloads(const QString& archive, const QUrl& source) const;

    Config m_config;
    State m_state;
    bool m_stateChangeAnimated = false;
    std::optional<QString> m_justUpdatedFrom;
    // Set while a download or an install runs.
    bool m_busy = false;
    std::shared_ptr<ArchiveFetch> m_fetch;
};
