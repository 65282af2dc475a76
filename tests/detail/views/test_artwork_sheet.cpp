/*
 * Opens the artwork sheet in a test window over a title's page and works it with real mouse and
 * key events, checking both what is drawn and what the store keeps. A loopback server plays the
 * catalogue and answers from fields of the fixture at the moment a request comes in, so these must
 * be filled before the sheet opens. Tests therefore stock the titles, open the sheet, wait until
 * it has loaded, and then act. Fixed waits let fades and easing end before anything is measured.
 */
#include "DetailPictures.h"
#include "FakeHttpServer.h"
#include "ViewSupport.h"
#include "metadata/Catalogues.h"
#include "store/FileChooser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The artwork sheet over a title's page: its rings following the choices made in it, its one
// key, the framing sliders and Reset, and pictures of it loading, with hits and without.
namespace {

// The open panel, answered with one file (none: cancelled).
class OneFile : public FileChooser {
public:
    // An empty list stands for a cancelled panel; the panels asked for are kept in the order they
    // came.
    QList<QUrl> answer;
    QList<Panel> shown;
    // The coroutine never suspends, so its answer is ready when the call returns and a click needs
    // no further wait for the panel.
    QCoro::Task<QList<QUrl>> choose(Panel panel) override {
        shown.append(panel);
        co_return answer;
    }
};

class ArtworkSheetViewTest : public ViewTest {
protected:
    // The fallback below reads metas and hang on each request, so a test can change the
    // catalogue's answer without setting the server up again.
    FakeHttpServer catalogue;
    QJsonArray metas;
    bool hang = false;

    void SetUp() override {
        ViewTest::SetUp();
        // Points the store at the loopback server and picks the one source whose address was
        // replaced, so searches from the sheet end there.
        CatalogueAddresses a;
        a.cinemeta = catalogue.baseUrl();
        store->setCatalogueAddresses(a);
        store->setSource(MetadataSource::Cinemeta);
        // No route is set, so this answers whatever is asked, regardless of the path or the search
        // words.
        catalogue.setFallback([this](const FakeHttpServer::Request&) {
            FakeHttpServer::Reply reply =
                FakeHttpServer::Reply::json(QJsonDocument(QJsonObject{{"metas", metas}}).toJson());
            reply.hang = hang;
            // Forbids caching, because the same search must give different answers from one round
            // to the next, for instance in the test that takes the pictures.
            return reply.withHeader("Cache-Control", "no-store");
        });
    }

    // The first title with a backdrop, episode-free; hits with posters of their own when `hits`.
    void stock(bool hits) {
        QList<MediaEntry> titles = library(4);
        titles[0].backdrop = DetailPictures::backdrop(posters.path(), titles[0].id);
        // The hits get IDs from tt90 to tt95, so none of them can be mistaken for the title
        // itself.
        titles[0].metaID = QStringLiteral("tt0100");
        store->setEntries(titles);
        // Emptied before the early return, so stocking without hits also clears what an earlier
        // call left behind.
        metas = {};
        if (!hits) return;
        const QStringList names{"Glass Orchard", "Glass Orchard (Alt)", "Orchard Nights",
                                "The Orchard",   "Glasshouse",          "Orchard II"};
        // Each hit carries a poster but no backdrop, so the hits lengthen just the poster grid.
        for (int i = 0; i < names.size(); ++i) {
            const QString id = QStringLiteral("hit%1").arg(i);
            metas.append(
                QJsonObject{{"id", QStringLiteral("tt9%1").arg(i)},
                            {"name", names[i]},
                            {"poster", BrowseFixtures::poster(posters.path(), id, names[i], 20 + i * 53)}});
        }
    }

