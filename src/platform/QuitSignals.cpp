/*
 * Turns a caught SIGTERM, SIGHUP or SIGINT into one byte on a non-blocking pipe, which the event
 * loop later reads to quit the application. The constructor opens the pipe and installs the
 * handler, start() puts a notifier on the read end, and the destructor undoes both. A signal
 * handler gets no object pointer, so the pipe ends, the flag and the previous actions are shared
 * through file-level variables.
 */
#include "platform/QuitSignals.h"

#include "platform/core/Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

VANTILE_LOCAL_LOG(lcQuit, "app")

namespace {

constexpr int handled[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int count = int(std::size(handled));

// What the handler reaches: plain values only.
int wakeRead = -1;
volatile int wakeWrite = -1;
volatile sig_atomic_t caught = 0;
struct sigaction previous[count];
// True only where the handler went in, so the destructor leaves the other signals alone.
bool installed[count];

void onSignal(int signal) {
    if (caught) {
        // Quitting takes too long for whoever asks again: the signal's own ending, now. The
        // signal is blocked while this runs and arrives again as soon as it returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    caught = 1;
    // write() may change errno while the interrupted code is about to read it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    Q_ASSERT(wakeWrite < 0);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcQuit()) << "cannot catch quit signals:" << std::strerror(errno);
        return;
    }
    // Both ends are set before the first sigaction(), as a signal may arrive right after it.
    wakeRead = fds[0];
    wakeWrite = fds[1];
    caught = 0;
    for (int i = 0; i < count; ++i) {
        installed[i] = false;
        if (::sigaction(handled[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        installed[i] = ::sigaction(handled[i], &action, nullptr) == 0;
    }
}

QuitSignals::~QuitSignals() {
    if (wakeWrite < 0) return;
    // The old actions return before the pipe closes; otherwise a late signal would write to a
    // closed or reused descriptor.
    for (int i = 0; i < count; ++i)
        if (installed[i]) ::sigaction(handled[i], &previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(wakeRead);
    ::close(wakeWrite);
    wakeRead = -1;
    wakeWrite = -1;
}

void QuitSignals::start() {
    if (wakeRead < 0 || m_notifier) return;
    m_notifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::quit);
}

void QuitSignals::quit() {
    unsigned char byte = 0;
    int signal = 0;
    // Empties the pipe until read() fails on it; the last byte wins, and 0 means nothing was
    // there.
    while (::read(wakeRead, &byte, 1) == 1)
        signal = byte;
    if (signal == 0) return;
    qCInfo(lcQuit()).nospace() << "quitting on SIG" << sigabbrev_np(signal);
    QCoreApplication::quit();
}
