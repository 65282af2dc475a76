// The ticket page in a real web view: what it reads from its query, what setTheme and setTicket
// change, what a re-render sends, and where its links go.
#include "TicketViewSupport.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>

namespace {

// Records the addresses the desktop would have opened.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    // Schemes that must not be opened are registered too, so a wrongly opened address shows up in
    // the list instead of starting a program.
    OpenedUrls() {
        for (const char* scheme : {"https", "http", "file", "javascript", "mailto", "ssh", "data"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers are global to the process and point at this object, so they must not outlast
    // it.
    ~OpenedUrls() override {
        for (const char* scheme : {"https", "http", "file", "javascript", "mailto", "ssh", "data"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
public Q_SLOTS:
    // QDesktopServices calls this by its name, "open", so it has to stay a slot under that name.
    void open(const QUrl& url) { urls.append(url); }
};

class TicketPageViewTest : public TicketViewTest {
protected:
    // Scripts sent for changes after card() has connected. The feed after a load uses another
    // signal and does not appear here.
    QStringList scripts;

    // A card of `width` at the window's top left.
    QQuickItem* card(int width = 532) {
        QQuickItem* item = show("Item { property alias ticket: card.ticket\n"
                                "  TicketCard { id: card; objectName: 'card'; width: " +
                                QByteArray::number(width) + " } }");
        // The bridge may appear some time after show() returns, so the connection waits for it.
        // The item is the context object, which ends the connection when the view is destroyed.
        if (item && spinUntil([&] { return bridge() != nullptr; }, 10000))
            QObject::connect(bridge(), &TicketPageBridge::scriptRequested, item,
                             [this](const QString& s) { scripts.append(s); });
        return item;
    }
};

// The names hold markup that would create elements, or run a handler, if the page inserted them as
// HTML. The texts must read back unchanged and no such element may exist inside the ticket.
TEST_F(TicketPageViewTest, ThePageReadsItsQueryAndShowsNamesAsText) {
    Ticket::Record r = record();
    r.name = QStringLiteral("<b>Ann</b>+1");
    r.ink = QStringLiteral("red");
    r.invitedBy = 12;
    r.invitedByName = QStringLiteral("<img src=x onerror=\"document.title='owned'\">");
    r.invites = 2;
    r.guests = QList<Ticket::Guest>{{41, QStringLiteral("<i>Bo</i>")}, {42, std::nullopt}};
    ticket->store(r);
    ASSERT_TRUE(card());
    ASSERT_TRUE(waitForPage());
    const QUrl url = bridge()->pageUrl();
    // The slash stays as it is while the angle brackets and the plus are escaped. A bare plus
    // could be read as a space, and the name would end in " 1".
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains(QStringLiteral("name=%3Cb%3EAnn%3C/b%3E%2B1")))
        << url.toString(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(pageText("number"), QStringLiteral("1234567"));
    EXPECT_EQ(pageText("name"), QStringLiteral("<b>Ann</b>+1")) << "the plus stays a plus";
    EXPECT_EQ(pageText("guest-of"), *r.invitedByName);
    EXPECT_EQ(
        evaluate(QStringLiteral("document.querySelectorAll('#ticket b, #ticket i, #ticket img').length"))
            .toInt(),
        0);
    // Number and name are joined without a separator in the text, and a guest without a name shows
    // the number alone.
    EXPECT_EQ(
        evaluate(QStringLiteral(
                     "Array.from(document.querySelectorAll('#guests li')).map(l => l.textContent).join('|')"))
            .toString(),
        QStringLiteral("No. 41<i>Bo</i>|No. 42"));
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.getElementById('name')).color")).toString(),
              QStringLiteral("rgb(255, 77, 64)"));
    EXPECT_EQ(evaluate(QStringLiteral("document.documentElement.dataset.theme")).toString(),
              QStringLiteral("dark"));
    EXPECT_NE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("owned"));
    // Its own style sheet ran under its policy, and nothing was sent after the first feed.
    EXPECT_EQ(
        evaluate(QStringLiteral("getComputedStyle(document.querySelector('.face')).borderTopLeftRadius"))
            .toString(),
        QStringLiteral("26px"));
    // The record was stored before the card was made, so it came with the address and the feed and
    // no change was left to send.
    EXPECT_TRUE(scripts.isEmpty()) << scripts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TicketPageViewTest, WithoutARecordThePageWaitsAndTheFirstRecordArrivesAsOneSetTicket) {
    ASSERT_TRUE(card());
    ASSERT_TRUE(waitForPage());
    EXPECT_TRUE(bridge()->pageUrl().toString().endsWith(
        QStringLiteral("index.html?no=1&theme=dark&floor=%23121213")));
    EXPECT_FALSE(evaluate(QStringLiteral("document.getElementById('pending').hidden")).toBool());
    EXPECT_EQ(pageText("number"), QString());

    ticket->store(record(88));
    // Checked straight after the store without running the event loop, so the script has to be
    // requested within that call. The page acts on it later, which is why the number below is
    // polled.
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_TRUE(scripts[0].startsWith(QStringLiteral("window.setTicket && window.setTicket({\"no\":88,")));
    EXPECT_TRUE(spinUntil([&] { return pageText("number") == QLatin1String("88"); }, 5000));
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('pending').hidden")).toBool());
}

TEST_F(TicketPageViewTest, AThemeChangeSendsOneSetThemeAndCodeOrErrorChangesSendNothing) {
    Ticket::Record r = record();
    r.name = QStringLiteral("Ann");
    ticket->store(r);
    ASSERT_TRUE(card());
    ASSERT_TRUE(waitForPage());

    Theme::instance()->setDark(false);
    spinFor(100);
    EXPECT_EQ(scripts, QStringList{QStringLiteral("window.setTheme && window.setTheme('light', '#EAEAEA')")});
    EXPECT_TRUE(spinUntil(
        [&] {
            return evaluate(QStringLiteral("document.documentElement.dataset.theme")).toString() == "light";
        },
        5000));
    // A custom property can keep the white space written before its value, hence the trim.
    EXPECT_EQ(evaluate(QStringLiteral(
                           "getComputedStyle(document.documentElement).getPropertyValue('--floor').trim()"))
                  .toString(),
              QStringLiteral("#EAEAEA"));

    // Emptied so that the counts below cover just the changes that follow.
    scripts.clear();
    Ticket::Record other = r;
    other.code = QStringLiteral("NEWCODE");
    other.error = QStringLiteral("A message");
    ticket->store(other);
    spinFor(100);
    EXPECT_TRUE(scripts.isEmpty()) << "code and error are not on the page";

    // Name and ink change in one store, and the script carries the whole record, so one script
    // covers both.
    Ticket::Record renamed = other;
    renamed.name = QStringLiteral("Ann Lee");
    renamed.ink = QStringLiteral("green");
    ticket->store(renamed);
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_TRUE(scripts[0].startsWith(QStringLiteral("window.setTicket && window.setTicket(")));
    EXPECT_TRUE(spinUntil([&] { return pageText("name") == QLatin1String("Ann Lee"); }, 5000));
}

TEST_F(TicketPageViewTest, WebLinksOpenInTheBrowserAndTheRestGoNowhere) {
    // Made before the card, so the handlers are in place before the page can ask for anything.
    OpenedUrls opened;
    ticket->store(record());
    QQuickItem* item = card(980);
    ASSERT_TRUE(item);
    ASSERT_TRUE(waitForPage());
    QQuickItem* view = find(QStringLiteral("ticketWebView"));
    const QUrl page = view->property("url").toUrl();
    ASSERT_EQ(page, bridge()->pageUrl());

    // A link of the page followed, as a click on it does.
    const auto click = [&](const QString& href) {
        evaluate(QStringLiteral("(function (href) { var a = document.createElement('a'); a.href = href;"
                                " document.body.appendChild(a); a.click(); })(%1)")
                     .arg(QStringLiteral("'") + href + QStringLiteral("'")));
        spinFor(400);
    };

    click(QStringLiteral("https://vantile.app/about"));
    ASSERT_TRUE(spinUntil([&] { return !opened.urls.isEmpty(); }, 5000));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://vantile.app/about"))});
    // A new window for a web address goes to the browser; the page's own window never opens.
    QMetaObject::invokeMethod(bridge(), "newWindowRequested",
                              Q_ARG(QUrl, QUrl(QStringLiteral("http://example.com/x"))));
    QMetaObject::invokeMethod(bridge(), "newWindowRequested",
                              Q_ARG(QUrl, QUrl(QStringLiteral("file:///etc/hostname"))));
    EXPECT_EQ(opened.urls.size(), 2);

    for (const char* href : {"file:///etc/hostname", "javascript:document.title='ran'", "ssh://host/x",
                             "data:text/html,hello"}) {
        SCOPED_TRACE(href);
        click(QString::fromLatin1(href));
    }
    EXPECT_EQ(opened.urls.size(), 2) << "nothing else was handed to the desktop";
    EXPECT_EQ(view->property("url").toUrl(), page) << "the view stays on the ticket";
    EXPECT_EQ(pageText("number"), QStringLiteral("1234567"));
    EXPECT_NE(evaluate(QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
}

TEST_F(TicketPageViewTest, AMissingPageLoadsNothingAndSaysNothing) {
    TicketPageBridge::setPageForTesting(QUrl(QStringLiteral("qrc:/Ticket/absent.html")));
    QStringList logged;
    // A message handler is a plain function pointer and cannot capture, so the lambda reaches the
    // local list through this static pointer. While it is installed, messages of other categories
    // are dropped.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (sink && QLatin1String(context.category) == QLatin1String("com.morvane.vantile.ticket"))
                sink->append(message);
        });
    QQuickItem* item = card();
    // There is no load to wait for, so a fixed time is given in which a mistaken load could start
    // and log something.
    spinFor(1500);
    // The handler, the pointer and the page are put back before the first ASSERT, which would
    // leave the test early and keep them set for the tests that follow.
    qInstallMessageHandler(previous);
    sink = nullptr;
    TicketPageBridge::setPageForTesting({});
    ASSERT_TRUE(item);
    ASSERT_TRUE(bridge());
    EXPECT_TRUE(bridge()->pageUrl().isEmpty());
    EXPECT_FALSE(bridge()->loaded());
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
    // The card keeps its height without a page: 532 × 520 ÷ 980 is 282.29, rounded to 282.
    EXPECT_EQ(find(QStringLiteral("card"))->height(), 282);
}

} // namespace

#include "test_ticket_page_view.moc"
