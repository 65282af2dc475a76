#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class InstanceLock;
class QLocalServer;
class QLocalSocket;

// One running application per user. The launch that holds the instance lock (InstanceLock)
// listens on a local socket in the user's runtime folder, reachable by the user alone; a later
// launch hands the running one its "vantile:" URL (or asks it to come forward) and exits. The
// running one accepts a request only from a peer of its own user id, only a "vantile:" URL of
// sane length and characters, and passes it on as text: it never opens a file or starts a
// program for it.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Forward {
        NotRunning, // nothing listens there (from handOver(): this launch is now the instance)
        Delivered,  // the running instance took the request
        Refused,    // the request was not a "vantile:" URL, or the running instance refused it
        Unanswered, // the request went out but no answer came back (it is not sent again), or no
                    // instance came to listen in time
    };

    // The socket's path in `runtimeFolder` (the user's runtime folder when empty).
    static QString socketPath(const QString& runtimeFolder = {});

    // Whether a request may pass: a URL that begins with "vantile:", at most 4 KiB, with no
    // control characters or white space.
    static bool acceptable(const QString& url);

    // Sends the URL (an empty one only asks for the window) to the running instance.
    static Forward forward(const QString& url, const QString& path = socketPath(), int timeoutMs = 3000);

    // Hands the URL over as forward() does, or makes this launch the instance: NotRunning means
    // `lock` is now held. While another launch holds the lock but does not listen yet (it is
    // starting), tries again until it does; after `waitMs` without an answer, Unanswered.
    // The socket is the one `lock` goes with.
    static Forward handOver(const QString& url, InstanceLock& lock, int waitMs = 30000);

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening as the one instance: takes the lock beside `path` and holds it while the
    // channel lives. False when another instance holds it or the socket cannot be made. A socket
    // left by a run that ended is replaced. Requests are answered from now on, but wait for
    // deliver() before they are passed on. The channel stops listening when the application
    // begins to quit.
    bool listen(const QString& path = socketPath());
    // The same as the holder of `lock`, on its socket; the caller keeps the lock for the life of
    // the process.
    bool listen(const InstanceLock& lock);

    // Passes on the requests that waited, in the order they came, and every later one at once.
    void deliver();

Q_SIGNALS:
    // A URL another launch handed over, after the checks above.
    void urlReceived(const QString& url);
    // Another launch asked for the window.
    void raiseRequested();

private:
    struct Request {
        QString url; // empty: the window was asked for
    };
    bool startListening(const QString& path);
    void serve(QLocalSocket* socket);
    void pass(const Request& request);

    std::unique_ptr<InstanceLock> m_ownLock;
    QLocalServer* m_server = nullptr;
    QList<Request> m_waiting;
    bool m_delivering = false;
};

// The start-up lock, a file beside the channel's socket locked with flock(2): the launch that
// holds it is the one instance or is about to become it, so two launches at once cannot both
// listen. Held while this object lives (the kernel lets go of it when the process ends);
// taking it never waits.
class InstanceLock {
public:
    // The lock file that goes with the socket at `socketPath`.
    static QString pathFor(const QString& socketPath);

    // Tries to take the lock.
    explicit InstanceLock(const QString& socketPath = InstanceChannel::socketPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries again unless held: true once held.
    bool take();
    bool held() const { return m_fd >= 0; }
    // The lock file cannot be used (not a plain file of this user, or it cannot be made): no
    // launch can hold it, and waiting for its holder is pointless.
    bool unusable() const { return m_unusable; }
    const QString& socketPath() const { return m_socketPath; }

private:
    QString m_socketPath;
    int m_fd = -1;
    bool m_unusable = false;
};