    QQuickItem* openSheet(QSize size = QSize(1280, 800)) {
        QQuickItem* view = load("import Vantile.Detail\nDetailView { entryID: \"t1\" }", size);
        if (!view) return nullptr;
        // The page shows the sheet through this property, and tests read it back to learn whether
        // the sheet is still open. The wait after it covers the opening and not the search, so
        // callers still wait for loaded().
        view->setProperty("showingArtwork", true);
        spinFor(300);
        return view;
    }
    // The dialog is no item: it is reached through the page.
    QObject* sheetFacts() const {
        QObject* dialog = root->findChild<QObject*>(QStringLiteral("artworkSheet"));
        // Null as long as there is no dialog, which loaded() relies on.
        return dialog ? dialog->property("facts").value<QObject*>() : nullptr;
    }
    // False also while the sheet does not exist yet, so waiting for it cannot end too early.
    bool loaded() const {
        QObject* facts = sheetFacts();
        return facts && !facts->property("loading").toBool();
    }
    // The index of the ringed cell among the items named `name`; -1 for none.
    int ringed(const QString& name) const {
        // The search goes on after a hit, so that a second ring fails the test instead of going
        // unnoticed.
        int found = -1;
        const QList<QQuickItem*> cells = all(name);
        for (int i = 0; i < cells.size(); ++i) {
            QQuickItem* ring = find(QStringLiteral("ring"), cells[i]);
            // A ring counts when it is fully opaque. In the middle of a fade no cell may qualify
            // and the result is -1, which is why callers wait first.
            if (ring && ring->opacity() > 0.99) {
                EXPECT_EQ(found, -1) << "two rings";
                found = i;
            }
        }
        return found;
    }
    void click(QQuickItem* item, QPointF at = {-1, -1}) {
        // A negative x, the default, means the centre of the item.
        if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
        // The event goes to a point of the window, not to the item, so the item must already be
        // scrolled into view or the click lands on something else.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
        spinFor(700); // the ring's fade
    }
};

TEST_F(ArtworkSheetViewTest, RingsFollowTheChoicesMadeInTheSheet) {
    stock(true);
    QQuickItem* view = openSheet();
    ASSERT_TRUE(view);
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, 10000));
    // Loading has ended, but the first rings may still be fading in.
    spinFor(700);
    const QList<QQuickItem*> posterCells = all(QStringLiteral("posterChoice"));
    // The title's own poster comes first and the six hits follow, so cell n shows hit n - 1.
    ASSERT_EQ(posterCells.size(), 7);
    EXPECT_EQ(ringed(QStringLiteral("posterChoice")), 0);
    ASSERT_EQ(all(QStringLiteral("backdropChoice")).size(), 2);
    EXPECT_EQ(ringed(QStringLiteral("backdropChoice")), 0);

    // A poster down the grid: scrolled into view first.
    auto* scroll = qobject_cast<QQuickItem*>(find(QStringLiteral("artworkScroll")));
    ASSERT_TRUE(scroll);
    // Set directly instead of by wheel events; the short wait lets the cells reach their new
    // places before one is clicked.
    scroll->setProperty("contentY", 300);
    spinFor(100);
    click(posterCells[2]);
    EXPECT_EQ(ringed(QStringLiteral("posterChoice")), 2);
    QQuickItem* posterReset = find(QStringLiteral("posterReset"));
    ASSERT_TRUE(posterReset);
    EXPECT_TRUE(shown(posterReset));
    // Cell 2 is the second hit, index 1, and the store keeps its address as the catalogue sent it.
    EXPECT_EQ(store->customArtwork().value(QStringLiteral("t1")), metas[1].toObject()["poster"].toString());
    grab(QStringLiteral("artwork-sheet-poster-chosen-dark"));

    // Dropping the choice moves the ring back to the title's own poster and hides the button,
    // which has nothing left to undo.
    click(posterReset);
    EXPECT_EQ(ringed(QStringLiteral("posterChoice")), 0);
    EXPECT_FALSE(posterReset->isVisible());

    // The backdrops sit above the posters and were scrolled away for the click on the grid.
    scroll->setProperty("contentY", 0);
    spinFor(100);
    click(all(QStringLiteral("backdropChoice"))[1]);
    EXPECT_EQ(ringed(QStringLiteral("backdropChoice")), 1);
    QQuickItem* backdropReset = find(QStringLiteral("backdropReset"));
    ASSERT_TRUE(backdropReset);
    EXPECT_TRUE(backdropReset->isVisible());
    click(backdropReset);
    EXPECT_EQ(ringed(QStringLiteral("backdropChoice")), 0);
    EXPECT_FALSE(backdropReset->isVisible());
}

TEST_F(ArtworkSheetViewTest, ReturnIsDoneAndEscapeDoesNothing) {
    stock(false);
    QQuickItem* view = openSheet();
    ASSERT_TRUE(view);
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, 10000));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Nothing signals that a key was ignored, so the test waits long enough for a wrong close to
    // show. For the close by Return it can wait on the property instead.
    spinFor(300);
    EXPECT_TRUE(view->property("showingArtwork").toBool()) << "the sheet binds only Return";
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !view->property("showingArtwork").toBool(); }, 5000));

    // Opened again, "Done" closes it as well.
    view->setProperty("showingArtwork", true);
    // The button has to be in its final place before its centre is worked out for the click.
    spinFor(400);
    QQuickItem* done = find(QStringLiteral("doneButton"));
    ASSERT_TRUE(done && shown(done));
    click(done);
    EXPECT_TRUE(spinUntil([&] { return !view->property("showingArtwork").toBool(); }, 5000));
}

