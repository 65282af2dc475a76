#pragma once

#include "player/OverlayClock.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The top bar's state: shown for 3 s after the last wake-up (pointer movement over it, or its
// first showing), and the information panel's toggle with its opening tab, both taken from the
// launch arguments ("-playerInfo", "-playerCommentary") at each presentation. Main thread only.
class ChromeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(bool infoShown READ infoShown WRITE setInfoShown NOTIFY infoShownChanged)
    // "Commentary" or "Info".
    Q_PROPERTY(QString initialTab READ initialTab CONSTANT)

public:
    static constexpr std::chrono::milliseconds hideDelay{3000};

    explicit ChromeState(QObject* parent = nullptr);
    ~ChromeState() override;

    bool visible() const { return m_visible; }
    bool infoShown() const { return m_infoShown; }
    void setInfoShown(bool on);
    QString initialTab() const { return m_initialTab; }

    Q_INVOKABLE void wake();
    Q_INVOKABLE void toggleInfo() { setInfoShown(!m_infoShown); }

    // Tests: the arguments the next states read instead of the process's; empty restores them.
    static void setLaunchArgumentsForTesting(const QStringList& arguments);
    static QStringList launchArguments();

Q_SIGNALS:
    void visibleChanged();
    void infoShownChanged();

private:
    bool m_visible = true;
    bool m_infoShown = false;
    QString m_initialTab;
    OverlayClock::Ticket m_hide = 0;
};
