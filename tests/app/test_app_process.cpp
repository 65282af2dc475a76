// The program itself, run as processes: launches at the same moment, and the quit signals.
#include "TestSupport.h"

#include "app/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>

namespace {

class AppProcessTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> processes;

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* folder : {"data", "config", "cache", "runtime"})
            ASSERT_TRUE(QDir(home.path()).mkpath(QString::fromLatin1(folder)));
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override {
        for (const auto& process : processes) {
            if (process->state() == QProcess::NotRunning) continue;
            process->kill();
            process->waitForFinished();
        }
    }

    QString runtime() const { return home.path() + QStringLiteral("/runtime"); }
    QString socket() const { return InstanceChannel::socketPath(runtime()); }

    // Starts the program with a home of its own, the quit signals as a shell leaves them, and its
    // URL entry and quitting logged.
    QProcess& launch(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(
            QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral("com.morvane.vantile.url.info=true;com.morvane.vantile.app.info=true"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (const int signal : {SIGTERM, SIGHUP, SIGINT})
                ::signal(signal, SIG_DFL);
        });
        process->start(QStringLiteral(VANTILE_APP_PROGRAM), arguments);
        processes.push_back(std::move(process));
        return *processes.back();
    }

    // What the process has written so far.
    QString output(QProcess& process) {
        QByteArray& seen = m_output[&process];
        seen += process.readAll();
        return QString::fromUtf8(seen);
    }
    static int exitCode(QProcess& process) {
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -process.exitCode();
    }

    // The ids the store's URL entry logged, in order of their names.
    std::string handledIds(QProcess& process) {
        static const QRegularExpression entry(QStringLiteral("vantile:// open id=(\\S+) found="));
        QStringList ids;
        for (auto match = entry.globalMatch(output(process)); match.hasNext();)
            ids.append(match.next().captured(1));
        ids.sort();
        return ids.join(QLatin1Char(' ')).toStdString();
    }

private:
    std::map<QProcess*, QByteArray> m_output;
};

TEST_F(AppProcessTest, TenLaunchesAtOnceMakeOneInstanceThatHandlesEveryUrl) {
    const std::string expected =
        "movie:0 movie:1 movie:2 movie:3 movie:4 movie:5 movie:6 movie:7 movie:8 movie:9";
    for (int i = 0; i < 10; ++i)
        launch({QStringLiteral("vantile://open?id=movie:%1").arg(i)});
    const auto running = [&] {
        QList<QProcess*> list;
        for (const auto& process : processes)
            if (process->state() != QProcess::NotRunning) list.append(process.get());
        return list;
    };
    ASSERT_TRUE(spinUntil([&] { return running().size() <= 1; }, 180000))
        << running().size() << " still running";
    ASSERT_EQ(running().size(), 1) << "the instance runs on";
    QProcess& instance = *running().first();
    for (const auto& process : processes) {
        if (process.get() == &instance) continue;
        EXPECT_EQ(exitCode(*process), 0) << output(*process).toStdString();
    }
    spinUntil([&] { return handledIds(instance) == expected; }, 60000);
    EXPECT_EQ(handledIds(instance), expected) << output(instance).toStdString();

    ::kill(pid_t(instance.processId()), SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return instance.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(exitCode(instance), 0) << output(instance).toStdString();
}

TEST_F(AppProcessTest, AQuitSignalQuitsTheWayTheQuitCommandDoes) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        const QString name = QStringLiteral("SIG") + QString::fromLatin1(sigabbrev_np(signal));
        SCOPED_TRACE(name.toStdString());
        QProcess& app = launch({QStringLiteral("vantile://open?id=movie:up")});
        // Up: the store has taken the launch's own URL.
        ASSERT_TRUE(spinUntil([&] { return !handledIds(app).empty() || app.state() == QProcess::NotRunning; },
                              120000));
        ASSERT_EQ(app.state(), QProcess::Running) << output(app).toStdString();
        ASSERT_TRUE(QFile::exists(socket()));

        ::kill(pid_t(app.processId()), signal);
        ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(exitCode(app), 0) << "returned from its event loop, not ended by the signal";
        EXPECT_TRUE(output(app).contains(QStringLiteral("quitting on ") + name)) << output(app).toStdString();
        EXPECT_FALSE(QFile::exists(socket())) << "the channel closed on the way out";
    }
}

} // namespace
