/*
 * Runs the updater's download against a local archive server and checks what reaches the
 * installer, which states are passed through and what stays on disk. The fixture supplies a config
 * whose install, relaunch, open and clock hooks record their calls in fixture members or take
 * their behaviour from them. A test serves a body, sets those members, builds an Updater from the
 * config and runs the download task to its end. A finished install leads to a relaunch, a
 * cannotWrite error to a saved archive that is opened, and the other errors tried to Failed. The
 * temporary folder must end up empty whichever way a download goes.
 */
#include "ArchiveServer.h"
#include "AwaitTask.h"
#include "TestSupport.h"

#include "net/MetadataError.h"
#include "platform/core/UserDefaults.h"
#include "updates/InstallError.h"
#include "updates/Updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Kind = Updater::Kind;
constexpr qint64 MiB = 1048576;

// The fixed seed makes the content repeatable: two calls with the same size give equal bytes, and
// a shorter result is a prefix of a longer one. Size 0 gives an empty array. The buffer starts
// uninitialized, which is fine because the loop writes every byte.
QByteArray randomBytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

class UpdaterDownloadTest : public ::testing::Test {
protected:
    ScopedXdgHome home;
    ScopedDefaults defaultsScope;
    QTemporaryDir temp;
    QTemporaryDir downloads;
    ArchiveServer server;

    // What the fake installer was handed, read on its worker.
    struct Handed {
        // Path of the archive at the time of the install call; by the end of the download its
        // folder is gone, so tests use only the names in it.
        QString archive;
        QByteArray sha256Hex;
        QByteArray bytes;
        QString version;
        QString target;
        // True when the folder holding the archive had mode 0700 during the install call.
        bool folderPrivate = false;
    };
    // Guards the write to handed, which happens on the installer's worker thread. Tests read
    // handed after the download has got past the install step.
    QMutex lock;
    // Empty means the install hook was never called. Tests that run several downloads reset it
    // before each one, so an old value can't pass for a new call.
    std::optional<Handed> handed;
    // Called at the end of the install hook when set; throwing from it makes the install fail. It
    // is looked up at call time, so a test may set it before or after calling config().
    std::function<void()> installFails;
    bool relaunchStarts = true;
    QStringList relaunched;
    QList<QUrl> opened;
    // Number of clock readings so far. It is atomic so that the clock hook may be called from more
    // than one thread.
    std::atomic<int> ticks = 0;
    // Fake milliseconds between two clock readings. At 1000, any two readings are more than 0.1 s
    // apart, so progress is not held back.
    int clockStepMs = 1000;

