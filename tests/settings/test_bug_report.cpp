/*
 * Checks the addresses built for the feedback form and the changelog, and the facts about build
 * and machine that the form receives. Most tests pass fixed facts and a made-up site, so that
 * whole addresses can be compared; a few read the running application, the machine and the build's
 * own site. The facts go into feedbackAddress() with the kind of report and an optional source,
 * and items() takes the query apart again to show that the values survive encoding. The
 * processor's name is tried on sample files written one after another to the same path.
 */
#include "settings/BugReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

// The feedback form's address and what it says about the build and the machine.
namespace {

const QString site = QStringLiteral("https://feedback.example");

// Fixed values keep the expected addresses independent of the machine that runs the tests.
BugReport::Facts facts() {
    return BugReport::facts(QStringLiteral("1.4"), QStringLiteral("212"),
                            QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                            QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor"));
}

// Gives the query's pairs in their order, with the percent escapes turned back into characters.
QList<std::pair<QString, QString>> items(const QUrl& url) {
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

TEST(BugReport, TheFormIsToldTheKindTheBuildAndTheMachineInOrder) {
    const QUrl url = BugReport::feedbackAddress(BugReport::Bug, QStringLiteral("header"), facts(), site);
    // The processor and the source are joined by a middle dot between spaces, and %C2%B7 is that
    // dot in UTF-8.
    EXPECT_EQ(url.toEncoded(), "https://feedback.example/feedback?type=bug&app=linux&v=1.4&build=212"
                               "&os=Debian%20GNU%2FLinux%2012%20%28bookworm%29"
                               "&device=AMD%20Ryzen%207%205800X%208-Core%20Processor%20%C2%B7%20header");
    const QList<std::pair<QString, QString>> expected{
        {"type", "bug"},
        {"app", "linux"},
        {"v", "1.4"},
        {"build", "212"},
        {"os", "Debian GNU/Linux 12 (bookworm)"},
        {"device", QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor · header")},
    };
    EXPECT_EQ(items(url), expected);
    // What the browser is handed is what was built.
    EXPECT_EQ(QUrl::fromEncoded(url.toEncoded()).toEncoded(), url.toEncoded());
}

TEST(BugReport, TheDeviceNamesTheSourceWhenThereIsOne) {
    const QUrl feature =
        BugReport::feedbackAddress(BugReport::Feature, QStringLiteral("Local folders"), facts(), site);
    EXPECT_TRUE(feature.toEncoded().contains("?type=feature&"));
    EXPECT_TRUE(feature.toEncoded().endsWith("Processor%20%C2%B7%20Local%20folders"));

    // Without a source the separator goes too, so the device is the processor alone.
    const QUrl none = BugReport::feedbackAddress(BugReport::Bug, std::nullopt, facts(), site);
    EXPECT_TRUE(none.toEncoded().endsWith("&device=AMD%20Ryzen%207%205800X%208-Core%20Processor"));
    EXPECT_EQ(items(none).last().second, QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor"));

    // Delimiters inside a value stay inside it.
    const QUrl odd = BugReport::feedbackAddress(BugReport::Bug, QStringLiteral("a&b=c+d#e?f"), facts(), site);
    // Left as they are, & would begin a new item and # would begin the fragment, cutting the value
    // short.
    EXPECT_TRUE(odd.toEncoded().endsWith("%C2%B7%20a%26b%3Dc%2Bd%23e%3Ff"));
    // An unescaped & would have made a seventh item.
    EXPECT_EQ(items(odd).size(), 6);
    EXPECT_EQ(items(odd).last().second, QStringLiteral("AMD Ryzen 7 5800X 8-Core Processor · a&b=c+d#e?f"));
    EXPECT_TRUE(odd.fragment().isEmpty());
}

TEST(BugReport, MissingFactsAreWrittenAsQuestionMarksAndUnknown) {
    // Only the version and build are empty here. The processor is given as "unknown", the word
    // processorName() returns when it finds no name.
    const BugReport::Facts missing =
        BugReport::facts(QString(), QString(), QStringLiteral("Debian"), QStringLiteral("unknown"));
    EXPECT_EQ(missing.version, QStringLiteral("?"));
    EXPECT_EQ(missing.build, QStringLiteral("?"));
    const QUrl url = BugReport::feedbackAddress(BugReport::Bug, QStringLiteral("Plex"), missing, site);
    EXPECT_EQ(url.toEncoded(),
              "https://feedback.example/"
              "feedback?type=bug&app=linux&v=%3F&build=%3F&os=Debian&device=unknown%20%C2%B7%20Plex");

    QCoreApplication::setApplicationVersion(QString());
    // The version is read at each call, so setting it between two calls changes the next result.
    EXPECT_EQ(BugReport::currentFacts().version, QStringLiteral("?"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    EXPECT_EQ(BugReport::currentFacts().version, QStringLiteral("2.0"));
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(BugReport::currentFacts().system, QSysInfo::prettyProductName());
}

TEST(BugReport, TheProcessorIsTheFirstModelNameOfCpuinfo) {
    QTemporaryDir folder;
    // Each call overwrites the same file and returns its path. The QFile closes as the lambda
    // ends, so the content is on disk before processorName() opens it.
    const auto cpuinfo = [&](const QByteArray& content) {
        const QString path = folder.filePath(QStringLiteral("cpuinfo"));
        QFile file(path);
        // EXPECT is needed here, because ASSERT would return without a value from a lambda that
        // returns a path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    };
    struct Case {
        const char* name;
        QByteArray content;
        QString expected;
    };
    // The first line whose whole key is "model name" decides. If its value is blank the answer is
    // "unknown", even though a later line has a name, whereas "model name extra" is another key
    // and is passed over.
    const QList<Case> cases{
        {"two processors",
         "processor\t: 0\nvendor_id\t: AuthenticAMD\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor  \n\n"
         "processor\t: 1\nmodel name\t: Something Else\n",
         "AMD Ryzen 7 5800X 8-Core Processor"},
        {"a model name without padding", "model name:Chip\n", "Chip"},
        {"no model name (an Arm board)", "processor\t: 0\nBogoMIPS\t: 48.00\nFeatures\t: fp asimd\n",
         "unknown"},
        {"an empty model name", "model name\t:   \nmodel name\t: Later\n", "unknown"},
        {"an empty file", "", "unknown"},
        {"a longer key", "model name extra\t: Not it\nmodel name\t: It\n", "It"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BugReport::processorName(cpuinfo(c.content)), c.expected);
    }
    EXPECT_EQ(BugReport::processorName(folder.filePath(QStringLiteral("missing"))),
              QStringLiteral("unknown"));
    // The machine's own, read to its end although /proc reports no size.
    if (QFile::exists(QStringLiteral("/proc/cpuinfo"))) {
        // A processor without a model name gives "unknown", which passes as well.
        EXPECT_FALSE(BugReport::processorName().isEmpty());
    }
}

TEST(BugReport, TheChangelogHasNoQuery) {
    EXPECT_EQ(BugReport::changelogAddress(site).toEncoded(), "https://feedback.example/changelog");
    // A slash at the end of the site must not be doubled in the address.
    EXPECT_EQ(BugReport::changelogAddress(site + QStringLiteral("/")).toEncoded(),
              "https://feedback.example/changelog");
    EXPECT_FALSE(BugReport::changelogAddress(site).hasQuery());
    // A site setting that is no address gives none.
    EXPECT_FALSE(BugReport::changelogAddress(QStringLiteral("not a site")).isValid());
    // An empty site gives an invalid address as well, not a relative one.
    EXPECT_FALSE(BugReport::feedbackAddress(BugReport::Bug, std::nullopt, facts(), QString()).isValid());
    // The build's own site.
    const QUrl own = BugReport::changelogAddress();
    EXPECT_TRUE(own.isValid());
    EXPECT_TRUE(own.scheme() == QLatin1String("https") || own.scheme() == QLatin1String("http"));
    EXPECT_EQ(own.path(), QStringLiteral("/changelog"));
}

} // namespace
