// What a server's reply says reaches the log as text on one line, never as lines or control
// sequences of its own.
#include "FakeHttpServer.h"
#include "TestSupport.h"
#include "library/Keychain.h"
#include "plex/PlexAccount.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {

// No secret service: the keychain keeps the token in memory.
const bool noSecretService = [] {
    // Runs while the file's globals are initialised, before the tests start, so that the address
    // is in place by the time the keychain looks for a session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    return true;
}();

// A global because Qt's message handler is a plain function pointer, and a lambda that captures
// cannot become one.
QStringList plexMessages;

TEST(PlexLoggedReplies, AServerNameIsLoggedAsOneLine) {
    ScopedXdgHome home;
    ScopedDefaults defaults;
    FakeHttpServer server;
    // The raw string leaves the escapes for the JSON parser, so the name really contains a line
    // feed, an escape character and a line separator, and the identifier a control character from
    // the upper range.
    server.route("GET", QStringLiteral("/api/v2/resources"), FakeHttpServer::Reply::json(R"([
      {"name":"Den\ncom.morvane.vantile.plex: forged\u001b[2J\u2028","clientIdentifier":"srv\u0085d",
       "provides":"server","connections":[{"uri":"http://203.0.113.21:32400","local":false}]}
    ])"));
    PlexAccount::Options options;
    options.endpoints.accountService = server.baseUrl().toString();
    options.openUrl = [](const QUrl&) {};
    PlexAccount account(options);
    account.setToken(QStringLiteral("t"));

    plexMessages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("com.morvane.vantile.plex=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (qstrcmp(context.category, "com.morvane.vantile.plex") == 0) plexMessages.append(text);
        });
    QCoro::waitFor(account.loadServers());
    // Handler and filter are put back before the first assertion, because a failed ASSERT returns
    // at once and would leave them in place for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    Keychain::set(QString(), QStringLiteral("plexToken"));

    ASSERT_EQ(account.servers().size(), 1);
    ASSERT_EQ(plexMessages.size(), 1) << plexMessages.join(QLatin1Char('|')).toStdString();
    const QString& message = plexMessages[0];
    EXPECT_TRUE(message.contains(QStringLiteral("\"Den\\ncom.morvane.vantile.plex: forged\\x1B[2J\\u2028\" "
                                                "(srv\\u0085d)")))
        << message.toStdString();
    // Goes through the message character by character, refusing codes below 0x20, 0x7F to 0x9F and
    // U+2028. This would also catch a control character outside the part compared above.
    for (const QChar c : message)
        EXPECT_TRUE(c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() > 0x9f) &&
                    c.unicode() != 0x2028)
            << "control character " << int(c.unicode()) << " in " << message.toStdString();
}

} // namespace
