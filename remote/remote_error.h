#pragma once

#include "platform/core/error.h"

namespace vimo {

// The failures of the remote control, each with its own description.
class RemoteError final : public Error {
public:
    enum class Case { rejected, frameTooLarge, badSequence, badMessage };

    static RemoteError rejected(const QString& text) { return RemoteError(Case::rejected, text); }
    static RemoteError frameTooLarge();
    static RemoteError badSequence();
    static RemoteError badMessage();

    Case errorCase() const noexcept { return m_case; }

private:
    RemoteError(Case errorCase, const QString& description) : Error(description), m_case(errorCase) { }

    Case m_case;
};

} // namespace vimo
