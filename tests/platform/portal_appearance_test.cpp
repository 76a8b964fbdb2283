#include "platform/appearance/portal_appearance.h"
#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QSignalSpy>

namespace vimo {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// A settings portal on the private bus, owning the name it is given. Read answers the colour
// scheme wrapped in one variant too many, as the real portal does; the test's Change method sets a
// setting and signals it.
const QString kFakePortal = QStringLiteral(R"(
import sys, dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName(sys.argv[1], bus)

class Portal(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, '/org/freedesktop/portal/desktop')
        self.scheme = int(sys.argv[2])

    @dbus.service.method('org.freedesktop.portal.Settings', in_signature='ss', out_signature='v')
    def Read(self, namespace, key):
        if (namespace, key) != ('org.freedesktop.appearance', 'color-scheme'):
            raise dbus.exceptions.DBusException('no such setting', name='org.freedesktop.portal.Error.NotFound')
        return dbus.UInt32(self.scheme, variant_level=2)

    @dbus.service.signal('org.freedesktop.portal.Settings', signature='ssv')
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method('org.vimolink.Test', in_signature='ssu')
    def Change(self, namespace, key, value):
        if (namespace, key) == ('org.freedesktop.appearance', 'color-scheme'):
            self.scheme = value
        self.SettingChanged(namespace, key, dbus.UInt32(value, variant_level=1))

Portal()
GLib.MainLoop().run()
)");

// Signals arrive through the event loop: wait for the count to be reached, if it is not yet.
bool waitForChanges(QSignalSpy& changes, int count)
{
    while (changes.count() < count) {
        if (!changes.wait(10'000))
            return false;
    }
    return true;
}

class PortalAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon"); }

    bool startPortal(const QString& busName, int scheme)
    {
        return bus.startService(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), kFakePortal, busName, QString::number(scheme)}, busName);
    }

    // Blocks until the service has run the change; its signal is then already on its way to us.
    void change(const QString& busName, const QString& settingsNamespace, const QString& key, uint value)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(busName, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.vimolink.Test"), QStringLiteral("Change"));
        call << settingsNamespace << key << value;
        const QDBusMessage reply = bus.connection().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    test::PrivateBus bus;
    ColorScheme fallback = ColorScheme::light;
    PortalAppearance::Fallback fallbackFunction = [this] { return fallback; };
};

TEST_F(PortalAppearanceTest, WithoutAPortalTheFallbackDecidesAtEveryCall)
{
    fallback = ColorScheme::dark;
    PortalAppearance appearance(bus.connection(), fallbackFunction);
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
    fallback = ColorScheme::light;
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);

    PortalAppearance disconnected(QDBusConnection(QStringLiteral("vimo-no-such-connection")), fallbackFunction);
    EXPECT_EQ(disconnected.colorScheme(), ColorScheme::light);
    EXPECT_EQ(paletteColorScheme(), ColorScheme::light) << "without a GUI there is no palette to ask";
}

TEST_F(PortalAppearanceTest, ThePortalsPreferenceWinsAndItsChangesAreFollowed)
{
    ASSERT_TRUE(startPortal(kPortal, 1));
    PortalAppearance appearance(bus.connection(), fallbackFunction);
    QSignalSpy changes(&appearance, &Appearance::colorSchemeChanged);
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light) << "the fallback holds until the portal answers";
    ASSERT_TRUE(waitForChanges(changes, 1));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);

    change(kPortal, kAppearance, kColorScheme, 2);
    ASSERT_TRUE(waitForChanges(changes, 2));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);

    // No preference hands back to the fallback.
    fallback = ColorScheme::dark;
    change(kPortal, kAppearance, kColorScheme, 0);
    ASSERT_TRUE(waitForChanges(changes, 3));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(PortalAppearanceTest, OtherSettingsAndOtherSendersAreIgnored)
{
    const QString impostor = QStringLiteral("org.vimolink.Impostor");
    ASSERT_TRUE(startPortal(kPortal, 1));
    ASSERT_TRUE(startPortal(impostor, 1));
    PortalAppearance appearance(bus.connection(), fallbackFunction);
    QSignalSpy changes(&appearance, &Appearance::colorSchemeChanged);
    ASSERT_TRUE(waitForChanges(changes, 1));
    ASSERT_EQ(appearance.colorScheme(), ColorScheme::dark);

    change(kPortal, kAppearance, QStringLiteral("accent-color"), 2);
    change(kPortal, QStringLiteral("org.gnome.desktop.interface"), kColorScheme, 2);
    change(impostor, kAppearance, kColorScheme, 2);
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(changes.count(), 1);

    // The real portal is still heard after them.
    change(kPortal, kAppearance, kColorScheme, 2);
    ASSERT_TRUE(waitForChanges(changes, 2));
    EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);
}

} // namespace
} // namespace vimo
