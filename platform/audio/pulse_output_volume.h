#pragma once

#include "platform/audio/output_volume.h"

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pa_context;
struct pa_operation;

namespace vimo {

// The default sink of a PulseAudio server (PipeWire's Pulse server too). The connection runs a
// private main loop on the caller's thread: synchronously, up to a deadline, for what must reach
// the server, and from the thread's Qt event loop for the server's change events. The default
// sink's volume and mute state are kept from those events (the sink's own, and the server's for
// another default sink), so a read asks the server only after a change it has not fetched yet; a
// change of the program's own is read back at once. A read also takes in the events that have
// already arrived, so a change made elsewhere is seen as soon as its event is here.
//
// The connection is kept between calls and dropped after any failure. After a failure the server
// is left alone for the back-off, counted from when the failure was seen (by a call, or from the
// event loop for a connection lost meanwhile): calls meanwhile fail at once, so a server that went
// away or hung costs one deadline per back-off, not one per call. The server is never started on
// demand.
//
// Setting the volume scales the sink's own channel levels, keeping their balance; a sink brought
// to silence gets back the balance it had before.
class PulseOutputVolume final : public OutputVolume {
public:
    using SteadyClock = std::chrono::steady_clock;

    // An empty address connects where libpulse looks by default (PULSE_SERVER, the user's
    // runtime folder). now tells the back-off's time.
    explicit PulseOutputVolume(QByteArray serverAddress = {},
        std::chrono::milliseconds deadline = std::chrono::milliseconds(250),
        std::chrono::milliseconds backOff = std::chrono::seconds(5),
        std::function<SteadyClock::time_point()> now = &SteadyClock::now);
    ~PulseOutputVolume() override;
    PulseOutputVolume(const PulseOutputVolume&) = delete;
    PulseOutputVolume& operator=(const PulseOutputVolume&) = delete;

    std::optional<float> volume() override;
    std::optional<bool> isMuted() override;
    OutputReading read() override;
    bool setVolume(float level) override;
    bool setMuted(bool muted) override;

private:
    class Connection;
    struct SinkState;

    using Deadline = SteadyClock::time_point;
    // The last channel levels of a sink that was not silent.
    struct Balance {
        std::uint32_t sink = 0;
        std::vector<std::uint32_t> channels;
    };

    // The default sink as last known, fetched now when a change has come since.
    std::optional<SinkState> defaultSink(Deadline deadline);
    // The connection, made now when there is none; nullptr when it cannot be made in time or was
    // lost.
    Connection* connection(Deadline deadline);
    // Starts an operation on the connection and runs it to its end; false when it was cut short.
    bool run(const std::function<pa_operation*(pa_context*)>& start, Deadline deadline);
    // Drops the connection and starts the back-off, unless one is running.
    void dropAfterFailure();
    // Leaves the server alone from now on for the back-off, unless one is running.
    void startBackOff();

    QByteArray m_serverAddress;
    std::chrono::milliseconds m_deadline;
    std::chrono::milliseconds m_backOff;
    std::function<SteadyClock::time_point()> m_now;
    std::unique_ptr<Connection> m_connection;
    std::optional<SteadyClock::time_point> m_retryAfter;
    std::optional<Balance> m_balance;
};

} // namespace vimo
