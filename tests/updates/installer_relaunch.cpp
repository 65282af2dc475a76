#include "TestSupport.h"

#include "platform/RelaunchHelper.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A fake application: it notes the path it was started as and the time, then exits at once or
// keeps running (noting its process id, so the test can end it).
QString fakeApp(const QString& folder, bool keepsRunning) {
    QDir().mkpath(folder);
    const QString path = folder + "/vantile-app";
    QByteArray script = "#!/bin/sh\nprintf '%s %s\\n' \"$(date +%s.%N)\" \"$0\" >> \"$VANTILE_FAKE_LOG\"\n";
    if (keepsRunning) script += "echo $$ > \"$VANTILE_FAKE_LOG.pid\"\nexec sleep 30\n";
    writeFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A process id that has just ended.
pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

struct HelperRun {
    int exitCode = -1;
    QStringList starts; // "seconds path" per start
};

class RelaunchHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        log = dir.path() + "/log";
        qputenv("VANTILE_FAKE_LOG", QFile::encodeName(log));
    }
    void TearDown() override {
        const QByteArray pid = readFile(log + ".pid").trimmed();
        if (!pid.isEmpty()) ::kill(pid_t(pid.toLongLong()), SIGKILL);
        qunsetenv("VANTILE_FAKE_LOG");
    }

    HelperRun run(qint64 pid, const QString& executable) {
        QProcess helper;
        helper.setStandardOutputFile(QProcess::nullDevice());
        helper.setStandardErrorFile(QProcess::nullDevice());
        helper.start(VANTILE_RELAUNCH_HELPER, {QString::number(pid), executable});
        EXPECT_TRUE(helper.waitForFinished(60000));
        HelperRun result;
        result.exitCode = helper.exitCode();
        const QString text = QString::fromUtf8(readFile(log));
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
            result.starts.append(line);
        return result;
    }

    QTemporaryDir dir;
    QString log;
};

TEST_F(RelaunchHelperTest, WaitsForTheOldProcessToEnd) {
    const QString app = fakeApp(dir.path() + "/tree/bin", true);
    // The old process: a child of this test that ends a second after it starts, reaped at once.
    const pid_t old = fork();
    if (old == 0) {
        ::usleep(1000000);
        _exit(0);
    }
    double endedAt = 0;
    std::thread reaper([&] {
        waitpid(old, nullptr, 0);
        endedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    });
    const HelperRun result = run(old, app);
    reaper.join();
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.starts.size(), 1);
    EXPECT_GE(result.starts.first().section(' ', 0, 0).toDouble(), endedAt);
}

TEST_F(RelaunchHelperTest, TriesSixTimesWhenTheApplicationEndsAtOnce) {
    const HelperRun result = run(endedProcess(), fakeApp(dir.path() + "/tree/bin", false));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.starts.size(), 6);
}

TEST_F(RelaunchHelperTest, StopsAfterOneTryWhenTheApplicationKeepsRunning) {
    const HelperRun result = run(endedProcess(), fakeApp(dir.path() + "/tree/bin", true));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.starts.size(), 1);
}

TEST_F(RelaunchHelperTest, PathsArriveUnchanged) {
    const QString folder = dir.path() + "/it's \"q\" $(touch pwned) `touch pwned` a\\b/bin";
    const QString app = fakeApp(folder, true);
    const HelperRun result = run(endedProcess(), app);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.starts.size(), 1);
    EXPECT_EQ(result.starts.first().section(' ', 1), app);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists("pwned"));
}

TEST(RelaunchHelperStart, StartsTheHelperOrSaysItCannot) {
    EXPECT_FALSE(RelaunchHelper::start("/nonexistent/vantile-relaunch", endedProcess(), "/bin/true"));
    // It runs on by itself: six short tries of a program that ends at once.
    EXPECT_TRUE(RelaunchHelper::start(VANTILE_RELAUNCH_HELPER, endedProcess(), "/bin/true"));
}

} // namespace
