/*
 * Checks the link in the user's home that makes the bundled command-line tool available: reading
 * its state, installing, replacing and removing it, and the shell command that does the same by
 * hand. The fixture builds a Paths value inside a temporary folder, and the static functions work
 * on that value, so the tests leave the real home alone. The tests set up something at the link
 * path, call a function, then read the disk directly to see what is there. One test drives the
 * object with its signals, and the last looks at the default paths without changing anything.
 */
#include "settings/CommandLineTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

// The link in a home folder of the test's own, to a tool in an application folder beside it.
namespace {

namespace fs = std::filesystem;

// Goes through the file name's encoded bytes, so that Qt and std::filesystem mean the same file.
fs::path native(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// Returns the text stored in the link without following it, so a dangling link still has a target
// and a relative one stays relative. A plain file, a folder or an empty place gives nullopt.
std::optional<QString> linkTarget(const QString& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(native(path), error);
    if (error) return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(target.string()));
}

// Makes the parent folders first. The permissions are set on the finished file, so the umask in
// force when it was created doesn't affect them.
void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    file.setPermissions(permissions);
}

// A file that can't be opened reads as empty, so the tests compare with content that isn't empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same as mode 0755.
constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther;
// Mode 0644, the same without the execute bits.
constexpr QFile::Permissions plain =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Gives each test a fresh temporary folder holding an application folder with a runnable tool. The
// home folder is named in the paths but not created, so a test can see whether install() makes it.
// The temporary folder and its content go when the fixture is destroyed.
class CommandLineToolTest : public ::testing::Test {
protected:
    QTemporaryDir scratch;
    CommandLineTool::Paths paths;

    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        paths = pathsFor(scratch.filePath(QStringLiteral("app")));
        writeFile(paths.bundledTool, "#!/bin/sh\necho vantile\n", executable);
    }

    // The tool in `appFolder`, the link in the scratch home's .local/bin.
    CommandLineTool::Paths pathsFor(const QString& appFolder) const {
        // The home and the link path don't depend on `appFolder`, so values made for different
        // application folders compete for the same link.
        CommandLineTool::Paths p;
        p.home = scratch.filePath(QStringLiteral("home"));
        p.bundledTool = appFolder + QStringLiteral("/vantile");
        p.linkPath = p.home + QStringLiteral("/.local/bin/vantile");
        p.standardTool = p.home + QStringLiteral("/.local/opt/vantile/bin/vantile");
        return p;
    }
    QString linkFolder() const { return QFileInfo(paths.linkPath).absolutePath(); }
    // Stores the target as given, whether or not it exists. create_symlink throws when the link
    // path is occupied, so a test has to clear it before linking again.
    void link(const QString& target) {
        QDir().mkpath(linkFolder());
        fs::create_symlink(native(target), native(paths.linkPath));
    }
};

