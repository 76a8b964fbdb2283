#include "remote/remote_error.h"

#include "platform/text/localized.h"

namespace vimo {

RemoteError RemoteError::frameTooLarge()
{
    return RemoteError(Case::frameTooLarge, localized(u"Message is too large"));
}

RemoteError RemoteError::badSequence()
{
    return RemoteError(Case::badSequence, localized(u"Out-of-order message"));
}

RemoteError RemoteError::badMessage()
{
    return RemoteError(Case::badMessage, localized(u"Unreadable message"));
}

} // namespace vimo
