// Keychain against a real secret store. CTest runs this program five times: twice inside
// with-keyring (a private D-Bus session with its own gnome-keyring), with VANTILE_KEYCHAIN_TEST
// set to "service" and to "locked"; twice in a private session where the secret store never
// answers ("silent" for the waiting calls, "silent-async" for the others); and once with no
// session bus at all ("none"). Each suite skips itself in the other settings.
#include "SilentSecrets.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "library/Keychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <vector>

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The value of the "server" attribute. It has to equal the service name Keychain stores under, or
// secret-tool would look for items that Keychain never wrote.
const QString kService = QStringLiteral("com.morvane.VantilePlex");

// What the other secret-store client on the system (secret-tool, a second process) sees.
struct Tool {
    // Stays -1 when the tool could not be started, so a check for exit code 0 cannot pass by
    // accident.
    int exitCode = -1;
    QByteArray out;
};

// Runs secret-tool to its end, with input as its standard input, and returns what it printed.
// Being another process, it cannot see values that Keychain merely holds in memory, which is why
// the tests use it to tell what really reached the store.
Tool secretTool(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForStarted(5000)) return {};
    process.write(input);
    // "secret-tool store" reads the secret up to the end of its input. Without closing the channel
    // it would keep waiting for more, and the call below would sit out its 20 seconds.
    process.closeWriteChannel();
    process.waitForFinished(20000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

// The item's attributes as QtKeychain writes them.
QStringList attributes(const QString& account) {
    return {QStringLiteral("user"), account, QStringLiteral("server"), kService};
}

// Prints the bare secret with no line end when the output is not a terminal, so callers can
// compare out byte for byte, spaces included.
Tool lookup(const QString& account) {
    return secretTool(QStringList{QStringLiteral("lookup")} + attributes(account));
}

// Counts items by the heading that "search --all" prints for an item, its object path in square
// brackets. Other lines, such as the label and the secret, do not start with "[/". An account with
// no item gives 0.
int itemCount(const QString& account) {
    const Tool tool =
        secretTool(QStringList{QStringLiteral("search"), QStringLiteral("--all")} + attributes(account));
    int count = 0;
    for (const QByteArray& line : tool.out.split('\n'))
        count += line.startsWith("[/") ? 1 : 0;
    return count;
}

bool secretServiceOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The order matters: without a connection, interface() returns null, and the call after it
    // would go through that null pointer.
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// An unset variable reads as an empty array and matches no mode, so running the program by hand
// without it skips the tests instead of touching the user's own secret store.
bool mode(const char* wanted) {
    return qgetenv("VANTILE_KEYCHAIN_TEST") == wanted;
}

// Collects what the keychain logs while it lives.
class KeychainLog {
public:
    // The message handler is a plain function pointer shared by the whole process, so the lines
    // live in static members and two of these objects must not overlap. Clearing first keeps lines
    // of an earlier test out of this one's counts.
    KeychainLog() {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&KeychainLog::handle);
    }
    // Later tests log through the earlier handler again; the collected lines stay until the next
    // object clears them.
    ~KeychainLog() { qInstallMessageHandler(m_previous); }
    KeychainLog(const KeychainLog&) = delete;
    KeychainLog& operator=(const KeychainLog&) = delete;

    struct Line {
        QtMsgType type;
        QString text;
    };
    // Returns a copy made under the lock, so a test can walk through it while another thread is
    // still logging.
    std::vector<Line> lines() const {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    // Qt calls this on the thread that logs, hence the lock. Messages of other categories are
    // dropped rather than passed on, so they neither disturb the line counts nor show up while
    // this handler is installed.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (qstrcmp(context.category, "com.morvane.vantile.keychain") != 0) return;
        QMutexLocker lock(&s_mutex);
        s_lines.push_back({type, text});
    }
    static inline QMutex s_mutex;
    static inline std::vector<Line> s_lines;
    QtMessageHandler m_previous = nullptr;
};

// ---------------------------------------------------------------- with a Secret Service

class KeychainWithService : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so in the other modes no
    // test of this suite calls Keychain.
    void SetUp() override {
        if (!mode("service")) GTEST_SKIP() << "runs inside with-keyring (VANTILE_KEYCHAIN_TEST=service)";
        ASSERT_TRUE(secretServiceOnBus()) << "with-keyring should have started a Secret Service";
    }
};

