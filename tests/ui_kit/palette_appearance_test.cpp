#include "platform/appearance/portal_appearance.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

namespace vimo {
namespace {

// Without a portal the palette tells light from dark, and a change of palette is announced.
TEST(PaletteAppearance, FollowsTheLightnessOfTheApplicationPalette)
{
    const QPalette original = QGuiApplication::palette();
    PortalAppearance appearance(QDBusConnection(QStringLiteral("vimo-no-such-connection")));
    QSignalSpy changes(&appearance, &Appearance::colorSchemeChanged);

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(paletteColorScheme(), ColorScheme::dark);
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(changes.count(), 1);

    QGuiApplication::setPalette(original);
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
} // namespace vimo
