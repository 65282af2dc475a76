/*
 * Tests the offer to move a running copy into the install location, from deciding whether it is
 * due to copying, relaunching and trashing. The fixture builds a small tree in a Downloads folder
 * and an Installer set to run from it. Relaunch and trash are replaced by recorders, so the tests
 * can see that they were asked for while the old tree stays on disk. The offer is a coroutine: it
 * shows itself, waits for answerMoveOffer(), and after a failure waits again until the message is
 * dismissed. The last test uses the real trash.
 */
#include "InstallerSupport.h"
#include "TestSupport.h"

#include "platform/FolderSwap.h"
#include "platform/Trash.h"
#include "platform/core/UserDefaults.h"
#include "updates/Installer.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace installer_test;

namespace {

// An installer whose relaunch is recorded instead of done.
class RecordingInstaller : public Installer {
public:
    using Installer::Installer;
    // Takes the place of the real restart. The return value tells the installer whether the new
    // copy could be started, and tests set it through relaunchStarts.
    bool relaunch(const QString& tree) override {
        relaunched.append(tree);
        return relaunchStarts;
    }
    QStringList relaunched;
    bool relaunchStarts = true;
};

// Builds the least that counts as an app here: marker, executable program and a shared file. It
// also runs over an existing tree, where QFile::link() leaves a link that is already there alone.
void makeTree(const QString& folder, const QString& version) {
    QDir().mkpath(folder + "/bin");
    QDir().mkpath(folder + "/share");
    writeFile(folder + "/.vantile-tree", version.toUtf8());
    writeFile(folder + "/bin/vantile-app", "#!/bin/sh\n");
    QFile::setPermissions(folder + "/bin/vantile-app",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    writeFile(folder + "/share/notes.txt", "notes");
    // One relative link that stays in the tree and one that leaves it; a move must keep the first
    // and drop the second.
    QFile::link("../bin/vantile-app", folder + "/share/app");
    QFile::link("/etc/passwd", folder + "/share/outside");
}

// The arguments are taken by value so that the coroutine owns them while it is suspended.
// `installer` and `done` are plain pointers and must outlive the task.
QCoro::Task<> offerThenNote(Installer* installer, QStringList arguments, bool* done) {
    co_await installer->offerMoveToApplicationsIfNeeded(std::move(arguments));
    *done = true;
}

class MoveOfferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        running = root + "/Downloads/vantile";
        location = root + "/home/.local/opt/vantile";
        makeTree(running, "1.1");
        // The setting outlives a single Installer, so an earlier "don't ask again" would suppress
        // the offer in the next test.
        UserDefaults::standard().set(DefaultsKeys::declinedMoveToApplications, false);
    }

    Installer::Config config() const {
        Installer::Config c;
        c.userInstallFolder = location;
        c.systemInstallFolder = root + "/opt/vantile";
        c.applicationsFolder = root + "/applications";
        c.executableFolder = running + "/bin";
        // Records the path and reports success without touching the folder. The lambda holds
        // `this`, so an installer made from this config must not outlive the fixture.
        c.moveToTrash = [this](const QString& path) {
            trashed.append(path);
            return true;
        };
        return c;
    }

    // Runs the offer, answering it with `move` and `dontAskAgain`; the failure dialog, if one
    // shows, is noted and closed.
    void offerAndAnswer(RecordingInstaller& installer, bool move, bool dontAskAgain,
                        const QStringList& arguments = {}) {
        bool done = false;
        // The task starts running at once and suspends at the offer, which is why the offer can be
        // checked on the next line.
        auto task = offerThenNote(&installer, arguments, &done);
        ASSERT_TRUE(installer.moveOfferShown());
        installer.answerMoveOffer(move, dontAskAgain);
        // A successful or declined offer sets `done`; a failed move stays suspended with its
        // message showing. Waiting for `done` alone would time out on a failure.
        ASSERT_TRUE(spinUntil([&] { return done || !installer.moveFailure().isEmpty(); }));
        // Read before the dismissal below, which lets the coroutine finish. It is empty when
        // nothing failed.
        failure = installer.moveFailure();
        installer.dismissMoveFailure();
        ASSERT_TRUE(spinUntil([&] { return done; }));
    }