TEST_F(KeychainWithService, OverwriteKeepsOneItemWithTheNewestValue) {
    const QString account = QStringLiteral("plexToken");
    EXPECT_TRUE(Keychain::set(QStringLiteral("first-token"), account));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("first-token"));
    EXPECT_TRUE(Keychain::set(QStringLiteral("second-token"), account));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("second-token"));

    // get could be answered from memory, so the rest is checked from outside: a second item beside
    // the first would make the count 2, and lookup shows which value was kept.
    EXPECT_EQ(itemCount(account), 1);
    const Tool other = lookup(account);
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_EQ(other.out, QByteArray("second-token"));
}

TEST_F(KeychainWithService, AnEmptyValueDeletesTheItem) {
    const QString account = QStringLiteral("ticketDevice");
    ASSERT_TRUE(Keychain::set(QStringLiteral("device-1234"), account));
    ASSERT_EQ(itemCount(account), 1);

    // A null string counts as empty here. The result is checked both through Keychain and by
    // counting, since an item left in the store would come back on the next run.
    EXPECT_TRUE(Keychain::set(QString(), account));
    EXPECT_EQ(Keychain::get(account), std::nullopt);
    EXPECT_EQ(itemCount(account), 0);
    // Deleting what is not there is fine too.
    EXPECT_TRUE(Keychain::set(QString(), account));
    EXPECT_TRUE(Keychain::set(QString(), QStringLiteral("never-set")));
}

TEST_F(KeychainWithService, ValuesAreStoredByteExact) {
    // These are values that trimming, line-end conversion or a wrong text encoding would change.
    // The one blank must not be taken for an empty value, which would delete the item.
    const std::vector<QString> values = {
        QStringLiteral("  leading and trailing spaces  "),
        QStringLiteral(" "),
        QStringLiteral("tab\tnew line\ncarriage\r"),
        QStringLiteral("ünïcødé ✓ 🎬 \u00a0no-break"),
        QString(4096, QLatin1Char('k')),
    };
    int n = 0;
    for (const QString& value : values) {
        // Names the value in failure messages, cut to 40 characters so that the one with 4096 does
        // not flood the output.
        SCOPED_TRACE(value.left(40).toStdString());
        // One account for each value, exact-0 to exact-4, so no check can be met by what an
        // earlier round left behind.
        const QString account = QStringLiteral("exact-%1").arg(n++);
        ASSERT_TRUE(Keychain::set(value, account));
        EXPECT_EQ(Keychain::get(account), value);
        // QString holds UTF-16 while the tool prints UTF-8, so the expected value is converted
        // before comparing.
        EXPECT_EQ(lookup(account).out, value.toUtf8());
    }
}

TEST_F(KeychainWithService, AnAccountNeverSetHasNoValue) {
    EXPECT_EQ(Keychain::get(QStringLiteral("tmdb-never-set")), std::nullopt);
}

TEST_F(KeychainWithService, AnItemWrittenElsewhereIsRead) {
    const QString account = QStringLiteral("from-outside");
    // Keychain has not seen this account before, so its answer has to come from the store. The
    // outer spaces show that reading does not trim, and the "type" attribute marks the secret as
    // plain text rather than base64.
    ASSERT_EQ(secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=outside")} +
                             attributes(account) +
                             QStringList{QStringLiteral("type"), QStringLiteral("plaintext")},
                         " outside value ")
                  .exitCode,
              0);
    EXPECT_EQ(Keychain::get(account), QStringLiteral(" outside value "));
}

TEST_F(KeychainWithService, StoredBytesThatAreNotUtf8ReadAsAbsent) {
    // A binary item (as QtKeychain writes one: base64 text, type "base64") holding bytes that are
    // not UTF-8.
    const QString account = QStringLiteral("not-utf8");
    // The stored secret is the valid text "//6A"; the bytes become invalid only after base64
    // decoding, as 0xff never occurs in UTF-8. The read must then give no value rather than a
    // string with replacement characters.
    ASSERT_EQ(secretTool(QStringList{QStringLiteral("store"), QStringLiteral("--label=binary")} +
                             attributes(account) +
                             QStringList{QStringLiteral("type"), QStringLiteral("base64")},
                         QByteArray("\xff\xfe\x80", 3).toBase64())
                  .exitCode,
              0);
    EXPECT_EQ(Keychain::get(account), std::nullopt);
}

