#include "platform/locale/preferred_languages.h"

#include <QLocale>

namespace vimo {

QStringList SystemPreferredLanguages::languages() const
{
    return QLocale::system().uiLanguages();
}

} // namespace vimo
