#include "FakeHttpServer.h"
#include "SettingsViews.h"
#include "metadata/Catalogues.h"

// Pictures of the settings window over the main window, for looking at: a local and a Plex
// library, top and scrolled, the metadata pane with a test result and the playback pane, in
// both appearances and both window sizes.

namespace {

struct Shot {
    bool dark;
    QSize size;
    QString suffix() const {
        return QStringLiteral("%1-%2x%3").arg(dark ? "dark" : "light").arg(size.width()).arg(size.height());
    }
};

const Shot shots[] = {{true, {1280, 800}}, {false, {1280, 800}}, {true, {1920, 1080}}, {false, {1920, 1080}}};

} // namespace

class SettingsScreens : public SettingsViewTest {
protected:
    FakeHttpServer server;
    QTemporaryDir folders;

    void SetUp() override {
        SettingsViewTest::SetUp();
        CatalogueAddresses addresses;
        addresses.tmdb = QUrl(server.baseUrl().toString() + "/3");
        store->setCatalogueAddresses(addresses);
        server.route("GET", "/3/search/movie", FakeHttpServer::Reply::json(R"({"status_code":7})", 401));
    }

    void open(const Shot& shot) {
        Theme::instance()->setDark(shot.dark);
        store->setShowingSettings(true);
        ASSERT_NE(loadSheet(shot.size), nullptr);
        spinFor(300);
    }
};

TEST_F(SettingsScreens, LocalLibrary) {
    for (const char* name : {"Films", "Series", "Documentaries and a folder with a long name"})
        QDir().mkpath(folders.path() + "/Media/" + name);
    store->setFolders(
        {QUrl::fromLocalFile(folders.path() + "/Media/Films"),
         QUrl::fromLocalFile(folders.path() + "/Media/Series"),
         QUrl::fromLocalFile(folders.path() + "/Media/Documentaries and a folder with a long name")});
    store->setTmdbKey(QStringLiteral("0123456789abcdef"));
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        open(shot);
        grab("settings-local-top-" + shot.suffix());
        scrollTo("folders");
        grab("settings-local-folders-" + shot.suffix());
        scrollTo("sources");
        QObject* state = root->findChild<QObject*>("settingsState");
        ASSERT_NE(state, nullptr);
        QMetaObject::invokeMethod(state, "verify");
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->property("hasVerifyResult").toBool(); }));
        scrollTo("sources");
        auto* flick = find("settingsScroll");
        flick->setProperty("contentY", flick->property("contentY").toDouble() + 200);
        grab("settings-local-metadata-" + shot.suffix());
        scrollTo("playback");
        grab("settings-playback-" + shot.suffix());
        scrollTo("advanced");
        grab("settings-local-bottom-" + shot.suffix());
    }
}

TEST_F(SettingsScreens, PlexLibrary) {
    store->setLibrarySource(LibrarySource::Plex);
    QDir().mkpath(folders.path() + "/Volumes/Archive/Plex copies");
    store->setOfflineFolders({folders.path() + "/Volumes/Archive/Plex copies"});
    spinFor(500); // the index of the (empty) folder ends first
    store->setLocalCopyCount(128);
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.suffix().toStdString());
        open(shot);
        grab("settings-plex-top-" + shot.suffix());
        scrollTo("offline");
        grab("settings-plex-offline-" + shot.suffix());
    }
}