TEST_F(ArtworkSheetViewTest, DraggingFramesTheBackdropAndResetLeavesNoFraming) {
    stock(false);
    // The page frames the backdrop by its picture first; the sheet opens on that framing.
    QQuickItem* view = load("import Vantile.Detail\nDetailView { entryID: \"t1\" }");
    ASSERT_TRUE(view);
    ASSERT_TRUE(spinUntil([&] { return store->backdropFraming().contains(QStringLiteral("t1")); }, 10000));
    // A framing is a list of two numbers: the focal position at index 0 and the zoom at index 1.
    const double framed = store->backdropFraming().value(QStringLiteral("t1")).value(0);
    view->setProperty("showingArtwork", true);
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, 10000));
    auto* focal = find(QStringLiteral("focalSlider"));
    auto* zoom = find(QStringLiteral("zoomSlider"));
    ASSERT_TRUE(focal && zoom);
    EXPECT_DOUBLE_EQ(focal->property("value").toDouble(), framed);
    EXPECT_DOUBLE_EQ(zoom->property("value").toDouble(), 1);

    // A drag across the focal slider, and a click on the zoom slider's far end.
    const QPoint from = focal->mapToScene(QPointF(focal->width() / 2, focal->height() / 2)).toPoint();
    // The drag ends at a fifth of the width. The stored value is just required to be below 0.3,
    // which leaves room for the handle's margins.
    const QPoint to = focal->mapToScene(QPointF(focal->width() * 0.2, focal->height() / 2)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    // Ten small moves make it a drag and not a jump. Multiplying before dividing rounds once per
    // step, so step 10 lands exactly on the end point.
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(window.get(), from + (to - from) * i / 10, 10);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
    spinFor(100);
    const QList<double> dragged = store->backdropFraming().value(QStringLiteral("t1"));
    // Stops here if the list is short, since both entries are read by index next.
    ASSERT_EQ(dragged.size(), 2);
    EXPECT_LT(dragged[0], 0.3);
    // Moving one slider must store the other's value unchanged, as the two are saved together.
    EXPECT_DOUBLE_EQ(dragged[1], 1);
    EXPECT_DOUBLE_EQ(focal->property("value").toDouble(), dragged[0]);
    // Four pixels short of the edge, so that the click still falls on the slider.
    click(zoom, QPointF(zoom->width() - 4, zoom->height() / 2));
    EXPECT_GT(store->backdropFraming().value(QStringLiteral("t1")).value(1), 2.3);

    // Reset takes the entry out of the store instead of saving 0.5 and 1; the sliders fall back to
    // these values because nothing is stored.
    click(find(QStringLiteral("framingReset")));
    EXPECT_FALSE(store->backdropFraming().contains(QStringLiteral("t1")));
    EXPECT_NEAR(focal->property("value").toDouble(), 0.5, 1e-9);
    EXPECT_NEAR(zoom->property("value").toDouble(), 1, 1e-9);
    // The sliders glide to their defaults, and values passed on the way must not be written back
    // as a new framing.
    spinFor(300);
    EXPECT_FALSE(store->backdropFraming().contains(QStringLiteral("t1")))
        << "the eased sliders store nothing";
}

