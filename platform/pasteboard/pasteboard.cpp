#include "platform/pasteboard/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vimo {

void ClipboardPasteboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace vimo
