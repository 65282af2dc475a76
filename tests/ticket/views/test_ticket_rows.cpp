// The signing and invite rows and the window's content, driven as a user would.
#include "TicketViewSupport.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the signing row, the invite row and the window's content with simulated keys and clicks,
// then reads back the items' properties and the ticket they save to. Tests load a piece of QML
// with show(), look items up by name and act on them, mostly through the helpers here, which spin
// the event loop so that handlers and bindings have run before the next check. The ticket is the
// shared state: a record stored before show() decides what a row starts with, and one stored
// afterwards tests how a live row reacts.
class TicketRowsTest : public TicketViewTest {
protected:
    QQuickItem* field(const char* name) { return find(QString::fromLatin1(name)); }
    // A missing item reads as empty text, so comparing it with an expected text fails the check
    // instead of crashing the test.
    static QString text(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
    // A missing item counts as disabled. isEnabled() is the effective state, so an item inside a
    // disabled parent counts as disabled too.
    static bool enabled(QQuickItem* item) { return item && item->isEnabled(); }
    void click(QQuickItem* item) {
        // A failed fatal assertion leaves only this helper; the calling test records the failure
        // and runs on.
        ASSERT_TRUE(item);
        // The mouse event needs window coordinates, while the centre is first worked out in the
        // item's own. An unscaled item of 80 by 30 placed at (100, 50) is clicked at (140, 65).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        spinFor(30);
    }
    void type(QQuickItem* item, const QString& keys) {
        ASSERT_TRUE(item);
        // Key events are sent to the window, which passes them to the item with active focus, so
        // the field must hold it before the first key.
        item->forceActiveFocus();
        // One key click per character, added to what the field already holds. toLatin1() gives 0
        // for a character outside Latin-1, so other text has to be set through the property.
        for (const QChar c : keys)
            QTest::keyClick(window.get(), c.toLatin1());
        spinFor(20);
    }
    void clearText(QQuickItem* item) {
        item->setProperty("text", QString());
        spinFor(20);
    }
    void pressReturn() {
        // Goes to whatever holds the focus at this moment, so the result depends on the type() or
        // click() before it.
        QTest::keyClick(window.get(), Qt::Key_Return);
        spinFor(30);
    }
    QQuickItem* ring(const char* ink) {
        // Each swatch has a ring of the same name, so the search starts from the one swatch rather
        // than from the root.
        return find(QStringLiteral("swatchRing"), find(QStringLiteral("swatch.") + QLatin1String(ink)));
    }
    QStringList ringed() {
        QStringList out;
        // The fixed order makes the result comparable with a list, and a second ring left visible
        // by mistake shows up as an extra entry.
        for (const char* ink : {"red", "yellow", "green", "white"})
            if (QQuickItem* r = ring(ink); r && r->isVisible()) out.append(QString::fromLatin1(ink));
        return out;
    }
};

// ---- signing

TEST_F(TicketRowsTest, SignTakesANameThatIsMoreThanBlanksAndTheFieldKeepsTheFirst14Characters) {
    ASSERT_TRUE(show("TicketSignRow { width: 520 }"));
    QQuickItem* name = field("nameField");
    QQuickItem* sign = find(QStringLiteral("signButton"));
    ASSERT_TRUE(name && sign);
    EXPECT_FALSE(enabled(sign));
    type(name, QStringLiteral("   "));
    // Adds a tab and a no-break space (U+00A0) to the plain spaces typed above.
    name->setProperty("text", QStringLiteral(" \t \u00A0"));
    EXPECT_FALSE(enabled(sign)) << "spaces and tabs only";
    clearText(name);
    // One visible character is enough, even with a blank after it.
    type(name, QStringLiteral("a "));
    EXPECT_TRUE(enabled(sign));
    clearText(name);
    type(name, QStringLiteral("abcdefghijklmn"));
    EXPECT_EQ(text(name), QStringLiteral("abcdefghijklmn"));
    type(name, QStringLiteral("o"));
    EXPECT_EQ(text(name), QStringLiteral("abcdefghijklmn")) << "the 15th character";
    // A pasted long name is cut as well.
    name->setProperty("text", QString(30, QLatin1Char('x')));
    spinFor(20);
    EXPECT_EQ(text(name), QString(14, QLatin1Char('x')));
    // Characters, not code units.
    QString flags;
    for (int i = 0; i < 16; ++i)
        flags += QStringLiteral("🇸🇪");
    name->setProperty("text", flags);
    spinFor(20);
    // A flag is two code points of two UTF-16 units each, so 16 flags are 64 units and the 14 kept
    // are 56. A limit counted in units would stop after three and a half flags.
    EXPECT_EQ(text(name), flags.left(14 * 4));
    EXPECT_EQ(
        find(QStringLiteral("swatchTip"), find(QStringLiteral("swatch.yellow")))->property("text").toString(),
        QStringLiteral("Yellow marker"));
}

TEST_F(TicketRowsTest, TheRowFillsItselfOnceAndTheRingFollowsTheExactInk) {
    Ticket::Record r = record();
    r.name = QStringLiteral("Ann");
    r.ink = QStringLiteral("yellow");
    // Stored before the row is loaded, because the row takes its name and ink from the ticket when
    // it first appears.
    ticket->store(r);
    QQuickItem* row = show("TicketSignRow { width: 520 }");
    ASSERT_TRUE(row);
    EXPECT_EQ(text(field("nameField")), QStringLiteral("Ann"));
    EXPECT_EQ(ringed(), QStringList{QStringLiteral("yellow")});
    type(field("nameField"), QStringLiteral(" Lee"));
    row->setVisible(false);
    r.name = QStringLiteral("Other");
    // A different name is stored while the row is hidden. If the row filled itself each time it
    // became visible, "Other" would replace the edit.
    ticket->store(r);
    row->setVisible(true);
    spinFor(20);
    EXPECT_EQ(text(field("nameField")), QStringLiteral("Ann Lee")) << "shown again, the edit stays";

    Ticket::Record blue = record();
    blue.ink = QStringLiteral("blue");
    ticket->store(blue);
    // Loads a new row, since one that has already filled itself would not show the start state
    // again.
    ASSERT_TRUE(show("TicketSignRow { width: 520 }"));
    EXPECT_TRUE(ringed().isEmpty()) << "an ink of the service's own rings no swatch";
    blue.ink = QStringLiteral("Red");
    ticket->store(blue);
    ASSERT_TRUE(show("TicketSignRow { width: 520 }"));
    EXPECT_TRUE(ringed().isEmpty()) << "the comparison is exact";
}

TEST_F(TicketRowsTest, ReturnAndASwatchSaveAsTypedAndTheFieldLetsGoOfTheFocus) {
    ASSERT_TRUE(show("TicketSignRow { width: 520 }"));
    QQuickItem* name = field("nameField");
    type(name, QStringLiteral("Ann   Lee "));
    ASSERT_TRUE(name->hasActiveFocus());
    pressReturn();
    // The saved name is tidied: the three inner spaces become one and the trailing one goes, so
    // "Ann   Lee " is stored as "Ann Lee".
    EXPECT_EQ(ticket->name(), QStringLiteral("Ann Lee"));
    // No swatch was tapped, so this is the ink a signature gets by default.
    EXPECT_EQ(ticket->ink(), QStringLiteral("white"));
    EXPECT_EQ(text(name), QStringLiteral("Ann   Lee ")) << "the field keeps the text as typed";
    EXPECT_FALSE(name->hasActiveFocus());

    // A blank field: Return still saves, an empty signature.
    clearText(name);
    type(name, QStringLiteral("   "));
    EXPECT_FALSE(enabled(find(QStringLiteral("signButton"))));
    // Return is not bound by the button's condition: it saves although the button is disabled, and
    // this replaces "Ann Lee" with an empty name.
    pressReturn();
    EXPECT_EQ(ticket->name(), QString());

    // A swatch on a blank field: the ring moves at the tap and the ink is saved with it.
    name->forceActiveFocus();
    // The tap saves name and ink together, without the sign button, and takes the focus from the
    // field.
    click(find(QStringLiteral("swatch.green")));
    EXPECT_EQ(ringed(), QStringList{QStringLiteral("green")});
    EXPECT_EQ(ticket->ink(), QStringLiteral("green"));
    EXPECT_EQ(ticket->name(), QString());
    EXPECT_FALSE(name->hasActiveFocus());

    clearText(name);
    type(name, QStringLiteral("Bo"));
    click(find(QStringLiteral("signButton")));
    EXPECT_EQ(ticket->name(), QStringLiteral("Bo"));
    // The button signs with the ink of the earlier tap; signing again does not fall back to white.
    EXPECT_EQ(ticket->ink(), QStringLiteral("green"));
    EXPECT_FALSE(name->hasActiveFocus());
}

// ---- inviting

TEST_F(TicketRowsTest, BeforeTheTicketTheCodeIsKeptAndItsFieldCarriesOverToTheTicket) {
    QQuickItem* row = show("TicketInviteRow { width: 520 }");
    ASSERT_TRUE(row);
    QQuickItem* pending = field("pendingCodeField");
    QQuickItem* save = find(QStringLiteral("saveButton"));
    ASSERT_TRUE(shown(pending) && shown(save));
    EXPECT_FALSE(shown(field("codeField")));
    EXPECT_EQ(
        find(QStringLiteral("printingText"))->property("text").toString(),
        QStringLiteral("Your ticket prints the first time Vantile can reach the box office. Connect and it "
                       "appears here."));
    EXPECT_EQ(pending->property("placeholderText").toString(),
              QStringLiteral("Have a friend's code? It's used when the ticket prints."));
    // Outer blanks do not count, so this is a code of two characters and too short to save.
    type(pending, QStringLiteral("  ab  "));
    EXPECT_FALSE(enabled(save));
    clearText(pending);
    type(pending, QStringLiteral("a bc"));
    EXPECT_TRUE(enabled(save)) << "three letters and a space between count four";
    pressReturn();
    EXPECT_EQ(text(pending), QStringLiteral("a bc")) << "Return does nothing here";

    // The ticket arrives: the typed code is still in the field, now the ticket's own.
    ticket->store(record());
    // The row is already on screen when the record arrives, so it needs a turn of the event loop
    // to swap its fields.
    spinFor(30);
    EXPECT_FALSE(shown(pending));
    QQuickItem* code = field("codeField");
    ASSERT_TRUE(shown(code));
    EXPECT_EQ(text(code), QStringLiteral("a bc"));
    EXPECT_EQ(code->property("placeholderText").toString(), QStringLiteral("Have a friend's code?"));
    // The carried text counts like typed text, so the code can be applied without touching the
    // field again.
    EXPECT_TRUE(enabled(find(QStringLiteral("applyButton"))));
    EXPECT_EQ(find(QStringLiteral("inviteCode"))->property("text").toString(), QStringLiteral("K7QF2M"));
}

TEST_F(TicketRowsTest, SavingACodeBeforeTheTicketEmptiesTheField) {
    ASSERT_TRUE(show("TicketInviteRow { width: 520 }"));
    QQuickItem* pending = field("pendingCodeField");
    type(pending, QStringLiteral("ab12"));
    click(find(QStringLiteral("saveButton")));
    // Polls for up to two seconds instead of checking at once, so the test does not depend on when
    // the field is emptied.
    EXPECT_TRUE(spinUntil([&] { return text(pending).isEmpty(); }, 2000));
    // The code is kept in upper case: "ab12" is stored as "AB12".
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("ticketPendingCode")).toString(),
              QStringLiteral("AB12"));
}

