#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

// Keeps the display from idling to sleep while held: org.freedesktop.ScreenSaver's Inhibit, or,
// where no screen saver service answers, the desktop portal's Inhibit (idle). Every call is
// asynchronous; an inhibit granted after it was no longer wanted is released as it arrives, also
// when this object is gone by then.
class DisplayInhibit : public QObject {
    Q_OBJECT
public:
    DisplayInhibit(const QDBusConnection& bus, QString reason, QObject* parent = nullptr);
    ~DisplayInhibit() override;

    // Asks for the inhibit (true) or releases it (false). Repeating the current wish does nothing.
    void setHeld(bool held);
    bool held() const { return m_wanted; }
    // Whether an inhibit is granted at the moment.
    bool active() const { return m_cookie.has_value() || !m_portalHandle.isEmpty(); }

Q_SIGNALS:
    void activeChanged(bool active);

private:
    void request();
    void requestFromPortal();
    void granted(std::optional<uint> cookie, QString portalHandle);
    void release();
    static void release(const QDBusConnection& bus, std::optional<uint> cookie, const QString& portalHandle);

    QDBusConnection m_bus;
    QString m_reason;
    bool m_wanted = false;
    bool m_asking = false;
    bool m_unavailable = false;
    std::optional<uint> m_cookie;
    QString m_portalHandle;
};
