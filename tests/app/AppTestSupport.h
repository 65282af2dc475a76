#pragma once

#include "../store/StoreTestSupport.h"
#include "app/AppServices.h"
#include "app/PlayerHooks.h"
#include "updates/Updater.h"

#include <QStringList>

#include <memory>

// A scratch home with the application's services over it, and a library put in place before
// the store starts.
class AppTest : public StoreTest {
protected:
    std::unique_ptr<AppServices> services;

    void SetUp() override {
        StoreTest::SetUp();
        services = std::make_unique<AppServices>();
        // The beta notes are seen: the main window opens without its what's-new sheet.
        UserDefaults::standard().set(DefaultsKeys::seenWhatsNewVersion, Updater::currentVersion());
    }
    void TearDown() override {
        // Keychain answers still on their way land while the keychain is there.
        spinFor(100);
        services.reset();
        StoreTest::TearDown();
    }

    void putLibrary(const QList<MediaEntry>& entries) {
        putJson(Persistence::libraryFile,
                Records::library(entries, QDateTime(QDate(2025, 2, 1), QTime(9, 0), Qt::UTC)));
    }
};

inline MediaEntry titled(const QString& id, const QString& title) {
    return Records::titled(id, title);
}

// Records what the start-up and the menus ask of the player window.
class RecordingPlayer : public PlayerHooks {
public:
    QStringList calls;
    bool window = false;

    bool hasWindow() const override { return window; }
    void playOutsideLibrary(const QUrl& url, const QString& title) override {
        calls.append(QStringLiteral("play %1 %2").arg(url.toString(), title));
    }
    void resizeContent(double width, double height) override {
        calls.append(QStringLiteral("resize %1x%2").arg(width).arg(height));
    }
    void toggleFullScreen() override { calls.append(QStringLiteral("fullscreen")); }
    void shrinkToMini() override { calls.append(QStringLiteral("mini")); }
    void close() override { calls.append(QStringLiteral("close")); }
};
