#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

// Thrown by asynchronous work that stopped because its token was cancelled.
class CancelledError : public std::runtime_error {
public:
    CancelledError() : std::runtime_error("cancelled") {}
};

// A shared cancel flag. Copies share one state: cancelling any copy cancels them all, and every
// token made with linked() from it. Safe to use from any thread; callbacks run on the thread
// that calls cancel(), outside any lock.
//
// Asynchronous operations take a token by value and check it where they can stop:
//     cancel.throwIfCancelled();
// A default-constructed token is a fresh one that nobody has cancelled yet.
class CancelToken {
public:
    CancelToken();

    // Cancels this token and every token linked to it. Later calls do nothing.
    void cancel() const;
    bool isCancelled() const;
    // Throws CancelledError when cancelled.
    void throwIfCancelled() const;

    // A new token that is cancelled together with this one, and can also be cancelled alone.
    CancelToken linked() const;

    // Runs `callback` once when the token is cancelled (at once, on this thread, when it already
    // is). Destroying the returned object unregisters a callback that has not run.
    class Registration {
    public:
        struct Entry;

        Registration() = default;
        Registration(Registration&&) noexcept = default;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class CancelToken;
        std::weak_ptr<struct CancelState> m_state;
        std::shared_ptr<Entry> m_entry;
    };
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

private:
    explicit CancelToken(std::shared_ptr<struct CancelState> state) : m_state(std::move(state)) {}
    std::shared_ptr<struct CancelState> m_state;
};
