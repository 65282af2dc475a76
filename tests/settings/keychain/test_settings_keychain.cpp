// The TMDB credential typed into the settings window reaches the keychain on every keystroke,
// in order, so the value that stays is the last one typed; the cached value changes at once.
// CTest runs it inside with-keyring (a private Secret Service), where the item itself is checked,
// and with no session bus, where the values stay in memory.
#include "TestSupport.h"
#include "library/Keychain.h"
#include "settings/SettingsState.h"
#include "store/LibraryStore.h"
#include "store/StoreSecrets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool secretServiceOnBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// What another client of the secret store (secret-tool) finds under the account.
QByteArray lookup(const QString& account) {
    QProcess process;
    process.start(QStringLiteral("secret-tool"),
                  {QStringLiteral("lookup"), QStringLiteral("user"), account, QStringLiteral("server"),
                   QStringLiteral("com.morvane.VantilePlex")});
    if (!process.waitForStarted(5000)) return "<no secret-tool>";
    process.waitForFinished(20000);
    return process.readAllStandardOutput();
}

// Whether every value set this run has been answered by the store.
bool settled(const QString& account) {
    Keychain::State& state = Keychain::Instance::get("Keychain");
    QMutexLocker lock(&state.lock);
    const auto it = state.held.constFind(account);
    // A refused value stays held for the run: it is the last one set either way.
    return it == state.held.cend() || !secretServiceOnBus();
}

TEST(SettingsKeychain, EveryKeystrokeIsStoredAndTheLastOneStays) {
    ScopedDefaults defaults;
    StoreSecrets::setBackendForTesting({}, {});
    LibraryStore store;
    store.init();
    SettingsState state(&store);
    state.setOnScreen(true);

    const QString account = StoreSecrets::tmdbAccount;
    QString draft;
    for (const QChar c : QStringLiteral("3f9c2a7d41e8b605c9d2e7f1a4b3c8d0")) {
        draft += c;
        state.setKeyDraft(draft);
        ASSERT_EQ(Keychain::cached(account), std::optional<std::optional<QString>>(draft)); // at once
    }
    // Backspaces and a retyped end.
    for (int i = 0; i < 4; ++i) {
        draft.chop(1);
        state.setKeyDraft(draft);
    }
    draft += QStringLiteral("wxyz");
    state.setKeyDraft(draft);
    EXPECT_EQ(store.tmdbKey(), draft);
    EXPECT_EQ(StoreSecrets::read(account), draft);

    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(account); }, 60000));
    EXPECT_EQ(Keychain::get(account), draft);
    if (secretServiceOnBus()) {
        EXPECT_EQ(lookup(account), draft.toUtf8());
    }

    // Clearing the field removes the item.
    state.setKeyDraft(QString());
    EXPECT_EQ(Keychain::cached(account), std::optional<std::optional<QString>>(std::optional<QString>()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(account); }, 60000));
    EXPECT_EQ(Keychain::get(account), std::nullopt);
    if (secretServiceOnBus()) {
        EXPECT_EQ(lookup(account), QByteArray());
    }
    store.flushSaves();
}

} // namespace
