/*
 * Carries state into a web page as generated script and takes the page's messages out again as
 * JSON. The setters for items, name and motion all end in updateFeed, which writes the whole state
 * into one script and keeps it in m_pending; scriptRequested hands that to the view once the page
 * has loaded. Nothing is composed before componentComplete, and nothing is sent before
 * loadSucceeded. In the other direction the injected forwarder calls the endpoint, whose post
 * checks the sender's address and the message's shape before the controller receives it from the
 * event loop.
 */
#include "browse/ArrivalPageBridge.h"

#include "browse/ArrivalController.h"
#include "platform/core/Logging.h"
#include "store/LibraryStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebChannel>

VANTILE_LOCAL_LOG(lcArrival, "arrival")

const QUrl ArrivalPageBridge::defaultPageUrl(QStringLiteral("qrc:/Arrival/index.html"));

namespace {

// Runs in an isolated script world of the main frame only, beside the web channel: takes what
// the main frame itself posted through the page's handler and passes it on as JSON text.
const char* const forwarder = R"JS(
(function () {
  "use strict";
  if (window !== window.top) return;
  var bridge = null;
  var early = [];
  function forward(text) {
    if (bridge) bridge.post(text, location.href);
    else if (early) early.push(text);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.arrival;
    var held = early;
    early = null;
    held.forEach(function (text) { bridge.post(text, location.href); });
  });
  window.addEventListener("message", function (event) {
    if (event.source !== window || event.origin !== location.origin) return;
    var data = event.data;
    if (!data || typeof data !== "object" || !Object.prototype.hasOwnProperty.call(data, "vantileArrival")) return;
    var text;
    try { text = JSON.stringify(data.vantileArrival); } catch (e) { return; }
    if (typeof text === "string") forward(text);
  });
})();
)JS";

// Built from defaultPageUrl on the first call and returned by reference, so that the test setter
// can assign to it. Each bridge copies the value when constructed, so a later change leaves
// existing bridges alone.
QUrl& pageUrlForNewBridges() {
    static QUrl url = ArrivalPageBridge::defaultPageUrl;
    return url;
}

