#include "FileFaults.h"
#include "HeldSink.h"
#include "TestSupport.h"
#include "Ticks.h"
#include "platform/core/FileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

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

// What a writer tells its listener, kept for the test to wait on.
class Told {
public:
    FileWriter::Listener listener() {
        return [this](const QString& path, const std::optional<QString>& failure) {
            std::lock_guard lock(m_mutex);
            m_reports.append({path, failure.value_or(QString())});
            m_changed.notify_all();
        };
    }
    // (path, failure) in order; an empty failure is a write that landed.
    QList<std::pair<QString, QString>> reports() const {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    // Waits until `count` reports have come.
    bool waitFor(qsizetype count, std::chrono::milliseconds timeout = 30s) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_reports.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<std::pair<QString, QString>> m_reports;
};

// A sink that fails with a reason while told to, and otherwise writes; it keeps what it was handed.
class FailingSink {
public:
    FileWriter::Sink sink() {
        return [s = m_state](const QString& path, const QByteArray& bytes, QString* error) {
            {
                std::lock_guard lock(s->mutex);
                s->seen.append(bytes);
                if (s->failing) {
                    *error = QStringLiteral("Input/output error");
                    return false;
                }
            }
            return FileWriter::writeAtomically(path, bytes, error);
        };
    }
    void setFailing(bool on) {
        std::lock_guard lock(m_state->mutex);
        m_state->failing = on;
    }
    QList<QByteArray> seen() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->seen;
    }

private:
    struct State {
        std::mutex mutex;
        bool failing = true;
        QList<QByteArray> seen;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

TEST_F(FileWriterTest, ASaveReturnsAtOnceAndTheEventLoopTurnsWhileItsWriteIsHeld) {
    HeldSink held;
    FileWriter writer(held.sink());
    const QFuture<bool> saved = writer.save(path("a.json"), bytes("{\"a\":1}"));
    ASSERT_TRUE(held.waitForWrites(1));
    EXPECT_FALSE(saved.isFinished());

    // The write lands only when the fifth tick lets it through.
    const int ticks = ticksUntil([&] { return saved.isFinished(); },
                                 [&](int tick) {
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

// A small file is written where the file system refuses part way: on a full disk (the bytes are
// accepted into a buffer and refused when flushed), past the process's file size limit, in a
// read-only folder. Each time the save reports the failure, the old file reads back whole, no
// temporary file stays, the failure is logged and told; once the fault is lifted the writer's
// own later try puts the new bytes in place, with no further save.
TEST_F(FileWriterTest, AWriteRefusedPartWayLeavesTheOldFileWholeAndLandsOnALaterTry) {
    const QByteArray before = R"({"watchedMovies":["movie:ember","movie:wisp"],"resume":{}})";
    const QByteArray after = R"({"watchedMovies":["movie:ember","movie:wisp","movie:brass"],"resume":{}})";
    const bool root = ::geteuid() == 0;

    struct Scene {
        QString folder;
        std::unique_ptr<SmallTmpfs> disk;
        std::unique_ptr<FileSizeLimit> limit;
    };
    struct Fault {
        const char* name;
        int error; // what the write fails with
        // Puts `before` in place in the folder and the fault over it; empty, or why it cannot here.
        std::function<std::string(Scene&, const QString& file)> make;
        std::function<void(Scene&)> lift;
    };
    const std::vector<Fault> faults = {
        {"full disk", ENOSPC,
         [&](Scene& scene, const QString& file) -> std::string {
             scene.disk = std::make_unique<SmallTmpfs>(scene.folder);
             if (!scene.disk->mounted()) return scene.disk->whyNot();
             if (!writeFile(file, before)) return "cannot write the old file";
             return scene.disk->fill() ? "" : "cannot fill the disk";
         },
         [](Scene& scene) { scene.disk->unfill(); }},
        {"file size limit", EFBIG,
         [&](Scene& scene, const QString& file) -> std::string {
             if (!writeFile(file, before)) return "cannot write the old file";
             scene.limit = std::make_unique<FileSizeLimit>(before.size() - 10);
             return scene.limit->isSet() ? "" : "cannot set a file size limit";
         },
         [](Scene& scene) { scene.limit.reset(); }},
        {"read-only folder", root ? EROFS : EACCES,
         [&](Scene& scene, const QString& file) -> std::string {
             if (root) {
                 // Root writes into any folder: only a read-only file system refuses it.
                 scene.disk = std::make_unique<SmallTmpfs>(scene.folder);
                 if (!scene.disk->mounted()) return scene.disk->whyNot();
             }
             if (!writeFile(file, before)) return "cannot write the old file";
             if (root) return scene.disk->setReadOnly(true) ? "" : "cannot remount read-only";
             return ::chmod(QFile::encodeName(scene.folder).constData(), 0555) == 0
                        ? ""
                        : "cannot make it read-only";
         },
         [root](Scene& scene) {
             if (root)
                 scene.disk->setReadOnly(false);
             else
                 ::chmod(QFile::encodeName(scene.folder).constData(), 0755);
         }},
    };

    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        Scene scene{
            path(QString::fromLatin1(fault.name).replace(QLatin1Char(' '), QLatin1Char('-'))), {}, {}};
        QDir().mkpath(scene.folder);
        const QString file = scene.folder + QStringLiteral("/watch.json");
        const std::string skip = fault.make(scene, file);
        if (!skip.empty()) {
            std::cout << "[  SKIPPED ] " << fault.name << ": " << skip << std::endl;
            continue;
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(fault.error));

        Told told;
        FileWriter writer;
        writer.setRetryDelays(20ms, 200ms);
        writer.setListener(told.listener());
        FilesLog log;
        EXPECT_FALSE(writer.save(file, bytes(after)).result());
        EXPECT_EQ(readFile(file), before);
        QStringList files = QDir(scene.folder).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("filler"));
        EXPECT_EQ(files, QStringList{"watch.json"}); // no temporary file left
        ASSERT_FALSE(log.lines().isEmpty());
        EXPECT_EQ(log.lines()[0], QStringLiteral("Could not write %1 : %2").arg(file, reason));
        ASSERT_TRUE(told.waitFor(1));
        EXPECT_EQ(told.reports()[0], std::make_pair(file, reason));

        fault.lift(scene);
        ASSERT_TRUE(spinUntil([&] {
            const auto reports = told.reports();
            return !reports.isEmpty() && reports.last().second.isEmpty();
        })) << "the write was not tried again";
        EXPECT_EQ(told.reports().last().first, file);
        EXPECT_EQ(readFile(file), after);
        EXPECT_EQ(QDir(scene.folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                  QStringList());
    }
}

// The writer keeps only the newest bytes of a file that failed: a later save replaces them (and
// is tried at once), and what still fails when the writer ends gets one last try.
TEST_F(FileWriterTest, ANewerSaveReplacesTheBytesThatFailedAndTheEndTriesOnceMore) {
    FailingSink failing;
    {
        FileWriter writer(failing.sink());
        writer.setRetryDelays(1h, 1h); // no try of its own in this test
        EXPECT_FALSE(writer.save(path("a.json"), bytes("a1")).result());
        EXPECT_FALSE(writer.save(path("a.json"), bytes("a2")).result());
        EXPECT_FALSE(writer.save(path("b.json"), bytes("b1")).result());
        failing.setFailing(false);
        EXPECT_FALSE(QFileInfo::exists(path("a.json")));
    }
    EXPECT_EQ(readFile(path("a.json")), "a2");
    EXPECT_EQ(readFile(path("b.json")), "b1");
    QList<QByteArray> seen = failing.seen();
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen.mid(0, 3), (QList<QByteArray>{"a1", "a2", "b1"}));
    std::sort(seen.begin() + 3, seen.end());
    EXPECT_EQ(seen.mid(3), (QList<QByteArray>{"a2", "b1"})) << "a1 is never tried again";
}

// A file the writer is told to keep (one that could not be read) is not replaced while the path
// names it; once it is moved aside, the bytes that were refused land on the next try.
TEST_F(FileWriterTest, AKeptFileIsNotReplacedUntilItIsMovedAside) {
    ASSERT_TRUE(writeFile(path("library.json"), "the user's library"));
    Told told;
    FileWriter writer;
    writer.setRetryDelays(20ms, 200ms);
    writer.setListener(told.listener());
    const QString reason = QStringLiteral("library.json can't be read (Permission denied)");
    writer.keep(path("library.json"), reason);

    FilesLog log;
    EXPECT_FALSE(writer.save(path("library.json"), bytes("an empty library")).result());
    EXPECT_EQ(readFile(path("library.json")), "the user's library");
    ASSERT_TRUE(told.waitFor(1));
    EXPECT_EQ(told.reports()[0], std::make_pair(path("library.json"), reason));
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines()[0], QStringLiteral("Could not write %1 : %2").arg(path("library.json"), reason));
    // Later tries are refused too while it stays.
    ASSERT_TRUE(told.waitFor(2));
    EXPECT_EQ(told.reports()[1].second, reason);

    ASSERT_TRUE(QFile::rename(path("library.json"), path("library.json.aside")));
    ASSERT_TRUE(spinUntil([&] { return told.reports().last().second.isEmpty(); }));
    EXPECT_EQ(readFile(path("library.json")), "an empty library");
    EXPECT_EQ(readFile(path("library.json.aside")), "the user's library");

    // Released, a kept file is replaced at once.
    writer.keep(path("library.json"), reason);
    writer.release(path("library.json"));
    EXPECT_TRUE(writer.save(path("library.json"), bytes("again")).result());
    EXPECT_EQ(readFile(path("library.json")), "again");
}

// A link to a regular file is written through and stays a link; a link to anything else (a
// FIFO here, a device elsewhere) is replaced by the file, and what it pointed to is untouched.
TEST_F(FileWriterTest, OnlyALinkToARegularFileIsWrittenThrough) {
    ASSERT_TRUE(writeFile(path("real.json"), "old"));
    ASSERT_TRUE(QFile::link(path("real.json"), path("a.json")));
    FileWriter writer;
    EXPECT_TRUE(writer.save(path("a.json"), bytes("new")).result());
    EXPECT_TRUE(QFileInfo(path("a.json")).isSymLink());
    EXPECT_EQ(readFile(path("real.json")), "new");

    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(path("pipe"), path("b.json")));
    EXPECT_TRUE(writer.save(path("b.json"), bytes("b")).result());
    EXPECT_FALSE(QFileInfo(path("b.json")).isSymLink());
    EXPECT_EQ(readFile(path("b.json")), "b");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file the user made read-only stays as it is, though its folder would let it be replaced.
TEST_F(FileWriterTest, AFileWithoutWritePermissionIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    ASSERT_TRUE(writeFile(path("a.json"), "kept"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("a.json")).constData(), 0444), 0);
    FileWriter writer;
    FilesLog log;
    EXPECT_FALSE(writer.save(path("a.json"), bytes("new")).result());
    EXPECT_EQ(readFile(path("a.json")), "kept");
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_EQ(log.lines()[0], QStringLiteral("Could not write %1 : %2")
                                  .arg(path("a.json"), QString::fromLocal8Bit(std::strerror(EACCES))));
}
