// Renders the arrivals box to PNG pictures for looking at: closed, opening, a poster mid-flight
// and the fallback box, dark and light, at 1280 x 800 and 1920 x 1080, as
// arrivals-<state>-<dark|light>[-1920x1080].png in the build's gallery folder.
#include "PageTestSupport.h"
#include "design/Theme.h"

#include <QDir>
#include <QPainter>

namespace {

// Each test loops over sizes and themes, builds the window with show(), and calls grab() at chosen
// moments. The fixture supplies what the pictures need: a library of twelve films and a coloured
// poster for each of the three titles that arrive in the page test.
class ArrivalRenderTest : public ArrivalPageTest {
protected:
    void SetUp() override {
        ArrivalPageTest::SetUp();
        LibraryDocument d = store->document();
        const char* titles[] = {"Amber Lanterns", "Brine Street", "Copper Orchard", "Dovetail",
                                "Ember Harbour",  "Fennel Road",  "Glass Meridian", "Hollow Bell",
                                "Iron Kestrel",   "Juniper Tide", "Kiln Hours",     "Lattice"};
        d.entries.clear();
        // The ids run from movie:a to movie:l, matching the twelve titles by position, so index 2
        // is movie:c, "Copper Orchard". The bound is written out, so a change to the list of
        // titles needs a change here too.
        for (int i = 0; i < 12; ++i) {
            MediaEntry e = movie(QStringLiteral("movie:%1").arg(QChar(u'a' + i)));
            e.title = QString::fromLatin1(titles[i]);
            d.entries.append(e);
        }
        // The document is written before started() supplies a new store. Artwork and the browse
        // filter are set further down, on that new store, because the assignment drops the old
        // one.
        putJson(Persistence::libraryFile, d);
        store = started();
        // Posters of their own for the titles that arrive.
        ArtworkMap artwork;
        const QColor colours[] = {QColor(0x2f, 0x4b, 0x7c), QColor(0x8c, 0x2f, 0x39),
                                  QColor(0x2e, 0x6b, 0x4f)};
        int n = 0;
        for (const char* id : {"movie:c", "movie:f", "movie:i"}) {
            const QString key = QString::fromLatin1(id);
            QImage poster(400, 600, QImage::Format_RGB32);
            poster.fill(colours[n++ % 3]);
            QPainter painter(&poster);
            painter.setPen(Qt::white);
            QFont font = painter.font();
            font.setPixelSize(44);
            font.setBold(true);
            painter.setFont(font);
            const auto entry = store->entry(key);
            // The text box ends at y 580 and x 376, which leaves 20 pixels below and 24 on the
            // right of the 400 x 600 poster. Aligned to the bottom, a long title wraps upwards.
            painter.drawText(QRect(24, 380, 352, 200), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                             entry ? entry->displayTitle() : key);
            // Painting has to end before the image is saved, while the painter still holds it.
            painter.end();
            // The colon is replaced because some file systems refuse it: movie:c is saved as
            // poster-movie-c.png.
            const QString path =
                home.path() + QStringLiteral("/poster-") + QString(key).replace(':', '-') + ".png";
            poster.save(path);
            artwork.insert(key, path);
        }
        store->setCustomArtwork(artwork);
        LibraryStore::setInstance(store.get());
        store->setBrowseFilter(LibraryFilter(LibraryFilter::Kind::All));
        QDir().mkpath(QStringLiteral(VANTILE_GALLERY_OUT));
    }
    // The theme is one shared object, so a test that ended in dark would otherwise pass that on to
    // the next one.
    void TearDown() override {
        Theme::instance()->setDark(false);
        ArrivalPageTest::TearDown();
    }

    // A wrong size stops the helper before it writes a picture. The image is measured in device
    // pixels, so the sizes match at a device pixel ratio of 1.
    void grab(const QString& state, bool dark, QSize size) {
        const QImage shot = window->grabWindow();
        ASSERT_EQ(shot.size(), size);
        const QString suffix = size == QSize(1280, 800) ? QString() : QStringLiteral("-1920x1080");
        const QString file = QStringLiteral(VANTILE_GALLERY_OUT "/arrivals-%1-%2%3.png")
                                 .arg(state, dark ? QStringLiteral("dark") : QStringLiteral("light"), suffix);
        ASSERT_TRUE(shot.save(file)) << file.toStdString();
    }
};

TEST_F(ArrivalRenderTest, TheBoxClosedOpeningAndInFlight) {
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(testing::Message() << size.width() << (dark ? " dark" : " light"));
            // Both are cleared for every round. An "opening" message left from the round before
            // would satisfy the wait below at once, and the picture would be taken too early.
            controller->resetForTesting();
            messages.clear();
            Theme::instance()->setDark(dark);
            store->setArrivals({});
            box({QStringLiteral("movie:c"), QStringLiteral("movie:f"), QStringLiteral("movie:i")});
            show(size);
            ASSERT_TRUE(waitForPage());
            ASSERT_TRUE(spinUntil([&] { return page()->items().size() == 3; }, 10000));
            spinFor(900);
            grab(QStringLiteral("closed"), dark, size);

            controller->open();
            ASSERT_TRUE(waitForMessage(QStringLiteral("opening")));
            spinFor(850); // the flaps are open and the poster is rising
            grab(QStringLiteral("opening"), dark, size);

            // A target frame means that the card in the grid has been laid out and the poster has
            // somewhere to fly. The full flight lasts 1.1 s, so a wait of 520 ms shows it in the
            // air.
            ASSERT_TRUE(spinUntil([&] { return controller->targetFrame().has_value(); }, 10000));
            spinFor(520); // about halfway along the path
            grab(QStringLiteral("flight"), dark, size);
            ASSERT_TRUE(
                spinUntil([&] { return controller->phase() == ArrivalController::Phase::Idle; }, 5000));
            spinFor(150);
            grab(QStringLiteral("landed"), dark, size);
            scene.reset();
            window.reset();
            spinFor(100);
        }
    }
}

TEST_F(ArrivalRenderTest, TheFallbackBox) {
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        for (const bool dark : {true, false}) {
            controller->resetForTesting();
            // Set after the reset and before show(), so the window comes up with the fallback box.
            // There is no page to send messages here, which is why a fixed wait takes the place of
            // waitForPage().
            controller->setPageFailed(true);
            Theme::instance()->setDark(dark);
            store->setArrivals({});
            box({QStringLiteral("movie:b"), QStringLiteral("movie:e")});
            show(size);
            spinFor(900);
            grab(QStringLiteral("fallback"), dark, size);
            scene.reset();
            window.reset();
            spinFor(100);
        }
    }
}

} // namespace
