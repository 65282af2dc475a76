// Mutated Plex replies (items, episodes, sections, identity, watchlist, server list, PIN) fed to
// the reply decoders directly and, for a share of them, through the client and the account from
// a loopback server. Nothing may crash or throw anything but a decoding error, and every entry
// and wishlist item made from a reply must survive a save of its file unchanged.

#include "FuzzSupport.h"

#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestServices.h"
#include "TestSupport.h"

#include "models/Json.h"
#include "net/Web.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexAccount.h"
#include "plex/PlexClient.h"
#include "plex/PlexHosts.h"
#include "plex/PlexPayload.h"

#include <QAbstractNetworkCache>
#include <QCoreApplication>
#include <QNetworkAccessManager>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr uint64_t kSeed = 0x5eed'0003;
// The loop in main also runs the untouched seed as round 0, so each seed accounts for 2001 inputs.
constexpr int kMutationsPerSeed = 2000;
constexpr int kThroughTheClientEvery = 100; // a loopback exchange costs far more than decoding

// The failure, when an exception is one a decoder may not throw.
template <class F>
bool onlyDecodingErrors(F work, const char* what, const QByteArray& input, fuzz::Tally& tally) {
    // True means the work ran to its end. A DecodingError gives false without a failure, while
    // another std::exception gives false and is tallied.
    try {
        work();
        return true;
    } catch (const DecodingError&) {
    } catch (const std::exception& e) {
        tally.fail((QByteArray(what) + " threw " + e.what()).constData(), input);
    }
    return false;
}

template <class T>
void mustKeep(const T& value, DateForm form, const char* what, const QByteArray& input, fuzz::Tally& tally) {
    // Saving and loading must use the same date form. Each early return also keeps an empty
    // optional from being dereferenced further down.
    const std::optional<QByteArray> saved = encodeJson(value, form);
    if (!saved) return tally.fail((QByteArray(what) + ": cannot be saved").constData(), input);
    const std::optional<T> loaded = decodeJson<T>(*saved, form);
    if (!loaded)
        return tally.fail((QByteArray(what) + ": saved as text that does not read: " + *saved).constData(),
                          input);
    // Compares with the value first made from the reply, so a field that is dropped or altered on
    // the way through the text shows up here.
    if (!fuzz::same(*loaded, value))
        tally.fail((QByteArray(what) + ": loads back as another value: " + *saved).constData(), input);
}

void decodeDirectly(const QByteArray& input, fuzz::Tally& tally) {
    // Each input goes to all four decoders, whatever reply its seed was shaped like. The results
    // are discarded, since only the exceptions matter here.
    onlyDecodingErrors([&] { plex_payload::metadata(input); }, "metadata", input, tally);
    onlyDecodingErrors([&] { plex_payload::directories(input); }, "directories", input, tally);
    onlyDecodingErrors([&] { plex_payload::identity(input); }, "identity", input, tally);
    onlyDecodingErrors([&] { plex_payload::watchlist(input); }, "watchlist", input, tally);
}

class ThroughTheClient {
public:
    ThroughTheClient() {
        // The handler reads m_body when a request arrives, so whatever path is asked for gets the
        // current input. The same addresses are requested again for each input, and no-store keeps
        // an earlier reply from being served out of the cache.
        m_server.setFallback([this](const FakeHttpServer::Request&) {
            return FakeHttpServer::Reply::json(m_body).withHeader("Cache-Control", "no-store");
        });
        PlexHosts::setDiscoveryServiceForTesting(m_server.baseUrl().toString());
    }
    // The discovery address is set through static functions, not on an object, so it has to be put
    // back before the server it points to goes away.
    ~ThroughTheClient() { PlexHosts::resetForTesting(); }

