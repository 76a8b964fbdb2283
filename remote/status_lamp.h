#pragma once

#include "ui_kit/look_settings.h"
#include "ui_kit/vimo_theme.h"

#include <QString>

#include <functional>
#include <vector>

namespace vimo {

// One line of the traffic-light list. Built afresh on every read and never stored.
struct StatusLamp {
    QString id; // stable key: "network", "access", "iphone" (the settings page adds its own)
    QString title;
    QString state;
    QString detail;
    DynamicColor color; // one of the lamp colours: a shared token, or a palette tint

    bool operator==(const StatusLamp&) const = default;
};

// What the remote control's three lamps are made from.
struct RemoteLampInputs {
    bool isListening = false;
    bool anyConnected = false;
    bool anyPaired = false;
    bool isSandboxed = false;
    // Asked only when not sandboxed: the trust answer costs a system call.
    std::function<bool()> isTrusted;
    VimoPalette palette = VimoPalette::vimo;
};

// The lamps "network", "access" and "iphone", in this order.
std::vector<StatusLamp> remoteStatusLamps(const RemoteLampInputs& inputs);

} // namespace vimo
