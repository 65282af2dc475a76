/*
 * Draws a black rounded rectangle, blurs its alpha and serves the result under an id holding
 * radius and blur. requestImage parses and limits the two numbers; shadow paints the shape, blurs
 * a float copy of its alpha with boxPass along rows and columns, and writes it back as black.
 * Nothing is kept here between calls.
 */
#include "browse/ShadowImages.h"

#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

// One pass of a box blur over the alpha channel, along rows or columns.
void boxPass(std::vector<float>& a, int w, int h, int r, bool rows) {
    if (r <= 0) return;
    std::vector<float> out(a.size());
    const int lines = rows ? h : w, length = rows ? w : h;
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& { return rows ? a[size_t(line * w + i)] : a[size_t(i * w + line)]; };
        auto put = [&](int i) -> float& {
            return rows ? out[size_t(line * w + i)] : out[size_t(i * w + line)];
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0;
        for (int i = 0; i < length; ++i) {
            put(i) = sum / float(2 * r + 1);
            const int add = i + r + 1, drop = i - r;
            if (add < length) sum += at(add);
            if (drop >= 0) sum -= at(drop);
        }
    }
    a.swap(out);
}

} // namespace

ShadowImages::ShadowImages() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowImages::shadow(int radius, int blur) {
    const int pad = padding(blur);
    // Leaves a straight strip of 2 pixels between the corners for stretching. Radius 12 and blur 9
    // give pad 18 and side 62, with a shape 26 wide.
    const int side = 2 * (pad + radius) + 2;
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(pad, pad, side - 2 * pad, side - 2 * pad), radius, radius);
        p.fillPath(path, Qt::black);
    }
    std::vector<float> alpha(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha[size_t(y * side + x)] = float(qAlpha(shape.pixel(x, y)));
    // Three box passes each way come close to a gaussian of the blur radius.
    const int r = std::max(1, blur / 2);
    for (int i = 0; i < 3; ++i) {
        boxPass(alpha, side, side, r, true);
        boxPass(alpha, side, side, r, false);
    }
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int v = std::clamp(int(alpha[size_t(y * side + x)] + 0.5f), 0, 255);
            out.setPixel(x, y, qRgba(0, 0, 0, v));
        }
    return out;
}

QImage ShadowImages::requestImage(const QString& id, QSize* size, const QSize&) {
    const QStringList parts = id.split(QLatin1Char('/'));
    // A missing or unreadable number counts as 0, and the limit of 64 on both keeps the side at
    // 386 pixels or less.
    const int radius = parts.value(0).toInt();
    const int blur = parts.value(1).toInt();
    QImage image = shadow(std::clamp(radius, 0, 64), std::clamp(blur, 0, 64));
    if (size) *size = image.size();
    return image;
}
