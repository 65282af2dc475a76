// The ticket against a fake ticket service on loopback. CTest runs this program three times:
// inside with-keyring (a private D-Bus session with its own gnome-keyring) with
// VANTILE_TICKET_KEYCHAIN set to "service", and to "locked" (the collection locked with the
// device identifier in it), and with no session bus at all ("none"). Each suite skips itself in
// the other settings.
#include "AwaitTask.h"
#include "FakeHttpServer.h"
#include "TestSupport.h"

#include "library/Keychain.h"
#include "platform/core/UserDefaults.h"
#include "updates/Ticket.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Awaits Ticket calls against routes on the fake server, then compares the requests the server saw
// with the record, the defaults keys and the log left behind. TicketServiceTest starts each test
// with no device identifier and a reply on every route, and its newRun stands for a new launch:
// ticket and keychain state are replaced while the defaults and the keyring stay.
// TicketUnreadableKeychain covers the settings where the identifier cannot be read. LogCapture
// takes over the process-wide message handler and keeps its lines in static storage, so a test
// uses one at a time. PrintTo is global so that gtest finds it for QString.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Reply = FakeHttpServer::Reply;
using Request = FakeHttpServer::Request;

QString u8(const char* text) {
    return QString::fromUtf8(text);
}

// An unset variable reads as empty and matches no setting, so a run outside CTest skips both
// suites.
bool mode(const char* wanted) {
    return qgetenv("VANTILE_TICKET_KEYCHAIN") == wanted;
}

// The account name is shared by the keychain calls here and by the lookup from outside, so both
// look at the same item.
const QString deviceAccount = u8("ticketDevice");

// What another client of the secret store (a second process) finds under the device account.
QByteArray storedDevice() {
    // Asking through a separate program proves that the identifier reached the keyring; the
    // keychain's own answer could come from what this process remembers.
    QProcess process;
    process.start(u8("secret-tool"),
                  {u8("lookup"), u8("user"), deviceAccount, u8("server"), u8("com.morvane.VantilePlex")});
    // A program that cannot start or takes over 20 seconds gives empty bytes, the same as no item.
    // Callers that expect a value poll for it.
    if (!process.waitForFinished(20000)) return {};
    // The output is not trimmed, and callers compare it byte for byte with the identifier.
    return process.readAllStandardOutput();
}

// Every message logged while it lives, of every category.
class LogCapture {
public:
    // Holds copies, because the context passed to a message handler is only good during the call.
    struct Line {
        QByteArray category;
        QtMsgType type;
        QString text;
    };
    // Clears the shared lines before taking over the handler, so a capture starts empty even after
    // another one has ended in the same test.
    LogCapture() {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts back the handler found at construction, so nested captures would have to end in reverse
    // order, as scopes do.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // A copy would restore the handler a second time when destroyed, possibly in the middle of
    // another capture.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy made under the lock. The caller can then go through the lines while other
    // messages arrive, and the mutex, which is not recursive, is free if the caller logs something
    // itself.
    std::vector<Line> lines() const {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }
    // The ticket's own lines, as "level: text".
    QStringList ticket() const {
        QStringList out;
        for (const Line& line : lines()) {
            // The other categories are skipped, so the exact comparisons in the tests do not
            // depend on what Qt or the keychain logs.
            if (line.category != "com.morvane.vantile.ticket") continue;
            // Only the two levels the tests expect have a name; a debug or critical line shows as
            // "other" and fails the comparison.
            const char* level = line.type == QtInfoMsg      ? "info"
                                : line.type == QtWarningMsg ? "warning"
                                                            : "other";
            out.append(u8(level) + u8(": ") + line.text);
        }
        return out;
    }
    // No line of any category holds the identifier or a request address.
    void expectNothingSecret(const QString& device) const {
        for (const Line& line : lines()) {
            // Every text contains the empty string, so without this test an empty identifier would
            // fail on each line.
            if (!device.isEmpty()) {
                // Case is ignored, since the identifier would be just as exposed in lower case.
                EXPECT_FALSE(line.text.contains(device, Qt::CaseInsensitive)) << line.text.toStdString();
            }
            // Fragments instead of whole addresses, so a line that quotes just the path or the
            // query is caught too.
            for (const char* part : {"http:", "https:", "127.0.0.1", "/api/ticket", "device="})
                EXPECT_FALSE(line.text.contains(u8(part))) << line.text.toStdString();
        }
    }

private:
    // Static because Qt takes a plain function pointer. It does not call the earlier handler, so
    // captured messages are not printed while a test runs.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Messages can come from any thread, and this lock covers the list for all of them.
        QMutexLocker lock(&s_mutex);
        // The category pointer may be null, which is stored as an empty name.
        s_lines.push_back({QByteArray(context.category ? context.category : ""), type, text});
    }
    // The static handler has no object to write to, so the lock and the lines belong to the class.
    static inline QMutex s_mutex;
    static inline std::vector<Line> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Extra fields go after the fixed ones. A second "invites" therefore repeats the key, and the
// tests count on the later value: ticketJson(7, "invites":3) is expected to read as 3 and not 0.
QByteArray ticketJson(qint64 no, const QByteArray& extra = {}) {
    QByteArray json = "{\"no\":" + QByteArray::number(no) +
                      R"(,"issued":"2026-01-15T09:30:00.000Z","code":"AB12","invites":0)";
    if (!extra.isEmpty()) json += "," + extra;
    return json + "}";
}

// Dereferences the parse result directly, which holds because the four required fields are always
// present.
Ticket::Record record(qint64 no) {
    return *Ticket::Record::fromJson(ticketJson(no));
}

// Upper-case hexadecimal in groups of 8, 4, 4, 4 and 12, anchored at both ends so that braces or
// spaces around it do not pass.
const QRegularExpression deviceForm(u8("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

// The fields of a form body, decoded.
QList<std::pair<QString, QString>> formFields(const QByteArray& body) {
    // A list and not a map, because the tests also check the order: the device is at index 0 and
    // the name or the code at index 1. Splitting before decoding is right since a real "&" inside
    // a value arrives as "%26".
    QList<std::pair<QString, QString>> out;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        out.append({QString::fromUtf8(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1))});
    }
    return out;
}

// The fixture for a working keychain. The ticket is declared last and so is destroyed first, while
// the server, the keychain scope and the clock it refers to still exist.
class TicketServiceTest : public ::testing::Test {
protected:
    ScopedXdgHome home;
    ScopedDefaults defaultsScope;
    // A pointer, unlike in tests that need just one state, so that newRun can replace it in the
    // middle of a test.
    std::unique_ptr<Keychain::Instance::Scope> keychain;
    FakeHttpServer server;
    // Fixed time that the ticket reads instead of the real one, which lets the tests compare
    // stored refresh times exactly and sit right on the one-day limit.
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::unique_ptr<Ticket> ticket;

