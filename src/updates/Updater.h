#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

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

        bool operator==(const Release&) const = default;
    };

    enum class Kind { Available, Downloading, Downloaded, Failed, Idle, Checking, UpToDate, Installing };
    Q_ENUM(Kind)

    // The kind and its payload: the release (available), the fraction done (downloading), the
    // saved image (downloaded) or the message (failed).
    struct State {
        Kind kind = Kind::Idle;
        std::optional<Release> release;
        double fraction = 0;
        QUrl image;
        QString message;

        static State idle() { return {}; }
        static State available(Release release) { return {Kind::Available, std::move(release), 0, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    explicit Updater(QObject* parent = nullptr);

    const State& state() const { return m_state; }
    Kind stateKind() const { return m_state.kind; }
    const std::optional<QString>& justUpdatedFrom() const { return m_justUpdatedFrom; }

    // The user default "checksForUpdates": true when absent or not a Boolean.
    bool checksAutomatically() const;

    // Records the running version under "lastLaunchedVersion"; after an update, remembers the
    // version that ran before in justUpdatedFrom.
    void noteLaunch();

    // Fetches and judges the release feed. The feed client is not part of this build yet: the
    // state is left as it is.
    QCoro::Task<> check(bool manual);
    // Downloads and installs a release. Not part of this build yet: does nothing.
    QCoro::Task<> download(Release release);

    // The running version: the application's version, or "0" when it has none.
    static QString currentVersion();
    // Whether version `a` is newer than `b`, component by component (dot-separated).
    static bool isNewer(const QString& a, const QString& b);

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

Q_SIGNALS:
    void stateChanged();
    void justUpdatedFromChanged();

private:
    void setState(const State& state, bool animated = false);
    void setJustUpdatedFrom(const std::optional<QString>& version);
    QString justUpdatedFromText() const { return m_justUpdatedFrom.value_or(QString()); }

    State m_state;
    bool m_stateChangeAnimated = false;
    std::optional<QString> m_justUpdatedFrom;
};
