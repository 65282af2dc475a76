// Streams from a loopback server through a real engine: the token kept out of addresses and logs,
// the start watchdog and the substitute stream, the early-end reload.
#include "PlaybackHarness.h"

#include "FakeHttpServer.h"
#include "TestSupport.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

using Kind = PlaybackController::PhaseKind;
using Phase = PlaybackController::Phase;
using Substitute = PlaybackController::Substitute;

namespace {

// Long enough for a local clip to load on a busy machine.
constexpr auto watchdog = std::chrono::milliseconds(3000);

FakeHttpServer::Reply fileReply(const QString& path) {
    FakeHttpServer::Reply reply;
    reply.body = readFile(path);
    reply.withHeader("Content-Type", "video/x-matroska");
    return reply;
}

// For streams that must never start, leaving the start timeout as the only way out.
FakeHttpServer::Reply stall() {
    FakeHttpServer::Reply reply;
    reply.hang = true;
    return reply;
}

// Answers after `delayMs`, counting its calls.
PlaybackController::FallbackProvider after(int delayMs, std::optional<QUrl> url, QString note, int* calls) {
    // `calls` must outlive the provider. The coroutine reads `url` and `note` from the lambda
    // object after the wait, so that object has to live until the task ends.
    return [=]() -> QCoro::Task<Substitute> {
        // Counted before the wait, so a test sees the request while the answer is still pending.
        ++*calls;
        QTimer timer;
        timer.setSingleShot(true);
        // Even a delay of 0 goes through the event loop, so the answer never comes within the call
        // itself.
        timer.start(delayMs);
        co_await timer;
        co_return Substitute{url, note};
    };
}

// Leaves out the phases of the first load: opening, playing, opening, playing gives 1 for Opening.
// Playing itself is never counted, as the first branch takes it.
int phasesAfterPlaying(const QList<Phase>& phases, Kind kind) {
    bool playing = false;
    int count = 0;
    for (const Phase& phase : phases) {
        if (phase.kind == Kind::Playing)
            playing = true;
        else if (playing && phase.kind == kind)
            ++count;
    }
    return count;
}

// Searches the whole history, since a later phase would hide a short failure from a look at the
// current one.
bool everFailed(const QList<Phase>& phases) {
    return std::any_of(phases.begin(), phases.end(), [](const Phase& p) { return p.kind == Kind::Failed; });
}

// Serves a file in two parts: the first at once, the rest when released.
class TwoPartServer {
public:
    TwoPartServer(QByteArray body, qsizetype firstPart) : m_body(std::move(body)), m_first(firstPart) {
        // Without a port the system picks a free one, which url() reads back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // `m_sockets` doubles as the list of answered connections, so more data on one
                    // of them does not get a second reply.
                    if (!socket->readAll().contains("\r\n\r\n") || m_sockets.contains(socket)) return;
                    // Announces the full length although only a part follows, so the client waits
                    // for the rest instead of taking the gap for the end.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/x-matroska\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n");
                    socket->write(m_body.left(m_first));
                    m_sockets.append(socket);
                    // release() reaches only the connections it knows; one that comes later gets
                    // the rest straight away.
                    if (m_released) socket->write(m_body.mid(m_first));
                });
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/clip.mkv").arg(m_server.serverPort()));
    }
    void release() {
        // To be called once, as a second call would send the rest again. A socket deleted in the
        // meantime has turned its QPointer null and is skipped.
        m_released = true;
        for (const auto& socket : m_sockets)
            if (socket) socket->write(m_body.mid(m_first));
    }

private:
    QTcpServer m_server;
    QByteArray m_body;
    qsizetype m_first;
    bool m_released = false;
    QList<QPointer<QTcpSocket>> m_sockets;
};

} // namespace

