#include "ViewSupport.h"

#include "browse/PosterImage.h"

#include <QImage>
#include <QPainter>

namespace {

class PosterImageTest : public ViewTest {};

// A poster of four quarters, each of its own colour.
const QColor quarters[2][2] = {{QColor(200, 40, 40), QColor(40, 200, 40)},
                               {QColor(40, 40, 200), QColor(220, 200, 40)}};

// The picture is drawn over the card, at a smaller size (a texture scaled down to the card) or a
// larger one (the picture itself), with each quarter in its place and the edges between them
// sharp to within a pixel or two.
TEST_F(PosterImageTest, DrawsThePictureOverTheCardAtAnySize) {
    QImage picture(500, 750, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                painter.fillRect(column * 250, row * 375, 250, 375, quarters[row][column]);
    }
    const QString file = posters.filePath(QStringLiteral("quarters.png"));
    ASSERT_TRUE(picture.save(file));
    const QString url = QUrl::fromLocalFile(file).toString();

    const struct {
        const char* name;
        QSizeF card;
    } cases[] = {
        {"a grid card", {177, 265.5}},
        {"a hero poster", {74, 111}},
        {"larger than the picture", {600, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* page = load(QStringLiteral("Item { PosterImage { objectName: \"poster\"; x: 20; y: 20; "
                                               "width: %1; height: %2; url: \"%3\" } }")
                                    .arg(c.card.width())
                                    .arg(c.card.height())
                                    .arg(url)
                                    .toUtf8(),
                                QSize(660, 960));
        ASSERT_TRUE(page);
        auto* poster = qobject_cast<PosterImage*>(find(QStringLiteral("poster")));
        ASSERT_TRUE(poster);
        ASSERT_TRUE(spinUntil([&] { return poster->hasImage(); }, 5000));
        spinFor(100);
        const QImage shot = window->grabWindow();
        const qreal ratio = qreal(shot.width()) / window->width();
        auto at = [&](qreal x, qreal y) {
            return shot.pixelColor(int((20 + x) * ratio), int((20 + y) * ratio));
        };
        const qreal w = c.card.width(), h = c.card.height();
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                const QColor expected = quarters[row][column];
                // The middle of the quarter, and two points beside its inner corner.
                const qreal cx = column == 0 ? w / 2 - 3 : w / 2 + 3;
                const qreal cy = row == 0 ? h / 2 - 3 : h / 2 + 3;
                for (const QPointF p :
                     {QPointF(w / 4 + column * w / 2, h / 4 + row * h / 2), QPointF(cx, cy)}) {
                    const QColor actual = at(p.x(), p.y());
                    EXPECT_LE(std::abs(actual.red() - expected.red()) +
                                  std::abs(actual.green() - expected.green()) +
                                  std::abs(actual.blue() - expected.blue()),
                              12)
                        << "at " << p.x() << "," << p.y() << ": " << actual.name().toStdString() << " for "
                        << expected.name().toStdString();
                }
            }
    }
}

} // namespace
