#pragma once

#include "platform/audio/output_volume.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>

struct pa_context;
struct pa_operation;

namespace vimo {

// The default sink of a PulseAudio server (PipeWire's Pulse server too). Each call runs a private
// main loop synchronously on the caller's thread and gives up at its deadline; the connection is
// kept between calls and dropped after any failure, so a server that went away or hung costs
// each later call one deadline at most. The server is never started on demand.
class PulseOutputVolume final : public OutputVolume {
public:
    // An empty address connects where libpulse looks by default (PULSE_SERVER, the user's
    // runtime folder).
    explicit PulseOutputVolume(QByteArray serverAddress = {},
                               std::chrono::milliseconds deadline = std::chrono::milliseconds(250));
    ~PulseOutputVolume() override;
    PulseOutputVolume(const PulseOutputVolume&) = delete;
    PulseOutputVolume& operator=(const PulseOutputVolume&) = delete;

    std::optional<float> volume() override;
    std::optional<bool> isMuted() override;
    bool setVolume(float level) override;
    bool setMuted(bool muted) override;

private:
    class Connection;
    struct SinkState;

    using Deadline = std::chrono::steady_clock::time_point;

    std::optional<SinkState> defaultSink(Deadline deadline);
    // The connection, made now when there is none; nullptr when it cannot be made in time.
    Connection* connection(Deadline deadline);
    // Starts an operation on the connection and runs it to its end; false when it was cut short.
    bool run(const std::function<pa_operation*(pa_context*)>& start, Deadline deadline);

    QByteArray m_serverAddress;
    std::chrono::milliseconds m_deadline;
    std::unique_ptr<Connection> m_connection;
};

} // namespace vimo
