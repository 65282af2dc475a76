/*
 * Runs a LibraryStore against Plex fakes on this machine. A test describes a library on the
 * fixture's pms, calls start() to make the store and load() to run it, then asks the fakes what
 * was requested. Both fakes answer through one fallback handler that builds each reply from the
 * fields as they are at that moment, so a test can change the library, the delays or the failures
 * between two loads. The fixture supplies the address, identifier and token before any store is
 * made.
 */
#pragma once

// The store against loopback fakes of a Plex Media Server (identity, sections, items, episodes)
// and of the Plex account service (resources): a library described by the test, served with a
// delay the test chooses, every request recorded.

#include "../plex/PlexTestSupport.h"
#include "StoreTestSupport.h"

#include "plex/Connectivity.h"
#include "store/PlexLibrary.h"
#include "store/StoreInternal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace plex_store {

using Reply = FakeHttpServer::Reply;

// A QJsonDocument is built from an array or from an object, hence the two branches. Any other kind
// of value comes out as an empty object.
inline QByteArray compact(const QJsonValue& v) {
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// {"MediaContainer": {...members}}, as a server sends it.
inline QByteArray mediaContainer(const QJsonObject& members) {
    QJsonObject inner = members;
    inner.insert("size", 0);
    return compact(QJsonObject{{"MediaContainer", inner}});
}

// A fake server's library: sections, their items and the episodes of each show.
struct FakeLibrary {
    // The key has to be a number in text form, because rating keys are calculated from it. A
    // title's place in the list decides its rating key and its year, so reordering titles changes
    // both.
    struct Section {
        QString key;
        QString title;
        QString type; // "movie" or "show"
        QStringList titles;
    };
    QList<Section> sections;
    // The same for every show; there is no count of its own for one show.
    int episodesPerShow = 2;
};

// One fake Plex Media Server with a machine identifier.
class FakePlexServer {
public:
    // The handler captures this, so the fake has to stay at the address where it was made.
    explicit FakePlexServer(QString machineID) : machineID(std::move(machineID)) {
        http.setFallback([this](const FakeHttpServer::Request& r) { return answer(r); });
    }

    QString base() const { return http.baseUrl().toString(); }
    int count(const QString& path) const { return int(http.requests(path).size()); }
    // Counts the requests for a show's episodes, whichever show they were for.
    int episodeRequests() const {
        int n = 0;
        for (const FakeHttpServer::Request& r : http.requests())
            if (r.path.endsWith(QLatin1String("/allLeaves"))) ++n;
        return n;
    }
    // Whether any request reached this server with the token, as header or query item.
    bool receivedToken() const {
        for (const FakeHttpServer::Request& r : http.requests())
            if (r.hasHeader("X-Plex-Token") || r.target.contains("X-Plex-Token")) return true;
        return false;
    }

    FakeHttpServer http;
    QString machineID;
    FakeLibrary library;
    int delayMs = 0;         // every reply waits this long
    int sectionsDelayMs = 0; // the sections reply waits this long besides
    int identityDelayMs = 0; // the identity reply waits this long besides
    // Section keys whose list of items answers 500. The section is still named in the sections
    // reply, so the failure shows up only on asking for its contents.
    QSet<QString> failingSections;
    QSet<QString> failingShows; // rating keys whose episodes answer 500
    // Answers 503 at once, without identityDelayMs; only the general delay still applies.
    bool identityFails = false;

private:
    // The general delay is added to the one the route chose: with sectionsDelayMs at 200 and
    // delayMs at 50, the sections reply waits 250 ms.
    Reply answer(const FakeHttpServer::Request& r) {
        Reply reply = route(r);
        reply.delayMs += delayMs;
        return reply;
    }

    Reply route(const FakeHttpServer::Request& r) {
        if (r.path == "/identity") {
            if (identityFails) return Reply::json("{}", 503);
            return Reply::json(mediaContainer({{"machineIdentifier", machineID}, {"friendlyName", "Fake"}}))
                .after(identityDelayMs);
        }
        if (r.path == "/library/sections") {
            QJsonArray directories;
            for (const FakeLibrary::Section& s : std::as_const(library.sections))
                directories.append(QJsonObject{{"key", s.key}, {"title", s.title}, {"type", s.type}});
            return Reply::json(mediaContainer({{"Directory", directories}})).after(sectionsDelayMs);
        }
        // Looks for the section the path names. One that is not in the library matches nothing
        // here and ends at the 404 below.
        for (const FakeLibrary::Section& s : std::as_const(library.sections)) {
            if (r.path != QStringLiteral("/library/sections/%1/all").arg(s.key)) continue;
            if (failingSections.contains(s.key)) return Reply::json("{}", 500);
            QJsonArray items;
            for (qsizetype i = 0; i < s.titles.size(); ++i) {
                const QString key = ratingKey(s, i);
                QJsonObject item{
                    {"ratingKey", key}, {"title", s.titles[i]}, {"type", s.type}, {"year", 2000 + int(i)}};
                // Only films carry a file of their own; the files of a show come with its
                // episodes.
                if (s.type == "movie")
                    item.insert(
                        "Media",
                        QJsonArray{QJsonObject{
                            {"Part", QJsonArray{QJsonObject{{"key", "/library/parts/" + key + "/f.mkv"},
                                                            {"size", 1000}}}}}});
                items.append(item);
            }
            return Reply::json(mediaContainer({{"Metadata", items}}));
        }
        if (r.path.startsWith("/library/metadata/") && r.path.endsWith("/allLeaves")) {
            // Split at the slashes, "/library/metadata/2000/allLeaves" starts with an empty part,
            // so part 3 is the rating key, 2000.
            const QString key = r.path.section(u'/', 3, 3);
            if (failingShows.contains(key)) return Reply::json("{}", 500);
            QJsonArray episodes;
            // Numbered from 1 and all in season 1: show 2000 gets episodes "2000-1" and "2000-2"
            // by default. The key is not checked against the library, so an unknown show gets
            // episodes as well.
            for (int n = 1; n <= library.episodesPerShow; ++n) {
                const QString part = QStringLiteral("/library/parts/%1-%2/e.mkv").arg(key).arg(n);
                episodes.append(QJsonObject{
                    {"ratingKey", key + "-" + QString::number(n)},
                    {"title", QStringLiteral("Episode %1").arg(n)},
                    {"index", n},
                    {"parentIndex", 1},
                    {"Media", QJsonArray{QJsonObject{
                                  {"Part", QJsonArray{QJsonObject{{"key", part}, {"size", 10}}}}}}}});
            }
            return Reply::json(mediaContainer({{"Metadata", episodes}}));
        }
        return Reply::json("{}", 404);
    }

public:
    // Rating keys: the section's key times 1000 plus the item's place.
    static QString ratingKey(const FakeLibrary::Section& s, qsizetype i) {
        // The second title of section "2" gets 2001. Keys stay distinct between sections as long
        // as none has more than 1000 titles.
        return QString::number(s.key.toInt() * 1000 + int(i));
    }
};

// A fake Plex account service answering the resources list.
class FakeAccountService {
public:
    struct Connection {
        QString uri;
        bool local = false;
        bool relay = false;
    };
    struct Resource {
        QString clientIdentifier;
        QList<Connection> connections;
        QString provides = QStringLiteral("server");
    };

    FakeAccountService() {
        // Anything but the resources path is a 404 and is not delayed.
        http.setFallback([this](const FakeHttpServer::Request& r) {
            if (r.path != "/api/v2/resources") return Reply::json("{}", 404);
            QJsonArray list;
            for (const Resource& res : std::as_const(resources)) {
                QJsonArray connections;
                for (const Connection& c : res.connections)
                    connections.append(QJsonObject{{"uri", c.uri}, {"local", c.local}, {"relay", c.relay}});
                list.append(QJsonObject{{"name", "Server"},
                                        {"clientIdentifier", res.clientIdentifier},
                                        {"provides", res.provides},
                                        {"connections", connections}});
            }
            // This service sends a bare array, without the MediaContainer wrapping the media
            // server uses.
            return Reply::json(compact(list)).after(delayMs);
        });
    }
    QString base() const { return http.baseUrl().toString(); }

    FakeHttpServer http;
    QList<Resource> resources;
    int delayMs = 0;
};

// The default keys of films() and series() differ, so one of each fits into a library as they are.
// A second section of the same type needs a key of its own.
inline FakeLibrary::Section films(QStringList titles, QString key = QStringLiteral("1")) {
    return {std::move(key), QStringLiteral("Films"), QStringLiteral("movie"), std::move(titles)};
}
inline FakeLibrary::Section series(QStringList titles, QString key = QStringLiteral("2")) {
    return {std::move(key), QStringLiteral("Series"), QStringLiteral("show"), std::move(titles)};
}

inline QStringList titlesOf(const QList<MediaEntry>& entries) {
    QStringList out;
    for (const MediaEntry& e : entries)
        out.append(e.title);
    return out;
}

// The store set up for a Plex server: source plex, the server's address and identifier, the
// token in the keychain, a reachable network.
class PlexStoreTest : public StoreTest {
protected:
    FakePlexServer pms{QStringLiteral("machine-A")};
    FakeAccountService account;
    std::unique_ptr<LibraryStore> store;

    void SetUp() override {
        StoreTest::SetUp();
        defaults().set(QStringLiteral("plexClientIdentifier"), plex_test::kClientID);
        defaults().set(QStringLiteral("librarySource"), QStringLiteral("plex"));
        // The address and the identifier go in together, before start() makes a store. A test can
        // still change them, or the keychain, in between.
        useServer(pms);
        keychain.insert(QStringLiteral("plexToken"), plex_test::kToken);
        Connectivity::shared()->setHasNetwork(true);
        // No value means that reachability is not known yet. Connectivity is shared by the whole
        // process, so it is put back both here and in TearDown.
        Connectivity::shared()->setServerReachable(std::nullopt);
        Connectivity::shared()->setLastProbe(std::nullopt);
    }
    void TearDown() override {
        // The store goes first, while the fakes and the shared objects it works with are still
        // there.
        store.reset();
        Connectivity::shared()->setHasNetwork(true);
        Connectivity::shared()->setServerReachable(std::nullopt);
        Connectivity::shared()->setLastProbe(std::nullopt);
        PlexHosts::resetForTesting();
        StoreTest::TearDown();
    }

    // Writes the defaults only and leaves a store that is already running alone. Tests can pass a
    // second fake to stand for a change of server.
    void useServer(const FakePlexServer& server) {
        defaults().set(QStringLiteral("plexBaseURL"), server.base());
        defaults().set(QStringLiteral("plexServerID"), server.machineID);
    }
    LibraryStore& start() {
        store = started();
        // Points the store at the fake account service before anything is loaded, so the list of
        // resources is asked for here.
        store->setPlexAccountService(account.base());
        return *store;
    }
    // Needs start() first, since it uses the store that start() makes.
    void load() { run(store->loadFromPlex()); }
};

} // namespace plex_store
