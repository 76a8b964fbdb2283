#include "platform/fonts/font_files.h"

namespace vimo {

QStringList kitFontFiles()
{
    return {
        QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Regular.otf"),
        QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Medium.otf"),
        QStringLiteral("/usr/share/fonts/opentype/inter/Inter-SemiBold.otf"),
        QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Bold.otf"),
        QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"),
    };
}

} // namespace vimo