    void SetUp() override {
        // Skipping in SetUp also skips the test body, so the members created further down are
        // never used unset.
        if (!mode("service")) GTEST_SKIP() << "runs inside with-keyring (VANTILE_TICKET_KEYCHAIN=service)";
        // Turns on the info level as well, which the line about a claimed ticket needs.
        QLoggingCategory::setFilterRules(u8("com.morvane.vantile.*=true"));
        newRun();
        // The keyring lasts for the whole program run, so an identifier saved by an earlier test
        // has to be removed before this one starts.
        ASSERT_TRUE(Keychain::set(QString(), deviceAccount)) << "no device identifier to begin with";
        // Every request answers the ticket No. 7 unless a test routes it otherwise.
        for (const char* path : {"/api/ticket/claim", "/api/ticket/name", "/api/ticket/invite"})
            server.route("POST", u8(path), Reply::json(ticketJson(7)));
        server.route("GET", u8("/api/ticket/me"), Reply::json(ticketJson(7)));
        // A path without a route answers a body that is no ticket, so a wrong address shows up as
        // a failed request.
        server.setFallback([](const Request&) { return Reply::json("{}", 404); });
    }

    // A fresh ticket and keychain state, as at the next launch.
    void newRun() {
        // The ticket goes before the keychain scope it works with. The old scope is also ended
        // explicitly, because assigning straight away would build the new one while the old was
        // still in place.
        ticket.reset();
        keychain.reset();
        keychain = std::make_unique<Keychain::Instance::Scope>(std::make_unique<Keychain::State>());
        Ticket::Config config;
        config.serviceAddress = server.baseUrl();
        // Reads the fixture's clock at each call, so a test may move the time after the ticket is
        // made.
        config.clock = [this] { return clock; };
        ticket = std::make_unique<Ticket>(config);
    }

    UserDefaults& defaults() { return UserDefaults::standard(); }
    // Refresh times are stored as seconds since 1970 with a fraction.
    double seconds(const QDateTime& time) { return double(time.toMSecsSinceEpoch()) / 1000.0; }