TEST_F(KeychainWithService, ARefusedWriteKeepsTheOldItemAndTheNewValueWinsForTheRun) {
    const QString account = QStringLiteral("refused");
    ASSERT_TRUE(Keychain::set(QStringLiteral("old"), account));
    // A NUL cannot go through the Secret Service's text interface, so the store refuses it.
    const QString unstorable = QStringLiteral("new") + QChar(0) + QStringLiteral("value");
    // A refused write returns false, yet the new value answers reads from memory. The store and
    // this run therefore disagree on purpose: get gives the new value, while another process still
    // sees "old".
    EXPECT_FALSE(Keychain::set(unstorable, account));
    EXPECT_EQ(Keychain::get(account), unstorable);
    EXPECT_EQ(lookup(account).out, QByteArray("old"));

    // A later write that the store accepts ends the disagreement: the value held in memory must
    // not hide the newer one.
    EXPECT_TRUE(Keychain::set(QStringLiteral("newest"), account));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("newest"));
    EXPECT_EQ(lookup(account).out, QByteArray("newest"));
}

// Four threads each write and read back their own account five times, so a wrong answer means that
// calls were mixed up between threads, not that two writers raced for one item.
TEST_F(KeychainWithService, CallsFromManyThreadsWhileTheMainThreadIsBlocked) {
    std::vector<QThread*> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.push_back(QThread::create([t, &failures] {
            for (int i = 0; i < 5; ++i) {
                const QString account = QStringLiteral("thread-%1").arg(t);
                const QString value = QStringLiteral("value %1.%2").arg(t).arg(i);
                // The assertions stay on the main thread; the workers just count. A failed set
                // skips the get, so one round adds at most 1 and the total cannot exceed 20.
                if (!Keychain::set(value, account) || Keychain::get(account) != value) ++failures;
            }
        }));
        threads.back()->start();
    }
    for (QThread* thread : threads) {
        thread->wait(); // the main thread runs no event loop meanwhile
        // A QThread must not be destroyed while it runs, so the delete has to follow the wait.
        delete thread;
    }
    EXPECT_EQ(failures.load(), 0);
    // The inner loop ends at i = 4, so thread 2, for example, must leave "value 2.4" in the store.
    // An older number would mean that writes of one thread overtook each other.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(lookup(QStringLiteral("thread-%1").arg(t)).out,
                  QStringLiteral("value %1.4").arg(t).toUtf8());
}

// store() and fetch() answer a value set this run from memory at once, and reach the store in
// the order they were made.
TEST_F(KeychainWithService, StoreAndFetchReachTheStoreInOrder) {
    const QString account = QStringLiteral("async");
    // Neither write is awaited before the next call, so both may still be under way when fetch is
    // made. It must answer with the newer value, already finished, without the event loop having
    // run.
    const QFuture<bool> first = Keychain::store(QStringLiteral("first"), account);
    const QFuture<bool> second = Keychain::store(QStringLiteral("second"), account);
    const QFuture<std::optional<QString>> now = Keychain::fetch(account);
    ASSERT_TRUE(now.isFinished());
    EXPECT_EQ(now.result(), QStringLiteral("second"));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("second"));

    EXPECT_TRUE(awaitFuture(first).result());
    EXPECT_TRUE(awaitFuture(second).result());
    // Had the two writes arrived in the other order, the store would now hold "first" although
    // both reported success.
    EXPECT_EQ(itemCount(account), 1);
    EXPECT_EQ(lookup(account).out, QByteArray("second"));
    // Nothing is held any more: this one asks the store.
    EXPECT_EQ(awaitFuture(Keychain::fetch(account)).result(), QStringLiteral("second"));

    // A deletion is held like a value: a fetch made before it reaches the store must not bring
    // back "second".
    const QFuture<bool> gone = Keychain::store(QString(), account);
    const QFuture<std::optional<QString>> afterDelete = Keychain::fetch(account);
    ASSERT_TRUE(afterDelete.isFinished());
    EXPECT_EQ(afterDelete.result(), std::nullopt);
    EXPECT_TRUE(awaitFuture(gone).result());
    EXPECT_EQ(itemCount(account), 0);
    EXPECT_EQ(awaitFuture(Keychain::fetch(account)).result(), std::nullopt);
    EXPECT_EQ(awaitFuture(Keychain::fetch(QStringLiteral("async-never-set"))).result(), std::nullopt);
}

