#pragma once

#include <QString>

#include <optional>

namespace vimo {

// Whether this process may synthesise input, and what to tell the user when it may not. None of
// the answers is observable: views ask again on their own refresh.
class InputAccess {
public:
    virtual ~InputAccess() = default;

    virtual bool isSandboxed() const = 0;
    // Not sandboxed and trusted; the trust is read only when not sandboxed.
    virtual bool inputReady() const = 0;
    // The hint for the user, evaluated anew at each call; none while input is ready.
    virtual std::optional<QString> permissionHint() const = 0;
    // Asks the user for trust; does nothing when sandboxed. The answer arrives later, if ever.
    virtual void requestAccessibilityPrompt() = 0;
};

// What the user does to allow control (localized): the hint while not trusted, for the card, the
// "access" lamp and the phone.
QString allowControlHint();

// The hint for a sandbox and trust state (localized): the sandbox text, the allow-control text, or
// none when trusted.
std::optional<QString> inputPermissionHint(bool isSandboxed, bool isTrusted);

} // namespace vimo
