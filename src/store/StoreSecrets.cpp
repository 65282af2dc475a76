/*
 * Routes credential reads and writes to the keychain, or to a pair of functions set for testing.
 * prefetch() fills the keychain's cache, which read() then answers from without waiting. The
 * replacements are held in function-local statics, created on first use.
 */
#include "store/StoreSecrets.h"

#include "library/Keychain.h"

namespace {

std::function<std::optional<QString>(const QString&)>& testReader() {
    static std::function<std::optional<QString>(const QString&)> reader;
    return reader;
}

std::function<void(const QString&, const QString&)>& testWriter() {
    static std::function<void(const QString&, const QString&)> writer;
    return writer;
}

} // namespace

QFuture<void> StoreSecrets::prefetch() {
    if (testReader()) return QtFuture::makeReadyFuture();
    // The store answers in order: the second read ends after the first.
    (void)Keychain::fetch(tmdbAccount);
    // The value itself is dropped from the future: callers wait for the end and then use read().
    return Keychain::fetch(plexTokenAccount).then([](const std::optional<QString>&) {});
}

std::optional<QString> StoreSecrets::read(const QString& account) {
    if (testReader()) return testReader()(account);
    // "Not read yet" and "read, but no such item" both come out as nothing, so a caller can't tell
    // them apart.
    return Keychain::cached(account).value_or(std::nullopt);
}

void StoreSecrets::write(const QString& value, const QString& account) {
    if (testWriter()) return testWriter()(value, account);
    (void)Keychain::store(value, account);
}

void StoreSecrets::setBackendForTesting(std::function<std::optional<QString>(const QString&)> reader,
                                        std::function<void(const QString&, const QString&)> writer) {
    testReader() = std::move(reader);
    testWriter() = std::move(writer);
}