TEST_F(KeychainWithService, CachedAnswersWhatWasLastReadOrSet) {
    const QString account = QStringLiteral("cached");
    // The outer optional tells whether an answer is known, the inner one whether there is an item.
    // This is "known, and no item"; in_place is needed because initializing from nullopt would
    // leave the outer one empty, which means "never asked".
    const std::optional<std::optional<QString>> noItem{std::in_place};
    // Looks with secret-tool because a read through Keychain would itself leave an answer behind
    // and spoil the "never asked" check that follows.
    ASSERT_EQ(lookup(account).out, QByteArray());       // nothing there yet
    EXPECT_EQ(Keychain::cached(account), std::nullopt); // never asked
    EXPECT_EQ(awaitFuture(Keychain::fetch(account)).result(), std::nullopt);
    EXPECT_EQ(Keychain::cached(account), noItem); // read: no item

    const QFuture<bool> written = Keychain::store(QStringLiteral("set"), account);
    EXPECT_EQ(Keychain::cached(account), std::optional<QString>(QStringLiteral("set"))); // at once
    EXPECT_TRUE(awaitFuture(written).result());
    EXPECT_EQ(Keychain::cached(account), std::optional<QString>(QStringLiteral("set")));

    // After a deletion the answer is "no item", not "unknown", so a caller need not ask the store
    // again.
    ASSERT_TRUE(Keychain::set(QString(), account));
    EXPECT_EQ(Keychain::cached(account), noItem);
}

// ---------------------------------------------------------------- with a locked collection

bool lockLoginCollection() {
    // Calls Lock of the Secret Service on the login collection, the one this keyring's items are
    // expected in. After that, writing needs an unlock prompt, which nobody in the test session
    // answers.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // Lock takes an array of object paths, D-Bus type "ao". A plain string list would be sent as
    // "as" and not match the method.
    call << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    // True means that the service replied without an error; an error message or a failed call
    // gives false.
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

class KeychainLockedCollection : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mode("locked")) GTEST_SKIP() << "runs inside with-keyring (VANTILE_KEYCHAIN_TEST=locked)";
        ASSERT_TRUE(secretServiceOnBus()) << "with-keyring should have started a Secret Service";
    }
};

// With no one to answer the unlock prompt, the store refuses both writing and deleting.
TEST_F(KeychainLockedCollection, RefusesWritesAndDeletionsAndTheRunKeepsTheNewestValue) {
    const QString account = QStringLiteral("plexToken");
    // Written before locking, so that there is an item for the later write and deletion to be
    // refused on.
    ASSERT_TRUE(Keychain::set(QStringLiteral("old-token"), account));
    ASSERT_TRUE(lockLoginCollection());
    // Created after the preparation, so the two lines expected below can come from the refused
    // write and the refused deletion alone.
    KeychainLog log;

    EXPECT_FALSE(Keychain::set(QStringLiteral("new-token"), account));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("new-token"));

    // The item is still there, locked: the deletion is not reported as done, and for this run
    // the account reads as deleted.
    EXPECT_FALSE(Keychain::set(QString(), account));
    EXPECT_EQ(Keychain::get(account), std::nullopt);
    // Searching goes by attributes, which can be read while the collection is locked, so the item
    // can be counted without its secret.
    EXPECT_EQ(itemCount(account), 1);

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0].text,
        QStringLiteral("Keychain refused plexToken (status 4); keeping it in memory for this run only"));
    EXPECT_TRUE(lines[1].text.contains(account)) << lines[1].text.toStdString();
    // Both values, "old-token" and "new-token", contain "-token". The account name plexToken,
    // which the lines are meant to show, has no hyphen and so does not trip these checks.
    for (const auto& line : lines) {
        EXPECT_TRUE(line.type == QtWarningMsg || line.type == QtCriticalMsg);
        EXPECT_FALSE(line.text.contains(QStringLiteral("token-"))) << line.text.toStdString();
        EXPECT_FALSE(line.text.contains(QStringLiteral("-token"))) << line.text.toStdString();
    }
}

