#pragma once

#include "platform/core/Installed.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class LibraryStore;

// What the store hands the in-app player for one presentation. The player sits above the store,
// so the store reaches it through PlayerPresenter, which the player installs.
struct PlayRequest {
    // What the substitute-stream provider answers: an address, or none and why.
    struct Substitute {
        std::optional<QUrl> url;
        QString note;
    };
    using Fallback = std::function<QCoro::Task<Substitute>()>;

    QUrl url;
    QString title;
    QString subtitle;
    double startAt = 0;
    bool fullScreen = true;
    double knownDuration = 0;
    std::optional<QString> entryID;
    std::optional<int> season;
    std::optional<int> episode;
    // Asked at most once, when direct play fails; none means no substitute.
    Fallback fallback;
    // Every position change, and once when playback stops.
    std::function<void(double position, double total)> onProgress;
    // The file played to its end (never after a failure).
    std::function<void()> onFinished;
    // Playback gave up with the player's message.
    std::function<void(const QString& message)> onFailed;
    // The user closed the player.
    std::function<void()> onClosed;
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
