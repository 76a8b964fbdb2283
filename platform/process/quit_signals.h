#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vimo {

// The requests to end that the process gets from outside: SIGTERM (log-out, a service stop),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away). Each is turned into
// quitRequested on the event loop, so the process ends the way the user's own quit ends it, with
// every clean-up run. One instance at a time; its destruction restores the default handling.
class QuitSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the handlers could not be installed (the default handling then stays).
    bool isInstalled() const { return m_notifier != nullptr; }

Q_SIGNALS:
    // signalNumber is the one received (several before the loop turns arrive as several).
    void quitRequested(int signalNumber);

private:
    void readPending();

    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace vimo
