#pragma once

#include <QQuickImageProvider>

// Soft drop shadows of rounded rectangles as nine-patch pictures, made once per corner radius
// and blur and shared by every card that draws one (image://vantile-shadow/<radius>/<blur>):
//
//     BorderImage { source: "image://vantile-shadow/12/9"; border { ... ShadowImages.margin(12, 9) } }
class ShadowImages : public QQuickImageProvider {
public:
    static constexpr const char* providerID = "vantile-shadow";

    ShadowImages();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The blurred black rounded rectangle, with `padding(blur)` of room around it.
    static QImage shadow(int radius, int blur);
    static int padding(int blur) { return blur * 2; }
};
