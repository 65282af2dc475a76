#pragma once

#include "store/LibraryStore.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class ArrivalPageBridge;

// What the page's side of the web channel sees of the bridge: one call and nothing else.
class ArrivalChannelEndpoint : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit ArrivalChannelEndpoint(ArrivalPageBridge* bridge);
    Q_INVOKABLE void post(const QString& json, const QString& href);

private:
    ArrivalPageBridge* m_bridge;
};

// One poster of the page's queue.
struct ArrivalItem {
    QString id;
    QString title;
    QString img; // "data:image/jpeg;base64,..." or empty

    bool operator==(const ArrivalItem&) const = default;

    // The list as QML and the page see it: maps of "id", "title" and "img".
    static QVariantList toVariantList(const QList<ArrivalItem>& items);
};

// The application's side of the arrivals page, one per web view that shows it (ArrivalWebDock
// in QML). It feeds the page its queue, the name on the box and the Reduce Motion setting,
// runs the controller's commands in it, decides which points of the view take clicks, and hands
// the page's messages to ArrivalController.
//
// The page reaches it over a web channel that lives in an isolated script world, where a small
// forwarder of ours (channelScript) runs in the main frame only. The page's own script posts to
// the handler "arrival" (window.webkit.messageHandlers.arrival.postMessage); the forwarder takes
// only what the main frame itself posted and passes it on with the frame's address. A message is
// accepted only as a JSON object, from the page's own address.
class ArrivalPageBridge : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QVariantList items READ itemsValue WRITE setItemsValue NOTIFY feedChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY feedChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY feedChanged)
    // The application's store unless set.
    Q_PROPERTY(LibraryStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QUrl pageUrl READ pageUrl CONSTANT)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString channelScript READ channelScript CONSTANT)
    Q_PROPERTY(bool developerTools READ developerTools CONSTANT)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QRectF hitRect READ hitRect WRITE setHitRect NOTIFY hitRectChanged)
    Q_PROPERTY(QObject* endpoint READ endpoint CONSTANT)
public:
    // The page and the folder it may load from.
    static const QUrl defaultPageUrl;

    explicit ArrivalPageBridge(QObject* parent = nullptr);
    ~ArrivalPageBridge() override;

    // The script that hands the page its state.
    static QString feed(const QList<ArrivalItem>& items, const QString& name, bool reduce);

    const QList<ArrivalItem>& items() const { return m_items; }
    void setItems(const QList<ArrivalItem>& items);
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    LibraryStore* store() const { return m_store; }
    void setStore(LibraryStore* store);

    QUrl pageUrl() const { return m_pageUrl; }
    // Points the bridge at another page (tests); before the view loads.
    void setPageUrlForTesting(const QUrl& url) { m_pageUrl = url; }
    // The page bridges made from now on show (tests); an empty address restores the default.
    static void setDefaultPageUrlForTesting(const QUrl& url);
    // Whether the page is among the resources.
    bool available() const;
    static QString channelScript();
    // The web inspector is offered in debug builds only.
    static bool developerTools();
    bool loaded() const { return m_loaded; }
    const QString& pending() const { return m_pending; }
    QRectF hitRect() const { return m_hitRect; }
    void setHitRect(const QRectF& rect);

    // Navigation: only the page's own folder, in any frame.
    Q_INVOKABLE bool allowsNavigation(const QUrl& url) const;
    // Whether a point of the view (its own coordinates) takes clicks: inside the hit
    // rectangle grown by 4 on every side; nothing while it is empty.
    Q_INVOKABLE bool takesPoint(const QPointF& point) const;
    // The same, as the view's containment mask.
    Q_INVOKABLE bool contains(const QPointF& point) const { return takesPoint(point); }

    // From the view: the page finished loading, or failed to.
    Q_INVOKABLE void loadSucceeded();
    Q_INVOKABLE void loadFailed(const QString& error);
    // From the view: a console message of the page at error level.
    Q_INVOKABLE void consoleError(const QString& message);
    // From the view: the first feed after a load has run.
    Q_INVOKABLE void feedRan();

    // The object the web channel offers the page's forwarder, under the name "arrival".
    QObject* endpoint() const { return m_endpoint; }
    // From the forwarder in the page: one message as JSON text, with the address of the frame
    // that posted it.
    void post(const QString& json, const QString& href);

    // Runs a script in the page (through the view).
    void runScript(const QString& script);
    // Hands the page its state again, as it is now.
    void resendFeed();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void feedChanged();
    void storeChanged();
    void loadedChanged();
    void hitRectChanged();
    // The view runs it in the page.
    void scriptRequested(const QString& script);
    // A message that was accepted, before the controller handles it.
    void accepted(const QVariantMap& message);
    // A message that was turned away.
    void refused(const QString& json, const QString& href);

private:
    QVariantList itemsValue() const;
    void setItemsValue(const QVariantList& items);
    void updateFeed();
    bool fromOwnPage(const QString& href) const;

    QList<ArrivalItem> m_items;
    QString m_name;
    bool m_reduceMotion = false;
    QPointer<LibraryStore> m_store;
    QUrl m_pageUrl;
    QString m_pending;
    bool m_loaded = false;
    bool m_firstFeedRunning = false;
    bool m_complete = false;
    QRectF m_hitRect;
    ArrivalChannelEndpoint* m_endpoint;
};
