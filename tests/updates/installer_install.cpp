/*
 * Runs Installer::install end to end inside a temporary folder, then checks the text of the
 * desktop entry. The fixture packs a list of entries into an archive, hashes it, signs version and
 * hash with a test key and installs the result under its own opt folder. The tests vary the key,
 * the entries or the swap, and compare the kind of InstallError with what is left on disk. They
 * hold the installer to a fixed order: signature, unpacking into a hidden staging folder, swap
 * into place. The last two tests call DesktopEntry directly, without the fixture.
 */
#include "InstallerSupport.h"
#include "TestSupport.h"

#include "platform/DesktopEntry.h"
#include "platform/FolderSwap.h"
#include "platform/ReleaseSignature.h"
#include "updates/Installer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace installer_test;

namespace {

// A filesystem that cannot exchange two folders.
class NoExchange : public FolderSwap {
protected:
    // rename() stays as inherited, so the tree has to reach its place without an exchange, and the
    // tests expect that to succeed.
    int exchange(const QString&, const QString&) const override { return EINVAL; }
};

// A swap that always fails.
class BrokenSwap : public FolderSwap {
protected:
    // With rename() refused as well, no second way to place the tree is left, so the install has
    // to fail and clean up after itself.
    int exchange(const QString&, const QString&) const override { return EACCES; }
    int rename(const QString&, const QString&) const override { return EACCES; }
};

class InstallTest : public ::testing::Test {
protected:
    // Makes the folder that holds the target but not the target itself, so each test starts with
    // nothing installed. If the ASSERT fails here, the test body doesn't run.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        QDir().mkpath(root + "/downloads");
        QDir().mkpath(root + "/opt");
        archive = root + "/downloads/Vantile-1.1.tar.zst";
        target = root + "/opt/vantile";
    }

    // Reads `target` at the time of the call, so a test can point that member elsewhere before it
    // installs. Without a swap the pointer stays null, and installs are expected to work that way
    // too.
    Installer::Config config(std::shared_ptr<const FolderSwap> swap = {}) const {
        Installer::Config c;
        c.userInstallFolder = target;
        c.systemInstallFolder = root + "/system/vantile";
        c.publicKey = key.publicKey();
        c.applicationsFolder = root + "/applications";
        c.executableFolder = root + "/build/bin";
        c.swap = std::move(swap);
        return c;
    }

    // Writes the archive and installs it signed for `version` with the test key.
    void install(const QList<Entry>& entries, std::shared_ptr<const FolderSwap> swap = {},
                 const QString& version = QStringLiteral("1.1")) {
        // The archive has to be complete before it is hashed, because the signature covers the
        // version and that hash. It therefore matches whatever entries are packed, and a failure
        // comes from a later step than the signature check.
        writeArchive(archive, entries);
        const QByteArray hash = sha256Hex(archive);
        const Installer installer(config(std::move(swap)));
        installer.install(archive, hash, version, key.sign(ReleaseSignature::signedText(version, hash)),
                          target);
    }