TEST_F(CommandLineToolTest, StatusReadsWhatIsAtTheLinkPath) {
    using Status = CommandLineTool::Status;
    const QString shownLink = QStringLiteral("~/.local/bin/vantile");
    // Counted from the link's folder, home/.local/bin: three steps up reach the scratch folder,
    // and app/vantile is the tool.
    const QString relative = QStringLiteral("../../../app/vantile");
    // Nothing is created at this path, so a link to it dangles.
    const QString gone = scratch.filePath(QStringLiteral("moved/Vantile/vantile"));
    struct Case {
        const char* name;
        // Run only when the case's turn comes, after the folders have been reset, so building the
        // list touches no files.
        std::function<void()> arrange;
        Status expected;
    };
    // Beside the state stands what was found: a link's own target text, or the link path in its
    // short form for a file or folder. It stays empty for the other states.
    const QList<Case> cases{
        {"nothing", [] {}, {CommandLineTool::NotInstalled, {}}},
        {"our link", [&] { link(paths.bundledTool); }, {CommandLineTool::Installed, {}}},
        {"a relative link to the tool",
         [&] { link(relative); },
         {CommandLineTool::InstalledElsewhere, relative}},
        {"a dangling link", [&] { link(gone); }, {CommandLineTool::InstalledElsewhere, gone}},
        {"a plain file",
         [&] { writeFile(paths.linkPath, "#!/bin/sh\n", executable); },
         {CommandLineTool::InstalledElsewhere, shownLink}},
        {"a folder",
         [&] { QDir().mkpath(paths.linkPath); },
         {CommandLineTool::InstalledElsewhere, shownLink}},
        {"a tool without the execute bit",
         [&] {
             // The link is right, yet the state is MissingFromBundle: a tool that can't run
             // outranks whatever is at the link path.
             link(paths.bundledTool);
             QFile::setPermissions(paths.bundledTool, plain);
         },
         {CommandLineTool::MissingFromBundle, {}}},
        {"no tool at all",
         [&] { QFile::remove(paths.bundledTool); },
         {CommandLineTool::MissingFromBundle, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are put back before each case, the home because the cases fill it, and the
        // tool because one case takes its execute bits and another deletes it.
        QDir(scratch.filePath(QStringLiteral("home"))).removeRecursively();
        writeFile(paths.bundledTool, "#!/bin/sh\necho vantile\n", executable);
        c.arrange();
        // The relative link really leads to the tool: it still counts as elsewhere.
        if (QByteArray(c.name) == "a relative link to the tool") {
            EXPECT_EQ(QFileInfo(paths.linkPath).canonicalFilePath(),
                      QFileInfo(paths.bundledTool).canonicalFilePath());
        }
        EXPECT_EQ(CommandLineTool::status(paths), c.expected);
    }
}

TEST_F(CommandLineToolTest, InstallMakesTheFolderAndTheLinkThatUninstallRemoves) {
    // Makes sure that the folders found later are install()'s own work.
    ASSERT_FALSE(QFileInfo::exists(scratch.filePath(QStringLiteral("home"))));
    EXPECT_TRUE(CommandLineTool::install(paths, false));
    EXPECT_EQ(linkTarget(paths.linkPath), paths.bundledTool);
    EXPECT_EQ(CommandLineTool::status(paths).state, CommandLineTool::Installed);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(linkFolder()).constData(), &folder), 0);
    // Keeps the permission bits beyond 0755, of which there must be none. A strict umask may leave
    // 0700, which gives 0 and passes, while 0775 would leave 0020, write access for the group, and
    // fail.
    EXPECT_EQ(folder.st_mode & 0777 & ~0755, 0u) << std::oct << (folder.st_mode & 0777);
    // Nothing but the link was left in the folder.
    EXPECT_EQ(
        QDir(linkFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("vantile")});

    // Installing again keeps it as it is.
    EXPECT_TRUE(CommandLineTool::install(paths, false));
    // A second install succeeds without confirmation, since the link is already the right one.
    EXPECT_EQ(linkTarget(paths.linkPath), paths.bundledTool);

    EXPECT_TRUE(CommandLineTool::uninstall(paths));
    EXPECT_FALSE(linkTarget(paths.linkPath));
    EXPECT_EQ(CommandLineTool::status(paths).state, CommandLineTool::NotInstalled);
    // With the link gone there is nothing to remove, which is reported as false and not as an
    // error.
    EXPECT_FALSE(CommandLineTool::uninstall(paths));
}

