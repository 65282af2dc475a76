/*
 * Runs WhatsNew against the shared defaults store and the process-wide application version, which
 * decide its answer together with the first-launch flag. The table test sets up both, asks once
 * and then looks at what is left in the store; the second test records the version through
 * markSeen and asks again. Both tests use one key, so each removes it at the end and sets the
 * version back to empty.
 */
#include "settings/WhatsNew.h"

#include "TestSupport.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <optional>

// Whether the beta notes are due: the stored version against the running one, as plain text.
namespace {

// The tests plant and read the value behind WhatsNew's back, so this has to be the same key that
// WhatsNew uses.
const QString key = QStringLiteral("seenWhatsNewVersion");

struct Case {
    const char* name;
    QString running;                // the application's version text ("" : none)
    std::optional<QVariant> stored; // none: nothing stored
    bool firstEverLaunch;
    bool due;
    std::optional<QString> storedAfter; // none: nothing stored afterwards
};

TEST(WhatsNew, DueUnlessTheStoredTextIsTheRunningVersion) {
    // Runs on each way out of the test, so a row's version does not reach the tests after it.
    const auto restore = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    const QList<Case> cases{
        {"nothing stored", "1.2", std::nullopt, false, true, std::nullopt},
        {"the running version", "1.2", QVariant(QStringLiteral("1.2")), false, false, "1.2"},
        {"1.2.0 while 1.2 runs", "1.2", QVariant(QStringLiteral("1.2.0")), false, true, "1.2.0"},
        {"an older version", "1.2", QVariant(QStringLiteral("1.1")), false, true, "1.1"},
        {"a newer version", "1.2", QVariant(QStringLiteral("1.10")), false, true, "1.10"},
        {"any other text", "1.2", QVariant(QStringLiteral(" 1.2")), false, true, " 1.2"},
        {"not a text", "1.2", QVariant(qint64(12)), false, true, std::nullopt},
        {"first launch, nothing stored", "1.2", std::nullopt, true, false, "1.2"},
        {"first launch replaces", "1.2", QVariant(QStringLiteral("0.9")), true, false, "1.2"},
        {"no version, nothing stored", "", std::nullopt, false, true, std::nullopt},
        {"no version, 0 stored", "", QVariant(QStringLiteral("0")), false, false, "0"},
        {"no version, first launch", "", std::nullopt, true, false, "0"},
    };
    UserDefaults& defaults = UserDefaults::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoreApplication::setApplicationVersion(c.running);
        // Rows share one store and a first-launch row leaves a value there, so each row starts
        // from an absent key.
        defaults.remove(key);
        if (c.stored) defaults.set(key, *c.stored);

        EXPECT_EQ(WhatsNew::shouldShow(c.firstEverLaunch), c.due);
        // The row storing the number 12 expects no text afterwards yet did store something, so it
        // takes neither branch and only its answer is checked.
        if (c.storedAfter) {
            EXPECT_EQ(defaults.value(key), QVariant(*c.storedAfter));
        } else if (!c.stored) {
            EXPECT_FALSE(defaults.contains(key));
        }
    }
    defaults.remove(key);
}

TEST(WhatsNew, GetStartedRecordsTheRunningVersionSoItIsNoLongerDue) {
    const auto restore = qScopeGuard([] { QCoreApplication::setApplicationVersion(QString()); });
    UserDefaults& defaults = UserDefaults::standard();
    // With no version, markSeen records "0": the stored 1.9 differs from it and is due, then 0
    // matches 0 and is not.
    for (const QString& running : {QStringLiteral("2.0.1"), QString()}) {
        SCOPED_TRACE(running.toStdString());
        QCoreApplication::setApplicationVersion(running);
        defaults.set(key, QStringLiteral("1.9"));
        ASSERT_TRUE(WhatsNew::shouldShow(false));
        WhatsNew::markSeen();
        EXPECT_EQ(defaults.string(key), running.isEmpty() ? QStringLiteral("0") : running);
        EXPECT_FALSE(WhatsNew::shouldShow(false));
        // A later version makes it due again.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
        EXPECT_TRUE(WhatsNew::shouldShow(false));
    }
    defaults.remove(key);
}

} // namespace
