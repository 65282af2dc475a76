// A Plex library load of 1,000 shows (ten episodes each) from a loopback server that answers
// every request after 50 ms, set against the batch bound: the same requests made bare, six in
// flight, without building a record. Beside it, the longest the GUI thread went without running
// its event loop during a load.

#include "../tests/support/FakeHttpServer.h"
#include "BenchSupport.h"
#include "artwork/ImageCache.h"
#include "library/Keychain.h"
#include "library/LocalCopies.h"
#include "net/Web.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "plex/Connectivity.h"
#include "plex/PlexClient.h"
#include "plex/PlexSession.h"
#include "store/LibraryStore.h"
#include "store/StoreSecrets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Sets up a Plex account that exists only in this process, then times LibraryStore loading from it
// against the same requests sent bare. The fixture starts the loopback server and points the
// stored settings and the token lookup at it, so it must exist before a store or client is made.
// Both sides end in a coroutine that runToEnd drives on the GUI thread, while the server works on
// its own thread. One load is watched for stalls before the registered benchmarks run, and its
// figures are handed to runBenchmarks as extra lines and a measure.
constexpr int showCount = 1000;
constexpr int episodesPerShow = 10;
constexpr int replyDelayMs = 50;
constexpr int inFlight = 6;
// The token lookup in the fixture and the bare client both use this value, so the two sides send
// the same credentials.
const QString token = QStringLiteral("bench-token");

// The one section has the key 1, which is where the path /library/sections/1/all in the server and
// in bareRequests comes from.
QByteArray sectionsBody() {
    return R"({"MediaContainer":{"size":1,"Directory":[{"key":"1","title":"Series","type":"show"}]}})";
}

// Rating keys run from 0 to showCount - 1, the same range bareRequests walks when it asks for each
// show's episodes.
QByteArray itemsBody() {
    QByteArray items;
    for (int i = 0; i < showCount; ++i) {
        if (i) items += ',';
        items += R"({"ratingKey":")" + QByteArray::number(i) + R"(","type":"show","title":"Show )" +
                 QByteArray::number(i) + R"(","year":2001,"summary":"A show.","addedAt":1700000000})";
    }
    // The size is written out, so it has to be changed together with showCount.
    return R"({"MediaContainer":{"size":1000,"Metadata":[)" + items + "]}}";
}

QByteArray episodesBody() {
    QByteArray items;
    for (int n = 1; n <= episodesPerShow; ++n) {
        if (n > 1) items += ',';
        const QByteArray num = QByteArray::number(n);
        // Every show gets this same body. The day is n % 9 + 1, which keeps it to one digit after
        // the fixed 0: episode 8 gives 2020-01-09, episode 9 gives 2020-01-01 and episode 10 gives
        // 2020-01-02.
        items +=
            R"({"ratingKey":"e)" + num + R"(","title":"Episode )" + num + R"(","index":)" + num +
            R"(,"parentIndex":1,"summary":"Things happen.","duration":1500000,"originallyAvailableAt":"2020-01-0)" +
            QByteArray::number(n % 9 + 1) + R"(","Media":[{"Part":[{"key":"/library/parts/)" + num +
            R"(/file.mkv","file":"/data/show/e)" + num + R"(.mkv","size":700000000}]}]})";
    }
    return R"({"MediaContainer":{"size":10,"Metadata":[)" + items + "]}}";
}

// The fake server runs on a thread of its own, so its work never lands on the GUI thread.
struct ServerThread {
    QThread thread;
    // Lives in the server's thread; calls invoked on it run there.
    QObject* context = nullptr;
    FakeHttpServer* server = nullptr;
    QString base;

