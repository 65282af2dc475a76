// The whole update as the user meets it: a version 1.0 install tree in the per-user install
// folder of a scratch home runs with "-autoUpdate"; the loopback feed offers 1.1 with a signed
// archive; the program downloads, verifies and swaps it in, and relaunches through the tree's
// helper, and the new process, version 1.1, notes its launch after the 1.0 one.
//
// The two programs are the application built with the test's deployment values (its signing key
// made when the build was configured, the versions 1.0 and 1.1).
#include "FakeHttpServer.h"
#include "InstallerSupport.h"
#include "TestSupport.h"

#include "platform/ReleaseSignature.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace installer_test;

namespace {

QString signWithBuildKey(const QByteArray& message) {
    std::FILE* file = std::fopen(VANTILE_E2E_PRIVATE_KEY, "r");
    if (!file) return {};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_PrivateKey(file, nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::fclose(file);
    if (!key) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    return QString::fromLatin1(signature.toBase64());
}

// The processes running the program at `path`.
QList<pid_t> processesOf(const QString& path) {
    QList<pid_t> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(name.toLongLong(&number));
        if (!number) continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(name)).symLinkTarget();
        if (exe == path) found.append(pid);
    }
    return found;
}

TEST(UpdateEndToEnd, AnOfferedReleaseIsInstalledAndTheNewVersionRuns) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.path() + "/.config";
    const QString tree = home.path() + "/.local/opt/vantile";
    QDir().mkpath(tree + "/bin");
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The 1.0 tree, laid out as the install step lays it.
    ASSERT_TRUE(QFile::copy(VANTILE_E2E_APP_OLD, tree + "/bin/vantile-app"));
    ASSERT_TRUE(QFile::copy(VANTILE_RELAUNCH_HELPER, tree + "/bin/vantile-relaunch"));
    writeFile(tree + "/.vantile-tree", "1.0");

    // The 1.1 archive and the feed that offers it.
    const QString archive = home.path() + "/Vantile-1.1.tar.zst";
    writeArchive(archive, {folder("vantile"), file("vantile/.vantile-tree", "1.1"), folder("vantile/bin"),
                           file("vantile/bin/vantile-app", readFile(VANTILE_E2E_APP_NEW), 0755),
                           file("vantile/bin/vantile-relaunch", readFile(VANTILE_RELAUNCH_HELPER), 0755)});
    const QByteArray hash = sha256Hex(archive);
    const QString signature = signWithBuildKey(ReleaseSignature::signedText("1.1", hash));
    ASSERT_FALSE(signature.isEmpty());
    FakeHttpServer server;
    const QJsonObject release{{"version", "1.1"},
                              {"build", 11},
                              {"notes", "Faster."},
                              {"url", server.baseUrl().toString() + "/Vantile-1.1.tar.zst"},
                              {"signature", signature}};
    server.route("GET", "/appcast.json", FakeHttpServer::Reply::json(QJsonDocument(release).toJson()));
    FakeHttpServer::Reply archiveReply;
    archiveReply.body = readFile(archive);
    archiveReply.withHeader("Content-Type", "application/zstd");
    server.route("GET", "/Vantile-1.1.tar.zst", archiveReply);

    const QString defaultsFile = config + "/VantilePlex/defaults.json";
    QDir().mkpath(config + "/VantilePlex");
    const auto feedDefaults = [&] {
        UserDefaults defaults(defaultsFile);
        defaults.set(DefaultsKeys::updateFeedURL, server.baseUrl().toString() + "/appcast.json");
    };
    const auto lastLaunched = [&] {
        return UserDefaults(defaultsFile).get(DefaultsKeys::lastLaunchedVersion);
    };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", config);
    environment.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
    QProcess old;
    old.setProcessEnvironment(environment);
    old.setProcessChannelMode(QProcess::ForwardedChannels);
    feedDefaults();
    old.start(tree + "/bin/vantile-app", {"-autoUpdate"});
    ASSERT_TRUE(old.waitForStarted());
    // The old process quits once the helper is started; the feed answers meanwhile.
    EXPECT_TRUE(spinUntil([&] { return old.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(readFile(tree + "/.vantile-tree"), "1.1");
    const bool relaunched = spinUntil([&] { return lastLaunched() == "1.1"; }, 60000);
    for (const pid_t pid : processesOf(tree + "/bin/vantile-app"))
        ::kill(pid, SIGTERM);
    EXPECT_TRUE(spinUntil([&] { return processesOf(tree + "/bin/vantile-app").isEmpty(); }, 30000));
    EXPECT_TRUE(relaunched);
    EXPECT_GE(server.requests().size(), 2);
}

} // namespace