    // The hooks capture the fixture by pointer, so an Updater built from this config must not call
    // them after the fixture is gone. Tests that need other folders change the returned copy.
    Updater::Config config() {
        Updater::Config c;
        c.feedAddress = server.url(QStringLiteral("/appcast.json"));
        c.formerHost = QStringLiteral("old.example");
        c.downloadsFolder = downloads.path();
        c.temporaryFolder = temp.path();
        c.installLocation = [] { return QStringLiteral("/opt/test-tree"); };
        c.install = [this](const QString& archive, const QByteArray& sha, const Updater::Release& release,
                           const QString& target) {
            struct stat info {};
            // The mode has to be read here, while the folder still exists. The mask drops the file
            // type bits, leaving the permissions to compare with 0700.
            const bool folderPrivate =
                ::stat(QFile::encodeName(QFileInfo(archive).path()).constData(), &info) == 0 &&
                (info.st_mode & 0777) == 0700;
            {
                // The lock covers only the recording and is released before installFails runs.
                // Because the record comes first, an install that throws still leaves handed set.
                QMutexLocker locked(&lock);
                handed = Handed{archive, sha, readFile(archive), release.version, target, folderPrivate};
            }
            if (installFails) installFails();
        };
        c.relaunch = [this](const QString& tree) {
            // Recorded before the answer is given, so a relaunch that is refused also shows up in
            // relaunched.
            relaunched.append(tree);
            return relaunchStarts;
        };
        c.openArchive = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        c.clock = [this] {
            // Time moves only when it is read: with a step of 40 the readings are 40, 80, 120 ms
            // and so on. Progress timing therefore doesn't depend on the speed of the machine.
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clockStepMs) * (++ticks));
        };
        return c;
    }

    Updater::Release release(const QString& path = QStringLiteral("/r/Vantile-1.1.tar.zst")) {
        Updater::Release r;
        r.version = QStringLiteral("1.1");
        r.build = 11;
        r.url = server.url(path);
        r.signature = QStringLiteral("c2ln");
        return r;
    }

    // Hidden entries are included so that a leftover dot file is noticed as well; without
    // NoDotAndDotDot the list would never be empty.
    QStringList leftInTemp() const {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Records each state the updater passes through.
struct StateLog {
    // The slot holds the address of this log, so the log must not be copied or moved while the
    // updater can still emit. Changes made before the log is created are not recorded.
    explicit StateLog(Updater& updater) {
        QObject::connect(&updater, &Updater::stateChanged, &updater, [this, &updater] {
            states.append(updater.state());
            animated.append(updater.stateChangeAnimated());
        });
    }
    // Keeps repeated values, so a fraction published twice would fail the comparison in the test.
    QList<double> fractions() const {
        QList<double> out;
        for (const auto& s : states)
            if (s.kind == Kind::Downloading) out.append(s.fraction);
        return out;
    }
    // Merges neighbouring states of the same kind: five Downloading changes followed by Installing
    // give two entries. A return to an earlier kind would still show.
    QList<Kind> kinds() const {
        QList<Kind> out;
        for (const auto& s : states)
            if (out.isEmpty() || out.last() != s.kind) out.append(s.kind);
        return out;
    }
    QList<Updater::State> states;
    QList<bool> animated;
};

TEST_F(UpdaterDownloadTest, ProgressFollowsTheBlocksWrittenAndTheHashTheBytes) {
    struct Case {
        const char* label;
        qint64 size;
        bool sendLength;
        int clockStepMs;
        QList<double> fractions;
    };
    // Fractions are compared exactly. This works because bytes / total and the quotients written
    // here are the same number, rounded once: 1048576 / 4718592 equals 1 / 4.5. In the 40 ms case
    // 1/6 is shown, 2/6 and 3/6 come only 40 and 80 ms later and are dropped, and 4/6 comes after
    // 120 ms. The final 1 is expected regardless of the interval, and without a length there is
    // nothing between 0 and 1.
    const Case cases[] = {
        {"known length", 4 * MiB, true, 1000, {0, 0.25, 0.5, 0.75, 1}},
        {"unknown length", 4 * MiB, false, 1000, {0, 1}},
        {"under 1 MiB", 300000, true, 1000, {0, 1}},
        {"a part block at the end",
         4 * MiB + MiB / 2,
         true,
         1000,
         {0, 1 / 4.5, 2 / 4.5, 3 / 4.5, 4 / 4.5, 1}},
        {"at most every 0.1 s", 6 * MiB, true, 40, {0, 1 / 6.0, 4 / 6.0, 1}},
        {"empty", 0, true, 1000, {0, 1}},
    };
    for (const Case& c : cases) {
        const QByteArray body = randomBytes(c.size);
        server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, body, c.sendLength, MiB, 60});
        clockStepMs = c.clockStepMs;
        // Restarts the fake time, so every case sees the same readings whatever ran before it.
        ticks = 0;
        handed.reset();
        relaunched.clear();
        Updater updater(config());
        StateLog log(updater);
        run(updater.download(release()));

        EXPECT_EQ(log.fractions(), c.fractions) << c.label;
        EXPECT_EQ(log.kinds(), (QList<Kind>{Kind::Downloading, Kind::Installing})) << c.label;
        EXPECT_TRUE(log.animated.constLast()) << c.label << ": installing is animated";
        EXPECT_FALSE(log.animated.constFirst()) << c.label;
        ASSERT_TRUE(handed) << c.label;
        EXPECT_EQ(handed->bytes, body) << c.label;
        EXPECT_EQ(handed->sha256Hex, QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
            << c.label;
        EXPECT_EQ(handed->version, QStringLiteral("1.1"));
        EXPECT_EQ(handed->target, QStringLiteral("/opt/test-tree"));
        EXPECT_TRUE(handed->folderPrivate) << c.label;
        EXPECT_EQ(QFileInfo(handed->archive).fileName(), QStringLiteral("Vantile-1.1.tar.zst"));
        const QString folder = QFileInfo(QFileInfo(handed->archive).path()).fileName();
        EXPECT_TRUE(folder.startsWith(QStringLiteral("VantileUpdate-"))) << folder.toStdString();
        // The prefix has 14 characters, which leaves 36 for the part that differs between
        // downloads.
        EXPECT_EQ(folder.size(), 14 + 36) << folder.toStdString();
        // Upper-casing the whole name and then restoring the prefix gives the same name only if
        // the rest has no lower-case letters.
        EXPECT_EQ(folder, folder.toUpper().replace(QStringLiteral("VANTILEUPDATE-"),
                                                   QStringLiteral("VantileUpdate-")));
        EXPECT_EQ(relaunched, QStringList{QStringLiteral("/opt/test-tree")}) << c.label;
        EXPECT_EQ(updater.stateKind(), Kind::Installing) << c.label << ": stays until the process ends";
        EXPECT_EQ(leftInTemp(), QStringList()) << c.label;
    }
}

