// The store's scan and match end to end: 5,000 sparse video files in 300 folders (300 series),
// matched through the Cinemeta client against a loopback catalogue that answers at once. Set
// beside the scan alone plus the bare request round trips the match makes (a search and a
// details request per title); also counts the phase notifications and the longest stall of the
// GUI thread while the run goes.

#include "BenchSupport.h"
#include "library/LibraryScanner.h"
#include "library/LocalCopies.h"
#include "metadata/Catalogues.h"
#include "net/Web.h"
#include "platform/core/UserDefaults.h"
#include "store/LibraryStore.h"
#include "store/StoreSecrets.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Builds a media folder once, then times a store from rescan to its finished phase, the scanner by
// itself, and the catalogue requests by themselves. The catalogue server, the network session and
// the store share the GUI thread, so each wait has to keep processing events, and the server's own
// work counts towards the measured stalls. main registers the three as benchmarks and also runs
// each once by the clock, because the combined target needs the scan and the round trips added
// together.
constexpr int kFolders = 300;
constexpr int kFiles = 5000;

// A keep-alive HTTP/1.1 server on 127.0.0.1 that answers Cinemeta's search and meta paths.
class Catalogue : public QTcpServer {
public:
    // No port is given, so the system picks a free one, and base() reads it back. One
    // newConnection signal can stand for several waiting sockets, hence the loop.
    Catalogue() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }

private:
    static void serve(QTcpSocket* s) {
        // A reference, so a head that has arrived only in part stays in the socket's buffer until
        // the next readyRead.
        QByteArray& buffer = *bufferOf(s);
        buffer += s->readAll();
        // Answers each complete request head in the buffer, in order. Bodies are not looked for,
        // so this serves only requests without one.
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            // The second word of the request line: "GET /meta/series/tt1.json HTTP/1.1" gives the
            // path.
            const QByteArray target = head.split(' ').value(1);
            const QString path = QUrl::fromPercentEncoding(target);
            QByteArray body;
            if (path.contains(QLatin1String("/search="))) {
                // Takes what follows "search=" and drops ".json", so "search=Tin Tin 0.json" gives
                // "Tin Tin 0". That name is sent back as the title found, so the answer repeats
                // the query exactly. The id is a hash of the name, so the same name gets the same
                // id each time.
                QString name = path.section(QStringLiteral("search="), 1);
                name.chop(5);
                body = "{\"metas\":[{\"id\":\"tt" + QByteArray::number(qHash(name) % 1000000) +
                       "\",\"name\":\"" + name.toUtf8() + "\",\"releaseInfo\":\"2010\"}]}";
            } else {
                // The last part of the path without its five-character ending: "tt1.json" gives
                // "tt1". Any id is answered with the same details.
                const QString id = path.section(u'/', -1).chopped(5);
                body = "{\"meta\":{\"id\":\"" + id.toUtf8() +
                       "\",\"name\":\"A series\",\"year\":\"2010\",\"description\":\"About it\","
                       "\"videos\":[{\"season\":1,\"number\":1,\"name\":\"Pilot\"}]}}";
            }
            // The length is counted in bytes and tells the client where the body ends, which lets
            // the connection stay open for the next request.
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }
    // Keeps one buffer for each socket, made at first use and deleted with the socket. The
    // property holds a pointer because a byte array stored by value would be handed out as a copy,
    // and what serve() appends would be lost.
    static QByteArray* bufferOf(QTcpSocket* s) {
        auto* b = s->property("buffer").value<QByteArray*>();
        if (!b) {
            b = new QByteArray;
            s->setProperty("buffer", QVariant::fromValue(b));
            QObject::connect(s, &QObject::destroyed, [b] { delete b; });
        }
        return b;
    }
};

struct Fixture {
    QTemporaryDir home;
    QString media;
    QStringList names;
    // The scopes are held by pointer so that the constructor can install them after it has set the
    // environment.
    std::unique_ptr<UserDefaults::Instance::Scope> defaults;
    std::unique_ptr<LocalCopies::Instance::Scope> copies;
    std::unique_ptr<Web::Instance::Scope> web;
    std::unique_ptr<Catalogue> catalogue;

