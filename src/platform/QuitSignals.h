#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a log-out, a closed terminal, Ctrl+C) quit the application the way
// its Quit command does, through QCoreApplication::quit(), so everything that runs at quit runs.
// A second of them while that is under way ends the process at once, as the signal would have.
// A signal the process was started with ignored (nohup) stays ignored. One at a time.
//
// The handler only writes a byte to a pipe; the event loop reads it.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on. One that arrives before start() waits for it.
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts the signals' handling back as it was.
    ~QuitSignals() override;

    // From the next pass of the event loop on (call it right before exec()), a caught signal
    // quits the application. Before exec() runs, quit() would not reach it.
    void start();

private:
    void quit();

    QSocketNotifier* m_notifier = nullptr;
};
