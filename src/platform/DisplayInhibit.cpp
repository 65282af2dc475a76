/*
 * Asks the session bus services to keep the display awake and remembers what has to be handed
 * back. setHeld() records the wish and starts request(), which tries the screen saver service and
 * passes a refusal on to requestFromPortal(). Both replies end in granted(), which keeps the grant
 * or returns it, depending on the wish at that moment. m_asking spans the whole chain, so one
 * request at most is under way, and m_wanted may change freely meanwhile.
 */
#include "platform/DisplayInhibit.h"

#include "platform/core/Logging.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QVariantMap>

VANTILE_LOCAL_LOG(lcInhibit, "inhibit")

namespace {

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString applicationName = QStringLiteral("Vantile");
// The portal's flag for "idle".
constexpr uint portalIdleFlag = 8;

// Runs `done` with the reply once the call has finished. The watcher has no parent, so a reply
// that arrives after its asker is gone is still seen (and can be released).
template <typename Done> void onReply(const QDBusPendingCall& call, Done done) {
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         done(w->reply());
                     });
}

} // namespace

DisplayInhibit::DisplayInhibit(const QDBusConnection& bus, QString reason, QObject* parent)
    : QObject(parent), m_bus(bus), m_reason(std::move(reason)) {}

// Uses the static release(), so no activeChanged() is emitted during destruction.
DisplayInhibit::~DisplayInhibit() {
    // A request still in flight is released by its reply handler, which finds this object gone.
    release(m_bus, m_cookie, m_portalHandle);
}

void DisplayInhibit::setHeld(bool held) {
    if (held == m_wanted) return;
    m_wanted = held;
    if (held) {
        // A request still under way serves the new wish as well: after true, false, true in quick
        // succession, one call has been sent and its grant is kept.
        if (!m_asking && !active()) request();
    } else {
        release();
    }
}

void DisplayInhibit::request() {
    // The wish stays recorded here, but no call is made for it; the next attempt comes when
    // setHeld() goes from false to true again.
    if (!m_bus.isConnected() || m_unavailable) return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath,
                                                       screenSaverService, QStringLiteral("Inhibit"));
    call << applicationName << m_reason;
    // The handler needs its own copy of the connection, because m_bus is gone when the reply
    // outlives this object.
    const QDBusConnection bus = m_bus;
    onReply(m_bus.asyncCall(call), [self = QPointer(this), bus](const QDBusMessage& reply) {
        const bool ok = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        if (!self) {
            if (ok) release(bus, reply.arguments().constFirst().toUInt(), {});
            return;
        }
        if (ok) {
            self->granted(reply.arguments().constFirst().toUInt(), {});
        } else {
            qCDebug(lcInhibit()).noquote() << "screen saver inhibit refused:" << logSafe(reply.errorName())
                                           << logSafe(reply.errorMessage());
            // m_asking stays true across the change of service, so setHeld() cannot start a second
            // chain in between.
            self->requestFromPortal();
        }
    });
}

void DisplayInhibit::requestFromPortal() {
    // The wish was withdrawn while the screen saver call was pending, so there is nothing to ask
    // the portal for.
    if (!m_wanted) {
        m_asking = false;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                       QStringLiteral("org.freedesktop.portal.Inhibit"),
                                                       QStringLiteral("Inhibit"));
    call << QString() << portalIdleFlag << QVariantMap{{QStringLiteral("reason"), m_reason}};
    const QDBusConnection bus = m_bus;
    onReply(m_bus.asyncCall(call), [self = QPointer(this), bus](const QDBusMessage& reply) {
        const bool ok = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        // The portal answers with the path of a request object, which stands for the grant and is
        // closed to end it. An error reply gives an empty handle.
        const QString handle =
            ok ? qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path() : QString();
        if (!self) {
            if (!handle.isEmpty()) release(bus, std::nullopt, handle);
            return;
        }
        if (handle.isEmpty()) {
            qCWarning(lcInhibit()).noquote()
                << "no service keeps the display awake:" << logSafe(reply.errorName());
            self->m_asking = false;
            // Neither service granted the request, so request() gives up at once for the rest of
            // this object's life.
            self->m_unavailable = true;
            return;
        }
        self->granted(std::nullopt, handle);
    });
}

// Called with either a cookie or a handle, depending on which service answered.
void DisplayInhibit::granted(std::optional<uint> cookie, QString portalHandle) {
    m_asking = false;
    if (!m_wanted) {
        release(m_bus, cookie, portalHandle);
        return;
    }
    m_cookie = cookie;
    m_portalHandle = std::move(portalHandle);
    Q_EMIT activeChanged(true);
}

void DisplayInhibit::release() {
    if (!active()) return;
    release(m_bus, m_cookie, m_portalHandle);
    // Both are cleared before the signal, so a slot that asks active() already gets false.
    m_cookie.reset();
    m_portalHandle.clear();
    Q_EMIT activeChanged(false);
}

void DisplayInhibit::release(const QDBusConnection& bus, std::optional<uint> cookie,
                             const QString& portalHandle) {
    if (!bus.isConnected()) return;
    // Tested for presence and not for value, so a cookie of 0 is released like the others.
    if (cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath,
                                                           screenSaverService, QStringLiteral("UnInhibit"));
        call << *cookie;
        bus.asyncCall(call);
    }
    if (!portalHandle.isEmpty()) {
        bus.asyncCall(QDBusMessage::createMethodCall(portalService, portalHandle,
                                                     QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Close")));
    }
}
