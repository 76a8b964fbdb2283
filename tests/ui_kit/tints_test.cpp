#include "ui_kit/tints.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using VimoTheme::dynamicColor;
using VimoTheme::hexColor;

TEST(Tints, PurpleTintPerPalette)
{
    const struct {
        VimoPalette palette;
        DynamicColor expected;
    } cases[] = {
        {VimoPalette::vimo, {QColor::fromRgbF(0.62f, 0.47f, 1.0f), QColor::fromRgbF(0.5f, 0.38f, 0.92f)}},
        // Light values: each dark channel scaled by the palette's factor and truncated.
        {VimoPalette::sunset, dynamicColor(0xFF4F8B, 0xCC3F6F)},
        {VimoPalette::ocean, dynamicColor(0x1FC8D6, 0x16949E)},
        {VimoPalette::neon, dynamicColor(0xFF2BD6, 0xB71E9A)},
        {VimoPalette::pastel, dynamicColor(0xC9A8FF, 0x7C689E)},
        {VimoPalette::graphite, dynamicColor(0xA9B4CC, 0x4C515B)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.palette).toStdString());
        const DynamicColor tint = purpleTint(c.palette);
        EXPECT_EQ(tint.dark.name(), c.expected.dark.name());
        EXPECT_EQ(tint.light.name(), c.expected.light.name());
        EXPECT_EQ(tint.dark.alphaF(), 1.0f);
    }
    // vimo's tint is the shared violet token itself, so a dot recognises it by value.
    EXPECT_EQ(purpleTint(VimoPalette::vimo), VimoTheme::violet());
}

TEST(Tints, BlueTintPerPalette)
{
    const struct {
        VimoPalette palette;
        DynamicColor expected;
    } cases[] = {
        {VimoPalette::vimo, {QColor::fromRgbF(0.42f, 0.74f, 1.0f), QColor::fromRgbF(0.14f, 0.47f, 0.95f)}},
        {VimoPalette::sunset, dynamicColor(0xFF7A59, 0xCC6147)},
        {VimoPalette::ocean, dynamicColor(0x2F80FF, 0x225EBC)},
        {VimoPalette::neon, dynamicColor(0x00D4FF, 0x0098B7)},
        {VimoPalette::pastel, dynamicColor(0x8FB8FF, 0x58729E)},
        {VimoPalette::graphite, dynamicColor(0xA9B4CC, 0x4C515B)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.palette).toStdString());
        const DynamicColor tint = blueTint(c.palette);
        EXPECT_EQ(tint.dark.name(), c.expected.dark.name());
        EXPECT_EQ(tint.light.name(), c.expected.light.name());
    }
    EXPECT_EQ(blueTint(VimoPalette::vimo), VimoTheme::blue());
}

} // namespace
} // namespace vimo