TEST_F(CommandLineToolTest, SomethingElseAtTheLinkPathIsReplacedOnlyWhenConfirmed) {
    // Lies outside the home folder, so it survives the reset before each case and can be checked
    // after the link to it is replaced.
    const QString other = scratch.filePath(QStringLiteral("elsewhere/vantile"));
    writeFile(other, "#!/bin/sh\necho other\n", executable);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // Holds the checks to repeat after each refused call.
        std::function<void()> unchanged;
    };
    const QList<Case> cases{
        {"a program of the user's", [&] { writeFile(paths.linkPath, "#!/bin/sh\necho mine\n", executable); },
         [&] {
             EXPECT_FALSE(linkTarget(paths.linkPath));
             EXPECT_EQ(readFile(paths.linkPath), "#!/bin/sh\necho mine\n");
         }},
        {"a link to another program", [&] { link(other); },
         [&] { EXPECT_EQ(linkTarget(paths.linkPath), other); }},
        {"a dangling link", [&] { link(QStringLiteral("/nowhere/vantile")); },
         [&] { EXPECT_EQ(linkTarget(paths.linkPath), QStringLiteral("/nowhere/vantile")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(scratch.filePath(QStringLiteral("home"))).removeRecursively();
        c.arrange();
        // Here false means that confirmation is needed. Nothing may have been changed by then,
        // because the user can still say no.
        EXPECT_FALSE(CommandLineTool::install(paths, false));
        c.unchanged();
        // Uninstalling removes only a link that leads to the tool, so these stay.
        EXPECT_FALSE(CommandLineTool::uninstall(paths));
        c.unchanged();
        EXPECT_TRUE(CommandLineTool::install(paths, true));
        EXPECT_EQ(linkTarget(paths.linkPath), paths.bundledTool);
        // Replacing a link must change the link and not write through it into the program it led
        // to.
        EXPECT_EQ(readFile(other), "#!/bin/sh\necho other\n");
    }
    EXPECT_EQ(CommandLineTool::replaceQuestion(paths),
              QStringLiteral("Something else is already at ~/.local/bin/vantile. Replace it?"));
}

TEST_F(CommandLineToolTest, AFolderAtTheLinkPathIsNeverRemoved) {
    QDir().mkpath(paths.linkPath);
    // With a file inside, removing or emptying the folder would show.
    writeFile(paths.linkPath + QStringLiteral("/notes.txt"), "keep me", plain);
    // Confirmation covers files and links, but it doesn't extend to folders: both rounds must fail
    // alike.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "confirmed" : "not confirmed");
        try {
            CommandLineTool::install(paths, replace);
            // Reached only if install() returns normally, since either return value would be wrong
            // here.
            ADD_FAILURE() << "installed over a folder";
        } catch (const CommandLineTool::InstallError& error) {
            EXPECT_EQ(error.kind(), CommandLineTool::InstallError::Folder);
            EXPECT_EQ(
                error.message(),
                QStringLiteral("A folder is already at ~/.local/bin/vantile. Move it away, then try again."));
        }
        // The same folder makes install() throw, but uninstall() just reports that it removed
        // nothing.
        EXPECT_FALSE(CommandLineTool::uninstall(paths));
        EXPECT_EQ(readFile(paths.linkPath + QStringLiteral("/notes.txt")), "keep me");
    }
    // Nothing was left beside it either.
    EXPECT_EQ(QDir(linkFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("vantile")});
}

TEST_F(CommandLineToolTest, ALinkThatLeadsToTheToolIsOurs) {
    // status() calls this relative link InstalledElsewhere, yet install() and uninstall() follow
    // it to the tool and treat it as their own, so no confirmation is asked for.
    link(QStringLiteral("../../../app/vantile"));
    EXPECT_TRUE(CommandLineTool::install(paths, false));
    // The relative target has been rewritten as the tool's full path.
    EXPECT_EQ(linkTarget(paths.linkPath), paths.bundledTool);

    // The path has to be free before link() can make the relative link again.
    fs::remove(native(paths.linkPath));
    link(QStringLiteral("../../../app/vantile"));
    EXPECT_TRUE(CommandLineTool::uninstall(paths));
    EXPECT_FALSE(linkTarget(paths.linkPath));
}

TEST_F(CommandLineToolTest, ToolAtTheLinkPathItselfIsInstalledAndLeftAlone) {
    // The application runs from the link's own folder.
    CommandLineTool::Paths self = paths;
    // The tool and the link are now one path. A link made here would point to itself, and the tool
    // it replaced would be lost.
    self.bundledTool = paths.linkPath;
    writeFile(self.bundledTool, "#!/bin/sh\necho vantile\n", executable);
    EXPECT_EQ(CommandLineTool::status(self).state, CommandLineTool::Installed);
    // Even a confirmed install must leave the file alone, so the result is true without any link
    // being made.
    EXPECT_TRUE(CommandLineTool::install(self, true));
    // Removing it would delete the tool itself.
    EXPECT_FALSE(CommandLineTool::uninstall(self));
    EXPECT_FALSE(linkTarget(paths.linkPath));
    EXPECT_EQ(readFile(paths.linkPath), "#!/bin/sh\necho vantile\n");

    // The same file under another name of its folder.
    const QString alias = scratch.filePath(QStringLiteral("alias"));
    fs::create_directory_symlink(native(linkFolder()), native(alias));
    // The two paths now differ as text but lead to one file, so comparing the strings wouldn't be
    // enough to protect it.
    self.bundledTool = alias + QStringLiteral("/vantile");
    EXPECT_EQ(CommandLineTool::status(self).state, CommandLineTool::Installed);
    EXPECT_TRUE(CommandLineTool::install(self, true));
    EXPECT_FALSE(CommandLineTool::uninstall(self));
    EXPECT_EQ(readFile(paths.linkPath), "#!/bin/sh\necho vantile\n");
}

TEST_F(CommandLineToolTest, AMissingToolIsNotInstalled) {
    // The file still exists, but without its execute bits it counts as missing.
    QFile::setPermissions(paths.bundledTool, plain);
    try {
        CommandLineTool::install(paths, true);
        ADD_FAILURE() << "installed a tool that cannot run";
    } catch (const CommandLineTool::InstallError& error) {
        EXPECT_EQ(error.kind(), CommandLineTool::InstallError::MissingFromBundle);
        EXPECT_EQ(error.message(),
                  QStringLiteral("This build of Vantile doesn't include the command-line tool."));
    }
    // The tool is checked before anything is made, so not even the link's folder appears.
    EXPECT_FALSE(QFileInfo::exists(linkFolder()));
    // The manual command names the standard installation instead.
    EXPECT_EQ(
        CommandLineTool::manualCommand(paths),
        QStringLiteral("mkdir -p ~/.local/bin && ln -sfT '%1' ~/.local/bin/vantile").arg(paths.standardTool));
}

// Folders whose names a shell would read as quotes, escapes and commands.
const QStringList awkwardFolders{
    QStringLiteral("it's"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("back\\slash"),
    QStringLiteral("$(touch pwned) and `touch pwned` and $HOME"),
    QStringLiteral("all 'of' \"them\" \\ $(touch pwned) ;&|*?"),
};

TEST_F(CommandLineToolTest, AwkwardToolPathsAreLinkedUnchanged) {
    for (const QString& folder : awkwardFolders) {
        SCOPED_TRACE(folder.toStdString());
        const CommandLineTool::Paths awkward = pathsFor(scratch.filePath(folder));
        writeFile(awkward.bundledTool, "#!/bin/sh\n", executable);
        // Each round uninstalls its link at the end, so the shared link path is free again for the
        // next folder.
        EXPECT_TRUE(CommandLineTool::install(awkward, true));
        // The target must come back character for character, with no quoting added, because no
        // shell is involved here.
        EXPECT_EQ(linkTarget(awkward.linkPath), awkward.bundledTool);
        EXPECT_EQ(CommandLineTool::status(awkward).state, CommandLineTool::Installed);
        EXPECT_TRUE(CommandLineTool::uninstall(awkward));
    }
}

// The manual command run by a shell makes the link install() makes, whatever the paths hold.
TEST_F(CommandLineToolTest, TheManualCommandMakesTheSameLinkInAShell) {
    // The shell starts in this empty folder, so a `touch pwned` run out of a folder's name would
    // leave its file here.
    QTemporaryDir cwd;
    const auto runShell = [&](const QString& command) {
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The shell expands ~ from HOME, which sends the link into the scratch home.
        environment.insert(QStringLiteral("HOME"), paths.home);
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(cwd.path());
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        EXPECT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    };
    for (const QString& folder : awkwardFolders + QStringList{QStringLiteral("plain")}) {
        SCOPED_TRACE(folder.toStdString());
        // Clears the link of the round before, so the one checked below comes from this round's
        // command.
        QDir(paths.home).removeRecursively();
        const CommandLineTool::Paths awkward = pathsFor(scratch.filePath(folder));
        writeFile(awkward.bundledTool, "#!/bin/sh\n", executable);
        const QString command = CommandLineTool::manualCommand(awkward);
        // The ~ has to stand outside the quotes, because a shell doesn't expand it inside them.
        EXPECT_TRUE(command.startsWith(QLatin1String("mkdir -p ~/.local/bin && ln -sfT '")));
        EXPECT_TRUE(command.endsWith(QLatin1String("' ~/.local/bin/vantile")));
        runShell(command);
        EXPECT_EQ(linkTarget(awkward.linkPath), awkward.bundledTool);
        EXPECT_EQ(CommandLineTool::status(awkward).state, CommandLineTool::Installed);
        // Run again over the link it made.
        runShell(command);
        // The second run meets an existing link, which the -f of ln lets it replace.
        EXPECT_EQ(linkTarget(awkward.linkPath), awkward.bundledTool);
        EXPECT_TRUE(QDir(cwd.path()).isEmpty()) << "the shell ran a command out of a path";
    }

    // A link path outside the home folder is a quoted word too.
    CommandLineTool::Paths outside = paths;
    // This path can't be shortened to ~, and its apostrophe has to be escaped in the folder's word
    // as well as in the link's.
    outside.linkPath = scratch.filePath(QStringLiteral("it's bin/vantile"));
    const QString command = CommandLineTool::manualCommand(outside);
    const QString folderWord = CommandLineTool::quoted(QFileInfo(outside.linkPath).absolutePath());
    const QString linkWord = CommandLineTool::quoted(outside.linkPath);
    EXPECT_EQ(
        command,
        QStringLiteral("mkdir -p %1 && ln -sfT '%2' %3").arg(folderWord, outside.bundledTool, linkWord));
    // An apostrophe can't stand inside single quotes, so the word is closed, an escaped apostrophe
    // added and the word opened again.
    EXPECT_TRUE(linkWord.contains(QLatin1String("'\\''")));
    runShell(command);
    EXPECT_EQ(linkTarget(scratch.filePath(QStringLiteral("it's bin/vantile"))), paths.bundledTool);

    // ln -T: a folder at the link path is an error, not a place to put the link in.
    QDir(paths.home).removeRecursively();
    QDir().mkpath(paths.linkPath);
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), paths.home);
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), CommandLineTool::manualCommand(paths)});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_NE(shell.exitCode(), 0);
    // Without -T, ln would have put the link inside the folder and reported success.
    EXPECT_TRUE(QDir(paths.linkPath).isEmpty());
}

