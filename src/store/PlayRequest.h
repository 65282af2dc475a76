#pragma once

#include "platform/core/Installed.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class LibraryStore;

// What the store hands the in-app player for one presentation, and what the player's controller
// plays. The player sits above the store, so the store reaches it through PlayerPresenter, which
// the player installs.
struct PlayRequest {
    // What the substitute-stream provider answers: an address, or none and a note that becomes
    // part of the failure message.
    struct Substitute {
        std::optional<QUrl> url;
        QString note;
    };
    using Fallback = std::function<QCoro::Task<Substitute>()>;
    using Progress = std::function<void(double position, double total)>;
    using Callback = std::function<void()>;
    using Failed = std::function<void(const QString& message)>;

    QUrl url;
    QString title;
    QString subtitle;
    double startAt = 0;
    // The store asks for its "playFullScreen" setting; a request that does not ask plays in a window.
    bool fullScreen = false;
    // Used as the total until the engine reports a duration; 0 when unknown.
    double knownDuration = 0;
    // The title being played; none for extras and files outside the library.
    std::optional<QString> entryID;
    std::optional<qint64> season;
    std::optional<qint64> episode;
    // Asked at most once, when direct play fails; none means no substitute.
    Fallback fallback;
    // Every position change, and once when playback stops.
    Progress onProgress;
    // The file played to its end (never after a failure).
    Callback onFinished;
    // Playback gave up with the player's message.
    Failed onFailed;
    // The user closed the player, or it was replaced by another title.
    Callback onClosed;
};

// The in-app player as the store sees it. Main thread only.
class PlayerPresenter {
public:
    virtual ~PlayerPresenter() = default;

    // Replaces whatever is shown with the request.
    virtual void present(PlayRequest request, LibraryStore* store) = 0;
    // Whether the current presentation's playback is exactly in its playing phase.
    virtual bool isPlaying() const = 0;

    using Instance = Installed<PlayerPresenter>;
    // The installed player, or none (then nothing plays in the application).
    static PlayerPresenter* current() { return Instance::current(); }
};