TEST_F(KeychainLockedCollection, ARefusedStoreIsLoggedWithoutTheValueAndHeldForTheRun) {
    // Locks for itself instead of relying on the test before, so it also holds when run alone.
    ASSERT_TRUE(lockLoginCollection());
    KeychainLog log;
    const QFuture<bool> stored = Keychain::store(QStringLiteral("async-token-value"), QStringLiteral("tmdb"));
    EXPECT_FALSE(awaitFuture(stored).result());
    // The refused value still answers the fetch, so a failed store future does not mean that the
    // value is lost for this run.
    EXPECT_EQ(awaitFuture(Keychain::fetch(QStringLiteral("tmdb"))).result(),
              QStringLiteral("async-token-value"));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("Keychain refused tmdb (status ")))
        << lines[0].text.toStdString();
    EXPECT_FALSE(lines[0].text.contains(QStringLiteral("async-token-value")));
}

// ---------------------------------------------------------------- with a store that never answers

TEST(KeychainWithSilentService, ACallGivesUpAndLaterCallsDoNotQueueBehindIt) {
    if (!mode("silent")) GTEST_SKIP() << "runs in a private D-Bus session (VANTILE_KEYCHAIN_TEST=silent)";
    // The silent service has to own its name before Keychain first asks, so that requests reach
    // something that takes them and never replies.
    ASSERT_TRUE(startSilentSecretService());

    KeychainLog log;
    QElapsedTimer clock;
    clock.start();
    // The set waits out its full time and fails; the get after it is answered from the value held
    // in memory. The time taken below is therefore about one time-out, not two.
    EXPECT_FALSE(Keychain::set(QStringLiteral("the-value"), QStringLiteral("plexToken")));
    EXPECT_EQ(Keychain::get(QStringLiteral("plexToken")), QStringLiteral("the-value"));
    // restart returns the time so far and begins again at zero, so the next check measures the two
    // later calls alone.
    const qint64 firstCall = clock.restart();

    // The first request is still waiting for its answer; these fail at once instead of waiting
    // their own full time behind it.
    EXPECT_EQ(Keychain::get(QStringLiteral("tmdb")), std::nullopt);
    EXPECT_FALSE(Keychain::set(QStringLiteral("other"), QStringLiteral("ticketDevice")));
    // The limit is relative, so it does not depend on how long the time-out is: if the first call
    // took 10 seconds, the two later ones together must stay under 5.
    EXPECT_LT(clock.elapsed(), firstCall / 2);

    const auto lines = log.lines();
    // Three requests failed, the read of tmdb among them, but just two lines are expected.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0].text,
        QStringLiteral("Keychain refused plexToken (status 7); keeping it in memory for this run only"));
}

// Nothing waits on a store that never answers: the calls return at once, a value set answers
// from memory, and the event loop turns until the requests give up.
TEST(KeychainWithSilentService, StoreAndFetchReturnAtOnceAndTheEventLoopTurnsUntilTheyGiveUp) {
    if (!mode("silent-async"))
        GTEST_SKIP() << "runs in a private D-Bus session (VANTILE_KEYCHAIN_TEST=silent-async)";
    ASSERT_TRUE(startSilentSecretService());

    KeychainLog log;
    const QFuture<std::optional<QString>> read = Keychain::fetch(QStringLiteral("tmdb"));
    const QFuture<bool> written = Keychain::store(QStringLiteral("the-value"), QStringLiteral("plexToken"));
    // Both must still be open here: a finished future would mean that the call had waited, or had
    // failed before the service could be slow.
    EXPECT_FALSE(read.isFinished());
    EXPECT_FALSE(written.isFinished());
    const QFuture<std::optional<QString>> held = Keychain::fetch(QStringLiteral("plexToken"));
    // The write has not been answered, yet its value can already be read, because it is held from
    // the moment of the call.
    ASSERT_TRUE(held.isFinished());
    EXPECT_EQ(held.result(), QStringLiteral("the-value"));
    EXPECT_EQ(Keychain::get(QStringLiteral("plexToken")), QStringLiteral("the-value"));

    // The requests give up after the store's time-out, about a thousand ticks.
    const int ticks = ticksUntil([&] { return read.isFinished() && written.isFinished(); });
    // Shows that the event loop kept turning while the requests waited. A call that blocked the
    // thread until the time-out would leave just a few ticks.
    EXPECT_GT(ticks, 100);
    EXPECT_EQ(read.result(), std::nullopt);
    EXPECT_EQ(Keychain::cached(QStringLiteral("tmdb")), std::nullopt); // a read that failed is not an answer
    EXPECT_FALSE(written.result());
    const auto lines = log.lines();
    // One line for two failed requests: the refused write is logged, the failed read is not.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].text,
        QStringLiteral("Keychain refused plexToken (status 7); keeping it in memory for this run only"));
    EXPECT_EQ(Keychain::get(QStringLiteral("plexToken")), QStringLiteral("the-value"));

    // With requests still unanswered, a new one fails at once instead of queueing behind them.
    const QFuture<bool> later = Keychain::store(QStringLiteral("other"), QStringLiteral("ticketDevice"));
    // Finished as soon as it is returned, without another turn of the event loop.
    ASSERT_TRUE(later.isFinished());
    EXPECT_FALSE(later.result());
}

