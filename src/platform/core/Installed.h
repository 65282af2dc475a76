#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <utility>

// The instance of a service that callers reach through its short accessor (Web::session(),
// UserDefaults::standard() ...). Nothing makes one on first use: the application's service owner
// installs each one at start-up and destroys it before the application object, and a test
// installs its own. `Tag` tells apart two services of one type (two network sessions).
//
// A Scope owns an instance and keeps it installed for its own life; when it ends, the instance it
// replaced is installed again, so scopes nest and must end in reverse order. Reading the
// installed instance is safe from any thread; scopes begin and end on one thread, at times when
// no other thread still uses the instance.
template <class T, class Tag = T> class Installed {
public:
    // The installed instance, or nullptr.
    static T* current() noexcept { return slot().load(std::memory_order_acquire); }

    // The installed instance. With none installed the program stops, naming `service`: a call
    // before start-up or after shut-down is a fault, never a reason to make a hidden one.
    static T& get(const char* service) {
        T* instance = current();
        if (!instance) qFatal("%s: called with no instance installed", service);
        return *instance;
    }

    class Scope {
    public:
        explicit Scope(std::unique_ptr<T> instance) : m_instance(std::move(instance)) {
            if (!m_instance) qFatal("Installed::Scope: no instance to install");
            m_previous = slot().exchange(m_instance.get(), std::memory_order_acq_rel);
        }
        // Uninstalls the instance before destroying it, so nothing reaches it while it goes.
        ~Scope() {
            T* expected = m_instance.get();
            if (!slot().compare_exchange_strong(expected, m_previous, std::memory_order_acq_rel))
                qFatal("Installed::Scope: scopes ended out of order");
            m_instance.reset();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        T* get() const noexcept { return m_instance.get(); }
        T& operator*() const noexcept { return *m_instance; }
        T* operator->() const noexcept { return m_instance.get(); }

    private:
        std::unique_ptr<T> m_instance;
        T* m_previous = nullptr;
    };

    Installed() = delete;

private:
    static std::atomic<T*>& slot() noexcept {
        static std::atomic<T*> instance{nullptr};
        return instance;
    }
};