    // Storing alone does not mark the signature as sent. Without the flag a refresh could post the
    // name first and upset the request counts.
    void withRecord(const Ticket::Record& r) {
        ticket->store(r);
        defaults().set(u8("ticketNameSynced"), true);
    }
    // Gives an empty text both for no item and for a failed read, so tests that need an identifier
    // check that it is not empty.
    QString device() {
        const std::optional<QString> value = Keychain::get(deviceAccount);
        return value.value_or(QString());
    }
};

// ---------------------------------------------------------------- the requests' form

TEST_F(TicketServiceTest, TheFourRequestsAsTheServiceSeesThem) {
    // A kept code and a draft together make the claim use all four of its fields.
    defaults().set(u8("ticketPendingCode"), u8("FR1END"));
    // With no record yet this sends nothing, which is why five calls lead to four requests.
    run(ticket->sign(u8("Ann  Lee"), u8("red")));
    run(ticket->claimIfNeeded());
    const QString id = device();
    ASSERT_TRUE(deviceForm.match(id).hasMatch()) << id.toStdString();

    run(ticket->sign(u8("Zoë & Co"), u8("blue")));
    EXPECT_TRUE(run(ticket->redeem(u8(" xy+z "))));
    // Forced, because the time of the last refresh should play no part here.
    run(ticket->refreshIfDue(true));

    const QList<Request> requests = server.requests();
    // Stops the test before the loop indexes a list that is too short.
    ASSERT_EQ(requests.size(), 4);
    struct Expected {
        const char* method;
        const char* path;
        QByteArray body;
    };
    const QByteArray d = id.toUtf8();
    // The bodies are compared whole, so order and encoding count: "Zoë & Co" becomes
    // "Zo%C3%AB%20%26%20Co", the unknown ink is sent as white, and " xy+z " is trimmed and
    // upper-cased to "XY+Z" before its plus is encoded.
    const Expected expected[] = {
        {"POST", "/api/ticket/claim", "device=" + d + "&code=FR1END&name=Ann%20Lee&ink=red"},
        {"POST", "/api/ticket/name", "device=" + d + "&name=Zo%C3%AB%20%26%20Co&ink=white"},
        {"POST", "/api/ticket/invite", "device=" + d + "&code=XY%2BZ"},
        {"GET", "/api/ticket/me", ""},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].path);
        const Request& r = requests[i];
        EXPECT_EQ(r.method, QByteArray(expected[i].method));
        EXPECT_EQ(r.path, u8(expected[i].path));
        EXPECT_EQ(r.body, expected[i].body);
        // A post keeps the identifier in the body and out of the address; the fetch has no body
        // and carries it as the one query item.
        if (r.method == "POST") {
            EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
            EXPECT_TRUE(r.query.isEmpty());
        } else {
            EXPECT_FALSE(r.hasHeader("Content-Type"));
            EXPECT_EQ(r.target, "/api/ticket/me?device=" + d);
            EXPECT_EQ(r.queryNames(), QStringList{u8("device")});
        }
        // Nothing of the tuned metadata session.
        EXPECT_FALSE(r.hasHeader("Authorization"));
        EXPECT_FALSE(r.hasHeader("Cookie"));
    }
}

// Fields without a value are left out of the body, not sent empty.
TEST_F(TicketServiceTest, AClaimWithoutCodeOrDraftSendsTheDeviceAlone) {
    run(ticket->claimIfNeeded());
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(formFields(server.requests()[0].body),
              (QList<std::pair<QString, QString>>{{u8("device"), device()}}));
}

// ---------------------------------------------------------------- claiming

TEST_F(TicketServiceTest, ASuccessfulClaimStoresTheTicketAndSendsThePendingCodeOnce) {
    LogCapture log;
    defaults().set(u8("ticketPendingCode"), u8("FR1END"));
    run(ticket->sign(u8("Ann"), u8("green")));
    // The route answers while the claim is still waiting, the one moment at which busy can be seen
    // as true from outside.
    server.route("POST", u8("/api/ticket/claim"), [this](const Request&) {
        EXPECT_TRUE(ticket->busy()) << "busy while the claim is under way";
        // A message next to a readable ticket does not make the claim fail, unlike for a signature
        // or a code.
        return Reply::json(ticketJson(7, R"("name":"Ann","ink":"green","error":"Welcome back")"));
    });
    SignalCount busy(ticket.get(), &Ticket::busyChanged);
    run(ticket->claimIfNeeded());
    EXPECT_FALSE(ticket->busy());
    // Once on and once off, so no extra change is signalled in between.
    EXPECT_EQ(busy.count(), 2);
    ASSERT_TRUE(ticket->hasRecord());
    EXPECT_EQ(ticket->number(), 7);
    EXPECT_FALSE(ticket->record()->error.has_value()) << "the claim's message is dropped";
    // The kept code is removed once the claim has succeeded, so it is not sent again later.
    EXPECT_FALSE(defaults().contains(u8("ticketPendingCode")));
    EXPECT_TRUE(ticket->draft().has_value()) << "the draft is not cleared";
    EXPECT_EQ(Ticket::Record::fromJson(defaults().data(u8("ticketRecord"))), ticket->record());
    EXPECT_EQ(log.ticket(), QStringList{u8("info: ticket No. 7 claimed")});

    // With a record, nothing more is claimed.
    run(ticket->claimIfNeeded());
    // The record makes the second call return before any request.
    EXPECT_EQ(server.requestCount(), 1);
    log.expectNothingSecret(device());
}