// ---------------------------------------------------------------- with no secret store at all

class KeychainWithoutService : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mode("none")) GTEST_SKIP() << "runs with no session bus (VANTILE_KEYCHAIN_TEST=none)";
        // The reverse of the other suites' check: a reachable bus could lead to a real store, and
        // the refusals expected below would not happen.
        ASSERT_FALSE(QDBusConnection::sessionBus().isConnected());
    }
};

TEST_F(KeychainWithoutService, ARefusedValueIsHeldInMemoryAndLoggedWithoutTheValue) {
    KeychainLog log;
    const QString account = QStringLiteral("plexToken");
    const QString secret = QStringLiteral("s3cret-token-value");
    EXPECT_FALSE(Keychain::set(secret, account));
    EXPECT_EQ(Keychain::get(account), secret);

    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // With no store at all the refusal is logged as critical; the locked-collection test also
    // accepts a warning.
    EXPECT_EQ(lines[0].type, QtCriticalMsg);
    EXPECT_EQ(
        lines[0].text,
        QStringLiteral("Keychain refused plexToken (status 5); keeping it in memory for this run only"));
    EXPECT_FALSE(lines[0].text.contains(secret));

    // Deleting needs no store: it succeeds and clears the value held in memory.
    EXPECT_TRUE(Keychain::set(QString(), account));
    EXPECT_EQ(Keychain::get(account), std::nullopt);
    // Still the one line of the refused write: the deletion and the reads add none.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(KeychainWithoutService, TheNewestValueWins) {
    const QString account = QStringLiteral("tmdb");
    EXPECT_FALSE(Keychain::set(QStringLiteral("  key one  "), account));
    // Both writes are refused, so the second value has to replace the first in memory, blanks
    // kept. The other account must stay without a value, as what is held belongs to one account.
    EXPECT_FALSE(Keychain::set(QStringLiteral("  key two  "), account));
    EXPECT_EQ(Keychain::get(account), QStringLiteral("  key two  "));
    EXPECT_EQ(Keychain::get(QStringLiteral("ticketDevice")), std::nullopt);
    // Held values last as long as the process, so this leaves tmdb clean for tests that run after
    // it.
    EXPECT_TRUE(Keychain::set(QString(), account));
}

TEST_F(KeychainWithoutService, ARefusedStoreIsHeldInMemoryAndADeletionNeedsNoStore) {
    KeychainLog log;
    const QString account = QStringLiteral("ticketDevice");
    // The future reports the store's refusal, not the loss of the value: the fetch that follows
    // still returns it.
    EXPECT_FALSE(awaitFuture(Keychain::store(QStringLiteral("device-1"), account)).result());
    EXPECT_EQ(awaitFuture(Keychain::fetch(account)).result(), QStringLiteral("device-1"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(
        log.lines()[0].text,
        QStringLiteral("Keychain refused ticketDevice (status 5); keeping it in memory for this run only"));

    // As with set, an empty value succeeds without a store, since there is no item to remove. Both
    // the fetch and the waiting get must then agree that nothing is held.
    EXPECT_TRUE(awaitFuture(Keychain::store(QString(), account)).result());
    EXPECT_EQ(awaitFuture(Keychain::fetch(account)).result(), std::nullopt);
    EXPECT_EQ(Keychain::get(account), std::nullopt);
}

TEST_F(KeychainWithoutService, AnAccountNeverSetHasNoValue) {
    KeychainLog log;
    EXPECT_EQ(Keychain::get(QStringLiteral("never-set")), std::nullopt);
    // A read that finds no store gives no value and stays silent; refused writes are what gets
    // logged.
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