TEST_F(UpdaterDownloadTest, ADownloadOrCheckWhileOneRunsDoesNothing) {
    server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, randomBytes(3 * MiB), true, MiB, 100});
    server.serve(QStringLiteral("/appcast.json"), {200, "{}", true, MiB, 0});
    Updater updater(config());
    auto first = updater.download(release());
    // Checked before anything is awaited: download() has to set the state before it returns, since
    // that is what turns away the two calls below.
    EXPECT_EQ(updater.stateKind(), Kind::Downloading);
    run(updater.download(release()));
    run(updater.check(true));
    // Had either call waited for the first download, the state would have left Downloading by now.
    EXPECT_EQ(updater.stateKind(), Kind::Downloading) << "the check returned at once";
    run(std::move(first));
    EXPECT_EQ(server.requestCount(QStringLiteral("/r/Vantile-1.1.tar.zst")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/appcast.json")), 0);
    EXPECT_EQ(relaunched.size(), 1);

    // Once it has ended, a new one may start.
    relaunchStarts = false;
    run(updater.download(release()));
    EXPECT_EQ(server.requestCount(QStringLiteral("/r/Vantile-1.1.tar.zst")), 2);
}

TEST_F(UpdaterDownloadTest, FailuresEndInFailedWithTheirTextAndRemoveTheDownloadFolder) {
    server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, randomBytes(MiB + 10), true, MiB, 0});
    server.serve(QStringLiteral("/r/missing.tar.zst"), {404, "gone", true, MiB, 0});
    struct Case {
        const char* label;
        QString path;
        std::function<void()> install;
        QString text;
        // Whether the install hook was reached, not whether it succeeded: only the 404 stops
        // before it.
        bool installed;
    };
    const Case cases[] = {
        {"404",
         QStringLiteral("/r/missing.tar.zst"),
         {},
         MetadataError::badResponse(404).errorDescription(),
         false},
        {"not ours", QStringLiteral("/r/Vantile-1.1.tar.zst"),
         [] { throw InstallError(InstallError::Kind::notOurs); },
         QStringLiteral("The downloaded app isn't signed by Vantile's developer, so it wasn't installed."),
         true},
        {"no app", QStringLiteral("/r/Vantile-1.1.tar.zst"),
         [] { throw InstallError(InstallError::Kind::noApp); },
         QStringLiteral("The update archive doesn't contain Vantile."), true},
        {"refused entry", QStringLiteral("/r/Vantile-1.1.tar.zst"),
         [] { throw InstallError(InstallError::Kind::mountFailed, QStringLiteral("\"../x\" is refused.")); },
         QStringLiteral("Couldn't open the update archive. \"../x\" is refused."), true},
    };
    for (const Case& c : cases) {
        installFails = c.install;
        handed.reset();
        relaunched.clear();
        Updater updater(config());
        run(updater.download(release(c.path)));
        EXPECT_EQ(updater.stateKind(), Kind::Failed) << c.label;
        EXPECT_EQ(updater.message(), c.text) << c.label;
        EXPECT_FALSE(updater.stateChangeAnimated()) << c.label;
        EXPECT_EQ(handed.has_value(), c.installed) << c.label;
        EXPECT_EQ(relaunched, QStringList()) << c.label;
        EXPECT_EQ(leftInTemp(), QStringList()) << c.label;
        EXPECT_EQ(opened, QList<QUrl>()) << c.label;
    }

    // A download folder that cannot be made.
    Updater::Config unwritable = config();
    // The parent "missing" doesn't exist, so creating a folder below it fails with the system's
    // error text, which becomes the message.
    unwritable.temporaryFolder = temp.filePath(QStringLiteral("missing/deeper"));
    Updater updater(unwritable);
    run(updater.download(release()));
    EXPECT_EQ(updater.stateKind(), Kind::Failed);
    EXPECT_EQ(updater.message(), QStringLiteral("No such file or directory"));
    // Three of the cases above fetched this path and the 404 case used another one, so a count of
    // 3 means this last download sent no request for it.
    EXPECT_EQ(server.requestCount(QStringLiteral("/r/Vantile-1.1.tar.zst")), 3) << "nothing fetched";
}

