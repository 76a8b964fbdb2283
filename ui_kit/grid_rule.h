#pragma once

#include "ui_kit/look_settings.h"

namespace vimo::VimoTheme {

// The narrowest a column of the home grid may be in each layout.
double minimumColumnWidth(HomeLayout layout);

// How many columns of at least the layout's minimum width fit into width with spacing between
// them; at least 1, also for a width that is zero, negative or no number at all, and for a spacing
// that leaves a column no width.
int gridColumnCount(double width, double spacing, HomeLayout layout);

} // namespace vimo::VimoTheme