TEST_F(TicketRowsTest, ReturnInTheCodeFieldRedeemsEvenAShortCodeAndTheMessageShowsAsText) {
    ticket->store(record());
    ASSERT_TRUE(show("TicketInviteRow { width: 520 }"));
    QQuickItem* code = field("codeField");
    // Two characters once the blanks are off: too short for the button, yet Return still submits
    // it.
    type(code, QStringLiteral(" ab "));
    EXPECT_FALSE(enabled(find(QStringLiteral("applyButton"))));
    pressReturn();
    QQuickItem* message = find(QStringLiteral("serviceMessage"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(spinUntil([&] { return shown(message); }, 2000));
    EXPECT_EQ(message->property("text").toString(), QStringLiteral("That doesn't look like a code."));
    // Plain text keeps any markup in a message from being rendered.
    EXPECT_EQ(message->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(text(code), QStringLiteral(" ab ")) << "a refused code stays";
}

TEST_F(TicketRowsTest, TheFriendsAndGuestLines) {
    Ticket::Record r = record();
    r.invites = 3;
    ticket->store(r);
    ASSERT_TRUE(show("TicketInviteRow { width: 520 }"));
    EXPECT_EQ(
        find(QStringLiteral("friendsLine"))->property("text").toString(),
        QStringLiteral("3 friends so far. Click the Popular stamp to flip the ticket and see them all."));
    EXPECT_FALSE(shown(find(QStringLiteral("guestLine"))));
    // One friend changes both the noun and the rest of the sentence: the hint about flipping the
    // ticket is gone.
    r.invites = 1;
    r.invitedBy = 7;
    // Markup in the name shows whether the line renders it; the tags must come out as typed.
    r.invitedByName = QStringLiteral("<b>N</b>");
    ticket->store(r);
    spinFor(20);
    EXPECT_EQ(find(QStringLiteral("friendsLine"))->property("text").toString(),
              QStringLiteral("1 friend brought in so far."));
    QQuickItem* guest = find(QStringLiteral("guestLine"));
    EXPECT_TRUE(shown(guest));
    EXPECT_EQ(guest->property("text").toString(), QStringLiteral("Guest of <b>N</b> (No. 7)."));
    EXPECT_EQ(guest->property("textFormat").toInt(), int(Qt::PlainText));
    // A ticket that already has an inviter offers no field for a friend's code.
    EXPECT_FALSE(shown(field("codeField")));
    // With no name known, the line falls back to the number alone.
    r.invitedByName.reset();
    ticket->store(r);
    spinFor(20);
    EXPECT_EQ(guest->property("text").toString(), QStringLiteral("Guest of No. 7."));
}

TEST_F(TicketRowsTest, CopiedShowsFor1Point4SecondsAfterTheFirstOfTwoCopies) {
    ticket->store(record());
    ASSERT_TRUE(show("TicketInviteRow { width: 520 }"));
    QQuickItem* copy = find(QStringLiteral("copyButton"));
    // A known other text, so the check below passes only if the click really wrote the code.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QElapsedTimer since;
    click(copy);
    // Started after click() has spun for 30 ms, so the clock runs slightly behind the actual
    // press.
    since.start();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("K7QF2M"));
    EXPECT_EQ(text(copy), QStringLiteral("Copied"));
    spinUntil([&] { return since.elapsed() >= 1000; }, 2000);
    click(copy);
    spinUntil([&] { return since.elapsed() >= 1250; }, 2000);
    // At 1.25 s the label must still be there, as the first copy's 1.4 s have not passed.
    EXPECT_EQ(text(copy), QStringLiteral("Copied"));
    // Back to "Copy" at 1.4 s after the first use, not 1.4 s after the second.
    EXPECT_TRUE(spinUntil([&] { return text(copy) == QLatin1String("Copy"); }, 2000));
    // A timer restarted by the second copy would end at about 1.0 + 1.4 = 2.4 s, so the 2.2 s
    // limit tells the two behaviours apart.
    EXPECT_LT(since.elapsed(), 2200);
    // Waits past that 2.4 s mark, to show that the second copy has no late effect on the label.
    spinFor(1200);
    EXPECT_EQ(text(copy), QStringLiteral("Copy"));
}

TEST_F(TicketRowsTest, ShareOpensItsMenuAtTheWindowsCentreOnlyWhileTheWindowIsActive) {
    ticket->store(record());
    ASSERT_TRUE(show("TicketInviteRow { width: 520 }"));
    QObject* menu = root->findChild<QObject*>(QStringLiteral("shareMenu"));
    ASSERT_TRUE(menu);
    // The menu opens only in an active window, so without this the next check could fail for the
    // wrong reason.
    ASSERT_TRUE(window->isActive());
    click(find(QStringLiteral("shareButton")));
    EXPECT_TRUE(spinUntil([&] { return menu->property("opened").toBool(); }, 2000));
    // 640 and 400 are half of a 1280 by 800 window.
    EXPECT_EQ(menu->property("x").toReal(), 640);
    EXPECT_EQ(menu->property("y").toReal(), 400);
    // The menu must be closed again before the second half, which checks that it stays closed.
    QMetaObject::invokeMethod(menu, "close");
    spinFor(300);

    // Another window takes the focus.
    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 3000));
    EXPECT_FALSE(window->isActive());
    // Calls the row's function directly, so no mouse press reaches the inactive window.
    QMetaObject::invokeMethod(root.get(), "share");
    spinFor(200);
    EXPECT_FALSE(menu->property("opened").toBool());
}

