#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running application per user. The first launch listens on a local socket in the user's
// runtime folder, reachable by the user alone; a later launch hands the running one its
// "vantile:" URL (or asks it to come forward) and exits. The running one accepts a request only
// from a peer of its own user id, only a "vantile:" URL of sane length and characters, and
// passes it on as text: it never opens a file or starts a program for it.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    enum class Forward {
        NotRunning, // no running instance answered: this launch is the first
        Delivered,  // the running instance took the request
        Refused,    // the request was not a "vantile:" URL, or the running instance refused it
    };

    // The socket's path in `runtimeFolder` (the user's runtime folder when empty).
    static QString socketPath(const QString& runtimeFolder = {});

    // Whether a request may pass: a URL that begins with "vantile:", at most 4 KiB, with no
    // control characters or white space.
    static bool acceptable(const QString& url);

    // Sends the URL (an empty one only asks for the window) to the running instance.
    static Forward forward(const QString& url, const QString& path = socketPath(), int timeoutMs = 3000);

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening; false when another instance already listens there or the socket cannot
    // be made. A socket left by a run that ended is replaced.
    bool listen(const QString& path = socketPath());

Q_SIGNALS:
    // A URL another launch handed over, after the checks above.
    void urlReceived(const QString& url);
    // Another launch asked for the window.
    void raiseRequested();

private:
    void serve(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
};