    QTemporaryDir dir;
    QString root;
    QString running;
    QString location;
    // Mutable because config() is const and its lambda appends here.
    mutable QStringList trashed;
    QString failure;
};

TEST_F(MoveOfferTest, IsOfferedOnlyForATreeOutsideTheInstallLocation) {
    struct Case {
        const char* name;
        bool marker;
        QString runningAt; // "" for the downloads folder
        bool declined;
        QStringList arguments;
        bool due;
    };
    // The offer needs a marker, a place outside both install folders, no earlier refusal and no
    // test launch. "-autoplay" counts as a test launch while "-autoUpdate" doesn't. Trees made by
    // the "user" and "system" rows stay on disk, so the last row also shows that an installed copy
    // elsewhere doesn't cancel the offer.
    const QList<Case> cases = {
        {"a tree elsewhere", true, "", false, {}, true},
        {"a build (no marker)", false, "", false, {}, false},
        {"the per-user install folder", true, "user", false, {}, false},
        {"the system install folder", true, "system", false, {}, false},
        {"declined for good", true, "", true, {}, false},
        {"a test launch", true, "", false, {"-autoplay", "/x.mkv"}, false},
        {"other arguments", true, "", false, {"-autoUpdate"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installer::Config cfg = config();
        QString tree = running;
        if (c.runningAt == "user") tree = location;
        if (c.runningAt == "system") tree = cfg.systemInstallFolder;
        makeTree(tree, "1.1");
        if (!c.marker) QFile::remove(tree + "/.vantile-tree");
        // The installer works out which tree it runs from by this folder, so it has to follow the
        // row's tree.
        cfg.executableFolder = tree + "/bin";
        UserDefaults::standard().set(DefaultsKeys::declinedMoveToApplications, c.declined);
        const Installer installer(cfg);
        EXPECT_EQ(installer.moveOfferDue(c.arguments), c.due);
        if (!c.marker) writeFile(tree + "/.vantile-tree", "1.1");
    }
}

// The same install folder is reached through a symbolic link. installLocation() keeps the path as
// it was reached, but the comparison resolves it, so the app isn't asked to move onto itself.
TEST_F(MoveOfferTest, TheInstallLocationIsComparedByItsRealPath) {
    makeTree(location, "1.0");
    QDir().mkpath(root + "/linked");
    ASSERT_TRUE(QFile::link(root + "/home", root + "/linked/home"));
    Installer::Config cfg = config();
    cfg.executableFolder = root + "/linked/home/.local/opt/vantile/bin";
    const Installer installer(cfg);
    EXPECT_EQ(installer.installLocation(), root + "/linked/home/.local/opt/vantile");
    EXPECT_FALSE(installer.moveOfferDue({}));
}

TEST_F(MoveOfferTest, TheTextNamesTheFolderThatHoldsTheTree) {
    RecordingInstaller installer(config());
    EXPECT_EQ(installer.moveOfferMessage(), "Move Vantile to your applications?");
    auto task = installer.offerMoveToApplicationsIfNeeded({});
    ASSERT_TRUE(installer.moveOfferShown());
    // "Downloads" is the parent of the running tree, root/Downloads/vantile, and not the name of
    // the tree itself.
    EXPECT_EQ(installer.moveOfferText(), "Vantile is running from Downloads. Moving it to your applications "
                                         "keeps it in one place, and updates install themselves.");
    installer.answerMoveOffer(false, false);
    EXPECT_FALSE(installer.moveOfferShown());
}

TEST_F(MoveOfferTest, TheAnswerAndDontAskAgain) {
    struct Case {
        bool move;
        bool dontAskAgain;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.move) + " " + std::to_string(c.dontAskAgain));
        // The moves of earlier rows leave a copy here, which would spoil the check that declining
        // installs nothing.
        QDir(location).removeRecursively();
        makeTree(running, "1.1");
        trashed.clear();
        UserDefaults::standard().set(DefaultsKeys::declinedMoveToApplications, false);
        RecordingInstaller installer(config());
        offerAndAnswer(installer, c.move, c.dontAskAgain);
        EXPECT_EQ(failure, QString());
        // The tick is stored whichever button was chosen, so moving with it set also turns off
        // later offers.
        EXPECT_EQ(UserDefaults::standard().get(DefaultsKeys::declinedMoveToApplications), c.dontAskAgain);
        if (c.move) {
            EXPECT_EQ(readFile(location + "/.vantile-tree"), "1.1");
            EXPECT_EQ(readFile(location + "/share/notes.txt"), "notes");
            EXPECT_EQ(modeOf(location + "/bin/vantile-app"), 0755);
            // The relative link now resolves inside the new location, so the copy doesn't depend
            // on the old tree.
            EXPECT_EQ(QFileInfo(location + "/share/app").symLinkTarget(), location + "/bin/vantile-app");
            // A link that leads out of the tree is not copied.
            EXPECT_FALSE(QFileInfo(location + "/share/outside").isSymLink());
            EXPECT_EQ(installer.relaunched, QStringList{location});
            EXPECT_EQ(trashed, QStringList{running});
            EXPECT_TRUE(readFile(root + "/applications/vantile.desktop")
                            .contains("Exec=" + QFile::encodeName(location) + "/bin/vantile-app %u"));
            // No staging folder may remain beside the installed tree.
            EXPECT_EQ(
                QDir(location + "/..").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList{"vantile"});
        } else {
            EXPECT_FALSE(QFileInfo::exists(location));
            EXPECT_TRUE(installer.relaunched.isEmpty());
            EXPECT_TRUE(trashed.isEmpty());
        }
    }
}

