/*
 * Loads the detail page from QML through the shared view fixture and checks its behaviour from
 * outside: properties, named child items, store state and synthetic wheel events. A test first
 * puts titles in the store, then calls open(), which keeps the loaded item in the fixture's page
 * pointer for the other helpers to read. From there it changes a property or sends an event and
 * looks at two places, the page itself and the store, since the search field and the match picker
 * live in the store. Animated changes are awaited by spinning the event loop, while the rest is
 * checked at once.
 */
#include "ViewSupport.h"
#include "detail/DetailPage.h"
#include "metadata/Catalogues.h"

#include <QWheelEvent>

// The detail page loaded from QML and driven like a person would.
namespace {

class DetailPageTest : public ViewTest {
protected:
    // Null until open() has run. The helpers below dereference it unchecked, so they may be called
    // only after a successful open(). A second open() makes it point at the newer page.
    QQuickItem* page = nullptr;

    QQuickItem* open(const QString& id, QSize size = QSize(1280, 800)) {
        page = load("import Vantile.Detail\nDetailView { entryID: \"" + id.toUtf8() + "\" }", size);
        return page;
    }
    // The rules object is handed out through the page's "facts" property; a property of another
    // type would come back as null.
    DetailPage* rules() const { return page->property("facts").value<DetailPage*>(); }
    QQuickItem* scroller() const { return page->property("scroller").value<QQuickItem*>(); }
    QObject* sheet(const QString& name) const { return page->findChild<QObject*>(name); }

