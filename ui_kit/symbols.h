#pragma once

#include <QString>

#include <span>

class QBrush;
class QPainter;
class QRectF;

namespace vimo {

// A symbol name used by the model and the views, and the ligature of the symbol font that draws it.
struct SymbolGlyph {
    QStringView name;
    QStringView ligature;
};

// Every symbol name the system draws.
std::span<const SymbolGlyph> symbolGlyphs();

// Drawn for a name the table does not know.
inline constexpr QStringView kFallbackLigature = u"help_outline";

QStringView symbolLigature(QStringView symbolName);

// The symbol centred in box, pixelSize high, filled with brush.
void drawSymbol(QPainter& painter, const QRectF& box, QStringView symbolName, qreal pixelSize, const QBrush& brush);

} // namespace vimo
