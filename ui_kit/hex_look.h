#pragma once

#include "ui_kit/vimo_theme.h"

namespace vimo::VimoTheme {

// A look written as {dark, light} pairs of 0xRRGGBB numbers, the form of the colour tables.
struct HexLook {
    quint32 base[2];
    quint32 mid[2];
    quint32 bright[2];
};

inline StatusStyle styleOf(const HexLook& look)
{
    return {dynamicColor(look.base[0], look.base[1]), dynamicColor(look.mid[0], look.mid[1]),
        dynamicColor(look.bright[0], look.bright[1])};
}

} // namespace vimo::VimoTheme