    // One notch of the wheel (or a touchpad's pixels) over the middle of the page.
    void wheel(QPoint angle, QPoint pixels = {}) {
        // The point is in the page's coordinates but is passed on as a window position, which
        // works because the page fills the window from its origin.
        const QPointF at(page->width() / 2, page->height() / 2);
        // The event takes the pixel delta before the angle delta, the reverse of this helper's own
        // parameters. Swapping them would turn a notch of 120 into 120 touchpad pixels.
        QWheelEvent event(at, window->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Delivery is synchronous, so a test can read contentY right after wheel() returns without
        // spinning the event loop.
        QCoreApplication::sendEvent(window.get(), &event);
    }

    // An unmatched show with cast, guide seasons 2 and 3 and a file for its first episode.
    MediaEntry unmatchedShow() {
        MediaEntry e = BrowseFixtures::series(QStringLiteral("odd"), QString(), 0);
        e.parsedTitle = QStringLiteral("the odd hours");
        e.matchState = MatchState::Unmatched;
        e.cast = {QStringLiteral("Mara Quill")};
        // The guide begins at season 2 on purpose: a default season of 2 can then be told apart
        // from the 1 that a film gets.
        e.episodes = {BrowseFixtures::episode(2, 1), BrowseFixtures::episode(2, 2),
                      BrowseFixtures::episode(3, 1)};
        e.files = {Records::file(QStringLiteral("/shows/odd/S02E01.mkv"), 2, 1)};
        return e;
    }
};

TEST_F(DetailPageTest, ThePageOfATitleComesUp) {
    store->setEntries(library(3));
    ASSERT_TRUE(open(QStringLiteral("t1")));
    EXPECT_TRUE(find(QStringLiteral("detailScroll")));
}

// Which sections a title has: the page's conditions over its kind and data.
TEST_F(DetailPageTest, SectionsFollowTheTitle) {
    QList<MediaEntry> titles = library(3); // t1 a film sharing genres with t2
    MediaEntry lone = BrowseFixtures::film(QStringLiteral("lone"), QStringLiteral("Lone Pine"));
    // Without files this title shows that the files section does not depend on having any.
    lone.files.clear();
    titles << unmatchedShow() << lone;
    store->setEntries(titles);

    struct Case {
        const char* id;
        // The flags follow the order of the initialisers below, so the show "odd" expects a
        // notice, seasons and cast but no related titles.
        bool notice, seasons, cast, related;
    };
    for (const Case& c : {Case{"t1", false, false, false, true}, Case{"odd", true, true, true, false},
                          Case{"lone", false, false, false, false}}) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(open(QString::fromLatin1(c.id)));
        // The notice must not exist at all for a matched title, so it is tested for null. The
        // other sections are expected to exist and be hidden, which is why their visibility is
        // read directly.
        EXPECT_EQ(find(QStringLiteral("missingMetadataNotice")) != nullptr, c.notice);
        EXPECT_EQ(find(QStringLiteral("seasonSection"))->isVisible(), c.seasons);
        EXPECT_EQ(find(QStringLiteral("castSection"))->isVisible(), c.cast);
        EXPECT_EQ(find(QStringLiteral("relatedSection"))->isVisible(), c.related);
        // Present even without files.
        EXPECT_TRUE(find(QStringLiteral("filesSection"))->isVisible());
    }
}

TEST_F(DetailPageTest, AnUnmatchedTitleExplainsWhatWasReadOffDisk) {
    store->setEntries({unmatchedShow()});
    ASSERT_TRUE(open(QStringLiteral("odd")));
    QQuickItem* notice = find(QStringLiteral("missingMetadataNotice"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(find(QStringLiteral("noticeTitle"), notice)->property("text").toString(),
              QStringLiteral("Missing metadata"));
    // Just the opening of the sentence is pinned, with the parsed title in curly quotes, so the
    // words after it can change without touching this test.
    EXPECT_TRUE(find(QStringLiteral("noticeDetail"), notice)
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("Vantile read this off disk as \u201Cthe odd hours\u201D")));
    EXPECT_EQ(notice->property("entryID").toString(), QStringLiteral("odd"));
    // Its search button opens the match picker for the title.
    QMetaObject::invokeMethod(find(QStringLiteral("searchByHandButton"), notice), "clicked");
    EXPECT_EQ(store->matchPickerEntryID(), std::optional<QString>(QStringLiteral("odd")));
    // The opacity is polled for up to ten seconds, and 0.99 is near enough to count as settled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->opacity() > 0.99; }, 10000)) << "the entrance settles";
}

TEST_F(DetailPageTest, OpeningHidesTheSearchFieldAndLeavingShowsIt) {
    store->setEntries(library(3));
    // Checked before the page is loaded, so that the hidden field afterwards can be put down to
    // the page.
    ASSERT_TRUE(store->showsSearchField());
    ASSERT_TRUE(open(QStringLiteral("t1")));
    EXPECT_FALSE(store->showsSearchField());
    EXPECT_EQ(page->property("season").toInt(), 1);

    // Scrolled down, then away: the field comes back all the same.
    scroller()->setProperty("contentY", 400);
    // Leaving is simulated by a flag while the page stays alive; returning must hide the field
    // again, and destruction further down is the second way of leaving.
    page->setProperty("onScreen", false);
    EXPECT_TRUE(store->showsSearchField());
    page->setProperty("onScreen", true);
    EXPECT_FALSE(store->showsSearchField());
    // Destroys the page while it is on screen. The page pointer dangles from here on, so nothing
    // after this line may use it.
    root.reset();
    EXPECT_TRUE(store->showsSearchField()) << "a page destroyed on screen leaves it too";
}

TEST_F(DetailPageTest, PullingTheContentBelowItsTopShowsTheSearchField) {
    store->setEntries(library(3));
    ASSERT_TRUE(open(QStringLiteral("t1")));
    QQuickItem* scroll = scroller();
    QObject* probe = page->property("probe").value<QObject*>();
    ASSERT_TRUE(probe);
    // The content's top sits below the header bar, at the Flickable's top margin.
    const double top = -scroll->property("topMargin").toDouble();
    // Every offset below is counted from this resting place, so the test stops here if the page
    // opens anywhere else.
    ASSERT_EQ(scroll->property("contentY").toDouble(), top);

    scroll->setProperty("contentY", top + 10); // the first reading, -10
    // A reading is top minus contentY. The first was -10 and this one is 50, a difference of
    // exactly 60, which is not yet enough; one more pixel makes 61 and the field appears.
    scroll->setProperty("contentY", top - 50);
    EXPECT_FALSE(store->showsSearchField()) << "60 above the first reading";
    scroll->setProperty("contentY", top - 51);
    EXPECT_TRUE(store->showsSearchField());
    // Hiding has its own, wider limit. The reading is now -90, exactly 80 below the baseline of
    // -10, and the field stays; at -91 it goes. The gap between both limits keeps small movements
    // from toggling it.
    scroll->setProperty("contentY", top + 90);
    EXPECT_TRUE(store->showsSearchField()) << "80 below the first reading";
    scroll->setProperty("contentY", top + 91);
    EXPECT_FALSE(store->showsSearchField());
    // All the moves above were measured against the first reading, which must not drift along with
    // them.
    EXPECT_EQ(probe->property("baseline").toDouble(), -10);
}

TEST_F(DetailPageTest, TheWheelPullsTheContentBelowItsTop) {
    store->setEntries(library(1));
    ASSERT_TRUE(open(QStringLiteral("t1")));
    QQuickItem* scroll = scroller();
    const double top = -scroll->property("topMargin").toDouble();
    ASSERT_EQ(scroll->property("contentY").toDouble(), top);

    // Away from the top the wheel is the Flickable's own: nothing pulls.
    scroll->setProperty("contentHeight", 3000);
    // The content was made 3000 high so that 200 below the top is a place the Flickable can really
    // be scrolled to.
    scroll->setProperty("contentY", top + 200);
    wheel(QPoint(0, 120));
    EXPECT_GE(scroll->property("contentY").toDouble(), top);
    // Stops any motion the notch started, which could otherwise go on changing contentY during the
    // next steps.
    QMetaObject::invokeMethod(scroll, "cancelFlick");

    // At the top, notches upwards pull the content down, up to the limit.
    scroll->setProperty("contentY", top);
    for (int i = 0; i < 5; ++i)
        wheel(QPoint(0, 120));
    // Five notches must pull further than 60, the distance beyond which the search field appears.
    EXPECT_LT(scroll->property("contentY").toDouble(), top - 60);
    EXPECT_TRUE(store->showsSearchField());
    for (int i = 0; i < 20; ++i)
        wheel(QPoint(0, 120));
    // Twenty more notches would go well past the limit, so an exact match shows the pull is
    // clamped there.
    EXPECT_EQ(scroll->property("contentY").toDouble(), top - WheelOvershoot::maximum);
    // Touchpad pixels the other way take the pull back first, down to the top.
    wheel({}, QPoint(0, -100));
    EXPECT_EQ(scroll->property("contentY").toDouble(), top - WheelOvershoot::maximum + 100);
    // More pixels than the pull has left. The surplus must not scroll the content on, so contentY
    // ends exactly at the top.
    wheel({}, QPoint(0, -500));
    EXPECT_EQ(scroll->property("contentY").toDouble(), top);
    // Left alone, a pull settles back at the top.
    wheel(QPoint(0, 360));
    EXPECT_LT(scroll->property("contentY").toDouble(), top);
    // Polls for about five seconds at most, 100 rounds of 50 ms. The comparison is exact, so the
    // settling has to end on the top itself and not merely near it.
    for (int i = 0; i < 100 && scroll->property("contentY").toDouble() != top; ++i)
        spinFor(50);
    EXPECT_EQ(scroll->property("contentY").toDouble(), top);
}

TEST_F(DetailPageTest, AnotherTitleInPlaceResetsTheSeasonAndRestartsTheFocusTask) {
    QList<MediaEntry> titles = library(3);
    titles << unmatchedShow();
    store->setEntries(titles);
    ASSERT_TRUE(open(QStringLiteral("t1")));
    // Five is the default of neither title, so reading 2 after the change proves a reset.
    page->setProperty("season", 5);
    page->setProperty("showingFiles", true);
    DetailPage* facts = rules();
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->backdropFocusEntryID(), QStringLiteral("t1"));
    // This copy is taken before the title changes and is later seen as cancelled, so it must share
    // its state with the token the page cancels.
    const CancelToken first = facts->backdropFocusToken();

    page->setProperty("entryID", QStringLiteral("odd"));
    // The same rules object has to survive: the page takes the new title in place and is not
    // rebuilt.
    EXPECT_EQ(rules(), facts);
    EXPECT_EQ(page->property("season").toInt(), 2) << "the new title's default";
    EXPECT_TRUE(first.isCancelled());
    EXPECT_EQ(facts->backdropFocusEntryID(), QStringLiteral("odd"));
    EXPECT_FALSE(facts->backdropFocusToken().isCancelled());
    EXPECT_TRUE(page->property("showingFiles").toBool()) << "the page's other state stays";
    EXPECT_FALSE(store->showsSearchField());
    EXPECT_TRUE(find(QStringLiteral("missingMetadataNotice")));
}

TEST_F(DetailPageTest, TheSheetsOpenOverTheWindowAndClearTheirFlagWhenClosed) {
    store->setEntries(library(3));
    // The match picker searches as it opens: TMDB without a key asks no catalogue.
    store->setSource(MetadataSource::TMDB);
    store->setTmdbKey(QString());
    ASSERT_TRUE(open(QStringLiteral("t2")));
    struct Sheet {
        const char* name;
        // The page's boolean property that opens the sheet and is cleared when the sheet closes;
        // name is the dialog's object name.
        const char* flag;
        const char* title;
    };
    for (const auto& [name, flag, title] : {Sheet{"artworkSheet", "showingArtwork", "Artwork"},
                                            Sheet{"matchPickerSheet", "showingMatchPicker", "Fix match"}}) {
        SCOPED_TRACE(name);
        QObject* dialog = sheet(QString::fromLatin1(name));
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->property("visible").toBool());
        page->setProperty(flag, true);
        spinFor(50);
        EXPECT_TRUE(dialog->property("visible").toBool());
        EXPECT_TRUE(dialog->property("modal").toBool());
        EXPECT_EQ(dialog->property("title").toString(), QString::fromUtf8(title));
        QMetaObject::invokeMethod(dialog, "close");
        // The flag has to fall back to false by itself. If it stayed true, setting it to true
        // again below would be no change and the sheet would not reopen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->property(flag).toBool(); }, 5000));
        EXPECT_FALSE(dialog->property("visible").toBool());
        // Opened again from the page, it shows again.
        page->setProperty(flag, true);
        spinFor(50);
        EXPECT_TRUE(dialog->property("visible").toBool());
        QMetaObject::invokeMethod(dialog, "close");
        // Gives this sheet time to finish closing before the next one opens over the same page.
        spinFor(400);
    }
}

TEST_F(DetailPageTest, RendersThePageToPictures) {
    QList<MediaEntry> titles = library(3);
    titles << unmatchedShow();
    store->setEntries(titles);
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const bool dark : {true, false}) {
            Theme::instance()->setDark(dark);
            // Yields for example "dark-1280x800", so the film's picture becomes
            // "page-movie-dark-1280x800" and no combination overwrites another.
            const QString suffix = QStringLiteral("%1-%2x%3")
                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                       .arg(size.width())
                                       .arg(size.height());
            ASSERT_TRUE(open(QStringLiteral("t1"), size));
            grab(QStringLiteral("page-movie-") + suffix);
            ASSERT_TRUE(open(QStringLiteral("odd"), size));
            grab(QStringLiteral("page-unmatched-show-") + suffix);
            // Acts on the show's page, because the open() before it replaced the film's.
            page->setProperty("showingArtwork", true);
            grab(QStringLiteral("page-artwork-sheet-") + suffix);
        }
    }
}

} // namespace
