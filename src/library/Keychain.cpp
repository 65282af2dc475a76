#include "library/Keychain.h"

#include "platform/SecretStore.h"
#include "platform/core/Logging.h"

#include <QPromise>
#include <QStringDecoder>

#include <memory>

namespace {

const QString& service() {
    static const QString name = QStringLiteral("com.morvane.VantilePlex");
    return name;
}

Keychain::State& state() {
    return Keychain::Instance::get("Keychain");
}

// The state an answer of the secret store lands in: none once the service has gone, when an
// answer that comes late at shutdown changes nothing.
Keychain::State* stateForAnswer() {
    return Keychain::Instance::current();
}

std::optional<std::optional<QString>> heldInMemory(const QString& account) {
    Keychain::State& s = state();
    QMutexLocker lock(&s.lock);
    const auto it = s.held.constFind(account);
    if (it == s.held.cend()) return std::nullopt;
    if (it->value.isEmpty()) return std::optional<QString>();
    return std::optional<QString>(it->value);
}

quint64 hold(const QString& account, const QString& value) {
    Keychain::State& s = state();
    QMutexLocker lock(&s.lock);
    s.held.insert(account, {value, ++s.lastSerial});
    s.known.insert(account, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    return s.lastSerial;
}

// The store took the value numbered `serial` (or refused it, which keeps it held).
void settle(const QString& account, quint64 serial, bool taken) {
    Keychain::State* s = stateForAnswer();
    if (!taken || !s) return;
    QMutexLocker lock(&s->lock);
    const auto it = s->held.find(account);
    if (it != s->held.end() && it->serial == serial) s->held.erase(it);
}

std::optional<QString> readValue(const SecretStore::Result& result);

// What a read answered, unless a value set meanwhile is newer. A real answer (the value, or no
// item) is kept for cached(); a failed read is not.
std::optional<QString> remember(const QString& account, const SecretStore::Result& result) {
    const std::optional<QString> read = readValue(result);
    Keychain::State* s = stateForAnswer();
    if (!s) return read;
    QMutexLocker lock(&s->lock);
    const auto it = s->held.constFind(account);
    if (it != s->held.cend()) return it->value.isEmpty() ? std::nullopt : std::optional<QString>(it->value);
    if (result.ok() || result.status == SecretStore::Status::notFound) s->known.insert(account, read);
    return read;
}

// Whether a value set this run is held for the account (none once the service has gone).
bool heldForAnswer(const QString& account) {
    Keychain::State* s = stateForAnswer();
    if (!s) return false;
    QMutexLocker lock(&s->lock);
    return s->held.contains(account);
}

Keychain::Reading readingOf(const std::optional<QString>& value) {
    using Outcome = Keychain::Reading::Outcome;
    return value ? Keychain::Reading{Outcome::found, *value} : Keychain::Reading{Outcome::notFound, {}};
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

std::optional<QString> readValue(const SecretStore::Result& result) {
    if (!result.ok()) return std::nullopt;
    return strictUtf8(result.value);
}

// Whether the store's answer to a write (or, for an empty value, a deletion) means the value is
// where it belongs; logs a refusal, never the value.
bool taken(const QString& value, const QString& account, const SecretStore::Result& result) {
    if (value.isEmpty()) {
        switch (result.status) {
        case SecretStore::Status::ok:
        case SecretStore::Status::notFound:
        case SecretStore::Status::noBackend:
            return true;
        case SecretStore::Status::otherError:
            break;
        }
        qCCritical(lcKeychain).nospace().noquote()
            << "Keychain refused to delete " << account << " (status " << result.code
            << "); treating it as deleted for this run only";
        return false;
    }
    if (result.ok()) return true;
    qCCritical(lcKeychain).nospace().noquote() << "Keychain refused " << account << " (status " << result.code
                                               << "); keeping it in memory for this run only";
    return false;
}

// A promise that is always kept: with `fallback` when the answer never comes (the request was
// dropped at shutdown), so an awaiting caller is never left with an empty future.
template <class T> class Answer {
public:
    explicit Answer(T fallback) : m_fallback(std::move(fallback)) { m_promise.start(); }
    ~Answer() {
        if (!m_given) give(m_fallback);
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    QFuture<T> future() { return m_promise.future(); }
    void give(const T& value) {
        m_given = true;
        m_promise.addResult(value);
        m_promise.finish();
    }

private:
    QPromise<T> m_promise;
    T m_fallback;
    bool m_given = false;
};

} // namespace

std::optional<QString> Keychain::get(const QString& account) {
    if (auto held = heldInMemory(account)) return *held;
    return remember(account, SecretStore::read(service(), account));
}

bool Keychain::set(const QString& value, const QString& account) {
    const quint64 serial = hold(account, value);
    const SecretStore::Result result = value.isEmpty() ? SecretStore::remove(service(), account)
                                                       : SecretStore::write(service(), account, value);
    const bool ok = taken(value, account, result);
    settle(account, serial, ok);
    return ok;
}

QFuture<std::optional<QString>> Keychain::fetch(const QString& account) {
    auto answer = std::make_shared<Answer<std::optional<QString>>>(std::nullopt);
    QFuture<std::optional<QString>> future = answer->future();
    if (auto held = heldInMemory(account)) {
        answer->give(*held);
        return future;
    }
    SecretStore::readAsync(service(), account, [answer, account](const SecretStore::Result& result) {
        // A value set while the read was on its way is newer than what was read.
        answer->give(remember(account, result));
    });
    return future;
}

QFuture<bool> Keychain::store(const QString& value, const QString& account) {
    auto answer = std::make_shared<Answer<bool>>(false);
    QFuture<bool> future = answer->future();
    const quint64 serial = hold(account, value);
    auto done = [answer, value, account, serial](const SecretStore::Result& result) {
        const bool ok = taken(value, account, result);
        settle(account, serial, ok);
        answer->give(ok);
    };
    if (value.isEmpty())
        SecretStore::removeAsync(service(), account, std::move(done));
    else
        SecretStore::writeAsync(service(), account, value, std::move(done));
    return future;
}

QFuture<Keychain::Reading> Keychain::fetchReading(const QString& account) {
    auto answer = std::make_shared<Answer<Reading>>(Reading{});
    QFuture<Reading> future = answer->future();
    if (auto held = heldInMemory(account)) {
        answer->give(readingOf(*held));
        return future;
    }
    SecretStore::readAsync(service(), account, [answer, account](const SecretStore::Result& result) {
        const std::optional<QString> value = remember(account, result);
        // A value set while the read was on its way is newer than what was read.
        if (heldForAnswer(account)) return answer->give(readingOf(value));
        if (result.ok() && value) return answer->give(readingOf(value));
        if (result.status == SecretStore::Status::notFound) return answer->give(readingOf(std::nullopt));
        answer->give(Reading{});
    });
    return future;
}

std::optional<std::optional<QString>> Keychain::cached(const QString& account) {
    Keychain::State& s = state();
    QMutexLocker lock(&s.lock);
    const auto it = s.known.constFind(account);
    if (it == s.known.cend()) return std::nullopt;
    return *it;
}
