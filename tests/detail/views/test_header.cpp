#include "DetailPictures.h"
#include "ViewSupport.h"
#include "store/FileChooser.h"

#include <QPainter>

// The top of a title's page: the backdrop and what it moves, the poster's menu and hover
// button, the row beside the poster at both widths, and the title logo.
namespace {

// The open panel, answered with one file.
class OneFile : public FileChooser {
public:
    QUrl answer;
    // The panels asked for, in order, so a test can check both how many there were and what they
    // said.
    QList<Panel> shown;
    QCoro::Task<QList<QUrl>> choose(Panel panel) override {
        shown.append(panel);
        // Nothing is awaited before this, so the task is already finished when the caller receives
        // it.
        co_return QList<QUrl>{answer};
    }
};

class HeaderViewTest : public ViewTest {
protected:
    QString backdrop(const QString& id) { return DetailPictures::backdrop(posters.path(), id); }
    QString logoFile(const QString& text) { return DetailPictures::logo(posters.path(), text); }

    // The library, the first title with a backdrop of its own and, when `pictured` is false,
    // the second without poster or backdrop.
    void stock() {
        QList<MediaEntry> titles = library(3);
        titles[0].backdrop = backdrop(titles[0].id);
        titles[0].overview = QStringLiteral("A family orchard, a glasshouse and a summer that will not end.");
        // Leaves the second title without a backdrop address, the case the layout test needs
        // beside the one where backdrops are switched off.
        titles[1].poster.reset();
        titles[1].backdrop.reset();
        store->setEntries(titles);
    }
    QQuickItem* page(const QString& id, QSize size = QSize(1280, 800)) {
        return load("import Vantile.Detail\nDetailView { entryID: \"" + id.toUtf8() + "\" }", size);
    }

    // The labels of the menu's items that show, in order.
    static QStringList labels(QObject* menu) {
        QStringList out;
        // The count includes hidden entries, so visibility is checked one by one; a reset entry
        // that is present but hidden must not be listed.
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            // Called by name because the menu is known here just as a QObject. The item stays null
            // if the call fails, which the next line allows for.
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->isVisible()) out.append(item->property("text").toString());
        }
        return out;
    }
    // Returns the menu the poster reports as open, or null when there is no poster or no menu. The
    // menu is fetched afresh after each right click rather than kept from an earlier one.
    QObject* rightClickPoster() {
        QQuickItem* poster = find(QStringLiteral("posterView"));
        if (!poster) return nullptr;
        QTest::mouseClick(window.get(), Qt::RightButton, {}, poster->mapToScene(QPointF(80, 100)).toPoint());
        spinFor(50);
        return poster->property("openMenu").value<QObject*>();
    }
    // Finds an entry by object name, not by label, so a change of wording does not affect it.
    // Hidden entries are not skipped, so whether an entry is offered has to be checked with
    // labels().
    static void trigger(QObject* menu, const QString& name) {
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->objectName() == name) {
                // Emitting the signal runs the entry's action but does not close the menu as a
                // click would, so that is done by hand, with time to finish.
                QMetaObject::invokeMethod(item, "triggered");
                QMetaObject::invokeMethod(menu, "close");
                spinFor(200);
                return;
            }
        }
        ADD_FAILURE() << "no item " << name.toStdString();
    }
};

TEST_F(HeaderViewTest, PosterMenuOffersResetOnlyForACustomPoster) {
    stock();
    // This is an address, while the store's artwork map holds plain local paths, hence the
    // toLocalFile() calls when setting and comparing.
    const QString custom =
        BrowseFixtures::poster(posters.path(), QStringLiteral("mine"), QStringLiteral("Mine"), 200);
    for (const bool hasCustom : {false, true}) {
        SCOPED_TRACE(hasCustom ? "custom poster" : "own poster");
        // Set in both rounds, so the second does not depend on the poster chosen at the end of the
        // first.
        store->setCustomArtwork(hasCustom ? ArtworkMap{{QStringLiteral("t1"), QUrl(custom).toLocalFile()}}
                                          : ArtworkMap{});
        QQuickItem* view = page(QStringLiteral("t1"));
        ASSERT_TRUE(view);
        QObject* menu = rightClickPoster();
        ASSERT_TRUE(menu);
        QStringList expected{QStringLiteral("Change Poster and Backdrop…"),
                             QStringLiteral("Choose Poster File…")};
        if (hasCustom) expected.append(QStringLiteral("Reset Poster"));
        EXPECT_EQ(labels(menu), expected);
        if (hasCustom) grab(QStringLiteral("header-poster-menu-dark"));

        trigger(menu, QStringLiteral("changeArtwork"));
        EXPECT_TRUE(view->property("showingArtwork").toBool());
        // The sheet is modal: it goes before the poster is reached again.
        view->setProperty("showingArtwork", false);
        spinFor(300);
        if (!hasCustom) {
            OneFile chooser;
            chooser.answer = QUrl(custom);
            store->setFileChooser(&chooser);
            menu = rightClickPoster();
            ASSERT_TRUE(menu);
            trigger(menu, QStringLiteral("choosePosterFile"));
            // Taken back before the local chooser goes out of scope. The panels it recorded remain
            // readable for the checks below.
            store->setFileChooser(nullptr);
            ASSERT_EQ(chooser.shown.size(), 1);
            EXPECT_EQ(chooser.shown[0].prompt, QStringLiteral("Use Poster"));
            EXPECT_EQ(store->customArtwork().value(QStringLiteral("t1")), QUrl(custom).toLocalFile());
        } else {
            menu = rightClickPoster();
            ASSERT_TRUE(menu);
            trigger(menu, QStringLiteral("resetPoster"));
            spinFor(50);
            EXPECT_FALSE(store->customArtwork().contains(QStringLiteral("t1")));
            menu = rightClickPoster();
            ASSERT_TRUE(menu);
            // Three entries were shown while the poster was custom; the two that do not depend on
            // it remain.
            EXPECT_EQ(labels(menu).size(), 2) << "reset is gone with the custom poster";
        }
    }
}

