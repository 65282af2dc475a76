#pragma once

#include "AwaitTask.h"

// Shared by the Plex tests: a fresh XDG home and defaults store per test, a loopback fake Plex
// Media Server, and running coroutines to completion.

#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "platform/core/UserDefaults.h"
#include "plex/PlexClient.h"
#include "plex/PlexHosts.h"

#include <QCoro/QCoroTask>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const PlexQueryItem& item, std::ostream* os) {
    *os << item.name.toStdString() << '=' << item.value.toStdString();
}

namespace plex_test {

inline const QString kToken = QStringLiteral("tok-SECRET_123");
inline const QString kClientID = QStringLiteral("11111111-2222-3333-4444-555555555555");

// A body shaped like a server reply: {"MediaContainer": {...}}.
inline QByteArray container(const QByteArray& members) {
    return "{\"MediaContainer\":{\"size\":1,\"allowSync\":false," + members + "}}";
}
inline QByteArray metadataReply(const QByteArray& items) {
    return container("\"Metadata\":[" + items + "]");
}

// The word in every letter case: "http", "Http", "hTtp" ... "HTTP".
inline QStringList everyLetterCase(const QString& word) {
    QStringList out;
    for (int mask = 0; mask < (1 << word.size()); ++mask) {
        QString spelled = word;
        for (int i = 0; i < word.size(); ++i)
            if (mask & (1 << i)) spelled[i] = spelled[i].toUpper();
        out.append(spelled);
    }
    return out;
}

// A port on 127.0.0.1 that nobody listens on.
inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Each test gets its own defaults file with a known client identifier, a fake server and a
// client of it.
class PlexTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::make_unique<ScopedXdgHome>();
        defaults = std::make_unique<ScopedDefaults>();
        UserDefaults::standard().set(QStringLiteral("plexClientIdentifier"), kClientID);
        server = std::make_unique<FakeHttpServer>();
    }
    void TearDown() override {
        server.reset();
        PlexHosts::resetForTesting();
        defaults.reset();
        home.reset();
    }

    QString base() const { return server->baseUrl().toString(); }
    PlexClient client() const { return PlexClient(base(), kToken); }
    void reply(const QString& path, const QByteArray& body, int status = 200) {
        server->route("GET", path, FakeHttpServer::Reply::json(body, status));
    }
    FakeHttpServer::Request onlyRequest() const {
        EXPECT_EQ(server->requestCount(), 1);
        return server->requests().value(0);
    }

    std::unique_ptr<ScopedXdgHome> home;
    std::unique_ptr<ScopedDefaults> defaults;
    std::unique_ptr<FakeHttpServer> server;
};

} // namespace plex_test