TEST_F(UpdaterDownloadTest, AnArchiveThatCannotBeInstalledHereIsSavedBesideTheUsersFiles) {
    const QByteArray body = randomBytes(2 * MiB + 3);
    server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, body, true, MiB, 0});
    server.serve(QStringLiteral("/r/Thesis.odt"), {200, body, true, MiB, 0});
    // This is the one install error that leads to Downloaded instead of Failed: the archive is
    // kept for the user to install by hand.
    installFails = [] { throw InstallError(InstallError::Kind::cannotWrite); };

    struct Case {
        const char* label;
        QString path;
        QStringList present; // the user's files, kept as they are
        QString saved;
    };
    // The number goes before the whole ".tar.zst", not just before ".zst", and counting starts at
    // 2. A URL whose file name isn't an archive name falls back to a fixed name, so the server
    // can't choose what the saved file is called.
    const Case cases[] = {
        {"a free name", QStringLiteral("/r/Vantile-1.1.tar.zst"), {}, QStringLiteral("Vantile-1.1.tar.zst")},
        {"the name taken",
         QStringLiteral("/r/Vantile-1.1.tar.zst"),
         {QStringLiteral("Vantile-1.1.tar.zst")},
         QStringLiteral("Vantile-1.1 (2).tar.zst")},
        {"two taken",
         QStringLiteral("/r/Vantile-1.1.tar.zst"),
         {QStringLiteral("Vantile-1.1.tar.zst"), QStringLiteral("Vantile-1.1 (2).tar.zst")},
         QStringLiteral("Vantile-1.1 (3).tar.zst")},
        {"not an archive name",
         QStringLiteral("/r/Thesis.odt"),
         {QStringLiteral("Thesis.odt")},
         QStringLiteral("Vantile-update.tar.zst")},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that an archive saved by one case doesn't take the name
        // expected by the next.
        QTemporaryDir folder;
        Updater::Config settings = config();
        settings.downloadsFolder = folder.filePath(QStringLiteral("Downloads"));
        QDir().mkpath(settings.downloadsFolder);
        for (const QString& name : c.present)
            ASSERT_TRUE(
                writeFile(QDir(settings.downloadsFolder).filePath(name), "the user's " + name.toUtf8()));
        opened.clear();
        Updater updater(settings);
        run(updater.download(release(c.path)));

        const QString saved = QDir(settings.downloadsFolder).filePath(c.saved);
        EXPECT_EQ(updater.stateKind(), Kind::Downloaded) << c.label;
        EXPECT_TRUE(updater.stateChangeAnimated()) << c.label;
        EXPECT_EQ(updater.downloadedArchive(), QUrl::fromLocalFile(saved)) << c.label;
        EXPECT_EQ(readFile(saved), body) << c.label;
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(saved)}) << c.label;
        for (const QString& name : c.present)
            EXPECT_EQ(readFile(QDir(settings.downloadsFolder).filePath(name)), "the user's " + name.toUtf8())
                << c.label << ": " << name.toStdString();
        // Exactly one file more than before, so no partial or second copy is left beside the saved
        // one.
        EXPECT_EQ(QDir(settings.downloadsFolder).entryList(QDir::Files).size(), c.present.size() + 1)
            << c.label;
        EXPECT_EQ(leftInTemp(), QStringList()) << c.label;
        EXPECT_EQ(relaunched, QStringList()) << c.label;
    }
}

