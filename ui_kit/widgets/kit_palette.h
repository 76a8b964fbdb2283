#pragma once

#include "platform/appearance/appearance.h"

#include <QPalette>

class QWidget;

namespace vimo {

// The window's colours for the few standard widgets the application shows (a dialog with its
// labels and push buttons): the window's background, its texts and its controls in scheme.
QPalette kitPalette(ColorScheme scheme);

// widget and its children in the kit's colours of the appearance, now and after every change.
void followAppearance(QWidget& widget, Appearance& appearance);

} // namespace vimo
