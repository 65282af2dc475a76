// The ticket window's content in its states, drawn to pictures in both appearances and at both
// window sizes (build/views/ticket), to be looked at.
#include "TicketViewSupport.h"

namespace {

// Draws the window's content in a series of ticket states and grabs a picture of each; the
// assertions only make sure that there is something to draw. shootState() does the work: for each
// size and appearance it makes a new ticket, applies the state, sets the theme, loads the scene,
// waits for it, runs an optional last step and grabs the picture. The callbacks therefore run once
// per picture and must act on the current ticket and page.
class TicketScreensTest : public TicketViewTest {
protected:
    // The window's content at its size, centred in a desktop-sized window.
    static QByteArray scene() {
        // The alias lets a ticket set on the outer rectangle reach the view inside it.
        return "Rectangle {\n"
               "  property alias ticket: view.ticket\n"
               "  color: Theme.dark ? '#050506' : '#B9B9BE'\n"
               "  TicketWindowView { id: view; objectName: 'windowView'; anchors.centerIn: parent }\n"
               "}\n";
    }

    void shootState(const QString& name, const std::function<void()>& state,
                    const std::function<void(QQuickItem*)>& after = {}, bool bothSizes = true) {
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            // With bothSizes off, a state gives two pictures instead of four.
            if (!bothSizes && size != QSize(1280, 800)) continue;
            for (const bool dark : {true, false}) {
                // Replaced before state() runs, as the callbacks store into this member and should
                // not start from the previous picture's record.
                ticket = std::make_unique<Ticket>();
                if (state) state();
                Theme::instance()->setDark(dark);
                QQuickItem* page = show(scene(), size);
                ASSERT_TRUE(page);
                ASSERT_TRUE(waitForPage());
                if (after) after(page);
                // Only the larger size is marked, giving names such as "window-guest-dark" and
                // "window-guest-dark-1920x1080".
                const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
                grab(QStringLiteral("window-%1-%2%3").arg(name, dark ? "dark" : "light", suffix));
            }
        }
    }

    Ticket::Record signedRecord(const char* ink, qint64 invites = 0) {
        Ticket::Record r = record(2048);
        r.name = QStringLiteral("Ann Lee");
        r.ink = QString::fromLatin1(ink);
        r.invites = invites;
        QList<Ticket::Guest> guests;
        const QStringList names{"Bo", "Cleo Marsh", "Dev", "Eun-ji", "Farid"};
        // Guests are numbered from 3000 and only the first five have names, so 12 invites also
        // show seven unnamed ones, 3005 to 3011.
        for (qint64 i = 0; i < invites; ++i)
            guests.append({3000 + i, i < names.size() ? std::optional<QString>(names[i]) : std::nullopt});
        // Without invites the guests stay unset, which is not the same as an empty list.
        if (invites) r.guests = guests;
        return r;
    }
};

TEST_F(TicketScreensTest, Window) {
    shootState(QStringLiteral("no-record"), {});
    shootState(QStringLiteral("fresh"), [&] { ticket->store(record(2048)); });
    // Only red is drawn at both sizes, so the four inks make 4 + 3 * 2 = 10 pictures.
    for (const char* ink : {"red", "yellow", "green", "white"})
        shootState(
            QStringLiteral("signed-%1").arg(QLatin1String(ink)), [&] { ticket->store(signedRecord(ink)); },
            {}, QLatin1String(ink) == QLatin1String("red"));
    shootState(QStringLiteral("friends-2"), [&] { ticket->store(signedRecord("green", 2)); });
    shootState(QStringLiteral("friends-12"), [&] { ticket->store(signedRecord("yellow", 12)); });
    shootState(QStringLiteral("guest"), [&] {
        Ticket::Record r = signedRecord("white", 1);
        r.invitedBy = 12;
        r.invitedByName = QStringLiteral("Mara Quist");
        r.issued = QStringLiteral("2026-12-01T10:00:00.000Z");
        ticket->store(r);
    });
}

TEST_F(TicketScreensTest, WindowWithAMessageAndTheShareMenu) {
    shootState(
        QStringLiteral("message"), [&] { ticket->store(signedRecord("red", 1)); },
        [&](QQuickItem*) {
            QQuickItem* code = find(QStringLiteral("codeField"));
            ASSERT_TRUE(code);
            code->setProperty("text", QStringLiteral("zz"));
            QQuickItem* row = find(QStringLiteral("inviteRow"));
            // redeem() is called directly, without a key or click, so the row's own code is set
            // along with the field's text.
            row->setProperty("friendCode", QStringLiteral("zz"));
            QMetaObject::invokeMethod(row, "redeem");
            spinFor(100);
        });
    shootState(
        QStringLiteral("share-menu"), [&] { ticket->store(signedRecord("green", 2)); },
        [&](QQuickItem*) {
            QMetaObject::invokeMethod(find(QStringLiteral("inviteRow")), "share");
            // Leaves time for the menu to open before the picture is taken.
            spinFor(300);
        });
}

} // namespace
