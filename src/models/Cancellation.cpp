/*
 * Carries a cancel request from any copy of a token to the callbacks registered on it. Copies
 * share one state holding a flag and a callback list, and a linked child is simply a callback on
 * its parent that cancels the child. The lock orders registering against cancelling, so a callback
 * is either in the list when it is taken or sees the flag already set.
 */
#include "models/Cancellation.h"

#include <QMutex>

#include <atomic>
#include <vector>

struct CancelToken::Registration::Entry {
    std::function<void()> callback;
};

struct CancelState {
    // Atomic so that isCancelled() can read it without the lock; it is set only under the lock.
    std::atomic<bool> cancelled{false};
    QMutex lock;
    std::vector<std::shared_ptr<CancelToken::Registration::Entry>> callbacks; // guarded by lock
    std::shared_ptr<CancelToken::Registration> parentLink; // set once, before the token is shared
};

CancelToken::CancelToken() : m_state(std::make_shared<CancelState>()) {}

void CancelToken::cancel() const {
    std::vector<std::shared_ptr<Registration::Entry>> run;
    {
        QMutexLocker locker(&m_state->lock);
        // The exchange returns the earlier value, so only the first caller goes on to run the
        // callbacks.
        if (m_state->cancelled.exchange(true)) return;
        run.swap(m_state->callbacks);
    }
    // Run after the lock is released, because a callback may itself register on this token or drop
    // a registration, and QMutex is not recursive.
    for (const auto& entry : run)
        if (entry->callback) entry->callback();
}

bool CancelToken::isCancelled() const {
    return m_state->cancelled.load();
}

void CancelToken::throwIfCancelled() const {
    if (isCancelled()) throw CancelledError();
}

CancelToken CancelToken::linked() const {
    CancelToken child;
    // The parent holds the child weakly; the child holds its registration with the parent, so
    // a child that ends also leaves the parent's list.
    std::weak_ptr<CancelState> weak = child.m_state;
    // If this token is already cancelled, onCancel runs the callback at once and the child is
    // returned cancelled.
    child.m_state->parentLink = std::make_shared<Registration>(onCancel([weak] {
        if (auto state = weak.lock()) CancelToken(state).cancel();
    }));
    return child;
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback) const {
    Registration registration;
    auto entry = std::make_shared<Registration::Entry>();
    entry->callback = std::move(callback);
    {
        QMutexLocker locker(&m_state->lock);
        if (!m_state->cancelled.load()) {
            m_state->callbacks.push_back(entry);
            registration.m_state = m_state;
            registration.m_entry = entry;
            return registration;
        }
    }
    // Already cancelled: the callback runs now, and the registration returned is empty, so
    // destroying it does nothing.
    entry->callback();
    return registration;
}

CancelToken::Registration& CancelToken::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // Takes over the old registration so that its destructor unregisters it at the end of this
        // block. Overwriting the members alone would leave the old callback in its token's list.
        Registration dropped(std::move(*this));
        m_state = std::move(other.m_state);
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

CancelToken::Registration::~Registration() {
    // Empty for a default-constructed or moved-from registration.
    if (!m_entry) return;
    // The state is held weakly, so a registration may outlive its token; there is then no list
    // left to clean.
    if (auto state = m_state.lock()) {
        QMutexLocker locker(&state->lock);
        std::erase(state->callbacks, m_entry);
    }
}
