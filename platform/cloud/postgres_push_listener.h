#pragma once

#include "platform/cloud/postgres_connection.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <mutex>
#include <thread>

namespace vimo::pq {

// Listens on a connection of its own, on a thread of its own, for the changes that other writers
// announce. A lost connection is made again after a growing pause, listens again and then reports
// one change, since a change made meanwhile was never announced to it.
class PushListener {
public:
    struct Settings {
        std::shared_ptr<const Location> location;
        Timeouts timeouts;
        // The listener's own writer: its announcements are not pushed back to it.
        QString writer;
        std::chrono::milliseconds firstRetry{250};
        std::chrono::milliseconds longestRetry{30'000};
        // How long a quiet connection goes unchecked; a server that vanished without closing the
        // connection is found out by then.
        std::chrono::milliseconds heartbeat{60'000};
    };

    // A payload of the listener's own writer followed by this separator and a token is no change
    // but a marker: it arrives after every announcement made before it was sent.
    static constexpr char kMarkerSeparator = '/';

    // Both run on the listener's thread.
    PushListener(Settings settings, std::function<void()> onChange, std::function<void(qint64 marker)> onMarker);
    // Stops at once, whatever the server does.
    ~PushListener();
    PushListener(const PushListener&) = delete;
    PushListener& operator=(const PushListener&) = delete;

    // The outcome of the first attempt to listen: nothing when it listens, else the failure (the
    // listener goes on trying).
    QFuture<std::optional<CloudError>> firstAttempt() const { return m_firstAttempt; }

private:
    // What the attempts to listen have met so far.
    struct Attempts {
        std::chrono::milliseconds delay; // before the next attempt
        bool failed = false;             // since the last time it listened
        bool outageSaid = false;         // until a connection has lasted a heartbeat
    };

    void run();
    // Returns only when cancelled; throws when the connection fails.
    void listen(Attempts& attempts);
    void settleFirstAttempt(std::optional<CloudError> outcome);
    bool pause(std::chrono::milliseconds delay) const;

    Settings m_settings;
    std::function<void()> m_onChange;
    std::function<void(qint64)> m_onMarker;
    std::shared_ptr<Canceller> m_canceller = std::make_shared<Canceller>();
    QPromise<std::optional<CloudError>> m_firstAttemptPromise;
    QFuture<std::optional<CloudError>> m_firstAttempt = m_firstAttemptPromise.future();
    bool m_firstAttemptSettled = false;
    std::thread m_thread;
};

} // namespace vimo::pq