// Keeps the trailing slash: "/Arrival/index.html" gives "/Arrival/". A prefix test against it
// therefore does not match a sibling such as "/ArrivalOld/x".
QString folderOf(const QUrl& url) {
    const QString path = url.path();
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// The bridge is also the QObject parent, so it deletes the endpoint, and the plain back pointer
// carries no ownership.
ArrivalChannelEndpoint::ArrivalChannelEndpoint(ArrivalPageBridge* bridge)
    : QObject(bridge), m_bridge(bridge) {}

void ArrivalChannelEndpoint::post(const QString& json, const QString& href) {
    m_bridge->post(json, href);
}

ArrivalPageBridge::ArrivalPageBridge(QObject* parent)
    : QObject(parent), m_store(LibraryStore::instance()), m_pageUrl(pageUrlForNewBridges()),
      m_endpoint(new ArrivalChannelEndpoint(this)) {}

void ArrivalPageBridge::setDefaultPageUrlForTesting(const QUrl& url) {
    pageUrlForNewBridges() = url.isEmpty() ? defaultPageUrl : url;
}

// The controller was handed this raw pointer in componentComplete, so it is withdrawn here. The
// call is made even for a bridge that never completed.
ArrivalPageBridge::~ArrivalPageBridge() {
    ArrivalController::shared()->clearWebView(this);
}

void ArrivalPageBridge::componentComplete() {
    // Has to be set before updateFeed, which returns at once without it. Properties that QML
    // assigned earlier were only stored, so a single feed is composed here from all of them.
    m_complete = true;
    ArrivalController* controller = ArrivalController::shared();
    controller->setWebView(this);
    updateFeed();
    if (!available()) controller->setPageFailed(true);
}

// ---- the feed

QString ArrivalPageBridge::feed(const QList<ArrivalItem>& items, const QString& name, bool reduce) {
    // The titles and the name go in as JSON, whose writer escapes quotes and backslashes, so text
    // cannot end its literal early. With no items, the name "Box" and reduce on, the body is
    // setReduce(true), setName("Box"), setQueue([]), each called on window.arrival. The guard
    // makes the script do nothing in a page that has not defined that object.
    QJsonArray queue;
    for (const ArrivalItem& item : items) {
        queue.append(QJsonObject{{QStringLiteral("id"), item.id},
                                 {QStringLiteral("title"), item.title},
                                 {QStringLiteral("color"), QStringLiteral("#2a2a2e")},
                                 {QStringLiteral("img"), item.img}});
    }
    const QString queueText = QString::fromUtf8(QJsonDocument(queue).toJson(QJsonDocument::Compact));
    // A lone string as JSON: the one member of an array, without the brackets.
    const QString wrapped = QString::fromUtf8(QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact));
    // ["Box"] is 7 characters long; taking 5 from position 1 leaves "Box" with its quotes.
    const QString nameText = wrapped.mid(1, wrapped.size() - 2);
    return QStringLiteral("if (window.arrival) { window.arrival.setReduce(") +
           (reduce ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral("); window.arrival.setName(") + nameText +
           QStringLiteral("); window.arrival.setQueue(") + queueText + QStringLiteral("); }");
}

void ArrivalPageBridge::setItems(const QList<ArrivalItem>& items) {
    if (m_items == items) return;
    m_items = items;
    Q_EMIT feedChanged();
    updateFeed();
}

QVariantList ArrivalItem::toVariantList(const QList<ArrivalItem>& items) {
    QVariantList out;
    for (const ArrivalItem& item : items)
        out.append(QVariantMap{{QStringLiteral("id"), item.id},
                               {QStringLiteral("title"), item.title},
                               {QStringLiteral("img"), item.img}});
    return out;
}

QVariantList ArrivalPageBridge::itemsValue() const {
    return ArrivalItem::toVariantList(m_items);
}

void ArrivalPageBridge::setItemsValue(const QVariantList& values) {
    // A value that is not a map, or lacks a key, yields empty strings and not a skipped entry, so
    // the list keeps its length and order.
    QList<ArrivalItem> items;
    for (const QVariant& v : values) {
        const QVariantMap m = v.toMap();
        items.append(ArrivalItem{m.value(QStringLiteral("id")).toString(),
                                 m.value(QStringLiteral("title")).toString(),
                                 m.value(QStringLiteral("img")).toString()});
    }
    setItems(items);
}

void ArrivalPageBridge::setName(const QString& name) {
    if (m_name == name) return;
    m_name = name;
    Q_EMIT feedChanged();
    updateFeed();
}

void ArrivalPageBridge::setReduceMotion(bool on) {
    if (m_reduceMotion == on) return;
    m_reduceMotion = on;
    Q_EMIT feedChanged();
    updateFeed();
}

// The store is no part of the feed, so no script is sent; post reads it when a message arrives.
void ArrivalPageBridge::setStore(LibraryStore* store) {
    if (m_store == store) return;
    m_store = store;
    Q_EMIT storeChanged();
}

void ArrivalPageBridge::updateFeed() {
    if (!m_complete) return;
    const QString script = feed(m_items, m_name, m_reduceMotion);
    // m_pending is both the script waiting for the load and the last one sent. An unchanged state
    // gives the same text and is not run in the page twice.
    if (script == m_pending) return;
    m_pending = script;
    // Before the load only the newest is kept; it runs when the page has loaded.
    if (m_loaded) runScript(m_pending);
}

void ArrivalPageBridge::resendFeed() {
    // Bypasses the comparison in updateFeed, so the page gets even an unchanged script. Before the
    // load there is nothing to do, as loadSucceeded runs m_pending itself.
    if (m_loaded && !m_pending.isEmpty()) runScript(m_pending);
}

void ArrivalPageBridge::runScript(const QString& script) {
    Q_EMIT scriptRequested(script);
}

// ---- the page and its view

bool ArrivalPageBridge::available() const {
    // QFile names resources with a leading colon: "qrc:/Arrival/index.html" becomes
    // ":/Arrival/index.html".
    if (m_pageUrl.scheme() == QLatin1String("qrc")) return QFile::exists(QLatin1Char(':') + m_pageUrl.path());
    if (m_pageUrl.isLocalFile()) return QFile::exists(m_pageUrl.toLocalFile());
    return false;
}

QString ArrivalPageBridge::channelScript() {
    // Built on the first call and shared from then on. The library's text has to come first,
    // because the forwarder constructs a QWebChannel as soon as it runs.
    static const QString script = [] {
        // A resource of the web channel's library, which this use keeps linked (and loaded).
        Q_UNUSED(QWebChannel::staticMetaObject.className());
        QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        const QString library =
            channel.open(QIODevice::ReadOnly) ? QString::fromUtf8(channel.readAll()) : QString();
        return library + QString::fromUtf8(forwarder);
    }();
    return script;
}

bool ArrivalPageBridge::developerTools() {
#ifdef QT_DEBUG
    return true;
#else
    return false;
#endif
}

bool ArrivalPageBridge::allowsNavigation(const QUrl& url) const {
    if (!url.isValid() || url.scheme() != m_pageUrl.scheme() || url.host() != m_pageUrl.host()) return false;
    // Dot segments are resolved before the prefix test: "/Arrival/a/../b.js" becomes
    // "/Arrival/b.js" and passes, "/Arrival/../x" becomes "/x" and does not. path() also decodes
    // percent escapes, so a "..%2F" that normalizing left alone shows up as "/../" and is caught
    // by the second test.
    const QString path = QUrl(url).adjusted(QUrl::NormalizePathSegments).path();
    return path.startsWith(folderOf(m_pageUrl)) && !path.contains(QLatin1String("/../"));
}

bool ArrivalPageBridge::takesPoint(const QPointF& point) const {
    // Tested before growing, since an empty rectangle would otherwise become one of 8 by 8 that
    // takes clicks. A rectangle at (100, 50) of 200 by 80 takes points from (96, 46) to (304,
    // 134).
    if (m_hitRect.width() == 0 || m_hitRect.height() == 0) return false;
    return m_hitRect.adjusted(-4, -4, 4, 4).contains(point);
}

void ArrivalPageBridge::setHitRect(const QRectF& rect) {
    if (m_hitRect == rect) return;
    m_hitRect = rect;
    Q_EMIT hitRectChanged();
}

void ArrivalPageBridge::loadSucceeded() {
    // A reload comes through here again: loadedChanged is emitted for the first load only, but the
    // feed is sent after each one, because a freshly loaded page has none of the state.
    if (!m_loaded) {
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
    // Raised before the script goes out, so that an error or a feedRan call arriving from within
    // the signal already finds it set.
    m_firstFeedRunning = true;
    runScript(m_pending);
}

void ArrivalPageBridge::feedRan() {
    m_firstFeedRunning = false;
}

void ArrivalPageBridge::consoleError(const QString& message) {
    // Only errors between loadSucceeded and feedRan are put down to the feed; the page's other
    // console errors are not logged here.
    if (m_firstFeedRunning)
        qCCritical(lcArrival).noquote() << "arrival page feed failed:" << logSafe(message);
}

void ArrivalPageBridge::loadFailed(const QString& error) {
    qCCritical(lcArrival).noquote() << "arrival page failed:" << logSafe(error);
    // Deferred to the event loop, so the view's own handler returns first. The lambda captures
    // nothing of the bridge, which may be gone by then.
    QTimer::singleShot(0, ArrivalController::shared(),
                       [] { ArrivalController::shared()->setPageFailed(true); });
}

// ---- messages

bool ArrivalPageBridge::fromOwnPage(const QString& href) const {
    const QUrl url(href);
    // "index.html?x=1#top" still counts as the page, so m_pageUrl itself must have neither query
    // nor fragment. Another file of the same folder is turned away, although allowsNavigation lets
    // it load.
    return url.isValid() && url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == m_pageUrl;
}

void ArrivalPageBridge::post(const QString& json, const QString& href) {
    if (!fromOwnPage(href)) {
        Q_EMIT refused(json, href);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // An array parses without error but is no object, so it is refused too. Refused messages are
    // reported with their original text.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Q_EMIT refused(json, href);
        return;
    }
    const QVariantMap message = document.object().toVariantMap();
    Q_EMIT accepted(message);
    // Read after accepted has been emitted, so a slot that changes the store there still has its
    // effect. The guarded pointer turns null if the store is deleted before the timer fires, and
    // the lambda holds its own copy of the message, so it does not need the bridge.
    QPointer<LibraryStore> store = m_store;
    QTimer::singleShot(0, ArrivalController::shared(),
                       [message, store] { ArrivalController::shared()->receive(message, store); });
}
