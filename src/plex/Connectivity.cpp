#include "plex/Connectivity.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

Connectivity* Connectivity::shared() {
    return &Instance::get("Connectivity::shared");
}

Connectivity::Connectivity(std::unique_ptr<NetworkPathSource> source, QObject* parent)
    : QObject(parent), m_source(std::move(source)) {
    if (!m_source) return;
    // The update may come on any thread; it is applied on this object's, in arrival order. A
    // pending update is dropped with the object.
    m_source->start([this](bool satisfied) {
        QMetaObject::invokeMethod(
            this, [this, satisfied] { applyPath(satisfied); }, Qt::QueuedConnection);
    });
}

// The source goes first, so no update is handed on once destruction has begun.
Connectivity::~Connectivity() {
    m_source.reset();
}

void Connectivity::applyPath(bool satisfied) {
    if (satisfied == m_hasNetwork) return;
    setHasNetwork(satisfied);
    if (!satisfied)
        setServerReachable(false);
    else if (m_serverReachable.has_value())
        setServerReachable(std::nullopt);
}

void Connectivity::setHasNetwork(bool value) {
    if (value == m_hasNetwork) return;
    const bool before = isOffline();
    m_hasNetwork = value;
    Q_EMIT hasNetworkChanged();
    notifyOffline(before);
}

void Connectivity::setServerReachable(std::optional<bool> value) {
    if (value == m_serverReachable) return;
    const bool before = isOffline();
    m_serverReachable = value;
    Q_EMIT serverReachableChanged();
    notifyOffline(before);
}

void Connectivity::setLastProbe(std::optional<QDateTime> value) {
    if (value && !value->isValid()) value.reset();
    const bool changed = value != m_lastProbe;
    m_lastProbe = value;
    if (changed) Q_EMIT lastProbeChanged();
}

void Connectivity::notifyOffline(bool before) {
    if (isOffline() != before) Q_EMIT isOfflineChanged();
}

QVariant Connectivity::serverReachableValue() const {
    if (!m_serverReachable) return QVariant::fromValue(nullptr);
    return QVariant(*m_serverReachable);
}