    void feed(const QByteArray& input, fuzz::Tally& tally) {
        // Has to come before the first request, or the server would answer with the previous
        // input.
        m_body = input;
        const PlexClient client(m_server.baseUrl().toString(), QStringLiteral("tok-fuzz"));
        const PlexClient::Section films{QStringLiteral("1"), QStringLiteral("Films"),
                                        QStringLiteral("movie")};
        const PlexClient::Section shows{QStringLiteral("2"), QStringLiteral("TV"), QStringLiteral("show")};

        LibraryDocument doc;
        // A call that throws adds nothing, and entries from the other section stay in the
        // document.
        for (const auto& section : {films, shows})
            onlyDecodingErrors([&] { doc.entries += awaitTask(client.items(section)); }, "items", input,
                               tally);
        onlyDecodingErrors(
            [&] {
                const PlexClient::Episodes episodes = awaitTask(client.episodes(QStringLiteral("5")));
                // Episodes are not a library entry by themselves, so a made-up show carries the
                // guide and the files through the save.
                MediaEntry show;
                show.id = QStringLiteral("plex:5");
                show.kind = MediaKind::Show;
                show.addedAt = currentRecordDate();
                show.episodes = episodes.guide;
                show.files = episodes.files;
                doc.entries.append(show);
            },
            "episodes", input, tally);
        // Counts the input once, however many entries it gave. The show above is added whenever
        // the episodes call returns, even with an empty guide.
        if (!doc.entries.isEmpty()) tally.decoded();
        mustKeep(doc, DateForm::iso8601, "library of Plex entries", input, tally);

        onlyDecodingErrors([&] { awaitTask(client.sections()); }, "sections", input, tally);
        onlyDecodingErrors([&] { awaitTask(client.identity()); }, "identity", input, tally);
        onlyDecodingErrors([&] { awaitTask(client.extras(QStringLiteral("5"))); }, "extras", input, tally);
        // This call and the account calls below run outside onlyDecodingErrors, so an exception
        // from them would end the program instead of being tallied.
        const Wishlist wishes = awaitTask(PlexClient::watchlist(QStringLiteral("tok-fuzz")));
        mustKeep(wishes, DateForm::referenceSeconds, "wishlist from the watchlist", input, tally);

        // The server list and the PIN go through the account.
        PlexAccount::Options options;
        options.endpoints.accountService = m_server.baseUrl().toString();
        options.endpoints.signInPage = m_server.baseUrl().toString() + QStringLiteral("/auth");
        // Far longer than a sign-in stays open here, as cancelSignIn follows straight after
        // signIn. The empty openUrl keeps a sign-in from opening a page.
        options.pollInterval = 1h;
        options.openUrl = [](const QUrl&) {};
        PlexAccount account(options);
        account.setToken(QStringLiteral("tok-fuzz"));
        awaitTask(account.loadServers());
        // Each invalid address is a failure of its own, so one input can add several.
        for (const PlexAccount::Server& server : account.servers())
            for (const QUrl& url : server.connections)
                if (!url.isValid()) tally.fail("a server address that is not a URL", input);
        awaitTask(account.signIn());
        account.cancelSignIn();
    }

private:
    FakeHttpServer m_server;
    QByteArray m_body;
};

} // namespace

int main(int argc, char** argv) {
    // No secret service: the keychain keeps the token in memory.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QCoreApplication app(argc, argv);
    // Broken replies are logged by the thousand here; only the tally speaks.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Declared before the services and the client, so it is destroyed after both of them.
    ScopedXdgHome home;
    const auto services = std::make_unique<TestServices>();
    // Starts from an empty cache, so that no stored reply can stand in for one from the loopback
    // server.
    Web::session()->cache()->clear();

    fuzz::Tally tally("fuzz_plex");
    const auto seeds = fuzz::seeds(QStringLiteral("plex"));
    QList<QByteArray> corpus;
    for (const auto& [name, bytes] : seeds)
        corpus.append(bytes);
    // One mutator serves all seeds, so the mutations of a later seed depend on the draws made for
    // the earlier ones.
    fuzz::Mutator mutator(kSeed);
    ThroughTheClient client;
    int n = 0;
    for (const QByteArray& seed : corpus) {
        for (int i = 0; i <= kMutationsPerSeed; ++i) {
            const QByteArray input = i == 0 ? seed : mutator.mutate(seed, corpus);
            tally.input();
            decodeDirectly(input, tally);
            // Each untouched seed goes through the client. The short circuit leaves n alone for
            // those, so n counts mutations only: 2000 for a seed at one in 100 makes 20 more
            // exchanges.
            if (i == 0 || ++n % kThroughTheClientEvery == 0) client.feed(input, tally);
        }
    }
    return tally.finish();
}