TEST_F(ArtworkSheetViewTest, ChooseFileAsksTheStoreForOnePicture) {
    stock(false);
    // Starts with no choices stored, so after a cancelled panel the store must still have none.
    store->setCustomArtwork({});
    store->setCustomBackdrops({});
    QQuickItem* view = openSheet();
    ASSERT_TRUE(view);
    ASSERT_TRUE(spinUntil([&] { return loaded(); }, 10000));
    // The helper gives an address, but the chosen file is expected in the store as a plain local
    // path, so it is converted once here.
    const QString picture = QUrl(BrowseFixtures::poster(posters.path(), "mine", "Mine", 300)).toLocalFile();
    struct Case {
        const char* button;
        bool cancel;
        const char* prompt;
        std::function<std::optional<QString>()> stored;
    };
    // Tells a missing entry from an empty string, which value() alone would not do.
    const auto poster = [&]() -> std::optional<QString> {
        if (!store->customArtwork().contains("t1")) return std::nullopt;
        return store->customArtwork().value("t1");
    };
    const auto backdrop = [&]() -> std::optional<QString> {
        if (!store->customBackdrops().contains("t1")) return std::nullopt;
        return store->customBackdrops().value("t1");
    };
    // Cancelling comes before choosing for each button: once a picture is stored, the cancelled
    // case could no longer expect nothing.
    const Case cases[] = {
        {"posterChooseFile", true, "Use Poster", poster},
        {"posterChooseFile", false, "Use Poster", poster},
        {"backdropChooseFile", true, "Use Backdrop", backdrop},
        {"backdropChooseFile", false, "Use Backdrop", backdrop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2")
                         .arg(QLatin1String(c.button), c.cancel ? "cancelled" : "chosen")
                         .toStdString());
        // A new chooser for each case, so its list of panels starts empty and must hold exactly
        // one after the click.
        OneFile chooser;
        if (!c.cancel) chooser.answer = {QUrl::fromLocalFile(picture)};
        store->setFileChooser(&chooser);
        QQuickItem* button = find(QString::fromLatin1(c.button));
        ASSERT_TRUE(button && shown(button));
        click(button);
        // The chooser lives for one pass of the loop, so the store lets go of the pointer before
        // the object is destroyed.
        store->setFileChooser(nullptr);
        ASSERT_EQ(chooser.shown.size(), 1);
        EXPECT_EQ(chooser.shown[0].prompt, QString::fromLatin1(c.prompt));
        // The panel must ask for one file, not for folders or several, and its first filter must
        // include PNG.
        EXPECT_FALSE(chooser.shown[0].directories);
        EXPECT_FALSE(chooser.shown[0].multiple);
        ASSERT_FALSE(chooser.shown[0].nameFilters.isEmpty());
        EXPECT_TRUE(chooser.shown[0].nameFilters[0].contains("*.png"));
        EXPECT_EQ(c.stored(), c.cancel ? std::nullopt : std::optional<QString>(picture));
        EXPECT_TRUE(view->property("showingArtwork").toBool()) << "the sheet stays open";
    }
    // Both choices stored: both Reset buttons show, in the warning colour.
    for (const char* name : {"posterReset", "backdropReset"}) {
        QQuickItem* reset = find(QString::fromLatin1(name));
        ASSERT_TRUE(reset && shown(reset)) << name;
        EXPECT_EQ(find(QString::fromLatin1(name))->property("tint").value<QColor>(),
                  Theme::instance()->warningColor());
    }
}

TEST_F(ArtworkSheetViewTest, Pictures) {
    struct Shot {
        const char* name;
        bool hits;
        bool hang;
    };
    // Three states in two themes and two sizes make twelve pictures. The loading state has hits
    // too, but the server holds its reply back, so they do not arrive.
    const Shot shots[] = {{"loading", true, true}, {"results", true, false}, {"none", false, false}};
    for (const Shot& shot : shots) {
        for (const bool dark : {true, false}) {
            for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3x%4")
                                 .arg(QLatin1String(shot.name), dark ? "dark" : "light")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .toStdString());
                Theme::instance()->setDark(dark);
                // Titles and hang are set before the sheet opens, because its search is answered
                // from them.
                stock(shot.hits);
                hang = shot.hang;
                if (!shot.hits) {
                    // Without hits the title's own poster would still fill a cell, so it is
                    // removed, and the store is cut down to this one title.
                    MediaEntry e = store->entry(QStringLiteral("t1")).value();
                    e.poster.reset();
                    store->setEntries({e});
                }
                ASSERT_TRUE(openSheet(size));
                // A held reply never finishes loading, so that state is checked at once instead of
                // waiting out the ten seconds.
                if (!shot.hang)
                    ASSERT_TRUE(spinUntil([&] { return loaded(); }, 10000));
                else
                    EXPECT_FALSE(loaded());
                // Theme and size go into the name so that no picture overwrites another, as in
                // "artwork-sheet-none-light-1280x800".
                grab(QStringLiteral("artwork-sheet-%1-%2-%3x%4")
                         .arg(QLatin1String(shot.name), dark ? "dark" : "light")
                         .arg(size.width())
                         .arg(size.height()));
            }
        }
    }
}

} // namespace