TEST_F(CommandLineToolTest, TheManualCommandQuotesOnlyTheToolsPath) {
    CommandLineTool::Paths p;
    p.home = QStringLiteral("/home/ann");
    p.bundledTool = QStringLiteral("/opt/it's/vantile");
    p.linkPath = QStringLiteral("/home/ann/.local/bin/vantile");
    // Equal to the bundled path, so the expected command is the same whichever of the two
    // manualCommand() names, and neither has to exist.
    p.standardTool = QStringLiteral("/opt/it's/vantile");
    EXPECT_EQ(
        CommandLineTool::manualCommand(p),
        QStringLiteral("mkdir -p ~/.local/bin && ln -sfT '/opt/it'\\''s/vantile' ~/.local/bin/vantile"));
    // Only the apostrophe changes. Double quotes, backslashes and $( have no special meaning
    // inside single quotes and stay as they are.
    EXPECT_EQ(CommandLineTool::quoted(QStringLiteral("a'b\"c\\d$(e)")),
              QStringLiteral("'a'\\''b\"c\\d$(e)'"));
}

TEST_F(CommandLineToolTest, TheNoteSaysWhenTheFolderIsNotOnPath) {
    const QString note = QStringLiteral(
        "~/.local/bin is not on your PATH yet: log out and in again, or add it to your shell's profile.");
    EXPECT_EQ(CommandLineTool::pathNote(paths, QStringLiteral("/usr/local/bin:/usr/bin:/bin")), note);
    // An unset PATH counts as one that lacks the folder.
    EXPECT_EQ(CommandLineTool::pathNote(paths, QString()), note);
    // The link's folder doesn't exist yet at this point, so a plain match of the names has to be
    // enough.
    EXPECT_EQ(CommandLineTool::pathNote(paths, QStringLiteral("/usr/bin:") + linkFolder()), QString());
    // A slash at the end of an entry makes no difference.
    EXPECT_EQ(CommandLineTool::pathNote(paths, linkFolder() + QStringLiteral("/:/usr/bin")), QString());
    // Another name of the same folder.
    QDir().mkpath(linkFolder());
    const QString alias = scratch.filePath(QStringLiteral("bin-alias"));
    fs::create_directory_symlink(native(linkFolder()), native(alias));
    // The alias matches only once links are resolved, which is why the folder had to be made
    // first.
    EXPECT_EQ(CommandLineTool::pathNote(paths, QStringLiteral("/usr/bin:") + alias), QString());
}

