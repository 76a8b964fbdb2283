#include "platform/web/web_pages.h"

#include <QDesktopServices>

namespace vimo {

void DesktopWebPages::open(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace vimo