    // The kind of the error `install` ends in, or nothing.
    std::optional<InstallError> failure(const QList<Entry>& entries,
                                        std::shared_ptr<const FolderSwap> swap = {}) {
        // Catches InstallError alone; an exception of another type leaves this method and fails
        // the test.
        try {
            install(entries, std::move(swap));
        } catch (const InstallError& error) {
            return error;
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    QString root;
    QString archive;
    QString target;
    // One key pair for the whole test: config() hands out the public half and install() signs with
    // the same key.
    SigningKey key;
};

TEST_F(InstallTest, SignatureIsCheckedBeforeAnythingIsUnpacked) {
    writeArchive(archive, tree("vantile"));
    const QByteArray hash = sha256Hex(archive);
    // A second pair, so its signature over the very same text is well formed but doesn't belong to
    // the configured public key.
    const SigningKey other;
    const QString valid = key.sign(ReleaseSignature::signedText("1.1", hash));
    struct Case {
        const char* name;
        QByteArray publicKey;
        QString signature;
        bool installs;
    };
    // Each row after the first spoils one thing. The malformed signature keeps 80 good characters
    // and adds "!", which Base64 doesn't have; the short one keeps 40 characters, which decode to
    // 30 bytes at most. The last row has a good signature but an empty key, which must refuse the
    // update rather than skip the check.
    const QList<Case> cases = {
        {"valid", key.publicKey(), valid, true},
        {"another key", key.publicKey(), other.sign(ReleaseSignature::signedText("1.1", hash)), false},
        {"another version in the text", key.publicKey(), key.sign(ReleaseSignature::signedText("1.0", hash)),
         false},
        {"missing", key.publicKey(), QString(), false},
        {"malformed Base64", key.publicKey(), valid.left(80) + "!!!!!!==", false},
        {"too short", key.publicKey(), valid.left(40), false},
        {"no built-in key", QByteArray(), valid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row really installs, and its tree would make the emptiness check of the later
        // rows fail.
        QDir(target).removeRecursively();
        Installer::Config cfg = config();
        cfg.publicKey = c.publicKey;
        const Installer installer(cfg);
        // Stays empty when nothing is thrown, and an empty optional equals no kind, so an
        // unexpected success fails the comparison below.
        std::optional<InstallError::Kind> kind;
        try {
            installer.install(archive, hash, "1.1", c.signature, target);
        } catch (const InstallError& error) {
            kind = error.kind();
        }
        if (c.installs) {
            EXPECT_FALSE(kind);
            EXPECT_EQ(readFile(target + "/.vantile-tree"), "1.1");
        } else {
            EXPECT_EQ(kind, InstallError::Kind::notOurs);
            // Hidden entries are listed too, because the staging folder's name starts with a dot
            // and would otherwise go unnoticed.
            EXPECT_TRUE(QDir(root + "/opt").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
    }
}

TEST_F(InstallTest, RefusedEntriesLeaveNothingOutsideTheStagingFolder) {
    // Points at a file of the same tree, so the entry is refused for being a hard link and not for
    // where it leads.
    Entry hardLink{"vantile/bin/other", Entry::Type::HardLink, {}, 0644, "vantile/bin/vantile-app"};
    Entry fifo{"vantile/pipe", Entry::Type::Fifo, {}, 0644, {}};
    struct Case {
        const char* name;
        QList<Entry> bad;
        QString entry;
    };
    // Paths and links are judged by where they lead from the staging folder. "vantile/../../x"
    // ends up beside that folder, just as "../x" does. A link at "vantile/out" to ".." reaches the
    // staging folder itself, which already lies outside the tree. "vantile/lib" to "bin" is a
    // harmless link, so there the file written through it is named. The last row repeats a path
    // that tree() already holds.
    const QList<Case> cases = {
        {"parent", {file("../x")}, "../x"},
        {"absolute", {file("/tmp/vantile-installer-test-x")}, "/tmp/vantile-installer-test-x"},
        {"climbs back out", {file("vantile/../../x")}, "vantile/../../x"},
        {"dot component", {file("vantile/./x")}, "vantile/./x"},
        {"link outside", {linkEntry("vantile/out", "../../x")}, "vantile/out"},
        {"absolute link", {linkEntry("vantile/out", "/etc")}, "vantile/out"},
        {"link to the staging folder", {linkEntry("vantile/out", "..")}, "vantile/out"},
        {"written through a link",
         {linkEntry("vantile/lib", "bin"), file("vantile/lib/evil")},
         "vantile/lib/evil"},
        {"hard link", {hardLink}, "vantile/bin/other"},
        {"fifo", {fifo}, "vantile/pipe"},
        {"set-user-id", {file("vantile/bin/tool", "x", 04755)}, "vantile/bin/tool"},
        {"set-group-id", {file("vantile/bin/tool", "x", 02755)}, "vantile/bin/tool"},
        {"sticky folder", {folder("vantile/shared", 01777)}, "vantile/shared"},
        {"twice", {file("vantile/bin/vantile-app", "again", 0755)}, "vantile/bin/vantile-app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target).removeRecursively();
        QFile::remove(archive);
        // Taken while neither target nor archive exists, so the archive is the one addition that
        // has to be taken out of the later listing.
        const QStringList before = listing(root);
        // The bad entry follows a complete, valid tree, so having an app in the archive must not
        // be enough to install it.
        const auto error = failure(tree("vantile") + c.bad);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), InstallError::Kind::mountFailed);
        EXPECT_TRUE(error->message().startsWith("Couldn't open the update archive. "));
        // Looks for the opening quote and the path, without a closing quote, so the detail may go
        // on after the name.
        EXPECT_TRUE(error->detail().contains("\"" + c.entry)) << error->detail().toStdString();
        QStringList after = listing(root);
        after.removeAll("downloads/Vantile-1.1.tar.zst");
        EXPECT_EQ(after, before);
        // The absolute path lies outside `root`, where the two listings can't see it.
        EXPECT_FALSE(QFileInfo::exists("/tmp/vantile-installer-test-x"));
    }
}

TEST_F(InstallTest, UnreadableArchiveSaysWhatTheReaderSaid) {
    writeFile(archive, "not an archive at all");
    const Installer installer(config());
    // The junk is hashed and signed like a real archive, so it passes the signature check and
    // fails in the reader.
    const QByteArray hash = sha256Hex(archive);
    try {
        installer.install(archive, hash, "1.1", key.sign(ReleaseSignature::signedText("1.1", hash)), target);
        FAIL() << "installed";
    } catch (const InstallError& error) {
        EXPECT_EQ(error.kind(), InstallError::Kind::mountFailed);
        EXPECT_FALSE(error.detail().isEmpty());
    }
    EXPECT_TRUE(QDir(root + "/opt").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// An app needs its tree at the top level, a marker file and an executable program. The cases are a
// tree one folder too deep, one without entry 1 (the marker), one whose entry 3 (the program) has
// mode 0644, and a lone README. All are readable archives, hence noApp and not mountFailed.
TEST_F(InstallTest, AnArchiveWithoutATreeAtItsTopHoldsNoApp) {
    QList<Entry> noMarker = tree("vantile");
    noMarker.removeAt(1);
    QList<Entry> notExecutable = tree("vantile");
    notExecutable[3].mode = 0644;
    const QList<QList<Entry>> cases = {tree("outer/vantile"), noMarker, notExecutable, {file("README")}};
    for (const QList<Entry>& entries : cases) {
        QFile::remove(archive);
        const auto error = failure(entries);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), InstallError::Kind::noApp);
        EXPECT_TRUE(QDir(root + "/opt").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST_F(InstallTest, TheFirstTreeInArchiveOrderIsInstalled) {
    // "first" sorts before "second", so a result of "2" shows that archive order decides and not
    // the name. The markers "2" and "1" also differ from the signed version 1.1, which doesn't
    // stop the install.
    install(tree("second", "2") + tree("first", "1"));
    EXPECT_EQ(readFile(target + "/.vantile-tree"), "2");
}

// The outcome must be the same with or without an old tree, and with or without an exchange.
TEST_F(InstallTest, TheTreeIsSwappedIntoPlaceAndTheStagingFolderRemoved) {
    struct Case {
        const char* name;
        bool existing;
        std::shared_ptr<const FolderSwap> swap;
    };
    const QList<Case> cases = {
        {"no target", false, nullptr},
        {"existing target", true, nullptr},
        {"no exchange, no target", false, std::make_shared<NoExchange>()},
        {"no exchange, existing target", true, std::make_shared<NoExchange>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target).removeRecursively();
        QFile::remove(archive);
        if (c.existing) {
            QDir().mkpath(target + "/bin");
            writeFile(target + "/.vantile-tree", "1.0");
            // A file the new tree lacks. It must be gone afterwards, which shows that the old tree
            // is replaced and not merged with the new one.
            writeFile(target + "/old-only", "old");
        }
        ASSERT_NO_THROW(install(tree("vantile") + QList<Entry>{file("vantile/share/notes.txt", "new", 0600),
                                                               file("vantile/share/Café.txt", "é"),
                                                               folder("vantile/private", 0700),
                                                               linkEntry("vantile/bin/app", "vantile-app")},
                                c.swap));
        EXPECT_EQ(readFile(target + "/.vantile-tree"), "1.1");
        EXPECT_FALSE(QFileInfo::exists(target + "/old-only"));
        EXPECT_EQ(listing(root + "/opt").filter(".vantile.update-"), QStringList());
        // The target is the sole entry left, so neither the staging folder nor the old tree stays
        // behind under another name.
        EXPECT_EQ(QDir(root + "/opt").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"vantile"});
        // The modes are the tree's own, whatever the archive said.
        EXPECT_EQ(modeOf(target), 0755);
        EXPECT_EQ(modeOf(target + "/bin/vantile-app"), 0755);
        EXPECT_EQ(modeOf(target + "/.vantile-tree"), 0644);
        // Packed as 0600 but installed as 0644; likewise the folder packed as 0700 comes out as
        // 0755.
        EXPECT_EQ(modeOf(target + "/share/notes.txt"), 0644);
        EXPECT_EQ(readFile(target + "/share/Café.txt"), "é");
        EXPECT_EQ(modeOf(target + "/private"), 0755);
        // symLinkTarget() gives an absolute path, so the relative link "vantile-app" resolves
        // within the final target. A link tied to the staging folder would show here.
        EXPECT_EQ(QFileInfo(target + "/bin/app").symLinkTarget(), target + "/bin/vantile-app");
    }
}

TEST_F(InstallTest, AFolderThatCannotBeWrittenOrSwappedEndsInCannotWrite) {
    // The target's folder cannot be made: a file is in its way.
    writeFile(root + "/blocked", "file");
    // config() picks up the changed member on the next install.
    target = root + "/blocked/vantile";
    auto error = failure(tree("vantile"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), InstallError::Kind::cannotWrite);

    target = root + "/opt/vantile";
    QFile::remove(archive);
    error = failure(tree("vantile"), std::make_shared<BrokenSwap>());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), InstallError::Kind::cannotWrite);
    // By the time the swap fails the tree has been unpacked, so an empty folder shows that the
    // staging folder was removed.
    EXPECT_TRUE(QDir(root + "/opt").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(InstallTest, TheDesktopEntryStartsTheNewTree) {
    install(tree("vantile"));
    const QString entry = QString::fromUtf8(readFile(root + "/applications/vantile.desktop"));
    // Splitting into lines makes this an exact match of the whole line, so extra arguments after
    // %u would fail it.
    EXPECT_TRUE(entry.split('\n').contains("Exec=" + target + "/bin/vantile-app %u")) << entry.toStdString();
    EXPECT_TRUE(entry.split('\n').contains("MimeType=x-scheme-handler/vantile;"));
}

TEST(DesktopEntryTest, TheEntryIsTheApplicationsOwnWithItsExecLine) {
    EXPECT_EQ(DesktopEntry::text("vantile-app"), QString::fromUtf8(readFile(VANTILE_DESKTOP_TEMPLATE)));
    struct Case {
        QString path;
        QString exec;
    };
    // A plain path stays bare, and other characters put it in quotes. Inside them a quote, dollar
    // or backtick is escaped twice, once for the quoting and once for the entry file's own string
    // rules: "q" becomes \\"q\\". The apostrophe needs no escape once quoted. A percent sign is
    // doubled, since a single one starts a field code such as %u.
    const QList<Case> cases = {
        {"/home/u/.local/opt/vantile/bin/vantile-app", "/home/u/.local/opt/vantile/bin/vantile-app %u"},
        {"/home/a b/v", R"("/home/a b/v" %u)"},
        {R"(/x/it's "q"/v)", R"("/x/it's \\"q\\"/v" %u)"},
        {"/x/$(id)`id`/v", R"("/x/\\$(id)\\`id\\`/v" %u)"},
        {"/x/100%/v", R"("/x/100%%/v" %u)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopEntry::execValue(c.path), c.exec) << c.path.toStdString();
}

TEST(DesktopEntryTest, AnUnchangedEntryIsNotRewritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(DesktopEntry::write(dir.path(), "/a/bin/vantile-app"));
    const QString path = dir.path() + "/vantile.desktop";
    // The extra line makes the file differ from the generated text. It has to survive a write for
    // the same program, so the file can't simply be compared as a whole.
    writeFile(path, readFile(path) + "X-Mine=kept\n");
    ASSERT_TRUE(DesktopEntry::write(dir.path(), "/a/bin/vantile-app"));
    EXPECT_TRUE(readFile(path).contains("X-Mine=kept"));
    ASSERT_TRUE(DesktopEntry::write(dir.path(), "/b/bin/vantile-app"));
    // A new program path rewrites the entry completely, and the added line goes with the old text.
    EXPECT_FALSE(readFile(path).contains("X-Mine=kept"));
    EXPECT_TRUE(readFile(path).contains("Exec=/b/bin/vantile-app %u"));
}

} // namespace