TEST_F(UpdaterDownloadTest, TheSavedArchiveCrossesFileSystemsByCopy) {
    struct stat shm {
    }, here{};
    // The order matters: both stat calls must have succeeded before the device numbers are
    // compared. Equal numbers mean one file system, where a plain rename would do and the copy
    // would go untested.
    if (::stat("/dev/shm", &shm) != 0 ||
        ::stat(QFile::encodeName(downloads.path()).constData(), &here) != 0 || shm.st_dev == here.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    QTemporaryDir memory(QStringLiteral("/dev/shm/updater-test-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    const QByteArray body = randomBytes(MiB + 1);
    server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, body, true, MiB, 0});
    installFails = [] { throw InstallError(InstallError::Kind::cannotWrite); };
    Updater::Config settings = config();
    // The download now starts on /dev/shm while downloadsFolder stays on the other file system,
    // and a rename can't cross between the two.
    settings.temporaryFolder = memory.path();
    Updater updater(settings);
    run(updater.download(release()));
    EXPECT_EQ(updater.stateKind(), Kind::Downloaded);
    EXPECT_EQ(readFile(downloads.filePath(QStringLiteral("Vantile-1.1.tar.zst"))), body);
    EXPECT_EQ(QDir(memory.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(UpdaterDownloadTest, AnInstalledUpdateWhoseRelaunchCannotStartSaysWhatToDo) {
    server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, randomBytes(1000), true, MiB, 0});
    relaunchStarts = false;
    Updater updater(config());
    run(updater.download(release()));
    EXPECT_TRUE(handed);
    // The relaunch was tried once and refused; the install before it had succeeded, so the message
    // tells the user to reopen the app and not to try the update again.
    EXPECT_EQ(relaunched, QStringList{QStringLiteral("/opt/test-tree")});
    EXPECT_EQ(updater.stateKind(), Kind::Failed);
    EXPECT_EQ(updater.message(),
              QStringLiteral("The update is installed. Quit and reopen Vantile to use it."));
    EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(UpdaterDownloadTest, AnUpdaterThatGoesAwayStopsItsDownload) {
    server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, randomBytes(8 * MiB), true, MiB, 200});
    auto updater = std::make_unique<Updater>(config());
    auto download = updater->download(release());
    // Waits until part of the body has arrived, so the updater is destroyed in the middle of a
    // transfer and not before it began.
    ASSERT_TRUE(spinUntil([&] { return updater->fraction() > 0; }));
    updater.reset();
    // The task outlives the updater and must still run to its end, because removing the download
    // folder is checked below.
    run(std::move(download));
    EXPECT_FALSE(handed);
    EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(UpdaterDownloadTest, TheOfferedReleaseIsTheOneDownloaded) {
    server.serve(QStringLiteral("/r/Vantile-1.1.tar.zst"), {200, randomBytes(1000), true, MiB, 0});
    Updater updater(config());
    updater.downloadOffered();
    EXPECT_EQ(updater.stateKind(), Kind::Idle) << "nothing offered";
    updater.setStateForTesting(Updater::State::available(release()));
    updater.downloadOffered();
    // downloadOffered() gives back no task to run, so the test spins until the relaunch, which
    // comes after the install and so after handed is set.
    ASSERT_TRUE(spinUntil([&] { return !relaunched.isEmpty(); }));
    EXPECT_EQ(handed->version, QStringLiteral("1.1"));
}

} // namespace