    ServerThread() {
        thread.start();
        context = new QObject;
        context->moveToThread(&thread);
        const QByteArray sections = sectionsBody(), items = itemsBody(), episodes = episodesBody();
        // The server is created inside the call so that it belongs to the thread that will serve
        // it. The call blocks until the lambda has returned, so `server` and `base` are set before
        // the constructor ends and can then be read from the GUI thread.
        QMetaObject::invokeMethod(
            context,
            [this, sections, items, episodes] {
                server = new FakeHttpServer;
                server->setFallback([sections, items, episodes](const FakeHttpServer::Request& r) {
                    // A path that matches none of the three below still gets an empty object after
                    // the same delay.
                    QByteArray body = "{}";
                    if (r.path == QLatin1String("/library/sections"))
                        body = sections;
                    else if (r.path == QLatin1String("/library/sections/1/all"))
                        body = items;
                    else if (r.path.endsWith(QLatin1String("/allLeaves")))
                        body = episodes;
                    return FakeHttpServer::Reply::json(body).after(replyDelayMs);
                });
                base = server->baseUrl().toString();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        // A QObject with sockets has to be deleted in its own thread, and that needs the thread's
        // event loop still turning. So the deletion is waited for first, and only then is the loop
        // told to quit and the thread joined.
        QMetaObject::invokeMethod(
            context, [this] { delete server; }, Qt::BlockingQueuedConnection);
        context->deleteLater();
        thread.quit();
        thread.wait();
    }
};

struct Fixture {
    QTemporaryDir home;
    std::optional<UserDefaults::Instance::Scope> defaults;
    std::optional<ServerThread> server;

    // The folders go into the environment before standardFilePath() is asked for, and the server
    // starts before its address is written to the settings.
    Fixture() {
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
        defaults.emplace(std::make_unique<UserDefaults>(UserDefaults::standardFilePath()));
        server.emplace();
        UserDefaults::standard().set(QStringLiteral("librarySource"), QStringLiteral("plex"));
        UserDefaults::standard().set(QStringLiteral("plexBaseURL"), server->base);
        // Only the Plex token account has a value; other lookups find nothing and writes are
        // dropped.
        StoreSecrets::setBackendForTesting(
            [](const QString& account) -> std::optional<QString> {
                if (account == StoreSecrets::plexTokenAccount) return token;
                return std::nullopt;
            },
            [](const QString&, const QString&) {});
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Runs the task to its end in a local event loop.
void runToEnd(QCoro::Task<> task) {
    QEventLoop loop;
    bool done = false;
    // The lambda and the locals it refers to must outlive the coroutine, which holds since this
    // function does not return before `done` is set.
    auto body = [&]() -> QCoro::Task<> {
        co_await task;
        done = true;
        loop.quit();
    };
    auto running = body();
    // A task that finishes without suspending has already called quit(), which has no effect on a
    // loop not yet running; entering the loop then would wait for ever.
    if (!done) loop.exec();
}

// One store serves all iterations, so later ones load over the entries of the earlier. The count
// check keeps a load that failed early from passing as a fast one.
void BM_Load(benchmark::State& state) {
    fixture();
    LibraryStore store;
    store.init();
    for (auto _ : state) {
        runToEnd(store.loadFromPlex());
        if (store.entries().size() != showCount) state.SkipWithError("the load did not commit");
    }
}

// The requests of a load, bare: sections, items, then the episodes six at a time.
QCoro::Task<> bareRequests(QString base) {
    const PlexClient client(base, token);
    co_await PlexSession::send(client.request(QStringLiteral("library/sections")));
    co_await PlexSession::send(client.request(QStringLiteral("library/sections/1/all")));
    // QCoro tasks start when called, so a batch is in flight before its first reply is awaited.
    // The next batch waits for the slowest of this one. With 1,000 shows that makes 166 full
    // batches and a last one of four.
    for (int start = 0; start < showCount; start += inFlight) {
        std::vector<QCoro::Task<Web::Reply>> batch;
        for (int k = start; k < std::min(start + inFlight, showCount); ++k)
            batch.push_back(
                PlexSession::send(client.request(QStringLiteral("library/metadata/%1/allLeaves").arg(k))));
        for (auto& reply : batch)
            co_await std::move(reply);
    }
}

void BM_BatchBound(benchmark::State& state) {
    const QString base = fixture().server->base;
    for (auto _ : state)
        runToEnd(bareRequests(base));
}

// Counts the calling thread alone, so the server's work stays out of the figure.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Stalls {
    double wallMs = 0; // the longest wall-clock gap between two turns of the event loop
    double busyMs = 0; // the most GUI-thread CPU time spent between two turns
};

// The event loop's turns, watched by a 1 ms timer while `work` runs and for 300 ms after it.
template <class Work> Stalls watchedTurns(Work work) {
    Stalls out;
    QElapsedTimer tick;
    double cpu = threadCpuMs();
    QTimer timer;
    timer.setInterval(1);
    // Each timeout shows that the loop has turned; the time since the previous one is the gap.
    // `work` has to run an event loop on this thread, or the whole of it counts as one gap.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        out.wallMs = std::max(out.wallMs, tick.nsecsElapsed() / 1e6);
        const double now = threadCpuMs();
        out.busyMs = std::max(out.busyMs, now - cpu);
        cpu = now;
        tick.restart();
    });
    tick.start();
    timer.start();
    work();
    QElapsedTimer after;
    after.start();
    // Catches work the load left queued, and lets the timer fire once more to record a gap still
    // open when `work` returned.
    while (after.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return out;
}

// During one load, and, for the machine's own noise, during as long a wait doing nothing.
std::pair<Stalls, Stalls> loadStalls() {
    LibraryStore store;
    store.init();
    QElapsedTimer took;
    took.start();
    const Stalls load = watchedTurns([&] { runToEnd(store.loadFromPlex()); });
    // Includes the 300 ms tail of the watched load, so the idle wait is at least as long as the
    // load itself.
    const qint64 ms = took.elapsed();
    const Stalls idle = watchedTurns([&] {
        QEventLoop loop;
        QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
        loop.exec();
    });
    return {load, idle};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fixture();
    // These come after the fixture, which has set the folders and settings they may read, and
    // before the first store. They are undone in reverse order when main returns.
    const Keychain::Instance::Scope keychain(std::make_unique<Keychain::State>());
    const LocalCopies::Instance::Scope localCopies(std::make_unique<LocalCopies>());
    const Web::Instance::Scope web(Web::makeSession());
    const ImageCache::Instance::Scope images(std::make_unique<ImageCache>(Paths::artworkCacheDirectory()));
    const PlexSession::Instance::Scope plex(PlexSession::makeManager());
    const Connectivity::Instance::Scope connectivity(std::make_unique<Connectivity>(nullptr));

    benchmark::RegisterBenchmark("plex/load-1000-shows", BM_Load)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("plex/batch-bound", BM_BatchBound)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

    const auto [load, idle] = loadStalls();
    // The division rounds up: (1000 + 5) / 6 is 167 batches, plus the two single requests makes
    // 169 round trips, or 8,450 ms at 50 ms each.
    const double ideal = (2 + (showCount + inFlight - 1) / inFlight) * double(replyDelayMs);
    char lines[2][200];
    std::snprintf(
        lines[0], sizeof lines[0],
        "longest wall-clock gap between turns: %.1f ms during the load, %.1f ms waiting idle as long "
        "(the machine's own scheduling)",
        load.wallMs, idle.wallMs);
    std::snprintf(lines[1], sizeof lines[1], "batch bound in theory: %.0f ms (%d round trips of %d ms)",
                  ideal, 2 + (showCount + inFlight - 1) / inFlight, replyDelayMs);
    // Only the CPU time becomes a measure. The wall-clock gap also holds the machine's own
    // scheduling, so it is just printed beside the idle one.
    const int code = runBenchmarks(argc, argv, {{"plex/load-1000-shows", "plex/batch-bound", 1.1}},
                                   {lines[0], lines[1]}, [busy = load.busyMs] {
                                       return std::vector<BenchMeasure>{
                                           {"most GUI-thread work between two event-loop turns during a load",
                                            busy,
                                            "ms",
                                            "",
                                            {},
                                            0,
                                            16.0},
                                       };
                                   });
    // The fixture is a function static and outlives main, so the server thread is stopped here,
    // while the application object still exists.
    StoreSecrets::setBackendForTesting({}, {});
    fixture().server.reset();
    return code;
}
