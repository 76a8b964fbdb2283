#pragma once

namespace vimo {

// Socket settings that let a silent peer be noticed: keep-alive probes and no send delay.
struct TcpSocketOptions {
    int keepAliveIdleSeconds = 0;
    int keepAliveIntervalSeconds = 0;
    int keepAliveProbeCount = 0;
    bool noDelay = false;
};

} // namespace vimo
