#pragma once

#include <QImage>
#include <QQuickItem>
#include <QSizeF>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The loader and picture of a title's logo: loads `url` through ImageCache whenever it changes
// (never shown straight from memory: a load always ends in loaded(), which the view fades in),
// and draws the logo stretched over the item's bounds. The view (TitleLogo in Vantile.Detail)
// sizes the item to `logoSize` and shows the filler or the title text by `phase`.
//
// A load's result lands only while the item still shows that address: a load that ends after
// `url` changed, or after the item went, is dropped.
class TitleLogo : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TitleLogoItem)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(qreal maxWidth READ maxWidth WRITE setMaxWidth NOTIFY boxChanged)
    Q_PROPERTY(qreal maxHeight READ maxHeight WRITE setMaxHeight NOTIFY boxChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QSizeF logoSize READ logoSize NOTIFY layoutChanged)
    Q_PROPERTY(qreal fillerHeight READ fillerHeight NOTIFY boxChanged)
public:
    // Loading: the transparent filler; Shown: the logo; Fallback: the title as text.
    enum Phase { Loading, Shown, Fallback };
    Q_ENUM(Phase)

    explicit TitleLogo(QQuickItem* parent = nullptr);

    // The logo's size in a box of maxWidth x maxHeight: with a = width / height, the height
    // min(maxWidth / max(a, 0.01), maxHeight) and the width a x that height. Empty for a
    // picture of no height.
    static QSizeF fittedSize(const QSizeF& picture, qreal maxWidth, qreal maxHeight);
    // What shows for a picture of that size (empty: none yet) and a failed load. A picture of
    // no height counts as still loading.
    static Phase phaseFor(const QSizeF& picture, bool failed);
    // The filler's height while loading.
    static qreal fillerHeightFor(qreal maxHeight) { return 0.6 * maxHeight; }

    QUrl url() const { return m_url; }
    void setUrl(const QUrl& url);
    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal width);
    qreal maxHeight() const { return m_maxHeight; }
    void setMaxHeight(qreal height);

    Phase phase() const { return phaseFor(pictureSize(), m_failed); }
    bool failed() const { return m_failed; }
    QSizeF logoSize() const { return fittedSize(pictureSize(), m_maxWidth, m_maxHeight); }
    qreal fillerHeight() const { return fillerHeightFor(m_maxHeight); }
    QImage image() const { return m_image; }

Q_SIGNALS:
    void urlChanged();
    void boxChanged();
    void stateChanged();
    void layoutChanged();
    // A load ended: its logo, or the fallback after a failed one, is now shown.
    void loaded();

protected:
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    void load();
    void show(const QImage& image, bool failed);
    // The picture's own size in points; empty without one.
    QSizeF pictureSize() const;

    QUrl m_url;
    qreal m_maxWidth = 440;
    qreal m_maxHeight = 96;
    QImage m_image;
    bool m_failed = false;
    bool m_imageDirty = false;
    quint64 m_generation = 0; // counts loads; a result of an earlier one is dropped
};
