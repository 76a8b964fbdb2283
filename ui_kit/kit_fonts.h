#pragma once

#include <QFont>

namespace vimo {

// Text is set in Inter, symbols in Material Icons and codes in DejaVu Sans Mono, both loaded once per process from the
// system's font files. Sizes are in logical pixels (the points of the layout).
QFont textFont(qreal pixelSize, QFont::Weight weight);
QFont symbolFont(qreal pixelSize);
// Monospaced text (DejaVu Sans Mono): codes and diagnostic values.
QFont monospacedFont(qreal pixelSize, QFont::Weight weight);
// False when the symbol font could not be found; symbols are then left out rather than spelled.
bool symbolFontAvailable();

} // namespace vimo
