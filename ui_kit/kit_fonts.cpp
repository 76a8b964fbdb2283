#include "ui_kit/kit_fonts.h"

#include "platform/fonts/font_files.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>
#include <mutex>

namespace vimo {
namespace {

const QString kTextFamily = QStringLiteral("Inter");
const QString kSymbolFamily = QStringLiteral("Material Icons");
const QString kMonospacedFamily = QStringLiteral("DejaVu Sans Mono");

void loadFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QString& file : kitFontFiles())
            QFontDatabase::addApplicationFont(file);
    });
}

// QFont wants whole pixels; a size that is no finite positive number draws at one pixel.
int wholePixels(qreal pixelSize)
{
    if (!(pixelSize >= 1))
        return 1;
    return pixelSize >= 4096 ? 4096 : int(std::lround(pixelSize));
}

} // namespace

QFont textFont(qreal pixelSize, QFont::Weight weight)
{
    loadFonts();
    QFont font(kTextFamily);
    font.setPixelSize(wholePixels(pixelSize));
    font.setWeight(weight);
    return font;
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = textFont(pixelSize, weight);
    font.setFamily(kMonospacedFamily);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont symbolFont(qreal pixelSize)
{
    loadFonts();
    QFont font(kSymbolFamily);
    font.setPixelSize(wholePixels(pixelSize));
    // A glyph is one ligature of the symbol font; never borrow letters from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

bool symbolFontAvailable()
{
    loadFonts();
    static const bool available = QFontDatabase::families().contains(kSymbolFamily);
    return available;
}

} // namespace vimo
