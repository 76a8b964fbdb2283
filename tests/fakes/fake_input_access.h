#pragma once

#include "remote/input_access.h"

namespace vimo::test {

// Settable sandbox and trust; counts how often the trust was read and the prompt asked for.
class FakeInputAccess final : public InputAccess {
public:
    bool sandboxed = false;
    bool trusted = true;
    mutable int trustReads = 0;
    int promptRequests = 0;

    bool isSandboxed() const override { return sandboxed; }
    bool inputReady() const override { return !sandboxed && readTrust(); }
    std::optional<QString> permissionHint() const override
    {
        return inputPermissionHint(sandboxed, !sandboxed && readTrust());
    }
    void requestAccessibilityPrompt() override { ++promptRequests; }

private:
    bool readTrust() const
    {
        ++trustReads;
        return trusted;
    }
};

} // namespace vimo::test