TEST_F(MoveOfferTest, AnOlderCopyAtTheInstallLocationIsReplaced) {
    makeTree(location, "1.0");
    // Missing from the running tree, so it would survive if the move merged the two copies.
    writeFile(location + "/old-only", "old");
    RecordingInstaller installer(config());
    offerAndAnswer(installer, true, false);
    EXPECT_EQ(readFile(location + "/.vantile-tree"), "1.1");
    EXPECT_FALSE(QFileInfo::exists(location + "/old-only"));
    EXPECT_EQ(QDir(location + "/..").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"vantile"});
}

TEST_F(MoveOfferTest, AFailedMoveIsShownAndTheOldCopyRunsOn) {
    // The install location's folder cannot be made: a file is in its way.
    QDir().mkpath(root + "/home");
    writeFile(root + "/home/.local", "file");
    RecordingInstaller installer(config());
    offerAndAnswer(installer, true, false);
    EXPECT_EQ(failure, "Vantile can't replace itself where it's installed.");
    // Relaunch and trash come after a successful copy. Doing either after a failed one could leave
    // the user without a working app.
    EXPECT_TRUE(installer.relaunched.isEmpty());
    EXPECT_TRUE(trashed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(running + "/.vantile-tree"));
}

TEST_F(MoveOfferTest, AHelperThatCannotStartIsShown) {
    RecordingInstaller installer(config());
    // The copy succeeds and just the restart fails, so the message differs from that of a failed
    // move and the new tree stays.
    installer.relaunchStarts = false;
    offerAndAnswer(installer, true, false);
    EXPECT_EQ(failure, Installer::movedButNotRelaunched());
    EXPECT_EQ(readFile(location + "/.vantile-tree"), "1.1");
}

TEST(TrashTest, AFolderGoesToTheUsersTrash) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Lies in the data folder itself, so it shares a file system with the trash there. The process
    // id keeps the name from clashing with an earlier run, as a clash would change the name looked
    // for below.
    const QString folder = data + "/old-vantile-" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(folder + "/bin");
    writeFile(folder + "/bin/vantile-app", "x");
    ASSERT_TRUE(Trash::moveToTrash(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    const QString name = QFileInfo(folder).fileName();
    EXPECT_TRUE(QFileInfo::exists(data + "/Trash/files/" + name + "/bin/vantile-app"));
    // The trash keeps the folder under files and a matching .trashinfo under info; a desktop needs
    // both to list and restore it.
    EXPECT_TRUE(QFileInfo::exists(data + "/Trash/info/" + name + ".trashinfo"));
}

} // namespace