TEST_F(TicketServiceTest, AFailedClaimKeepsTheCodeAndTheDraftForTheNextOne) {
    struct Case {
        const char* what;
        Reply reply;
        const char* logged;
    };
    // Closes the connection without an answer, which gives a transport error in place of an
    // unreadable body.
    Reply dropped;
    dropped.dropConnection = true;
    // The outcome depends on whether the body holds a ticket, not on the HTTP status: the HTML
    // page and the lone error message both count as unreadable and log the same text.
    const Case cases[] = {
        {"an HTML page", Reply{502, "<html>Bad Gateway</html>", {}},
         "claim failed: The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"an error only", Reply::json(R"({"error":"Try later"})", 503),
         "claim failed: The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"a dropped connection", dropped, "claim failed: The network connection was lost."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the draft and the keychain state of the previous row; the defaults are carried
        // over.
        newRun();
        LogCapture log;
        defaults().set(u8("ticketPendingCode"), u8("FR1END"));
        run(ticket->sign(u8("Ann"), u8("red")));
        server.route("POST", u8("/api/ticket/claim"), c.reply);
        run(ticket->claimIfNeeded());
        EXPECT_FALSE(ticket->hasRecord());
        EXPECT_FALSE(ticket->busy());
        EXPECT_FALSE(ticket->shouldWelcome());
        EXPECT_EQ(ticket->shareText(), u8(""));
        // The code goes only with a successful claim, so the next attempt can still send it.
        EXPECT_EQ(defaults().string(u8("ticketPendingCode")), u8("FR1END"));
        EXPECT_EQ(*ticket->draft(), (Ticket::Draft{u8("Ann"), u8("red")}));
        EXPECT_EQ(log.ticket(), QStringList{u8("warning: ") + u8(c.logged)});
        // No refresh without a record.
        server.clearRequests();
        // Even a forced refresh needs a record to refresh.
        run(ticket->refreshIfDue(true));
        EXPECT_EQ(server.requestCount(), 0);
        log.expectNothingSecret(device());
    }
    // Nobody listening at all.
    Ticket::Config nowhere;
    nowhere.serviceAddress = QUrl(u8("http://127.0.0.1:9"));
    // Shares the defaults and the keychain with the fixture's ticket and differs just in its
    // address. The refused connection has its own message, apart from a lost one.
    Ticket closed(nowhere);
    LogCapture log;
    run(closed.claimIfNeeded());
    EXPECT_EQ(log.ticket(), QStringList{u8("warning: claim failed: Could not connect to the server.")});
    log.expectNothingSecret(device());
}

TEST_F(TicketServiceTest, AClaimUnderWayIsNotStartedTwice) {
    server.route("POST", u8("/api/ticket/claim"), Reply::json(ticketJson(7)).after(200));
    // A QCoro task starts running when it is called and not when it is awaited, so the first claim
    // is already under way when the second call is made.
    QCoro::Task<> first = ticket->claimIfNeeded();
    QCoro::Task<> second = ticket->claimIfNeeded();
    // Awaited first to show that the second call ends cleanly while the other one's reply is held
    // back for 200 ms.
    run(std::move(second));
    run(std::move(first));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(ticket->hasRecord());
}

// ---------------------------------------------------------------- refreshing

TEST_F(TicketServiceTest, ARefreshIsDueOnlyWhenMoreThanADayHasPassed) {
    struct Case {
        qint64 secondsAgo;
        bool force;
        bool sent;
    };
    // The limit is strict: exactly 86400 seconds is not yet due and one second more is. Forcing
    // ignores the age.
    const Case cases[] = {{86400, false, false}, {86401, false, true}, {10, true, true}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        withRecord(record(7));
        defaults().set(u8("ticketRefreshedAt"), seconds(clock.addSecs(-c.secondsAgo)));
        server.clearRequests();
        run(ticket->refreshIfDue(c.force));
        EXPECT_EQ(server.requestCount(), c.sent ? 1 : 0);
        // A refresh that runs stamps the current time, and one that is not due must leave the old
        // stamp alone, or the wait would start over at every call.
        EXPECT_DOUBLE_EQ(defaults().doubleValue(u8("ticketRefreshedAt")),
                         seconds(c.sent ? clock : clock.addSecs(-c.secondsAgo)));
    }
    // Never fetched before: due at once.
    defaults().remove(u8("ticketRefreshedAt"));
    server.clearRequests();
    run(ticket->refreshIfDue(false));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(TicketServiceTest, WhatAFetchedTicketChanges) {
    struct Case {
        const char* what;
        std::optional<QString> localName;
        std::optional<QString> localInk;
        // Whether the local signature has been accepted by the service, as "ticketNameSynced"
        // records it.
        bool synced;
        int status;
        QByteArray fetched;
        std::optional<QString> name; // afterwards
        std::optional<QString> ink;
        qint64 invites;
    };
    // Name and ink travel together. A fetched name that is not empty replaces both; otherwise a
    // ticket with a local name keeps both, even if its ink is absent. With no local name the
    // fetched ink is taken. The invite count comes from the reply in every row, status 500
    // included.
    const Case cases[] = {
        {"a name replaces the local one", u8("Ann"), u8("red"), true, 200,
         ticketJson(7, R"("invites":3,"name":"Kim","ink":"green")"), u8("Kim"), u8("green"), 3},
        {"no name keeps the local name and ink", u8("Ann"), u8("red"), true, 200,
         ticketJson(7, R"("invites":2)"), u8("Ann"), u8("red"), 2},
        {"an empty name keeps them, an absent ink too", u8("Ann"), std::nullopt, true, 200,
         ticketJson(7, R"("name":"","ink":"green")"), u8("Ann"), std::nullopt, 0},
        {"no local name: the fetched one", std::nullopt, std::nullopt, true, 200,
         ticketJson(7, R"("ink":"green")"), std::nullopt, u8("green"), 0},
        {"status 500 with a ticket", u8("Ann"), u8("red"), true, 500, ticketJson(7, R"("invites":5)"),
         u8("Ann"), u8("red"), 5},
        {"the service's error is dropped", std::nullopt, std::nullopt, true, 200,
         ticketJson(7, R"("error":"x")"), std::nullopt, std::nullopt, 0},
        {"an unsent signature stays over the fetched one", u8("Ann"), u8("red"), false, 200,
         ticketJson(7, R"("invites":4,"name":"Old","ink":"green")"), u8("Ann"), u8("red"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ticket::Record local = record(7);
        local.name = c.localName;
        local.ink = c.localInk;
        withRecord(local);
        // Set after withRecord, which has just marked the signature as sent.
        defaults().set(u8("ticketNameSynced"), c.synced);
        // A signature not yet accepted is sent first; here the service refuses it.
        server.route("POST", u8("/api/ticket/name"), Reply::json(ticketJson(7, R"("error":"Not now")")));
        server.route("GET", u8("/api/ticket/me"), Reply::json(c.fetched, c.status));
        server.clearRequests();
        run(ticket->refreshIfDue(true));
        ASSERT_TRUE(ticket->hasRecord());
        EXPECT_EQ(ticket->record()->name, c.name);
        EXPECT_EQ(ticket->record()->ink, c.ink);
        EXPECT_EQ(ticket->record()->invites, c.invites);
        EXPECT_FALSE(ticket->record()->error.has_value());
        EXPECT_EQ(Ticket::Record::fromJson(defaults().data(u8("ticketRecord"))), ticket->record());
        // The stamp is written even when the reply came with status 500 or the signature was
        // refused, since a ticket was fetched.
        EXPECT_DOUBLE_EQ(defaults().doubleValue(u8("ticketRefreshedAt")), seconds(clock));
        QStringList paths;
        for (const Request& r : server.requests())
            paths.append(r.path);
        // An unsent signature goes out before the fetch, and its refusal does not stop the fetch.
        EXPECT_EQ(paths, c.synced ? QStringList{u8("/api/ticket/me")}
                                  : (QStringList{u8("/api/ticket/name"), u8("/api/ticket/me")}));
    }
}

TEST_F(TicketServiceTest, AnotherNumberIsDroppedButCountsAsAFetch) {
    withRecord(record(7));
    // A ticket with another number must not replace this one, so its 9 invites are not taken. The
    // time is stamped all the same, and the next try waits for the usual day.
    server.route("GET", u8("/api/ticket/me"), Reply::json(ticketJson(8, R"("invites":9)")));
    run(ticket->refreshIfDue(true));
    EXPECT_EQ(ticket->record(), record(7));
    EXPECT_DOUBLE_EQ(defaults().doubleValue(u8("ticketRefreshedAt")), seconds(clock));
}

TEST_F(TicketServiceTest, AFailedFetchChangesNothing) {
    Reply dropped;
    dropped.dropConnection = true;
    struct Case {
        const char* what;
        Reply reply;
        const char* logged;
    };
    const Case cases[] = {
        {"dropped", dropped, "refresh failed: The network connection was lost."},
        {"unreadable", Reply::json(R"({"no":"7"})"),
         "refresh failed: The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"error only", Reply::json(R"({"error":"Unknown device"})", 404),
         "refresh failed: The data couldn\u2019t be read because it isn\u2019t in the correct format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        withRecord(record(7));
        // A time in 1970, so the refresh is due without being forced, and one that any write of
        // the current time would visibly replace.
        defaults().set(u8("ticketRefreshedAt"), 1000.0);
        server.route("GET", u8("/api/ticket/me"), c.reply);
        run(ticket->refreshIfDue(false));
        EXPECT_EQ(ticket->record(), record(7));
        // With no new stamp after a failure, the next call tries again instead of waiting for a
        // day.
        EXPECT_DOUBLE_EQ(defaults().doubleValue(u8("ticketRefreshedAt")), 1000.0)
            << "the next call is still due";
        EXPECT_EQ(log.ticket(), QStringList{u8("warning: ") + u8(c.logged)});
        log.expectNothingSecret(device());
    }
}

TEST_F(TicketServiceTest, ASignatureMadeDuringTheFetchIsKept) {
    Ticket::Record local = record(7);
    local.name = u8("Ann");
    withRecord(local);
    // No ticket in this reply, so the signature sent during the fetch stays unsent.
    server.route("POST", u8("/api/ticket/name"), Reply::json(R"({"error":"Busy"})")); // not accepted
    server.route("GET", u8("/api/ticket/me"),
                 Reply::json(ticketJson(7, R"("name":"Ann","ink":"red")")).after(300));
    // Held for 300 ms with the old name in the reply, which leaves room to sign in between.
    QCoro::Task<> refresh = ticket->refreshIfDue(true);
    // Waits until the server has the fetch. Signing any earlier would come before the request and
    // miss the case tested here.
    ASSERT_TRUE(spinUntil([&] { return !server.requests(u8("/api/ticket/me")).isEmpty(); }));
    run(ticket->sign(u8("Zed"), u8("green")));
    run(std::move(refresh));
    // The reply still says "Ann" and red; taking it over would undo the signature made while it
    // was on its way.
    EXPECT_EQ(ticket->record()->name, u8("Zed"));
    EXPECT_EQ(ticket->record()->ink, u8("green"));
    EXPECT_FALSE(defaults().boolValue(u8("ticketNameSynced")));

    // The next refresh sends the signature again, and once accepted the service's copy holds.
    server.route("POST", u8("/api/ticket/name"), Reply::json(ticketJson(7, R"("name":"Zed","ink":"green")")));
    server.route("GET", u8("/api/ticket/me"),
                 Reply::json(ticketJson(7, R"("name":"Zed","ink":"green","invites":1)")));
    server.clearRequests();
    run(ticket->refreshIfDue(true));
    // The signature first, then the fetch.
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(formFields(server.requests()[0].body)[1], (std::pair<QString, QString>{u8("name"), u8("Zed")}));
    EXPECT_TRUE(defaults().boolValue(u8("ticketNameSynced")));
    EXPECT_EQ(ticket->record()->invites, 1);
}

TEST_F(TicketServiceTest, ACancelledRefreshStoresNothing) {
    withRecord(record(7));
    defaults().set(u8("ticketRefreshedAt"), 1000.0);
    server.route("GET", u8("/api/ticket/me"), Reply::json(ticketJson(7, R"("invites":6)")).after(300));

    // Can be const and still be cancelled, and the copy given to the refresh sees it, so the
    // copies share one state.
    const CancelToken token;
    QCoro::Task<> refresh = ticket->refreshIfDue(true, token);
    // Cancelling before the request has left would test a different and easier path.
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    token.cancel();
    run(std::move(refresh));
    // Longer than the 300 ms delay, so a reply that was still handled after the cancel would show
    // in the checks.
    spinFor(400);
    EXPECT_EQ(ticket->record(), record(7));
    EXPECT_DOUBLE_EQ(defaults().doubleValue(u8("ticketRefreshedAt")), 1000.0);

    // The views' form: an id to cancel by.
    server.clearRequests();
    // The same steps through an integer id instead of a token.
    const int id = ticket->startRefresh();
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == 1; }));
    ticket->cancelRefresh(id);
    spinFor(500);
    EXPECT_EQ(ticket->record(), record(7));
    EXPECT_DOUBLE_EQ(defaults().doubleValue(u8("ticketRefreshedAt")), 1000.0);

    // Left alone it stores.
    ticket->startRefresh();
    // Proves that the route does deliver the new count, so the two cancelled runs were stopped by
    // the cancel and not by a faulty reply.
    ASSERT_TRUE(spinUntil([&] { return ticket->invites() == 6; }));
    EXPECT_DOUBLE_EQ(defaults().doubleValue(u8("ticketRefreshedAt")), seconds(clock));
}

// ---------------------------------------------------------------- signing

TEST_F(TicketServiceTest, SigningStoresAtOnceAndMarksTheSignatureSentWhenAccepted) {
    withRecord(record(7));
    // These checks run in the middle of the request: the new name is already stored and marked as
    // not sent, so quitting now would leave a signature that a later refresh can send.
    server.route("POST", u8("/api/ticket/name"), [this](const Request&) {
        EXPECT_EQ(ticket->name(), u8("Ann Lee")) << "the ticket shows the signature before the reply";
        EXPECT_FALSE(defaults().boolValue(u8("ticketNameSynced")));
        return Reply::json(ticketJson(7, R"("name":"Ann Lee","ink":"white","invites":1)"));
    });
    // "Red" is not an exact ink name and is kept as white, which the reply confirms.
    run(ticket->sign(u8("  Ann\t Lee "), u8("Red")));
    EXPECT_TRUE(defaults().boolValue(u8("ticketNameSynced")));
    EXPECT_EQ(ticket->record()->invites, 1) << "the accepted reply is stored";
    EXPECT_FALSE(ticket->busy());
}

TEST_F(TicketServiceTest, ASignatureNotAcceptedStaysLocalAndUnsent) {
    Reply dropped;
    dropped.dropConnection = true;
    struct Case {
        const char* what;
        Reply reply;
        QStringList logged;
    };
    // A readable ticket with an error is a refusal: its "Old" name is not taken and nothing is
    // logged. A failed request is logged. Both leave the signature for a later try.
    const Case cases[] = {
        {"the reply carries an error",
         Reply::json(ticketJson(7, R"("name":"Old","error":"Name taken")")),
         {}},
        {"the request fails", dropped, {u8("warning: name sync failed: The network connection was lost.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Marks the signature as sent again for each row, so the false found at the end is the
        // work of this call.
        withRecord(record(7));
        server.route("POST", u8("/api/ticket/name"), c.reply);
        run(ticket->sign(u8("Ann"), u8("yellow")));
        EXPECT_EQ(ticket->record()->name, u8("Ann"));
        EXPECT_EQ(ticket->record()->ink, u8("yellow"));
        EXPECT_FALSE(defaults().boolValue(u8("ticketNameSynced")));
        EXPECT_EQ(log.ticket(), c.logged);
        log.expectNothingSecret(device());
    }
}

// ---------------------------------------------------------------- redeeming

TEST_F(TicketServiceTest, RedeemingAFriendsCode) {
    Reply dropped;
    dropped.dropConnection = true;
    struct Case {
        const char* what;
        const char* typed;
        std::optional<Reply> reply; // nothing: no request goes out
        bool accepted;
        const char* message;
        qint64 invitedBy; // afterwards
    };
    // The service's own message is shown only when it comes with a readable ticket; alone it
    // counts as unreadable and the general text appears. A refused code also leaves the record
    // alone, so the inviter in that reply is not stored.
    const Case cases[] = {
        {"accepted", " ab12 ", Reply::json(ticketJson(7, R"("invitedBy":3,"invitedByName":"Kim")")), true, "",
         3},
        {"too short", " abc ", std::nullopt, false, "That doesn't look like a code.", -1},
        {"the service's message", "ZZ99",
         Reply::json(ticketJson(7, R"("invitedBy":3,"error":"That code is your own.")"), 400), false,
         "That code is your own.", -1},
        {"an error only", "ZZ99", Reply::json(R"({"error":"Nope"})", 400), false,
         "Couldn't reach the box office. Check the connection and try again.", -1},
        {"unreadable", "ZZ99", Reply{200, "<html/>", {}}, false,
         "Couldn't reach the box office. Check the connection and try again.", -1},
        {"transport", "ZZ99", dropped, false,
         "Couldn't reach the box office. Check the connection and try again.", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        withRecord(record(7));
        // One character is too short, so this sets a message without sending anything.
        run(ticket->redeem(u8("x"))); // an earlier message, cleared when a request starts
        server.clearRequests();
        // Both start at the opposite of what is expected, so a route that never ran fails the
        // checks further down.
        bool busyDuring = false;
        bool messageDuring = true;
        if (c.reply)
            server.route("POST", u8("/api/ticket/invite"), [&, reply = *c.reply](const Request&) {
                busyDuring = ticket->busy();
                messageDuring = !ticket->lastError().isEmpty();
                return reply;
            });
        EXPECT_EQ(run(ticket->redeem(u8(c.typed))), c.accepted);
        // Qt's client sends a request once more when the connection closes before any answer.
        if (c.reply && c.reply->dropConnection)
            EXPECT_GE(server.requestCount(), 1);
        else
            EXPECT_EQ(server.requestCount(), c.reply ? 1 : 0);
        if (c.reply) {
            EXPECT_TRUE(busyDuring);
            EXPECT_FALSE(messageDuring);
            // The code is the second field, after the device.
            EXPECT_EQ(formFields(server.requests()[0].body)[1].second,
                      QString::fromUtf8(c.typed).trimmed().toUpper());
        }
        EXPECT_FALSE(ticket->busy());
        EXPECT_EQ(ticket->lastError(), u8(c.message));
        EXPECT_EQ(ticket->invitedBy(), c.invitedBy);
        EXPECT_FALSE(ticket->record()->error.has_value());
        // Every failure here is told to the user through lastError and leaves no line in the log,
        // unlike a failed claim or refresh.
        EXPECT_TRUE(log.ticket().isEmpty());
        log.expectNothingSecret(device());
    }
}

// ---------------------------------------------------------------- the device identifier

TEST_F(TicketServiceTest, TheDeviceIdentifierIsMadeOnceAndKept) {
    LogCapture log;
    // The first request needs an identifier and none exists, so it is made here; the later
    // requests have to repeat it.
    run(ticket->claimIfNeeded());
    run(ticket->refreshIfDue(true));
    run(ticket->sign(u8("Ann"), u8("red")));
    const QList<Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    const QString first = formFields(requests[0].body)[0].second;
    EXPECT_TRUE(deviceForm.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(requests[1].queryValue(u8("device")), first);
    EXPECT_EQ(formFields(requests[2].body)[0].second, first);
    // Polled, since the request does not prove that the keyring already has the item.
    ASSERT_TRUE(spinUntil([&] { return storedDevice() == first.toUtf8(); })) << "saved in the keychain";

    // The next launch reads the same one.
    newRun();
    // The new ticket has nothing in memory, so this call also depends on the stored record being
    // loaded.
    run(ticket->refreshIfDue(true));
    EXPECT_EQ(server.requests().last().queryValue(u8("device")), first);

    // "-resetTicket" forgets it: the next claim goes out with a new one.
    ticket->applyLaunchArguments({u8("vantile-app"), u8("-resetTicket")});
    // The reset removed the record too, which is why a claim goes out again.
    run(ticket->claimIfNeeded());
    const QString second = formFields(server.requests().last().body)[0].second;
    EXPECT_TRUE(deviceForm.match(second).hasMatch());
    EXPECT_NE(second, first);
    ASSERT_TRUE(spinUntil([&] { return storedDevice() == second.toUtf8(); }));
    // Both identifiers are checked against the whole capture, the forgotten one included.
    log.expectNothingSecret(first);
    log.expectNothingSecret(second);
}

TEST_F(TicketServiceTest, NoFailureLogsTheIdentifierOrAnAddress) {
    LogCapture log;
    Reply dropped;
    dropped.dropConnection = true;
    for (const char* path : {"/api/ticket/claim", "/api/ticket/name", "/api/ticket/invite"})
        server.route("POST", u8(path), Reply{500, "<html>Internal Server Error</html>", {}});
    server.route("GET", u8("/api/ticket/me"), dropped);
    run(ticket->claimIfNeeded());
    // The claim has failed, so a record is put in place for the calls that need one.
    withRecord(record(7));
    run(ticket->sign(u8("Ann"), u8("red")));
    run(ticket->refreshIfDue(true));
    run(ticket->redeem(u8("ZZ99")));
    Ticket::Config slow;
    slow.serviceAddress = QUrl(u8("http://127.0.0.1:9")); // nobody listens
    Ticket closed(slow);
    run(closed.refreshIfDue(true));
    // One line from the claim and one from the signature. Each of the two refreshes adds two,
    // since the signature is still unsent and fails before the fetch does. The refused code adds
    // none: 1 + 1 + 2 + 2 = 6.
    EXPECT_EQ(log.ticket().size(), 6) << log.ticket().join(u8("\n")).toStdString();
    // An empty identifier would turn off the main check of the capture, so it is ruled out first.
    ASSERT_FALSE(device().isEmpty());
    log.expectNothingSecret(device());
    EXPECT_FALSE(ticket->lastError().contains(device()));
    EXPECT_FALSE(ticket->lastError().contains(u8("http")));
}

// ---------------------------------------------------------------- a keychain that cannot be read

bool lockLoginCollection() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(u8("org.freedesktop.secrets"), u8("/org/freedesktop/secrets"),
                                       u8("org.freedesktop.Secret.Service"), u8("Lock"));
    // The Lock call takes a list of object paths, and the list must be typed for D-Bus to encode
    // it as one.
    call << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(u8("/org/freedesktop/secrets/collection/login"))});
    // A blocking call; an error or no answer makes it false. A reply tells that the service
    // answered, so the locked test also looks at the item from outside.
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// The fixture for the two settings in which reading the identifier fails. It makes no ticket,
// since its test uses an object of its own.
class TicketUnreadableKeychain : public ::testing::Test {
protected:
    ScopedXdgHome home;
    ScopedDefaults defaultsScope;
    std::unique_ptr<Keychain::Instance::Scope> keychain;
    FakeHttpServer server;
    // A recognisable identifier, saved before the lock, so the log can be searched for it.
    const QString stored = u8("11111111-2222-3333-4444-555555555555");

    void SetUp() override {
        keychain = std::make_unique<Keychain::Instance::Scope>(std::make_unique<Keychain::State>());
        if (mode("locked")) {
            // Save first, then lock: once the collection is locked the item could not be written.
            ASSERT_TRUE(Keychain::set(stored, deviceAccount));
            ASSERT_TRUE(lockLoginCollection());
            // The next launch: nothing of this run is remembered.
            keychain.reset();
            keychain = std::make_unique<Keychain::Instance::Scope>(std::make_unique<Keychain::State>());
        } else if (!mode("none")) {
            GTEST_SKIP() << "runs with a locked keychain or none (VANTILE_TICKET_KEYCHAIN=locked or none)";
        }
        QLoggingCategory::setFilterRules(u8("com.morvane.vantile.*=true"));
        // Every path answers a good ticket, so a request sent by mistake would succeed and be
        // noticed, not fail for another reason.
        server.setFallback([](const Request&) { return Reply::json(ticketJson(7)); });
    }
};

TEST_F(TicketUnreadableKeychain, NoRequestGoesOutAndNothingIsWritten) {
    LogCapture log;
    Ticket::Config config;
    config.serviceAddress = server.baseUrl();
    Ticket ticket(config);
    run(ticket.claimIfNeeded());
    EXPECT_FALSE(ticket.hasRecord());
    EXPECT_FALSE(ticket.busy());

    // Storing a record does not need the keychain; it is put here because refreshing and signing
    // do nothing on the network without one.
    ticket.store(record(7));
    UserDefaults::standard().set(u8("ticketRefreshedAt"), 1000.0);
    run(ticket.refreshIfDue(true));
    run(ticket.sign(u8("Ann"), u8("red")));
    EXPECT_FALSE(run(ticket.redeem(u8("ZZ99"))));
    // The user sees the same text as for a lost connection; just the log names the keychain.
    EXPECT_EQ(ticket.lastError(), u8("Couldn't reach the box office. Check the connection and try again."));
    EXPECT_FALSE(ticket.busy());

    EXPECT_EQ(server.requestCount(), 0);
    // A refresh that could not start leaves the old stamp, so it stays due.
    EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleValue(u8("ticketRefreshedAt")), 1000.0);
    const QString text = u8("The keychain could not be read.");
    EXPECT_EQ(log.ticket(),
              (QStringList{u8("warning: claim failed: ") + text, u8("warning: refresh failed: ") + text,
                           u8("warning: name sync failed: ") + text}));
    // Nothing was written: no new identifier is held or refused.
    EXPECT_EQ(Keychain::cached(deviceAccount), std::nullopt);
    for (const auto& line : log.lines())
        EXPECT_NE(line.category, QByteArray("com.morvane.vantile.keychain")) << line.text.toStdString();
    log.expectNothingSecret(stored);
    if (mode("locked")) {
        // Shows that the collection was still locked throughout, so the failed reads had the cause
        // this setting is meant to give.
        EXPECT_TRUE(storedDevice().isEmpty()) << "still locked";
    }
}

} // namespace
