/*
 * Drives the main window with simulated mouse clicks to check that the move offer reports the
 * chosen button and the check box, and saves pictures of the offer and the failure dialog. Both
 * tests open the window first, because every lookup starts from it. They then have the Installer
 * show a dialog and wait for its opened property before clicking or taking pictures. Answers come
 * back through the moveOfferAnswered signal, while dismissing the failure is seen in the
 * Installer's moveFailure text.
 */
#include "MainWindowFixture.h"

#include "app/VantilePlexApp.h"
#include "design/Theme.h"
#include "updates/Installer.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <optional>
#include <tuple>

namespace {

// The offer to install the running copy for this user and its failure dialog, in the main window.
class MoveOfferViewTest : public MainWindowFixture {
protected:
    void open() { MainWindowFixture::open({}, QSize(1280, 800)); }

    // The visible item of that name (the window's other alerts have buttons of the same names).
    QQuickItem* item(const QString& name) const {
        // Breadth-first search: children join the back of the list, so the match nearest the root
        // wins. A child of a hidden item also reports itself as not visible, so closed dialogs
        // never match. Gives null when nothing matches.
        QList<QQuickItem*> items{window->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* found = items.takeFirst();
            if (found->objectName() == name && found->isVisible()) return found;
            items.append(found->childItems());
        }
        return nullptr;
    }
    // Walks QObject ownership instead of the visual tree and ignores visibility, so it can also
    // find a dialog that is closed.
    QObject* object(const QString& name) const { return window->findChild<QObject*>(name); }

    void click(QQuickItem* target) {
        ASSERT_TRUE(target);
        // The click needs window coordinates, so the item's local centre is mapped: a 20x20 item
        // at scene (100, 50) is clicked at (110, 60).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        spinFor(100);
    }

    void shoot(const QString& name) {
        QDir().mkpath(QStringLiteral(VANTILE_VIEWS_OUT));
        for (const bool dark : {true, false}) {
            Theme::instance()->setDark(dark);
            spinFor(800);
            const QImage shot = window->grabWindow();
            // grabWindow() measures in device pixels, so this holds only at a device pixel ratio
            // of 1.
            ASSERT_EQ(shot.size(), QSize(1280, 800));
            ASSERT_TRUE(shot.save(QStringLiteral(VANTILE_VIEWS_OUT "/%1-%2.png")
                                      .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
};

TEST_F(MoveOfferViewTest, TheOfferAnswersWithItsButtonAndCheckBox) {
    open();
    Installer* installer = app->installer();
    ASSERT_TRUE(installer);
    struct Case {
        const char* button;
        bool tick;
        bool move;
    };
    // Covers all four pairs of button and tick. Each ticked round comes before an unticked one, so
    // the unchecked test below also shows that the tick isn't carried over.
    for (const Case c : {Case{"moveOffer.notNow", true, false}, Case{"moveOffer.move", false, true},
                         Case{"moveOffer.move", true, true}, Case{"moveOffer.notNow", false, false}}) {
        SCOPED_TRACE(c.button);
        // Starts empty each round, which tells "no signal" apart from an answer of (false, false).
        std::optional<std::tuple<bool, bool>> answer;
        const auto connection =
            QObject::connect(installer, &Installer::moveOfferAnswered,
                             [&](bool move, bool dontAsk) { answer.emplace(move, dontAsk); });
        installer->showMoveOfferForTesting(QStringLiteral("Downloads"));
        QObject* dialog = object(QStringLiteral("dialog.moveOffer"));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(spinUntil([&] { return dialog->property("opened").toBool(); }));
        EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Move Vantile to your applications?"));
        EXPECT_EQ(item(QStringLiteral("moveOffer.text"))->property("text").toString(),
                  Installer::moveOfferTextFor(QStringLiteral("Downloads")));
        QQuickItem* box = item(QStringLiteral("moveOffer.dontAskAgain"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->property("text").toString(), QStringLiteral("Don't ask again"));
        EXPECT_FALSE(box->property("checked").toBool());
        if (c.tick) click(box);
        EXPECT_EQ(box->property("checked").toBool(), c.tick);
        click(item(QString::fromLatin1(c.button)));
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, std::make_tuple(c.move, c.tick));
        // The next round waits for opened, so this dialog must be gone first.
        EXPECT_TRUE(spinUntil([&] { return !dialog->property("visible").toBool(); }));
        // The lambda refers to this round's answer, which is destroyed here.
        QObject::disconnect(connection);
    }
}

// Pictures to look at: the offer (its box ticked) and the failure dialog, dark and light.
TEST_F(MoveOfferViewTest, Pictures) {
    open();
    Installer* installer = app->installer();
    installer->showMoveOfferForTesting(QStringLiteral("Downloads"));
    QObject* dialog = object(QStringLiteral("dialog.moveOffer"));
    ASSERT_TRUE(spinUntil([&] { return dialog->property("opened").toBool(); }));
    click(item(QStringLiteral("moveOffer.dontAskAgain")));
    shoot(QStringLiteral("move-offer"));
    // Answers without a click, closing the offer so that it isn't in the failure pictures.
    installer->answerMoveOffer(false, false);
    ASSERT_TRUE(spinUntil([&] { return !dialog->property("visible").toBool(); }));

    installer->showMoveFailureForTesting(QStringLiteral("No space left on device"));
    QObject* failure = object(QStringLiteral("dialog.moveFailure"));
    ASSERT_TRUE(failure);
    ASSERT_TRUE(spinUntil([&] { return failure->property("opened").toBool(); }));
    EXPECT_EQ(failure->property("title").toString(), QStringLiteral("Couldn't move Vantile"));
    shoot(QStringLiteral("move-failure"));
    click(item(QStringLiteral("alertButton:OK")));
    EXPECT_TRUE(spinUntil([&] { return installer->moveFailure().isEmpty(); }));
}

} // namespace
