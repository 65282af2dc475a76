#pragma once

#include "browse/ArrivalPageBridge.h"
#include "store/LibraryStore.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The box's view of the store's waiting titles: their ids, count and first title, and the
// page's queue of posters built from them. While active, the queue is rebuilt whenever the list
// of waiting ids changes (order included): each poster is fetched through the image cache in
// turn, re-encoded as a JPEG at most 320 pixels wide, and the whole queue replaces the old one
// in one step once the last is ready. A rebuild that a newer one overtook is dropped.
class ArrivalQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application's store unless set.
    Q_PROPERTY(LibraryStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QStringList pendingIDs READ pendingIDs NOTIFY pendingChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingChanged)
    Q_PROPERTY(QString firstID READ firstID NOTIFY pendingChanged)
    Q_PROPERTY(QString firstTitle READ firstTitle NOTIFY pendingChanged)
    Q_PROPERTY(QVariantList items READ itemsValue NOTIFY itemsChanged)
    Q_PROPERTY(bool docked READ docked NOTIFY dockedChanged)
public:
    static constexpr int posterWidth = 320;
    static constexpr int jpegQuality = 82;

    explicit ArrivalQueue(QObject* parent = nullptr);

    // "data:image/jpeg;base64,..." of the image scaled down to at most `maxWidth` pixels wide
    // (never enlarged), or empty when it has no size or cannot be encoded.
    static QString dataURI(const QImage& image, int maxWidth);

    LibraryStore* store() const { return m_store; }
    void setStore(LibraryStore* store);
    bool active() const { return m_active; }
    void setActive(bool on);
    const QStringList& pendingIDs() const { return m_pendingIDs; }
    int pendingCount() const { return int(m_pendingIDs.size()); }
    const QString& firstID() const { return m_firstID; }
    const QString& firstTitle() const { return m_firstTitle; }
    const QList<ArrivalItem>& items() const { return m_items; }
    // The box docks on the browse pages of everything, films, series and Plex libraries.
    bool docked() const;
    // Rebuilds done so far (for tests).
    int rebuilds() const { return m_rebuilds; }

Q_SIGNALS:
    void storeChanged();
    void activeChanged();
    void pendingChanged();
    void itemsChanged();
    void dockedChanged();

private:
    void refreshPending();
    void rebuild();
    QVariantList itemsValue() const;

    QPointer<LibraryStore> m_store;
    bool m_active = false;
    QStringList m_pendingIDs;
    QString m_firstID;
    QString m_firstTitle;
    QList<ArrivalItem> m_items;
    QStringList m_builtFor;
    quint64 m_generation = 0;
    int m_rebuilds = 0;
    QList<QMetaObject::Connection> m_connections;
};