    Fixture() {
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
        defaults = std::make_unique<UserDefaults::Instance::Scope>(
            std::make_unique<UserDefaults>(UserDefaults::standardFilePath()));
        copies = std::make_unique<LocalCopies::Instance::Scope>(std::make_unique<LocalCopies>());
        web = std::make_unique<Web::Instance::Scope>(std::make_unique<QNetworkAccessManager>());
        // No account has a secret, and writes are dropped.
        StoreSecrets::setBackendForTesting(
            [](const QString&) -> std::optional<QString> { return std::nullopt; },
            [](const QString&, const QString&) {});
        catalogue = std::make_unique<Catalogue>();
        media = home.path() + QStringLiteral("/media");
        const char* const words[] = {"Tin",   "Harbor",  "Salt",    "Ferry",
                                     "Quiet", "Orchard", "Lantern", "Glass"};
        int made = 0;
        for (int f = 0; f < kFolders; ++f) {
            // Two words and the folder's number: f = 10 gives "Salt Harbor 10". The word pairs
            // repeat after 64 folders, so it is the number that keeps the names distinct.
            const QString name = QStringLiteral("%1 %2 %3").arg(words[f % 8], words[(f / 8) % 8]).arg(f);
            names.append(name);
            const QString folder = media + QLatin1Char('/') + name;
            QDir().mkpath(folder);
            // Spreads the remainder over the first folders: 5000 / 300 is 16 with 200 left over,
            // so 200 folders get 17 files and 100 get 16, which makes 5,000.
            const int count = kFiles / kFolders + (f < kFiles % kFolders ? 1 : 0);
            // File names use dots for spaces, as in "Salt.Harbor.10.S01E01.mkv".
            QString dotted = name;
            dotted.replace(u' ', u'.');
            for (int e = 1; e <= count; ++e, ++made) {
                const QByteArray path = QFile::encodeName(
                    folder + QStringLiteral("/%1.S01E%2.mkv").arg(dotted).arg(e, 2, 10, QLatin1Char('0')));
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    // Gives the file a length of 1,000,000,000 bytes without writing any data, so
                    // on a file system with sparse files the whole set takes next to no space.
                    if (::ftruncate(fd, 1'000'000'000) != 0) std::perror("ftruncate");
                    ::close(fd);
                }
            }
        }
        UserDefaults::standard().set(QStringLiteral("metadataSource"), QStringLiteral("cinemeta"));
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct RunFigures {
    int phaseNotifications = 0;
    double longestStallMs = 0;
    int titles = 0;
};

// Each run has a new store over the same home and media folders. Callers time the whole function,
// so opening the store and flushing its saves are part of the figure.
RunFigures scanAndMatch() {
    Fixture& f = fixture();
    LibraryStore store;
    store.init();
    CatalogueAddresses a;
    a.cinemeta = f.catalogue->base();
    store.setCatalogueAddresses(a);
    store.setFolders({QUrl::fromLocalFile(f.media)});
    RunFigures out;
    // Connected after init() and setFolders(), so phase changes they may cause are not counted.
    QObject::connect(&store, &LibraryStore::phaseChanged, [&] { ++out.phaseNotifications; });
    QElapsedTimer gap;
    gap.start();
    QTimer tick;
    tick.setInterval(1);
    // The timer asks for a turn every millisecond; a longer gap between two ticks means something
    // held the GUI thread.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        out.longestStallMs = std::max(out.longestStallMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    bool done = false;
    // Connected before rescan(), so the finished phase cannot be missed; it is what ends the loop
    // below.
    QObject::connect(&store, &LibraryStore::phaseChanged, [&] {
        if (store.phase().kind == LibraryPhase::Kind::Finished) done = true;
    });
    tick.start();
    // Starts the gap afresh, so the setup above does not count as a stall.
    gap.restart();
    store.rescan();
    // The 5 is a limit on one call, not a sleep: processEvents returns as soon as nothing is
    // pending, so this loop polls.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    out.titles = int(store.document().entries.size());
    store.flushSaves();
    return out;
}

// The fixture is made before the loop, so creating the files is not timed.
void BM_ScanAndMatch(benchmark::State& state) {
    fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(scanAndMatch().titles);
}

void BM_ScanAlone(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QFutureWatcher<LibraryScanner::Outcome> watcher;
        bool done = false;
        // Connected before setFuture(), as QFutureWatcher asks, so that a scan that ends quickly
        // is still noticed.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] { done = true; });
        watcher.setFuture(LibraryScanner::scan({QUrl::fromLocalFile(f.media)}, {20'971'520}));
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        benchmark::DoNotOptimize(watcher.result().groups.size());
    }
}

// The match's requests alone, one after the other: a search and a details request per title.
void roundTrips() {
    Fixture& f = fixture();
    {
        // Counts the answers still to come, including those of requests not yet sent: 600 for 300
        // names.
        int left = 2 * int(f.names.size());
        qsizetype next = 0;
        // Sends one request, and the finished handler calls it again, so one is in flight at a
        // time. Even numbers search and odd ones ask for details: 6 searches for name 3 and 7 is
        // the details request that goes with it.
        std::function<void()> send = [&] {
            if (next >= 2 * f.names.size()) return;
            const qsizetype i = next++;
            const QString name = f.names[i / 2];
            const QString path =
                i % 2 == 0 ? QStringLiteral("/catalog/series/top/search=") + name + QStringLiteral(".json")
                           : QStringLiteral("/meta/series/tt1.json");
            QUrl url = f.catalogue->base();
            url.setPath(path);
            QNetworkReply* reply = Web::session()->get(QNetworkRequest(url));
            // `send` and the counters are captured by reference, which holds because the loop
            // below stays in this block until the last answer. `reply` is a local of `send`, so it
            // is copied.
            QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
                reply->readAll();
                reply->deleteLater();
                --left;
                send();
            });
        };
        send();
        while (left > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void BM_RoundTrips(benchmark::State& state) {
    for (auto _ : state)
        roundTrips();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Made after the application object, which its sockets and network session need, and before
    // anything is timed.
    fixture();
    benchmark::RegisterBenchmark("store/scan-and-match", BM_ScanAndMatch)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("scanner/scan-alone", BM_ScanAlone)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("web/bare-round-trips", BM_RoundTrips)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    // One warm run, then each part once more by the clock for the combined target.
    (void)scanAndMatch();
    QElapsedTimer t;
    t.start();
    {
        QFutureWatcher<LibraryScanner::Outcome> watcher;
        bool done = false;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] { done = true; });
        watcher.setFuture(LibraryScanner::scan({QUrl::fromLocalFile(fixture().media)}, {20'971'520}));
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double scanMs = t.nsecsElapsed() / 1e6;
    t.restart();
    roundTrips();
    const double tripsMs = t.nsecsElapsed() / 1e6;
    t.restart();
    // This one run supplies the titles, the notifications, the stall and the end-to-end time, so
    // those figures belong together.
    const RunFigures run = scanAndMatch();
    const double endToEnd = t.nsecsElapsed() / 1e6;
    char line[220];
    std::snprintf(line, sizeof line, "titles %d from %d files", run.titles, kFiles);
    return runBenchmarks(
        argc, argv,
        {
            {"store/scan-and-match", "scanner/scan-alone", 0},
            {"store/scan-and-match", "web/bare-round-trips", 0},
        },
        {line}, [=] {
            // The number closing the first measure follows the run: 5000 / 25 + 300 titles + 2
            // gives 502. The end-to-end time is set beside the sum of the two parts, so a 400 ms
            // scan and 600 ms of round trips give a reference of 1,000 ms.
            return std::vector<BenchMeasure>{
                {"phase notifications",
                 double(run.phaseNotifications),
                 "",
                 "",
                 {},
                 0,
                 {},
                 double(kFiles / 25 + run.titles + 2)},
                {"longest GUI-thread stall during the run", run.longestStallMs, "ms", "", {}, 0, 16.0},
                {"end to end, by the clock", endToEnd, "ms", "scan + round trips, by the clock",
                 scanMs + tripsMs, 3.0},
            };
        });
}
