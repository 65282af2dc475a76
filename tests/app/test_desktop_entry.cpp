#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The entry scripts/run installs: the handler of "vantile" URLs, started with the URL.
TEST(DesktopEntryTest, TheApplicationHandlesVantileUrls) {
    const QStringList lines =
        QString::fromUtf8(readFile(QStringLiteral(VANTILE_DESKTOP_ENTRY))).split(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=vantile-app %u")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=x-scheme-handler/vantile;")));
}

} // namespace
