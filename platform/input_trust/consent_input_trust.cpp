#include "platform/input_trust/consent_input_trust.h"

#include "platform/input/synthetic_input.h"
#include "platform/input_trust/input_consent_file.h"

namespace vimo {

ConsentInputTrust::ConsentInputTrust(const InputConsentFile& consent, SyntheticInput& input,
    std::function<void()> openPrompt, QProcessEnvironment environment)
    : m_consent(consent),
      m_input(input),
      m_openPrompt(std::move(openPrompt)),
      m_isWayland(environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
          || environment.contains(QStringLiteral("WAYLAND_DISPLAY")))
{
}

bool ConsentInputTrust::isTrusted()
{
    return !m_isWayland && m_consent.isGranted() && m_input.isAvailable();
}

void ConsentInputTrust::requestTrust()
{
    // Only consent is the user's to give; without a display server the dialog could not help.
    if (!m_consent.isGranted() && m_openPrompt)
        m_openPrompt();
}

} // namespace vimo
