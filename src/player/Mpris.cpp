/*
 * Carries MPRIS traffic between D-Bus and NowPlaying. Property reads and remote method calls reach
 * the player adaptor, which keeps no playback state and passes them to the owner. In the other
 * direction the owner's seeked signal is relayed as Seeked, and changed properties go out through
 * announce().
 */
#include "player/Mpris.h"

#include "player/NowPlaying.h"

#include <QDBusMessage>

MprisRoot::MprisRoot(NowPlaying* owner, const QDBusConnection& bus) : m_owner(owner), m_bus(bus) {}

void MprisRoot::announce(const QVariantMap& changed) {
    if (changed.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(NowPlaying::objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The empty list is the signal's "invalidated" argument: changed properties travel with their
    // new values, so clients need not read them back.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    m_bus.send(signal);
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisRoot* root) : QDBusAbstractAdaptor(root), m_owner(root->owner()) {
    connect(m_owner, &NowPlaying::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return m_owner->playbackStatus();
}
QVariantMap MprisPlayerAdaptor::metadata() const {
    return m_owner->metadata();
}
qlonglong MprisPlayerAdaptor::position() const {
    return m_owner->positionMicroseconds();
}

void MprisPlayerAdaptor::Play() {
    m_owner->play();
}
void MprisPlayerAdaptor::Pause() {
    m_owner->pause();
}
void MprisPlayerAdaptor::PlayPause() {
    m_owner->playPause();
}
void MprisPlayerAdaptor::Stop() {
    m_owner->stopCommand();
}
void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    m_owner->seekBy(Offset);
}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    m_owner->setPosition(TrackId.path(), Position);
}
