#include "remote/input_access.h"

#include "platform/text/localized.h"

namespace vimo {

std::optional<QString> inputPermissionHint(bool isSandboxed, bool isTrusted)
{
    if (isSandboxed)
        return localized(u"Mouse, keyboard and player control need the direct (non-App Store) version of Vimo Link for Mac.");
    if (!isTrusted)
        return localized(u"Allow Vimo Link in System Settings → Privacy & Security → Accessibility.");
    return std::nullopt;
}

} // namespace vimo
