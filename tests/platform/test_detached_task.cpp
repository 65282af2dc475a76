/*
 * Checks what becomes of a coroutine that nobody awaits: an exception leaving it ends as one
 * warning in the caller's log category, and a normal end logs nothing. Each case starts a task,
 * turns an event loop long enough for the task's timer to fire, then reads the captured log.
 */
#include "platform/DetachedTask.h"

#include <QCoro/QCoroTimer>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace {

struct Line {
    QtMsgType type;
    QString category;
    QString text;
};

// Captures what is logged while alive.
class CapturedLog {
public:
    // Qt takes a plain function pointer as handler, so the lambda can capture nothing and the
    // lines have to be static. They are cleared here so that an earlier capture does not leak into
    // this one.
    CapturedLog() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                s_lines.append({type, QString::fromUtf8(context.category), text});
            });
    }
    ~CapturedLog() { qInstallMessageHandler(m_previous); }
    const QList<Line>& lines() const { return s_lines; }

private:
    static inline QList<Line> s_lines;
    QtMessageHandler m_previous = nullptr;
};

const QLoggingCategory& lcCaller() {
    // Being static, the category outlives the call that passes it, and a detached task can still
    // log to it later.
    static const QLoggingCategory category("com.morvane.vantile.tests-caller");
    return category;
}

QCoro::Task<> throwsAtOnce() {
    throw std::runtime_error("The request timed out.");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself, before startDetached had a task to watch.
    co_return;
}

QCoro::Task<> throwsAfterWaiting() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(10));
    co_await timer;
    throw std::runtime_error("The network connection was lost.");
}

QCoro::Task<> throwsSomethingElse() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(10));
    co_await timer;
    // An int has no what(), so the logged text can carry no reason.
    throw 42;
}

bool ended = false;
QCoro::Task<> endsWell() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(10));
    co_await timer;
    ended = true;
}

void spin(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Case {
    const char* name;
    std::function<QCoro::Task<>()> task;
    QString text; // empty: nothing is logged
};

// GoogleTest finds this by argument lookup and prints the case's name for the parameter.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class DetachedTaskTest : public ::testing::TestWithParam<Case> {};

TEST_P(DetachedTaskTest, AnEscapedExceptionIsLoggedUnderTheCallersCategory) {
    CapturedLog log;
    startDetached(GetParam().task(), lcCaller());
    // The tasks wait 10 ms, so 100 ms leaves them room to resume and fail.
    spin(std::chrono::milliseconds(100));

    if (GetParam().text.isEmpty()) {
        EXPECT_TRUE(log.lines().isEmpty());
        return;
    }
    ASSERT_EQ(log.lines().size(), 1);
    const Line& line = log.lines().front();
    EXPECT_EQ(line.type, QtWarningMsg);
    EXPECT_EQ(line.category, QStringLiteral("com.morvane.vantile.tests-caller"));
    EXPECT_EQ(line.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    , DetachedTaskTest,
    ::testing::Values(
        Case{"AtOnce", throwsAtOnce, QStringLiteral("a task left running failed: The request timed out.")},
        Case{"AfterWaiting", throwsAfterWaiting,
             QStringLiteral("a task left running failed: The network connection was lost.")},
        Case{"NotAStdException", throwsSomethingElse,
             QStringLiteral("a task left running failed with an exception that is not a std::exception")},
        Case{"EndsWell", endsWell, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetachedTask, RunsToItsEndWithoutAnOwner) {
    // The EndsWell case sets this flag too, so it must be reset before the check below means
    // anything.
    ended = false;
    startDetached(endsWell(), lcCaller());
    // The task is suspended on its timer, which cannot fire until spin runs the event loop.
    EXPECT_FALSE(ended);
    spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(ended);
}

} // namespace