// A stream that runs dry while playing shows buffering, with its fill once the engine reports
// one, and plays on when the data comes.
TEST(Streaming, AStalledStreamBuffersAndPlaysOn) {
    const QByteArray body = readFile(Clips::get().main);
    // A third of the bytes is about 6 to 7 s of the 20 s if they are spread evenly; the bounds of
    // 1 and 15 below allow for uneven encoding.
    TwoPartServer server(body, body.size() / 3);
    PlayerHarness player(QSize(160, 120));
    player.open(server.url());
    ASSERT_TRUE(player.waitForPhase(Kind::Playing)) << player.controller().failureMessage().toStdString();
    ASSERT_TRUE(player.waitForPhase(Kind::Buffering, 30000));
    const double stalledAt = player.controller().timePosition();
    EXPECT_GT(stalledAt, 1);
    EXPECT_LT(stalledAt, 15);
    // Buffering was reached above, so an entry after the first Playing exists. It must be the one
    // without a fill, which comes before the engine has reported any.
    EXPECT_EQ(player.phases[player.phases.indexOf(Phase::playing()) + 1], Phase::buffering(-1));
    EXPECT_TRUE(spinUntil([&] { return player.controller().bufferingFill() >= 0; }, 5000))
        << "no fill while buffering";
    server.release();
    ASSERT_TRUE(player.waitForPhase(Kind::Playing, 20000));
    // A full second past the stall can only come from the data just released.
    EXPECT_TRUE(player.waitForPosition(stalledAt + 1, 20000));
    EXPECT_EQ(player.finishedCalls, 0);
    EXPECT_FALSE(everFailed(player.phases));
}

