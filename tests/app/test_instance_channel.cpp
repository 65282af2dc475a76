/*
 * Drives an InstanceChannel over a real Unix socket in a temporary folder and checks which
 * requests are delivered, refused, held back or left unanswered. The fixture's channel is already
 * listening and delivering when a test body starts, and its signals fill received and raises. The
 * channel is served by the test thread's event loop, so each client runs on a thread of its own,
 * in a forked child or in a launched program while the test thread spins. Later tests use a second
 * path to look at the time before deliver() and at InstanceLock, which settles which launch
 * becomes the instance.
 */
#include "TestSupport.h"

#include "app/InstanceChannel.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    // Declared before channel, so it is destroyed after it: the folder outlives the socket that
    // lies in it.
    QTemporaryDir runtime;
    QString path;
    InstanceChannel channel;
    QStringList received;
    int raises = 0;

    void SetUp() override {
        path = InstanceChannel::socketPath(runtime.path());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // channel that does not listen.
        ASSERT_TRUE(channel.listen(path));
        QObject::connect(&channel, &InstanceChannel::urlReceived,
                         [this](const QString& url) { received.append(url); });
        QObject::connect(&channel, &InstanceChannel::raiseRequested, [this] { ++raises; });
        // Comes after both connects, because requests are held until this call and are then
        // emitted to whoever is connected.
        channel.deliver();
    }

    // Forwards from a thread of its own while this one serves.
    InstanceChannel::Forward forward(const QString& url, const QString& to = {}) {
        // Not atomic: the sender writes it and this thread reads it only after join(), which
        // orders the two.
        InstanceChannel::Forward result = InstanceChannel::Forward::NotRunning;
        std::atomic<bool> done = false;
        std::thread sender([&] {
            result = InstanceChannel::forward(url, to.isEmpty() ? path : to);
            done = true;
        });
        // This thread has to keep its event loop turning here. Joining at once would block the
        // channel, and the sender would wait for an answer that could not come.
        spinUntil([&] { return done.load(); }, 10000);
        sender.join();
        return result;
    }

    // Runs the program as a second launch, with this test's runtime folder.
    int launch(const QStringList& arguments) {
        QProcess process;
        // Starts from the full environment and changes one variable, so the program still finds
        // its libraries and display settings but looks for the socket in the test's folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VANTILE_APP_PROGRAM), arguments);
        EXPECT_TRUE(process.waitForStarted());
        // Spins instead of blocking on the process, since the launched program needs an answer
        // from the channel on this thread before it can exit.
        spinUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        // A crash gives -1, so it cannot pass for the exit code 0 of a successful hand-over.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

TEST_F(InstanceChannelTest, OnlyTheUserReachesTheSocket) {
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask keeps the six permission bits of group and others: 0700 & 0077 is 0, while 0755 &
    // 0077 would be 0055 and fail.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "no access for group or others";
    EXPECT_EQ(info.st_uid, geteuid());
    InstanceChannel second;
    EXPECT_FALSE(second.listen(path)) << "a second instance does not take over";
}

TEST_F(InstanceChannelTest, AVantileUrlIsHandedOverAndAnythingElseRefused) {
    EXPECT_EQ(forward(QStringLiteral("vantile://open?id=movie:amber")), InstanceChannel::Forward::Delivered);
    // An empty URL asks only for the window: it is delivered, counts in raises and adds nothing to
    // received.
    EXPECT_EQ(forward(QString()), InstanceChannel::Forward::Delivered);
    // Covers other schemes, the right scheme in capitals, a bare path, a space, and a line break
    // that would turn one request into two, as requests are lines.
    for (const char* refused :
         {"file:///etc/passwd", "https://example.invalid/", "VANTILE://open?id=x", "/usr/bin/xterm",
          "vantile://open?id=x\nvantile://play?id=y", "vantile://open id=x"})
        EXPECT_EQ(forward(QString::fromLatin1(refused)), InstanceChannel::Forward::Refused) << refused;
    // The prefix has 19 characters, so this is 5019 long. Scheme and characters are fine; the
    // length alone gets it refused.
    EXPECT_EQ(forward(QStringLiteral("vantile://search?q=") + QString(5000, QLatin1Char('a'))),
              InstanceChannel::Forward::Refused);
    // Gives a signal that is still on its way time to arrive, so that the exact counts below would
    // catch a refused request that got through.
    spinFor(50);
    EXPECT_EQ(received, QStringList{QStringLiteral("vantile://open?id=movie:amber")});
    EXPECT_EQ(raises, 1);
}

TEST_F(InstanceChannelTest, ARequestWrittenStraightToTheSocketIsCheckedToo) {
    // A peer that skips forward()'s own check.
    std::atomic<bool> done = false;
    QByteArray answer;
    std::thread peer([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than sun_path holds into a zeroed address, so the path
        // stays null-terminated whatever its length.
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // One line ended by a line feed. The write leaves out the array's own null byte, which
            // is no part of the request.
            const char request[] = "open file:///etc/passwd\n";
            (void)!::write(fd, request, sizeof request - 1);
            char buffer[32];
            // Blocks until the channel answers or closes. On 0 or -1 the answer stays empty and
            // the comparison below fails.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) answer = QByteArray(buffer, int(n));
        }
        ::close(fd);
        done = true;
    });
    spinUntil([&] { return done.load(); }, 10000);
    peer.join();
    EXPECT_EQ(answer, QByteArray("refused\n"));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(InstanceChannelTest, AnotherUserIsRefused) {
    // Only root can switch to another user id, so the test is skipped for everyone else.
    if (geteuid() != 0) GTEST_SKIP() << "needs to become another user";
    const pid_t child = ::fork();
    if (child == 0) {
        // The group has to change first: once setuid has given up root, setgid is no longer
        // allowed. Exit code 3 tells a failed switch from a refused request.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // The child reports through its exit code, 0 for Delivered and 1 for any other result. It
        // leaves by _exit, so it runs no exit handlers and does not go on with the parent's tests.
        const auto result = InstanceChannel::forward(QStringLiteral("vantile://open?id=x"), path, 2000);
        ::_exit(result == InstanceChannel::Forward::Delivered ? 0 : 1);
    }
    int status = 0;
    // Polls with WNOHANG so that the event loop can serve the child between polls; a blocking wait
    // would stall the channel the child is talking to.
    spinUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    spinFor(50);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(InstanceChannelTest, ASecondLaunchForwardsItsUrlAndExits) {
    EXPECT_EQ(launch({QStringLiteral("vantile://play?id=movie:amber&season=1&episode=2")}), 0);
    spinFor(50);
    EXPECT_EQ(received, QStringList{QStringLiteral("vantile://play?id=movie:amber&season=1&episode=2")});

    EXPECT_NE(launch({QStringLiteral("https://example.invalid/page")}), 0) << "not ours: refused, not opened";
    EXPECT_EQ(launch({QStringLiteral("-activate")}), 0);
    spinFor(50);
    EXPECT_EQ(received.size(), 1);
    // One raise comes from the refused https URL and one from -activate. The vantile URL launched
    // first adds none.
    EXPECT_EQ(raises, 2) << "another scheme still brings the window forward";
}

TEST_F(InstanceChannelTest, RequestsBeforeTheStoreTakesThemWaitForItInOrder) {
    QTemporaryDir otherRuntime;
    const QString otherPath = InstanceChannel::socketPath(otherRuntime.path());
    InstanceChannel starting;
    ASSERT_TRUE(starting.listen(otherPath));
    QStringList order;
    QObject::connect(&starting, &InstanceChannel::urlReceived,
                     [&](const QString& url) { order.append(url); });
    QObject::connect(&starting, &InstanceChannel::raiseRequested,
                     [&] { order.append(QStringLiteral("raise")); });

    // Delivered means that the channel has accepted the request, not that it has passed it on: it
    // is still queued here.
    EXPECT_EQ(forward(QStringLiteral("vantile://open?id=movie:a"), otherPath),
              InstanceChannel::Forward::Delivered);
    EXPECT_EQ(forward(QString(), otherPath), InstanceChannel::Forward::Delivered);
    EXPECT_EQ(forward(QStringLiteral("vantile://open?id=movie:b"), otherPath),
              InstanceChannel::Forward::Delivered);
    EXPECT_TRUE(order.isEmpty()) << "nothing is passed on before the store is there";

    starting.deliver();
    // Checked without spinning, so deliver() emits the queue before it returns. The raise keeps
    // its place between the two URLs instead of being sorted by kind.
    EXPECT_EQ(order, (QStringList{"vantile://open?id=movie:a", "raise", "vantile://open?id=movie:b"}));
    EXPECT_EQ(forward(QStringLiteral("vantile://open?id=movie:c"), otherPath),
              InstanceChannel::Forward::Delivered);
    EXPECT_EQ(order.size(), 4);
    EXPECT_EQ(order.last(), "vantile://open?id=movie:c");
}

TEST_F(InstanceChannelTest, ALaunchWhileTheFirstStartsWaitsForItToListen) {
    QTemporaryDir otherRuntime;
    const QString otherPath = InstanceChannel::socketPath(otherRuntime.path());
    // The first launch holds the lock and is still on its way to listening.
    InstanceLock first(otherPath);
    ASSERT_TRUE(first.held());

    std::atomic<bool> done = false;
    InstanceChannel::Forward result = InstanceChannel::Forward::NotRunning;
    // Starts as true, so the check at the end fails unless the thread has really seen its lock not
    // held.
    bool secondHeld = true;
    std::thread second([&] {
        // The lock shuts out a second holder within the same process too, which lets a thread play
        // the second launch.
        InstanceLock lock(otherPath);
        result = InstanceChannel::handOver(QStringLiteral("vantile://open?id=movie:late"), lock, 60000);
        secondHeld = lock.held();
        done = true;
    });
    spinFor(300);
    EXPECT_FALSE(done.load()) << "neither took over nor gave up";

    InstanceChannel listening;
    QStringList urls;
    QObject::connect(&listening, &InstanceChannel::urlReceived,
                     [&](const QString& url) { urls.append(url); });
    // Takes the lock already held instead of a path. From here on the waiting hand-over can
    // connect and get its answer.
    ASSERT_TRUE(listening.listen(first));
    spinUntil([&] { return done.load(); }, 60000);
    second.join();
    EXPECT_EQ(result, InstanceChannel::Forward::Delivered);
    EXPECT_FALSE(secondHeld);
    listening.deliver();
    EXPECT_EQ(urls, QStringList{QStringLiteral("vantile://open?id=movie:late")});
}

TEST_F(InstanceChannelTest, WhatARunThatEndedLeftIsNoObstacle) {
    QTemporaryDir otherRuntime;
    const QString otherPath = InstanceChannel::socketPath(otherRuntime.path());
    // A socket nobody listens on any more, and the lock file, as a killed run leaves them.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(otherPath).constData(), sizeof address.sun_path - 1);
    // bind creates the socket file and close does not remove it, which leaves a path that exists
    // but accepts no connection.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    { InstanceLock ended(otherPath); }
    ASSERT_TRUE(QFile::exists(otherPath));
    // The lock file outlives its lock, so finding the file does not mean that an instance is
    // running; only a held lock does.
    ASSERT_TRUE(QFile::exists(InstanceLock::pathFor(otherPath)));

    InstanceLock lock(otherPath);
    EXPECT_EQ(InstanceChannel::handOver(QString(), lock, 60000), InstanceChannel::Forward::NotRunning);
    ASSERT_TRUE(lock.held()) << "nobody holds the lock: this launch is the instance";
    InstanceChannel next;
    // Has to get past the leftover socket file, as a plain bind to an existing path fails with
    // "address in use".
    ASSERT_TRUE(next.listen(lock));
    next.deliver();
    EXPECT_EQ(forward(QStringLiteral("vantile://open?id=x"), otherPath), InstanceChannel::Forward::Delivered);
}

TEST_F(InstanceChannelTest, ALockFileThatIsNotAPlainFileOfOursIsNotUsed) {
    QTemporaryDir otherRuntime;
    const QString otherPath = InstanceChannel::socketPath(otherRuntime.path());
    // Puts a link to a file that does not exist where the lock file belongs. Creating the lock
    // through the link would make "elsewhere" appear, which the check below looks for.
    ASSERT_TRUE(
        QFile::link(otherRuntime.filePath(QStringLiteral("elsewhere")), InstanceLock::pathFor(otherPath)));
    InstanceLock lock(otherPath);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.unusable());
    EXPECT_FALSE(QFile::exists(otherRuntime.filePath(QStringLiteral("elsewhere"))))
        << "the link was not followed";
    // Differs from NotRunning, after which a launch that holds the lock becomes the instance.
    // Without a usable lock that cannot be settled, and waiting the full time would not change it.
    EXPECT_EQ(InstanceChannel::handOver(QString(), lock, 60000), InstanceChannel::Forward::Unanswered)
        << "gives up at once";
    InstanceChannel channel;
    EXPECT_FALSE(channel.listen(otherPath));
}

} // namespace
