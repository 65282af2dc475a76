/*
 * Passes Qt's reachability on to a handler as a plain yes or no, starting with a first value
 * queued by start().
 */
#include "platform/NetworkPath.h"

#include <QMetaObject>
#include <QNetworkInformation>
#include <QObject>

namespace {

bool satisfied(QNetworkInformation::Reachability reachability) {
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

class SystemNetworkPath final : public NetworkPathSource {
public:
    // Calling it again replaces the context, which ends the earlier connection and drops a first
    // update still waiting.
    void start(Handler handler) override {
        // Connections and the pending first update end with this object.
        m_context = std::make_unique<QObject>();
        const bool loaded =
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
        if (!info) {
            // Queued, so the handler gets its first value from the event loop and not from inside
            // start().
            QMetaObject::invokeMethod(
                m_context.get(), [handler] { handler(true); }, Qt::QueuedConnection);
            return;
        }
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, m_context.get(),
                         [handler](QNetworkInformation::Reachability r) { handler(satisfied(r)); });
        // Reachability is read when the queued call runs, so the first update carries the value of
        // that moment and not an older one from start().
        QMetaObject::invokeMethod(
            m_context.get(), [handler, info] { handler(satisfied(info->reachability())); },
            Qt::QueuedConnection);
    }

private:
    std::unique_ptr<QObject> m_context;
};

} // namespace

std::unique_ptr<NetworkPathSource> NetworkPathSource::system() {
    return std::make_unique<SystemNetworkPath>();
}
