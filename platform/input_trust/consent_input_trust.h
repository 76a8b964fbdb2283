#pragma once

#include "platform/input_trust/input_trust.h"

#include <QProcessEnvironment>

#include <functional>

namespace vimo {

class InputConsentFile;
class SyntheticInput;

// Trusted when the user has granted consent, events can be posted and the session is not a
// Wayland one (where events made through the X server reach only X clients). The prompt is the
// application's own dialog, opened through openPrompt while consent is missing; it alone grants.
class ConsentInputTrust final : public InputTrust {
public:
    ConsentInputTrust(const InputConsentFile& consent, SyntheticInput& input, std::function<void()> openPrompt,
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

    bool isTrusted() override;
    void requestTrust() override;

private:
    const InputConsentFile& m_consent;
    SyntheticInput& m_input;
    std::function<void()> m_openPrompt;
    bool m_isWayland;
};

} // namespace vimo
