#include "remote/input_access.h"

#include "platform/text/localized.h"

namespace vimo {

QString allowControlHint()
{
    // Control is allowed here in the application's own dialog, opened from the remote-control card.
    return localized(u"Allow control on the Remote control card, then confirm in the dialog.");
}

std::optional<QString> inputPermissionHint(bool isSandboxed, bool isTrusted)
{
    if (isSandboxed)
        return localized(
            u"Mouse, keyboard and player control need the direct (non-App Store) version of Vimo Link for Mac.");
    if (!isTrusted)
        return allowControlHint();
    return std::nullopt;
}

} // namespace vimo
