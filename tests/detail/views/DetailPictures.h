#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QUrl>

// Pictures of a title's page drawn for the tests into a folder: backdrops and title logos.
namespace DetailPictures {

// A wide picture for a backdrop: a dusk sky over hills.
inline QString backdrop(const QString& folder, const QString& id) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1080);
    sky.setColorAt(0, QColor(40, 60, 120));
    sky.setColorAt(0.6, QColor(230, 140, 90));
    sky.setColorAt(1, QColor(60, 30, 40));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(250, 230, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1400, 420), 90, 90);
    p.setBrush(QColor(30, 25, 45));
    p.drawEllipse(QPointF(500, 1300), 1100, 600);
    p.drawEllipse(QPointF(1600, 1350), 900, 560);
    p.end();
    const QString path = folder + QLatin1Char('/') + id + QStringLiteral("-backdrop.jpg");
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// A word mark on a clear ground, 1200 x 300.
inline QString logo(const QString& folder, const QString& text) {
    QImage image(1200, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(200);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(245, 210, 120));
    p.drawText(image.rect(), Qt::AlignCenter, text);
    p.end();
    const QString path = folder + QStringLiteral("/logo-") + text + QStringLiteral(".png");
    image.save(path);
    return QUrl::fromLocalFile(path).toString();
}

} // namespace DetailPictures
