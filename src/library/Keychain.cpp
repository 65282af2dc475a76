#include "library/Keychain.h"

#include "platform/core/Logging.h"
#include "platform/SecretStore.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

namespace {

const QString& service() {
    static const QString name = QStringLiteral("com.morvane.VantilePlex");
    return name;
}

Keychain::State& state() {
    return Keychain::Instance::get("Keychain");
}

std::optional<QString> heldInMemory(const QString& account) {
    Keychain::State& held = state();
    QMutexLocker lock(&held.lock);
    const auto it = held.refused.constFind(account);
    if (it == held.refused.cend()) return std::nullopt;
    return *it;
}

void holdInMemory(const QString& account, const QString& value) {
    Keychain::State& held = state();
    QMutexLocker lock(&held.lock);
    held.refused.insert(account, value);
}

void forget(const QString& account) {
    Keychain::State& held = state();
    QMutexLocker lock(&held.lock);
    held.refused.remove(account);
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> Keychain::get(const QString& account) {
    if (auto held = heldInMemory(account)) {
        if (held->isEmpty()) return std::nullopt;
        return held;
    }
    const SecretStore::Result result = SecretStore::read(service(), account);
    if (!result.ok()) return std::nullopt;
    return strictUtf8(result.value);
}

bool Keychain::set(const QString& value, const QString& account) {
    if (value.isEmpty()) {
        const SecretStore::Result result = SecretStore::remove(service(), account);
        switch (result.status) {
        case SecretStore::Status::ok:
        case SecretStore::Status::notFound:
        case SecretStore::Status::noBackend:
            forget(account);
            return true;
        case SecretStore::Status::otherError:
            break;
        }
        qCCritical(lcKeychain).nospace().noquote()
            << "Keychain refused to delete " << account << " (status " << result.code
            << "); treating it as deleted for this run only";
        holdInMemory(account, QString());
        return false;
    }

    const SecretStore::Result result = SecretStore::write(service(), account, value);
    if (result.ok()) {
        forget(account);
        return true;
    }
    qCCritical(lcKeychain).nospace().noquote() << "Keychain refused " << account << " (status " << result.code
                                               << "); keeping it in memory for this run only";
    holdInMemory(account, value);
    return false;
}
