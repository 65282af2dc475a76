#pragma once

#include "models/Cancellation.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>

// Awaits a QFuture from a coroutine: `T value = co_await whenFinished(future);`
//
// The coroutine is resumed exactly once, on the thread that awaited (which needs an event loop),
// after the future has finished. The watcher belongs to the awaiter, which lives in the waiting
// frame: should that frame go away first, the watcher goes with it and nothing resumes it. (QCoro's
// own QFuture awaiter hands the raw coroutine handle to a watcher nobody owns.)
//
// A future that finished without a result (its promise was dropped or cancelled) throws
// CancelledError; an exception stored in the future is rethrown.
template <class T> class FutureAwaiter {
public:
    explicit FutureAwaiter(QFuture<T> future) : m_future(std::move(future)) {}
    // Movable only until it is awaited: the watcher refers to the awaiter by address.
    FutureAwaiter(FutureAwaiter&&) noexcept = default;
    FutureAwaiter& operator=(FutureAwaiter&&) = delete;

    bool await_ready() const noexcept { return m_future.isFinished(); }

    void await_suspend(std::coroutine_handle<> waiting) {
        m_watcher = std::make_unique<QFutureWatcher<T>>();
        QFutureWatcher<T>* watcher = m_watcher.get();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [this, watcher, waiting] {
            // Once only: the watcher is cut loose and leaves from the event loop, since the frame
            // that owns it may end inside this call.
            QObject::disconnect(watcher, nullptr, nullptr, nullptr);
            m_watcher.release()->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(m_future);
    }

    T await_resume() {
        m_future.waitForFinished(); // finished already; rethrows a stored exception
        if constexpr (!std::is_void_v<T>) {
            if (m_future.resultCount() == 0) throw CancelledError();
            return m_future.result();
        }
    }

private:
    QFuture<T> m_future;
    std::unique_ptr<QFutureWatcher<T>> m_watcher;
};

template <class T> FutureAwaiter<T> whenFinished(QFuture<T> future) {
    return FutureAwaiter<T>(std::move(future));
}
