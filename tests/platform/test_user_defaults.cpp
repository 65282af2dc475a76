/*
 * Exercises UserDefaults, a store of typed values kept in one JSON file, mostly by writing with
 * one instance and reading with a second one on the same path. Since changes reach the disk later
 * than set() returns, a test either calls flush() or lets the writing instance go out of scope
 * before it looks at the file. The tests cover which types are kept, refused or converted, how
 * writes behave across threads and while the disk is slow or failing, and what happens to files
 * that cannot be read. The last test covers the shared standard() instance.
 */
#include "HeldSink.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.path() + QStringLiteral("/defaults.json"); }
    // The pattern leaves the end of the name open, because it holds the time of the move.
    QStringList asideFiles() const {
        return QDir(m_dir.path()).entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
    }
    // Hidden files are listed too, so a leftover temporary whose name starts with a dot does not
    // go unnoticed.
    QStringList allFiles() const {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// Holds the zero byte and sequences that are not UTF-8, so the data comes back whole only if it is
// not treated as text on its way through JSON.
QByteArray allBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

struct RoundTrip {
    const char* name;
    QVariant value;
};

TEST_F(UserDefaultsTest, EveryTypeSurvivesARestart) {
    // The 250 at the end are milliseconds, so a format that stops at whole seconds fails the date
    // case.
    const QDateTime withMs = QDateTime::fromMSecsSinceEpoch(1714557600250, Qt::UTC);
    // Many values here are ones a plain JSON number would lose. 2^53 + 1 is 9007199254740993,
    // which a double rounds to 9007199254740992; NaN and infinity have no JSON form at all; 3.0
    // could come back as the integer 3. The name of each case is also its key in the store.
    const std::vector<RoundTrip> cases = {
        {"true", true},
        {"false", false},
        {"zero", qint64(0)},
        {"negative", qint64(-42)},
        {"int64 max", std::numeric_limits<qint64>::max()},
        {"int64 min", std::numeric_limits<qint64>::min()},
        {"2^53 + 1", qint64(9007199254740993LL)},
        {"3.0", 3.0},
        {"0.1", 0.1},
        {"-0.0", -0.0},
        {"double max", std::numeric_limits<double>::max()},
        {"denormal", std::numeric_limits<double>::denorm_min()},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"empty string", QString()},
        {"text", QStringLiteral("  héllo ✓ \"quoted\"\n\ttab 🎬 ")},
        {"string that looks like a number", QStringLiteral("1")},
        {"all bytes", allBytes()},
        {"empty data", QByteArray()},
        {"date", withMs},
        {"empty array", QVariantList()},
        {"empty dictionary", QVariantMap()},
        {"array", QVariantList{qint64(1), 1.0, QStringLiteral("a"), QByteArray("\x00\xff", 2), withMs,
                               QVariantList{true}, QVariantMap{{QStringLiteral("k"), 2.5}}}},
        {"dictionary", QVariantMap{{QStringLiteral("plain"), qint64(7)},
                                   {QStringLiteral("nested"),
                                    QVariantMap{{QStringLiteral("deep"), QVariantList{false, 0.5}}}},
                                   {QString(), QStringLiteral("empty key")}}},
    };

    {
        // There is no flush(): the end of this block destroys the writer, and the test relies on
        // its pending changes being on disk by then.
        UserDefaults writer(path());
        for (const auto& c : cases)
            writer.set(QString::fromUtf8(c.name), c.value);
    }
    UserDefaults reader(path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant back = reader.value(QString::fromUtf8(c.name));
        // NaN is unequal to itself under ==, so the comparison goes through sameValue().
        EXPECT_TRUE(UserDefaults::sameValue(back, c.value))
            << back.typeName() << " " << qPrintable(back.toString());
    }
    EXPECT_EQ(reader.date(QStringLiteral("date")).toMSecsSinceEpoch(), 1714557600250);
    EXPECT_EQ(reader.integer(QStringLiteral("int64 min")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(reader.data(QStringLiteral("all bytes")), allBytes());
}

TEST_F(UserDefaultsTest, SetNormalisesNumbersListsAndDates) {
    UserDefaults defaults(path());
    defaults.set(QStringLiteral("int"), 5);
    defaults.set(QStringLiteral("uint"), 5u);
    defaults.set(QStringLiteral("long"), QVariant::fromValue(5L));
    defaults.set(QStringLiteral("ulonglong"), QVariant::fromValue(quint64(5)));
    defaults.set(QStringLiteral("short"), QVariant::fromValue(short(5)));
    defaults.set(QStringLiteral("float"), 0.5f);
    defaults.set(QStringLiteral("strings"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    // 12:00 at two hours ahead of UTC is 10:00 UTC, which is what must be read back below. The
    // moment is kept, the offset is not.
    defaults.set(QStringLiteral("local date"),
                 QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::OffsetFromUTC, 2 * 3600));

    for (const char* key : {"int", "uint", "long", "ulonglong", "short"}) {
        SCOPED_TRACE(key);
        // The type is checked as well as the number, since integer() alone would not show which
        // type the stored value has.
        EXPECT_EQ(defaults.value(QString::fromUtf8(key)).typeId(), QMetaType::LongLong);
        EXPECT_EQ(defaults.integer(QString::fromUtf8(key)), 5);
    }
    EXPECT_EQ(defaults.value(QStringLiteral("float")).typeId(), QMetaType::Double);
    EXPECT_EQ(defaults.array(QStringLiteral("strings")),
              (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));

    // The first store stays alive here, so its changes must be pushed to disk before the second
    // one reads the file.
    defaults.flush();
    UserDefaults fresh(path());
    const QDateTime date = fresh.date(QStringLiteral("local date"));
    EXPECT_EQ(date, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(date.timeSpec(), Qt::UTC);
}

TEST_F(UserDefaultsTest, MissingOrMistypedValuesReadAsTheFallback) {
    UserDefaults defaults(path());
    // The text and the data both hold "1" on purpose: a lenient conversion would turn them into
    // true or 1 instead of giving the fallback.
    defaults.set(QStringLiteral("string"), QStringLiteral("1"));
    defaults.set(QStringLiteral("bool"), true);
    defaults.set(QStringLiteral("int"), 3);
    defaults.set(QStringLiteral("double"), 3.0);
    defaults.set(QStringLiteral("data"), QByteArray("1"));
    defaults.set(QStringLiteral("array"), QVariantList{qint64(1)});
    defaults.set(QStringLiteral("dict"), QVariantMap{{QStringLiteral("a"), qint64(1)}});
    defaults.set(QStringLiteral("date"), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));

    // One millisecond after the stored date, so the fallback cannot be mistaken for the stored
    // value.
    const QDateTime fallbackDate = QDateTime::fromMSecsSinceEpoch(1, Qt::UTC);
    const QVariantList fallbackList{QStringLiteral("fallback")};
    const QVariantMap fallbackMap{{QStringLiteral("fallback"), true}};
    // Each getter is tried on each key except the one of its own type, and on a missing key. The
    // fallbacks differ from the stored values, so a value that slips through shows up.
    for (const char* name : {"string", "bool", "int", "double", "data", "array", "dict", "date", "missing"}) {
        SCOPED_TRACE(name);
        const QString key = QString::fromUtf8(name);
        const QByteArray n(name);
        if (n != "bool") {
            EXPECT_TRUE(defaults.boolValue(key, true)) << "boolValue";
        }
        if (n != "int") {
            EXPECT_EQ(defaults.integer(key, -7), -7) << "integer";
        }
        // The int key is left out as well, because doubleValue() accepts an Int; that case is
        // checked after the loop.
        if (n != "double" && n != "int") {
            EXPECT_EQ(defaults.doubleValue(key, -7.5), -7.5) << "doubleValue";
        }
        if (n != "string") {
            EXPECT_EQ(defaults.string(key, QStringLiteral("fb")), QStringLiteral("fb")) << "string";
        }
        if (n != "data") {
            EXPECT_EQ(defaults.data(key, "fb"), QByteArray("fb")) << "data";
        }
        if (n != "date") {
            EXPECT_EQ(defaults.date(key, fallbackDate), fallbackDate) << "date";
        }
        if (n != "array") {
            EXPECT_EQ(defaults.array(key, fallbackList), fallbackList) << "array";
        }
        if (n != "dict") {
            EXPECT_EQ(defaults.dictionary(key, fallbackMap), fallbackMap) << "dictionary";
        }
    }
    EXPECT_FALSE(defaults.value(QStringLiteral("missing")).isValid());
    EXPECT_FALSE(defaults.contains(QStringLiteral("missing")));
    // The one conversion: an Int reads as a Double, a Double never as an Int.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("int")), 3.0);
    EXPECT_EQ(defaults.integer(QStringLiteral("double"), -1), -1);
}

TEST_F(UserDefaultsTest, TypedKeysReadTheirOwnFallbackAndWriteWhatTheRawFormWrites) {
    UserDefaults defaults(path());
    const DefaultsKey<bool> flag{QStringLiteral("flag"), true};
    const DefaultsKey<QString> text{QStringLiteral("text"), QStringLiteral("fb")};
    const DefaultsKey<QStringList> names{QStringLiteral("names"), {QStringLiteral("fb")}};

    // Missing, then of another type: the key's fallback.
    EXPECT_TRUE(defaults.get(flag));
    EXPECT_EQ(defaults.get(text), QStringLiteral("fb"));
    EXPECT_EQ(defaults.get(names), QStringList{QStringLiteral("fb")});
    defaults.set(QStringLiteral("flag"), QStringLiteral("no"));
    defaults.set(QStringLiteral("text"), false);
    defaults.set(QStringLiteral("names"), QStringLiteral("a"));
    EXPECT_TRUE(defaults.get(flag));
    EXPECT_EQ(defaults.get(text), QStringLiteral("fb"));
    EXPECT_EQ(defaults.get(names), QStringList{QStringLiteral("fb")});
    // A list of names holds text only.
    defaults.set(QStringLiteral("names"), QVariantList{QStringLiteral("a"), qint64(1)});
    EXPECT_EQ(defaults.get(names), QStringList{QStringLiteral("fb")});
    // An empty list contains nothing that is not text, so it reads as an empty list and not as the
    // fallback.
    defaults.set(QStringLiteral("names"), QVariantList{});
    EXPECT_EQ(defaults.get(names), QStringList());

    // Written under the key's name, in the same stored form as an untyped write.
    defaults.set(flag, false);
    defaults.set(text, QStringLiteral("a"));
    defaults.set(names, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(defaults.value(QStringLiteral("flag")), QVariant(false));
    EXPECT_EQ(defaults.value(QStringLiteral("text")), QVariant(QStringLiteral("a")));
    EXPECT_EQ(defaults.value(QStringLiteral("names")),
              QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(defaults.get(flag));
    EXPECT_EQ(defaults.get(names), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // value() takes a typed key too and gives the stored form, a QVariantList, where get() gives a
    // QStringList.
    EXPECT_EQ(defaults.value(names), defaults.value(QStringLiteral("names")));
    defaults.remove(text);
    EXPECT_FALSE(defaults.contains(QStringLiteral("text")));
}

TEST_F(UserDefaultsTest, OtherTypesAreRefusedAndLeaveTheStoredValue) {
    UserDefaults defaults(path());
    defaults.set(QStringLiteral("key"), QStringLiteral("kept"));
    defaults.flush();
    const QByteArray before = readFile(path());
    ASSERT_FALSE(before.isEmpty());

    // Besides types the store does not know, these are known types with values out of range: a
    // quint64 of 2^64 - 1, above the largest qint64; an invalid date; a year of five digits; half
    // of a surrogate pair, which is not valid text. In the last two, one bad element is enough to
    // refuse the whole list or map.
    const std::vector<QVariant> refused = {
        QUrl(QStringLiteral("https://example.com")),
        QSize(1, 2),
        QVariantHash{{QStringLiteral("a"), 1}},
        QVariant::fromValue(std::numeric_limits<quint64>::max()),
        QDateTime(),
        QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC),
        QString(QChar(0xD800)),
        QVariantList{qint64(1), QUrl(QStringLiteral("file:///x"))},
        QVariantMap{{QStringLiteral("a"), QSize(1, 1)}},
    };
    for (const QVariant& value : refused) {
        SCOPED_TRACE(value.typeName());
        defaults.set(QStringLiteral("key"), value);
        EXPECT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("kept"));
    }
    defaults.flush();
    // Compares the bytes of the file, so a refused value may not leave a trace under any key.
    EXPECT_EQ(readFile(path()), before);
}

TEST_F(UserDefaultsTest, RemoveAndAnInvalidValueDeleteTheKey) {
    {
        UserDefaults defaults(path());
        defaults.set(QStringLiteral("a"), 1);
        defaults.set(QStringLiteral("b"), 2);
        defaults.set(QStringLiteral("c"), 3);
        defaults.remove(QStringLiteral("a"));
        defaults.set(QStringLiteral("b"), QVariant());
        EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
        EXPECT_FALSE(defaults.contains(QStringLiteral("b")));
    }
    UserDefaults fresh(path());
    EXPECT_FALSE(fresh.contains(QStringLiteral("a")));
    EXPECT_FALSE(fresh.contains(QStringLiteral("b")));
    // The untouched key shows that the file was written at all; without it, a store that saved
    // nothing would pass the two checks above.
    EXPECT_EQ(fresh.integer(QStringLiteral("c")), 3);
}

TEST_F(UserDefaultsTest, ChangingOnlyTheTypeIsAChange) {
    {
        UserDefaults defaults(path());
        defaults.set(QStringLiteral("n"), 3);
        // 3 and 3.0 are equal as numbers. A test for changes that compared only numbers would skip
        // this write, and the key would still be a LongLong after the restart.
        defaults.set(QStringLiteral("n"), 3.0);
    }
    EXPECT_EQ(UserDefaults(path()).value(QStringLiteral("n")).typeId(), QMetaType::Double);
}

TEST_F(UserDefaultsTest, EveryChangeLeavesOneValidFileAndNoTemporaries) {
    UserDefaults defaults(path());
    for (int i = 0; i < 20; ++i) {
        defaults.set(QStringLiteral("counter"), i);
        defaults.flush();
        QJsonParseError error;
        // The file is parsed after each of the 20 flushes, so a half-written or doubled file is
        // caught at the step that made it.
        QJsonDocument::fromJson(readFile(path()), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << i;
        ASSERT_EQ(UserDefaults(path()).integer(QStringLiteral("counter"), -1), i);
    }
    EXPECT_EQ(allFiles(), QStringList{QStringLiteral("defaults.json")});
}

TEST_F(UserDefaultsTest, WritesFromManyThreadsAllLand) {
    UserDefaults defaults(path());
    std::vector<QThread*> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread writes keys of its own, with values that name the writer: thread 3 at step 7
        // stores 307 under t3.7. As i stays below 100, no two threads share a value. The read of
        // t0.0 mixes reading into the writing; its result does not matter, since the key may not
        // be there yet.
        threads.push_back(QThread::create([&defaults, t] {
            for (int i = 0; i < 25; ++i) {
                defaults.set(QStringLiteral("t%1.%2").arg(t).arg(i), t * 100 + i);
                defaults.integer(QStringLiteral("t0.0"));
            }
        }));
        threads.back()->start();
    }
    // The threads hold the store by reference, so they must end before it is flushed and
    // destroyed. QThread::create() leaves the thread object to the caller, hence the delete.
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    defaults.flush();
    UserDefaults fresh(path());
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(fresh.integer(QStringLiteral("t%1.%2").arg(t).arg(i), -1), t * 100 + i);
}

TEST_F(UserDefaultsTest, AFailedWriteKeepsTheValueForTheRun) {
    // A path that goes through a plain file can never be opened for writing, not even by root,
    // whom folder permissions would not stop.
    ASSERT_TRUE(writeFile(m_dir.path() + QStringLiteral("/blocker"), "a file, not a folder"));
    UserDefaults defaults(m_dir.path() + QStringLiteral("/blocker/defaults.json"));
    defaults.set(QStringLiteral("key"), QStringLiteral("value"));
    defaults.flush();
    EXPECT_EQ(defaults.string(QStringLiteral("key")), QStringLiteral("value"));
}

// The file write is held: set() still returns at once, the value reads back at once, the event
// loop keeps turning, and the changes made meanwhile go to disk together in one later write.
TEST_F(UserDefaultsTest, AChangeNeverWaitsForItsWrite) {
    // Declared before the store, so it is destroyed after it and the sink is still there for the
    // store's last write.
    HeldSink held;
    UserDefaults defaults(path(), held.sink());
    defaults.set(QStringLiteral("a"), 1);
    // Waits until the write of "a" has reached the sink. Otherwise the changes below could join
    // that first write, and the count of two would prove nothing.
    ASSERT_TRUE(held.waitForWrites(1));
    defaults.set(QStringLiteral("b"), 2);
    defaults.set(QStringLiteral("c"), 3);
    defaults.remove(QStringLiteral("a"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
    EXPECT_EQ(defaults.integer(QStringLiteral("c")), 3);
    // The held write has not touched the disk, so the values read above came from memory.
    EXPECT_FALSE(QFileInfo::exists(path()));

    // The second write cannot be seen before the first is let go, and that happens on tick 5.
    // Reaching the end with at least five ticks therefore shows that the event loop ran while the
    // write was held.
    const int ticks = ticksUntil([&] { return held.seen().size() == 2; },
                                 [&](int tick) {
                                     if (tick == 5) held.release();
                                 });
    EXPECT_GE(ticks, 5);
    defaults.flush();
    // Four changes were made but only two writes seen: the first with "a", the second with "b",
    // "c" and the removal together.
    EXPECT_EQ(held.seen().size(), 2);
    UserDefaults fresh(path());
    EXPECT_FALSE(fresh.contains(QStringLiteral("a")));
    EXPECT_EQ(fresh.integer(QStringLiteral("b")), 2);
    EXPECT_EQ(fresh.integer(QStringLiteral("c")), 3);
}

TEST_F(UserDefaultsTest, UnreadableFilesAreMovedAsideAndTheStoreStartsEmpty) {
    // The first three are not a JSON object. The rest break the stored form, in which each value
    // is an object with a single type name: a bare number, an int not written as text, 5.5 and a
    // number above the int64 range, two types at once, an unknown type, a date without a fraction
    // of a second, bad base64. One bad entry spoils the whole file: in the "ok" case "a" is fine,
    // yet it is not kept because "b" is not.
    const std::vector<QByteArray> unreadable = {
        "",
        "not json",
        "[]",
        R"({"a": 5})",
        R"({"a": {"int": 5}})",
        R"({"a": {"int": "5.5"}})",
        R"({"a": {"int": "99999999999999999999"}})",
        R"({"a": {"int": "1", "bool": true}})",
        R"({"a": {"color": "red"}})",
        R"({"a": {"date": "2024-05-01T10:00:00Z"}})",
        R"({"a": {"data": "not base64!"}})",
        R"({"a": {"string": "ok"}, "b": {"array": [5]}})",
        // Text that set() refuses, so it could never be written back: lone surrogates.
        R"({"a": {"string": "x\ud800"}})",
        R"({"a": {"dict": {"\udc00": {"bool": true}}}})",
        R"({"a": {"bool": true}, "\ud800": {"bool": true}})",
    };
    for (const QByteArray& bytes : unreadable) {
        SCOPED_TRACE(bytes.constData());
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/defaults.json");
        ASSERT_TRUE(writeFile(file, bytes));

        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        // The stamp is eight digits, a T, six digits and a Z, with nothing after it when the name
        // is still free.
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^defaults\.json\.unreadable-\d{8}T\d{6}Z$)"))
                        .match(aside.first())
                        .hasMatch())
            << aside.first().toStdString();
        // The file is moved as it was, so its contents can still be recovered by hand.
        EXPECT_EQ(readFile(dir.path() + QLatin1Char('/') + aside.first()), bytes);
        EXPECT_FALSE(QFileInfo::exists(file));

        // Moving the bad file aside must leave the store usable: a new value is written to the old
        // path and read by a new instance.
        defaults.set(QStringLiteral("a"), true);
        defaults.flush();
        EXPECT_TRUE(UserDefaults(file).boolValue(QStringLiteral("a")));
    }
}

TEST_F(UserDefaultsTest, ASecondUnreadableFileDoesNotReplaceTheFirst) {
    ASSERT_TRUE(writeFile(path(), "first"));
    UserDefaults(path()).contains(QStringLiteral("x"));
    // Both moves usually fall within the same second, and the stamp in the name counts whole
    // seconds. The second file therefore needs a name of its own, or it would overwrite the first.
    ASSERT_TRUE(writeFile(path(), "second"));
    UserDefaults(path()).contains(QStringLiteral("x"));

    QStringList contents;
    for (const QString& name : asideFiles())
        contents << QString::fromUtf8(readFile(m_dir.path() + QLatin1Char('/') + name));
    // Sorted because the order of the two names in the folder says nothing about which was moved
    // first.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// Something other than a file where the defaults belong reads as no file, without waiting and
// without reading on: a FIFO (no writer ever comes), a link to /dev/zero (it never ends). The
// store starts empty, nothing is moved aside, and the first change puts a file in its place; the
// device stays as it is.
TEST_F(UserDefaultsTest, AFifoOrADeviceInPlaceOfTheFileReadsAsNoFile) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    {
        UserDefaults defaults(path());
        // Opening a FIFO for reading normally blocks until a writer comes. The question is asked
        // on another thread, so the test can give up after five seconds instead of hanging.
        auto reading = std::async(std::launch::async, [&] { return defaults.contains(QStringLiteral("a")); });
        const bool answered = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // The destructor of a future from std::async waits for its thread, so a reader left
        // blocked would hang the test when the ASSERT below returns. With O_NONBLOCK the open
        // fails at once if nobody is reading, hence the check of fd.
        if (!answered) {
            // Let a blocked reader go: a writer that opens and closes at once.
            const int fd = ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        ASSERT_TRUE(answered) << "the defaults waited on a FIFO";
        EXPECT_FALSE(reading.get());
        EXPECT_TRUE(asideFiles().isEmpty());
        defaults.set(QStringLiteral("a"), true);
        defaults.flush();
    }
    EXPECT_TRUE(QFileInfo(path()).isFile());
    EXPECT_TRUE(UserDefaults(path()).boolValue(QStringLiteral("a")));

    // The file made above must go first, as QFile::link() does not replace an existing name.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path()));
    {
        UserDefaults defaults(path());
        EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
        EXPECT_TRUE(asideFiles().isEmpty());
        defaults.set(QStringLiteral("b"), 2);
    }
    // The write must replace the link itself; written through the link, the data would go to the
    // device and be lost.
    EXPECT_FALSE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(UserDefaults(path()).integer(QStringLiteral("b")), 2);
    struct stat st {};
    ASSERT_EQ(::stat("/dev/zero", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A defaults file larger than any real one (sparse here) is moved aside unread.
TEST_F(UserDefaultsTest, AFileLargerThanAnyRealOneIsMovedAsideUnread) {
    // 2^40 bytes, 1 TiB: too much to read into memory, while the sparse file takes up almost no
    // disk space.
    const qint64 huge = qint64(1) << 40;
    if (!makeSparseFile(path(), huge)) GTEST_SKIP() << "no sparse file of 1 TiB here";
    UserDefaults defaults(path());
    EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    // The full size under the new name shows that the file was neither cut short nor replaced.
    EXPECT_EQ(QFileInfo(m_dir.path() + QLatin1Char('/') + aside[0]).size(), huge);
}

TEST(UserDefaultsStandard, IsTheInstalledStoreOverTheConfigFolder) {
    // Remembered so that the end of the test can check that the same instance is back once the
    // scoped ones are gone.
    UserDefaults* const program = &UserDefaults::standard();
    {
        ScopedXdgHome home;
        // Must come after the ScopedXdgHome, because the store's path is taken from the config
        // folder that is set at this point.
        const ScopedDefaults defaults;
        EXPECT_EQ(&UserDefaults::standard(), &defaults.defaults());
        EXPECT_EQ(UserDefaults::standard().filePath(),
                  home.configHome() + QStringLiteral("/VantilePlex/defaults.json"));
        UserDefaults::standard().set(QStringLiteral("checksForUpdates"), false);
        UserDefaults::standard().flush();
        EXPECT_TRUE(QFileInfo::exists(UserDefaults::standard().filePath()));
        {
            // A second pair nested in the first: it starts empty in its own folder and hides the
            // outer store. When the block ends the outer one is standard() again, with its value
            // still there.
            ScopedXdgHome other;
            const ScopedDefaults fresh;
            EXPECT_EQ(UserDefaults::standard().filePath(),
                      other.configHome() + QStringLiteral("/VantilePlex/defaults.json"));
            EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("checksForUpdates")));
        }
        EXPECT_EQ(&UserDefaults::standard(), &defaults.defaults());
        EXPECT_TRUE(UserDefaults::standard().contains(QStringLiteral("checksForUpdates")));
    }
    EXPECT_EQ(&UserDefaults::standard(), program);
}

} // namespace
