// The loading overlay's motion, read from the window's pixels over a real engine: opaque from
// the first frame, faded out (not cut) when playback starts, opaque throughout a change between
// two shown states.
#include "PlaybackHarness.h"

#include "TestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vantile_PlayerPlugin)
Q_IMPORT_QML_PLUGIN(Vantile_DesignPlugin)

using Kind = PlaybackController::PhaseKind;

namespace {

// A flat green stands in for the video under the overlay, so whatever of it shows is plain.
const QByteArray scene = R"(
import QtQuick
import Vantile.Player
Item {
    required property PlaybackController controller
    property alias overlay: overlay
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "#20c040" }
    PlayerLoadingOverlay { id: overlay; anchors.fill: parent; controller: parent.controller; titleText: "Clip" }
}
)";

// A corner, away from the lines.
bool covered(const QImage& image) {
    return !image.isNull() && QColor(image.pixel(6, 6)).value() < 24;
}
bool uncovered(const QImage& image) {
    if (image.isNull()) return false;
    const QColor c(image.pixel(6, 6));
    return std::abs(c.red() - 0x20) < 12 && std::abs(c.green() - 0xc0) < 12 && std::abs(c.blue() - 0x40) < 12;
}

// By object name among the items under `root`, delegates included.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> items{root};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeFirst();
        if (item->objectName() == name) return item;
        items += item->childItems();
    }
    return nullptr;
}

} // namespace

TEST(LoadingOverlay, StartsOpaqueAndFadesOrCrossFadesWithThePhase) {
    const struct {
        const char* name;
        QString clip;
        Kind reaches;
        bool staysCovered;
        const char* line;
    } cases[] = {
        {"opening, then playing", PictureClips::get().quadrants, Kind::Playing, false, ""},
        {"opening, then failed", Clips::get().broken, Kind::Failed, true,
         "Couldn't play this — playback failed mid-stream."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerHarness player(QSize(320, 240));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(scene, QUrl(QStringLiteral("qrc:/loading-overlay-test.qml")));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(&player.controller())}}));
        auto* root = qobject_cast<QQuickItem*>(made.get());
        ASSERT_NE(root, nullptr) << component.errorString().toStdString();
        root->setParentItem(player.window().contentItem());
        auto* overlay = qvariant_cast<QQuickItem*>(root->property("overlay"));
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(spinUntil([&] { return player.window().isExposed(); }, 5000));

        // Idle: the first frame is already black.
        EXPECT_TRUE(covered(player.grab())) << "the first frame shows what is under the overlay";
        EXPECT_EQ(overlay->property("status").toString(), QStringLiteral("Opening…"));

        // The frame drawn as the phase changes: still black, whether the overlay goes on to
        // fade out or to show another line.
        QImage atChange;
        QObject::connect(&player.controller(), &PlaybackController::phaseChanged, overlay, [&] {
            if (player.controller().phaseKind() == c.reaches && atChange.isNull()) atChange = player.grab();
        });
        player.open(QUrl::fromLocalFile(c.clip));
        ASSERT_TRUE(player.waitForPhase(Kind::Opening, 5000));
        EXPECT_TRUE(covered(player.grab()));
        bool alwaysCovered = true;
        ASSERT_TRUE(spinUntil(
            [&] {
                if (!covered(player.grab())) alwaysCovered = false;
                return !atChange.isNull();
            },
            30000))
            << "the phase never came";
        EXPECT_TRUE(covered(atChange)) << "cut at the change, not faded";

        if (c.staysCovered) {
            // The black stays while the lines cross-fade.
            for (int i = 0; i < 30; ++i) {
                if (!covered(player.grab())) alwaysCovered = false;
                spinFor(30);
            }
            EXPECT_TRUE(alwaysCovered) << "what is under the overlay showed between two states";
            EXPECT_EQ(overlay->property("status").toString(), QString::fromUtf8(c.line));
            QQuickItem* line = findItem(overlay, QStringLiteral("statusLine"));
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->property("text").toString(), QString::fromUtf8(c.line));
        } else {
            EXPECT_TRUE(spinUntil([&] { return uncovered(player.grab()); }, 10000))
                << "the black never faded out";
        }
        made.reset();
    }
}
