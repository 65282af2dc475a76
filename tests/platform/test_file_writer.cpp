#include "HeldSink.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "platform/core/FileWriter.h"

#include <QDir>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>

namespace {

class FileWriterTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
};

FileWriter::Encoder bytes(const QByteArray& b, std::atomic<int>* encoded = nullptr) {
    return [b, encoded]() -> std::optional<QByteArray> {
        if (encoded) ++*encoded;
        return b;
    };
}

// What the files category logs while alive.
class FilesLog {
public:
    FilesLog() {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&FilesLog::handle);
    }
    ~FilesLog() { qInstallMessageHandler(m_previous); }
    QStringList lines() const {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (qstrcmp(context.category, "com.morvane.vantile.files") != 0) return;
        QMutexLocker lock(&s_mutex);
        s_lines.append(text);
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Files may grow to `bytes` at most while alive; a larger write fails instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

} // namespace

TEST_F(FileWriterTest, ASaveReturnsAtOnceAndTheEventLoopTurnsWhileItsWriteIsHeld) {
    HeldSink held;
    FileWriter writer(held.sink());
    const QFuture<bool> saved = writer.save(path("a.json"), bytes("{\"a\":1}"));
    ASSERT_TRUE(held.waitForWrites(1));
    EXPECT_FALSE(saved.isFinished());

    // The write lands only when the fifth tick lets it through.
    const int ticks = ticksUntil([&] { return saved.isFinished(); }, [&](int tick) {
        if (tick == 5) held.release();
    });
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(saved.result());
    EXPECT_EQ(readFile(path("a.json")), "{\"a\":1}");
}

TEST_F(FileWriterTest, SavesOfAFileWhileOneIsWrittenCoalesceToTheLatest) {
    HeldSink held;
    FileWriter writer(held.sink());
    std::atomic<int> encoded{0};
    QList<QFuture<bool>> futures;
    futures.append(writer.save(path("a.json"), bytes("a1", &encoded)));
    ASSERT_TRUE(held.waitForWrites(1)); // a1 is being written
    futures.append(writer.save(path("a.json"), bytes("a2", &encoded)));
    futures.append(writer.save(path("b.json"), bytes("b1", &encoded)));
    futures.append(writer.save(path("a.json"), bytes("a3", &encoded)));
    futures.append(writer.save(path("a.json"), bytes("a4", &encoded)));
    held.release();
    writer.flush();

    const QList<HeldSink::Write> expected = {
        {path("a.json"), "a1"}, {path("a.json"), "a4"}, {path("b.json"), "b1"}};
    EXPECT_EQ(held.seen(), expected);
    EXPECT_EQ(encoded.load(), 3); // a2 and a3 were never encoded
    for (const QFuture<bool>& f : futures) {
        ASSERT_TRUE(f.isFinished());
        EXPECT_TRUE(f.result());
    }
    EXPECT_EQ(readFile(path("a.json")), "a4");
    EXPECT_EQ(readFile(path("b.json")), "b1");
}

TEST_F(FileWriterTest, AFailedWriteLeavesTheOldFileWholeAndIsLogged) {
    FileWriter writer;
    ASSERT_TRUE(writer.save(path("a.json"), bytes("old content")).result());
    FilesLog log;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        const QFuture<bool> big = writer.save(path("a.json"), bytes(QByteArray(64 * 1024, 'x')));
        EXPECT_FALSE(big.result());
    }
    EXPECT_EQ(readFile(path("a.json")), "old content");
    EXPECT_EQ(files(), QStringList{"a.json"}); // no temporary file left
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Could not write ") + path("a.json")))
        << log.lines()[0].toStdString();

    // Nothing to write (a value that cannot be encoded) keeps the file too, quietly.
    EXPECT_FALSE(writer.save(path("a.json"), [] { return std::optional<QByteArray>(); }).result());
    EXPECT_EQ(readFile(path("a.json")), "old content");
    EXPECT_EQ(log.lines().size(), 1);

    EXPECT_TRUE(writer.save(path("a.json"), bytes("new content")).result());
    EXPECT_EQ(readFile(path("a.json")), "new content");
}

TEST_F(FileWriterTest, MissingFoldersAreMadeAndARefusedWriteIsReported) {
    FileWriter writer;
    EXPECT_TRUE(writer.save(path("deep/er/a.json"), bytes("x")).result());
    EXPECT_EQ(readFile(path("deep/er/a.json")), "x");

    ASSERT_TRUE(writeFile(path("plain"), "a file, not a folder"));
    FilesLog log;
    EXPECT_FALSE(writer.save(path("plain/a.json"), bytes("x")).result());
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(readFile(path("plain")), "a file, not a folder");
}

// flush() and the destructor both wait for what is queued; each write here takes a while.
TEST_F(FileWriterTest, FlushAndTheDestructorWaitForEveryQueuedSave) {
    const FileWriter::Sink slow = [](const QString& p, const QByteArray& b, QString* error) {
        QThread::msleep(20);
        return FileWriter::writeAtomically(p, b, error);
    };
    {
        FileWriter writer(slow);
        for (int i = 0; i < 5; ++i)
            writer.save(path(QStringLiteral("f%1").arg(i)), bytes(QByteArray::number(i)));
        writer.flush();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(readFile(path(QStringLiteral("f%1").arg(i))), QByteArray::number(i)) << i;
        writer.flush(); // nothing queued: returns at once
        for (int i = 0; i < 5; ++i)
            writer.save(path(QStringLiteral("g%1").arg(i)), bytes(QByteArray::number(i)));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readFile(path(QStringLiteral("g%1").arg(i))), QByteArray::number(i)) << i;
}