TEST_F(HeaderViewTest, HoveringThePosterShowsItsButtonWhichOpensTheArtworkSheet) {
    stock();
    QQuickItem* view = page(QStringLiteral("t1"));
    ASSERT_TRUE(view);
    QQuickItem* poster = find(QStringLiteral("posterView"));
    QQuickItem* button = find(QStringLiteral("changeArtworkButton"));
    ASSERT_TRUE(poster && button);
    // The button's parent is what appears and disappears, so the checks look at the parent while
    // the click goes to the button.
    EXPECT_FALSE(shown(button->parentItem()));
    QTest::mouseMove(window.get(), poster->mapToScene(QPointF(90, 120)).toPoint());
    // Leaves time for the hover state to arrive and the button to come fully into view.
    spinFor(600);
    EXPECT_TRUE(view->property("posterHovering").toBool());
    ASSERT_TRUE(shown(button->parentItem()));
    grab(QStringLiteral("header-poster-hover-dark"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_TRUE(view->property("showingArtwork").toBool());
    // A spot near the lower right corner of the 1280 by 800 window, well away from the poster. The
    // artwork sheet is open by now, and the hover must end all the same.
    QTest::mouseMove(window.get(), QPoint(1200, 780));
    spinFor(600);
    EXPECT_FALSE(view->property("posterHovering").toBool());
    EXPECT_FALSE(shown(button->parentItem()));
}

TEST_F(HeaderViewTest, WithoutABackdropTheRowIsNotLoweredNorPadded) {
    stock();
    struct Case {
        const char* name;
        const char* entry;
        bool backdrops;
        bool hasBackdrop;
    };
    // The last two cases lack a backdrop for different reasons, a setting and a missing address,
    // and must give the same layout.
    const Case cases[] = {
        {"a backdrop", "t1", true, true},
        {"backdrops off", "t1", false, false},
        {"no backdrop address", "t2", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setShowsBackdrops(c.backdrops);
        // The modern style is requested in every case, so a false "modern" property below shows
        // that the style also needs a backdrop.
        store->setUiStyle(QStringLiteral("modern"));
        QQuickItem* view = page(QString::fromLatin1(c.entry));
        ASSERT_TRUE(view);
        QQuickItem* header = find(QStringLiteral("cinematicHeader"));
        QQuickItem* row = find(QStringLiteral("frontRow"));
        ASSERT_TRUE(header && row);
        EXPECT_EQ(find(QStringLiteral("backdrop")) != nullptr, c.hasBackdrop);
        EXPECT_EQ(view->property("modern").toBool(), c.hasBackdrop);
        if (c.hasBackdrop) {
            // The row's foot 64 below the backdrop's, which lies 540 below the header's top.
            EXPECT_DOUBLE_EQ(header->height(), std::max(540.0, row->height()) + 64);
            // The row hangs from the header's foot. A row 400 high gives a header of 540 + 64 =
            // 604 and starts at 204; a row 600 high gives 664 and starts at 64.
            EXPECT_DOUBLE_EQ(row->y() + row->height(), header->height());
            EXPECT_TRUE(shown(find(QStringLiteral("modernShade"))));
        } else {
            // Without a backdrop neither the minimum of 540 nor the extra 64 applies: the header
            // is exactly as high as its row.
            EXPECT_DOUBLE_EQ(header->height(), row->height());
            EXPECT_DOUBLE_EQ(row->y(), 0);
        }
    }
}

TEST_F(HeaderViewTest, ANarrowRowPutsTheActionRowUnderTheHeroText) {
    stock();
    for (const QSize size : {QSize(1920, 1080), QSize(420, 800)}) {
        const bool narrow = size.width() < 1000;
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        ASSERT_TRUE(page(QStringLiteral("t1"), size));
        QQuickItem* row = find(QStringLiteral("frontRow"));
        QQuickItem* hero = find(QStringLiteral("heroSlot"));
        QQuickItem* actions = find(QStringLiteral("actionSlot"));
        ASSERT_TRUE(row && hero && actions);
        // The natural width of the actions is taken from the slot's child, because the slot itself
        // may be wider.
        const qreal actionWidth = actions->childItems().first()->width();
        EXPECT_DOUBLE_EQ(actions->y() + actions->height(), row->height()) << "at the row's foot";
        if (narrow) {
            EXPECT_DOUBLE_EQ(actions->x(), hero->x());
            // At least 18 must separate the text from the actions; the tiny allowance absorbs
            // floating-point rounding.
            EXPECT_GE(actions->y(), hero->y() + hero->height() + 18 - 1e-9);
            EXPECT_DOUBLE_EQ(actions->width(), actionWidth) << "no room kept on the right";
        } else {
            EXPECT_DOUBLE_EQ(actions->x() + actions->width(), row->width());
            // When wide, the slot reserves 44 beyond its content: actions 300 wide make a slot of
            // 344 that ends at the row's right edge.
            EXPECT_DOUBLE_EQ(actions->width(), actionWidth + 44);
            // Side by side, text and actions share the same foot line, however different their
            // heights.
            EXPECT_DOUBLE_EQ(hero->y() + hero->height(), row->height());
        }
    }
}

TEST_F(HeaderViewTest, Pictures) {
    stock();
    struct Shot {
        const char* name;
        const char* entry;
        const char* style;
    };
    // The last shot asks for the modern style on a title without a backdrop, to picture what the
    // page falls back to.
    const Shot shots[] = {
        {"header-backdrop", "t1", "classic"},
        {"header-modern", "t1", "modern"},
        {"header-no-backdrop", "t2", "modern"},
    };
    for (const bool dark : {true, false}) {
        Theme::instance()->setDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
            for (const Shot& s : shots) {
                store->setUiStyle(QString::fromLatin1(s.style));
                ASSERT_TRUE(page(QString::fromLatin1(s.entry), size));
                // Gives names such as "header-modern-light-1920", twelve pictures in all.
                grab(QStringLiteral("%1-%2-%3")
                         .arg(QString::fromLatin1(s.name), dark ? "dark" : "light")
                         .arg(size.width()));
            }
        }
    }
}

TEST_F(HeaderViewTest, LogoPictures) {
    const QString logo = logoFile(QStringLiteral("ORCHARD"));
    // Nothing here creates this file, so the address is valid but the image cannot load.
    const QString missing = QUrl::fromLocalFile(posters.path() + QStringLiteral("/none.png")).toString();
    for (const bool dark : {true, false}) {
        Theme::instance()->setDark(dark);
        // Logos are loaded in a plain column, with no page around them. One has an image, one has
        // an address that fails, and two have no address and differ in the length of their title.
        QQuickItem* view =
            load("import Vantile.Detail\nColumn { x: 40; y: 40; spacing: 40\n"
                 "TitleLogo { objectName: \"shown\"; url: \"" +
                     logo.toUtf8() +
                     "\"; title: \"Glass Orchard\" }\n"
                     "TitleLogo { objectName: \"failing\"; url: \"" +
                     missing.toUtf8() +
                     "\"; title: \"The Long and Winding Rehearsal of the Ninth Lighthouse\" }\n"
                     "TitleLogo { objectName: \"absent\"; title: \"Glass Orchard\" }\n"
                     "TitleLogo { objectName: \"shrunk\"; title: \"The Cartographer of Saltmarsh Bay\" } }",
                 QSize(1280, 800));
        ASSERT_TRUE(view);
        grab(QStringLiteral("title-logo-%1").arg(dark ? "dark" : "light"));
        QQuickItem* shownLogo = find(QStringLiteral("shown"));
        ASSERT_TRUE(shownLogo);
        // The height is the tighter limit: 96 / 300 is 0.32 and 440 / 1200 about 0.37, so the
        // smaller factor gives 384 by 96. Filling the width would make it 110 high.
        EXPECT_DOUBLE_EQ(shownLogo->width(), 384); // 1200 x 300 in 440 x 96
        EXPECT_DOUBLE_EQ(shownLogo->height(), 96);
        QQuickItem* failing = find(QStringLiteral("failing"));
        ASSERT_TRUE(failing);
        // Searched for inside the failing logo, since the others may contain an item of the same
        // name.
        QQuickItem* text = find(QStringLiteral("logoFallback"), failing);
        ASSERT_TRUE(text);
        EXPECT_TRUE(shown(text));
        // This title is deliberately long: it may wrap once but must not run to a third line.
        EXPECT_LE(text->property("lineCount").toInt(), 2);
    }
}

} // namespace
