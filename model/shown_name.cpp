#include "model/shown_name.h"

#include "platform/text/plain_text.h"

namespace vimo {

QString shownName(const QString& name)
{
    return cleanedName(name, kMaxShownNameLength);
}

} // namespace vimo