// ---- the window's content

TEST_F(TicketRowsTest, DoneAndReturnFinishAndAFieldKeepsItsReturn) {
    QQuickItem* view = show("TicketWindowView {}", QSize(580, 900));
    ASSERT_TRUE(view);
    // done is looked up by its signature at run time, since the view is only known here as a
    // QQuickItem.
    QSignalSpy done(view, SIGNAL(done()));
    EXPECT_EQ(find(QStringLiteral("ticketTitle"))->property("text").toString(),
              QStringLiteral("Your ticket"));
    EXPECT_EQ(find(QStringLiteral("ticketCard"))->height(), 282);
    EXPECT_EQ(view->width(), 580);

    type(field("nameField"), QStringLiteral("Ann"));
    pressReturn();
    EXPECT_EQ(done.count(), 0) << "the name field took Return";
    EXPECT_FALSE(UserDefaults::standard().boolValue(QStringLiteral("ticketWelcomed")));
    // The first Return made the field give up the focus, so this one reaches the window's content
    // and finishes.
    pressReturn();
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("ticketWelcomed")));
    click(find(QStringLiteral("doneButton")));
    EXPECT_EQ(done.count(), 2);

    // Storing a record while the view is open must change the title and welcome text in place.
    ticket->store(record(42));
    spinFor(20);
    EXPECT_EQ(find(QStringLiteral("ticketTitle"))->property("text").toString(),
              QStringLiteral("You're No. 42"));
    EXPECT_EQ(find(QStringLiteral("welcomeText"))->property("text").toString(),
              QStringLiteral("Your ticket stays on this computer. Bring a friend and you both get a stamp."));
}

} // namespace
