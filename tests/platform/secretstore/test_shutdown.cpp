// The secret store's worker goes away (as its owner does, before the application object) while a
// caller on another thread still waits for an answer that never comes. Runs in a private D-Bus session
// (support/with-keyring --no-keyring) where this program owns the Secret Service's name and
// answers nothing; the application object is made and destroyed by the test itself.

#include "SilentSecretService.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

TEST(SecretStoreShutdown, ACallerStillWaitingOutlivesTheWorker) {
    int argc = 1;
    char name[] = "secret_store_shutdown";
    char* argv[] = {name, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    auto worker = std::make_unique<SecretStore::Instance::Scope>(std::make_unique<SecretStore::Worker>());

    SilentSecretService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(service.registerOn(bus));

    std::optional<SecretStore::Result> result;
    std::thread caller([&result] {
        result = SecretStore::read(QStringLiteral("com.morvane.VantilePlex"), QStringLiteral("plexToken"));
    });
    // Let the request reach the silent service, then end the worker and the application under
    // the caller.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(500), &loop, &QEventLoop::quit);
    loop.exec();
    worker.reset();
    app.reset();

    caller.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, SecretStore::Status::otherError);
    EXPECT_EQ(result->message, QStringLiteral("the secret store did not answer in time"));

    // Without the worker a call fails at once.
    const SecretStore::Result late =
        SecretStore::read(QStringLiteral("com.morvane.VantilePlex"), QStringLiteral("plexToken"));
    EXPECT_EQ(late.status, SecretStore::Status::otherError);
}
