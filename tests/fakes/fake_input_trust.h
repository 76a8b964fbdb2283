#pragma once

#include "platform/input_trust/input_trust.h"

namespace vimo::test {

class FakeInputTrust final : public InputTrust {
public:
    bool trusted = true;
    int trustQuestions = 0;
    int trustRequests = 0;

    bool isTrusted() override
    {
        ++trustQuestions;
        return trusted;
    }
    void requestTrust() override { ++trustRequests; }
};

} // namespace vimo::test