TEST_F(CommandLineToolTest, TheObjectInstallsOffTheGuiThreadAndAsksBeforeReplacing) {
    writeFile(paths.linkPath, "#!/bin/sh\necho mine\n", executable);
    CommandLineTool tool(paths);
    // The object knows the state from its construction, before any call to refresh().
    EXPECT_EQ(tool.state(), CommandLineTool::InstalledElsewhere);
    EXPECT_EQ(tool.elsewhere(), QStringLiteral("~/.local/bin/vantile"));
    EXPECT_EQ(tool.linkPathText(), QStringLiteral("~/.local/bin/vantile"));
    // Both spies are attached before the first install, so that no signal can be missed.
    QSignalSpy finished(&tool, &CommandLineTool::installFinished);
    QSignalSpy busy(&tool, &CommandLineTool::busyChanged);
    // A worker that ends before the task awaits it finishes at once, inside install().
    const auto ended = [&](int installs) {
        // Takes the total number of finished installs, not the number since the last wait, so a
        // signal that has already arrived ends the wait at once.
        return QTest::qWaitFor([&] { return finished.count() >= installs; }, 5000);
    };

    tool.install(false);
    EXPECT_TRUE(tool.busy());
    ASSERT_TRUE(ended(1));
    EXPECT_FALSE(tool.busy());
    EXPECT_EQ(finished.at(0).at(0).value<CommandLineTool::Outcome>(), CommandLineTool::NeedsConfirmation);
    // The signal's second value depends on the outcome: the question to ask here, the note about
    // PATH when the install is done, and the error's message when it fails.
    EXPECT_EQ(finished.at(0).at(1).toString(), tool.replaceQuestionText());
    EXPECT_EQ(readFile(paths.linkPath), "#!/bin/sh\necho mine\n");

    tool.install(true);
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(finished.at(1).at(0).value<CommandLineTool::Outcome>(), CommandLineTool::Done);
    // The object looks at the PATH of this process, so the expected note is worked out from the
    // same variable.
    EXPECT_EQ(finished.at(1).at(1).toString(),
              CommandLineTool::pathNote(paths, qEnvironmentVariable("PATH")));
    EXPECT_EQ(tool.state(), CommandLineTool::Installed);
    // Two installs have run, and each one turned busy on and off again.
    EXPECT_EQ(busy.count(), 4);

    tool.uninstall();
    // Unlike install(), uninstall() has brought the state up to date by the time it returns.
    EXPECT_EQ(tool.state(), CommandLineTool::NotInstalled);

    // The link was just removed, so a folder can now take its place.
    QDir().mkpath(paths.linkPath);
    // The folder was made without the object's knowledge, so it is told to read the disk again.
    tool.refresh();
    tool.install(true);
    ASSERT_TRUE(ended(3));
    // The exception that the static install() throws for a folder arrives here as an outcome with
    // the same message.
    EXPECT_EQ(finished.at(2).at(0).value<CommandLineTool::Outcome>(), CommandLineTool::Failed);
    EXPECT_EQ(finished.at(2).at(1).toString(),
              QStringLiteral("A folder is already at ~/.local/bin/vantile. Move it away, then try again."));
}

TEST(CommandLineToolPaths, TheToolSitsBesideTheApplication) {
    const CommandLineTool::Paths paths = CommandLineTool::defaultPaths();
    EXPECT_EQ(paths.bundledTool, QCoreApplication::applicationDirPath() + QStringLiteral("/vantile"));
    EXPECT_EQ(paths.linkPath, QDir::homePath() + QStringLiteral("/.local/bin/vantile"));
    EXPECT_EQ(paths.home, QDir::homePath());
    // Only the form of the standard path is checked: absolute, and ending in /bin/vantile.
    EXPECT_TRUE(paths.standardTool.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(paths.standardTool.endsWith(QLatin1String("/bin/vantile")));
    // If the two were equal, the manual command could end up linking the path to itself.
    EXPECT_NE(paths.standardTool, paths.linkPath);
}

} // namespace
