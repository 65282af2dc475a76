// The program itself, run as processes: launches at the same moment, and the quit signals.
#include "TestSupport.h"

#include "app/InstanceChannel.h"
#include "library/Persistence.h"
#include "models/Json.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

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
    // The program's data, config and cache folders, shared with this test program.
    ScopedXdgHome home;
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcessEnvironment extraEnvironment;

    void SetUp() override {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("runtime")));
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
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        for (const QString& name : extraEnvironment.keys())
            environment.insert(name, extraEnvironment.value(name));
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

// The web engine is for the arrivals box alone: a start that shows none does not load it.
TEST_F(AppProcessTest, TheWindowComesUpWithoutTheWebEngine) {
    QProcess& app = launch({QStringLiteral("vantile://open?id=movie:up")});
    ASSERT_TRUE(
        spinUntil([&] { return !handledIds(app).empty() || app.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(app.state(), QProcess::Running) << output(app).toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libQt6WebEngineCore")) << "the web engine loaded at start";
    EXPECT_TRUE(mapped.contains("libQt6Quick")) << "the maps were read";
}

// The quit path a signal now takes also ends playback the way closing the player does: the
// position played since the last periodic save is kept.
TEST_F(AppProcessTest, AQuitSignalDuringPlaybackKeepsThePositionPlayedSinceTheLastSave) {
    const QString clip = home.path() + QStringLiteral("/clip.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=10", "-t", "60", "-pix_fmt", "yuv420p", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().data();
    MediaEntry film;
    film.id = QStringLiteral("movie:clip");
    film.kind = MediaKind::Movie;
    film.parsedTitle = QStringLiteral("Clip");
    film.addedAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    MediaFileRef file;
    file.path = clip;
    file.filename = QStringLiteral("clip.mp4");
    film.files = {file};
    LibraryDocument library;
    library.entries = {film};
    library.lastScan = film.addedAt;
    ASSERT_TRUE(Persistence::save(library).result());
    const QString watchFile = Persistence::supportDirectory() + QLatin1Char('/') + Persistence::watchFile;
    const auto savedPosition = [&]() -> double {
        const auto watch = decodeJson<WatchState>(readFile(watchFile));
        return watch && watch->resume.contains(film.id) ? watch->resume.value(film.id).position : -1;
    };

    // Playback needs the X server and OpenGL.
    extraEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    extraEnvironment.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    extraEnvironment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    // The X keyboard library's start-up reads past a string's end under strict string checks
    // (not our code): those checks are off for the program here.
    if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
        extraEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                                qEnvironmentVariable("ASAN_OPTIONS") +
                                    QStringLiteral(":strict_string_checks=0"));
    QProcess& app = launch({QStringLiteral("vantile://play?id=movie:clip")});
    // The periodic save after the first: some seconds in.
    ASSERT_TRUE(
        spinUntil([&] { return savedPosition() >= 1 || app.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(app.state(), QProcess::Running) << output(app).toStdString();
    // Well short of the next periodic save, but long enough to play on past the last one.
    spinFor(1500);
    const double beforeTheSignal = savedPosition();

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return app.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(exitCode(app), 0) << output(app).toStdString();
    EXPECT_GT(savedPosition(), beforeTheSignal) << "the position at the quit was saved";
}

} // namespace
