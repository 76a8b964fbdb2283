#pragma once

namespace vimo {

// Whether the user allows this program to make keyboard and pointer events.
class InputTrust {
public:
    virtual ~InputTrust() = default;
    // Cheap: asked every few seconds and for every reply to a phone.
    virtual bool isTrusted() = 0;
    // Offers the user to allow it, unless allowed already. Never waits for the answer.
    virtual void requestTrust() = 0;
};

} // namespace vimo