// The token reaches the server as a header, never in the address, and never in the log file,
// which only its owner can read.
TEST(Streaming, TheTokenTravelsOnlyInAHeader) {
    FakeHttpServer server;
    server.route("GET", "/library/parts/7/file.mkv", fileReply(Clips::get().main));
    QTemporaryDir dir;
    const QString logPath = dir.path() + "/mpv.log";
    // An existing file, readable by everyone, shows that the log is emptied and its mode tightened
    // even when it is not newly created.
    ASSERT_TRUE(writeFile(logPath, "older run\n"));
    ::chmod(QFile::encodeName(logPath).constData(), 0644);
    UserDefaults::standard().set("mpvLogFile", logPath);

    const QByteArray token = "tok3n-Secret_value";
    {
        // The inner scope ends the player before its log is read.
        PlayerHarness player(QSize(160, 120));
        QUrl url = server.baseUrl();
        url.setPath("/library/parts/7/file.mkv");
        // The token sits between two other items, so taking it out must leave both neighbours
        // whole. The encoded comma shows whether the query was rebuilt on the way.
        url.setQuery("download=0&X-Plex-Token=" + QString::fromLatin1(token) + "&x=%2C1");
        player.open(url);
        ASSERT_TRUE(player.waitForPhase(Kind::Playing)) << player.controller().failureMessage().toStdString();
        ASSERT_TRUE(player.waitForPosition(0.3));
    }
    UserDefaults::standard().remove("mpvLogFile");

    const auto requests = server.requests("/library/parts/7/file.mkv");
    ASSERT_FALSE(requests.isEmpty());
    // The player may ask more than once, and each request has to keep the rule.
    for (const auto& request : requests) {
        EXPECT_FALSE(request.target.contains(token)) << request.target.toStdString();
        EXPECT_TRUE(request.target.contains("download=0")) << request.target.toStdString();
        EXPECT_TRUE(request.target.contains("x=%2C1")) << "the rest of the query was re-encoded";
        EXPECT_EQ(request.header("X-Plex-Token"), token);
    }
    const QByteArray log = readFile(logPath);
    // Without this an empty log would pass the token check below.
    EXPECT_TRUE(log.contains("127.0.0.1")) << "the log holds nothing about the stream";
    EXPECT_FALSE(log.contains(token));
    EXPECT_FALSE(log.contains("older run"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(logPath).constData(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(Streaming, TheWatchdogSwitchesToTheSubstituteOnceOrGivesUp) {
    struct Case {
        const char* name;
        bool hasProvider;
        int providerDelayMs;
        enum { None, Clip, Stalling } substitute;
        QString note;
        Phase expected;
        int finished;
    };
    // Every failure calls the finished callback once, a playing substitute not at all. The
    // provider's note is added to the message after a colon; a substitute that stalls as well
    // fails with the plain message.
    const Case cases[] = {
        {"no provider", false, 0, Case::None, {}, Phase::failed("the stream didn't start"), 1},
        {"no substitute", true, 0, Case::None, "no transcode",
         Phase::failed("the stream didn't start: no transcode"), 1},
        {"substitute plays", true, 0, Case::Clip, {}, Phase::playing(), 0},
        {"substitute stalls too", true, 0, Case::Stalling, {}, Phase::failed("the stream didn't start"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        server.route("GET", "/stall.mkv", stall());
        server.route("GET", "/stall-again.mkv", stall());
        PlayerHarness player(QSize(160, 120));
        player.controller().setStartTimeout(watchdog);
        int calls = 0;
        std::optional<QUrl> url;
        if (c.substitute == Case::Clip) url = QUrl::fromLocalFile(Clips::get().main);
        if (c.substitute == Case::Stalling) url = server.baseUrl().resolved(QUrl("/stall-again.mkv"));
        // A null provider stands for having no fallback at all, unlike one that answers without a
        // URL.
        player.open(server.baseUrl().resolved(QUrl("/stall.mkv")), 0, 0,
                    c.hasProvider ? after(c.providerDelayMs, url, c.note, &calls) : nullptr);
        // 3000 - 500 = 2500 ms in, the watchdog must not have acted yet: still opening, and the
        // provider not asked.
        spinFor(int(watchdog.count()) - 500);
        EXPECT_EQ(player.controller().phaseKind(), Kind::Opening);
        EXPECT_EQ(calls, 0);
        // The limit leaves room for two start timeouts in a row, as the stalling substitute needs.
        ASSERT_TRUE(spinUntil([&] { return player.controller().phase() == c.expected; }, 20000))
            << player.controller().failureMessage().toStdString();
        // Time for a wrong second change or callback to show before the counts are checked.
        spinFor(500);
        EXPECT_EQ(player.controller().phase(), c.expected);
        EXPECT_EQ(player.finishedCalls, c.finished);
        EXPECT_EQ(calls, c.hasProvider ? 1 : 0);
        if (c.substitute == Case::Stalling) {
            // Shows that the substitute was really requested before the failure, and only once.
            EXPECT_EQ(server.requests("/stall-again.mkv").size(), 1);
        }
    }
}

// The stalled load is stopped when the watchdog gives up on it: its late failure, arriving while
// the substitute is still being prepared, does not end the presentation.
TEST(Streaming, TheSupersededLoadsLateEndIsIgnored) {
    FakeHttpServer server;
    FakeHttpServer::Reply drop;
    drop.dropConnection = true;
    // The times must keep their order: the watchdog acts at 2000 ms, the connection drops at 3500
    // ms, and the substitute is ready at about 2000 + 7000 = 9000 ms. The drop thus lands while no
    // load is active.
    drop.delayMs = 3500;
    server.route("GET", "/stall.mkv", drop);
    PlayerHarness player(QSize(160, 120));
    player.controller().setStartTimeout(std::chrono::milliseconds(2000));
    int calls = 0;
    player.open(server.baseUrl().resolved(QUrl("/stall.mkv")), 2.0, 0,
                after(7000, QUrl::fromLocalFile(Clips::get().main), {}, &calls));
    // Stops at the first phase other than Opening, so a failure from the dropped load would end
    // the wait and show in the next check.
    ASSERT_TRUE(spinUntil([&] { return player.controller().phaseKind() != Kind::Opening; }, 20000));
    EXPECT_EQ(player.controller().phase(), Phase::playing())
        << player.controller().failureMessage().toStdString();
    EXPECT_FALSE(everFailed(player.phases));
    EXPECT_EQ(player.finishedCalls, 0);
    EXPECT_EQ(calls, 1);
    // The substitute starts at the requested position, as the stream never did.
    ASSERT_TRUE(spinUntil([&] { return player.controller().timePosition() > 0; }));
    // A tenth of a second of slack below the 2.0 s asked for.
    EXPECT_GE(player.controller().timePosition(), 1.9);
}

// A stream that ends well before its duration is loaded again where it stopped; when the reload
// ends at the same place, that is its end.
TEST(Streaming, AnEarlyEndReloadsOnceAndThenEnds) {
    FakeHttpServer server;
    // Picture and sound end at 3 s of a 60 s container. The reload gets the same file and so stops
    // at the same place.
    server.route("GET", "/short.mkv", fileReply(Clips::get().longSubtitle));
    PlayerHarness player(QSize(160, 120));
    player.open(server.baseUrl().resolved(QUrl("/short.mkv")));
    ASSERT_TRUE(player.waitForPhase(Kind::Playing));
    ASSERT_TRUE(spinUntil([&] { return player.finishedCalls > 0; }, 30000));
    // Leaves time for a second reload or a second finished call to appear.
    spinFor(1500);
    EXPECT_EQ(player.finishedCalls, 1);
    // The first load's Opening comes before Playing and is not counted, so the 1 is the reload.
    EXPECT_EQ(phasesAfterPlaying(player.phases, Kind::Opening), 1) << "one reload at the position";
    EXPECT_FALSE(everFailed(player.phases)) << player.controller().failureMessage().toStdString();
    // The end is told by the callback alone; the phase stays at Playing.
    EXPECT_EQ(player.controller().phaseKind(), Kind::Playing);
}
