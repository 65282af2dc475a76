/*
 * Exposes one NowPlaying over D-Bus as the MPRIS application and player interfaces. Both adaptors
 * are QObject children of one MprisRoot, so exporting that root publishes them together and
 * deleting it removes them. Property getters ask the owner at the time of the read or return
 * constants; no playback state is cached here. The owner has to outlive the root.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class NowPlaying;

// The object at /org/mpris/MediaPlayer2 that carries the two MPRIS adaptors below.
class MprisRoot : public QObject {
    Q_OBJECT
public:
    MprisRoot(NowPlaying* owner, const QDBusConnection& bus);
    NowPlaying* owner() const { return m_owner; }
    // org.freedesktop.DBus.Properties.PropertiesChanged for the player interface.
    void announce(const QVariantMap& changed);

private:
    // Not owned. NowPlaying creates this root and deletes it in its stop(), so the pointer holds
    // for the root's lifetime.
    NowPlaying* m_owner;
    QDBusConnection m_bus;
};

class MprisApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    explicit MprisApplicationAdaptor(MprisRoot* root) : QDBusAbstractAdaptor(root) {}
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Vantile"); }
    // Serves both list properties: no URI scheme or MIME type is offered, in line with the empty
    // OpenUri().
    QStringList none() const { return {}; }

public Q_SLOTS:
    // The interface requires both slots; they do nothing, as canRaise() and canQuit() announce.
    void Raise() {}
    void Quit() {}
};

class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ no)
    Q_PROPERTY(bool CanGoPrevious READ no)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ yes)
    Q_PROPERTY(bool CanControl READ yes)
public:
    explicit MprisPlayerAdaptor(MprisRoot* root);
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    // Serves all three rates and the volume. An equal minimum and maximum tell clients that the
    // speed is fixed.
    double one() const { return 1.0; }
    bool yes() const { return true; }
    bool no() const { return false; }

public Q_SLOTS:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next() {}
    void Previous() {}
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString&) {}

Q_SIGNALS:
    void Seeked(qlonglong Position);

private:
    NowPlaying* m_owner;
};
