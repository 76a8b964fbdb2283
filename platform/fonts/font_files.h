#pragma once

#include <QStringList>

namespace vimo {

// The font files the visual kit draws with (Inter for text, Material Icons for symbols,
// DejaVu Sans Mono for codes and diagnostic values), where
// this system's font packages install them.
QStringList kitFontFiles();

} // namespace vimo
