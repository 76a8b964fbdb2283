#include "tests/support/private_bus.h"
#include "tests/support/required_service.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>

namespace vimo {
namespace {

// The harness that the D-Bus adapter tests stand on: a bus of our own and a service on it.
TEST(PrivateBus, RunsADaemonAndWaitsForAServiceToOwnItsName)
{
    test::PrivateBus bus;
    VIMO_REQUIRE_SERVICE(bus.isRunning(), "dbus-daemon");
    ASSERT_TRUE(bus.connection().isConnected());

    const QString script = QStringLiteral("import dbus, dbus.service, dbus.mainloop.glib\n"
                                          "from gi.repository import GLib\n"
                                          "dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)\n"
                                          "name = dbus.service.BusName('org.vimolink.Probe', dbus.SystemBus())\n"
                                          "GLib.MainLoop().run()\n");
    ASSERT_TRUE(bus.startService(
        QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script}, QStringLiteral("org.vimolink.Probe")));
    EXPECT_TRUE(bus.connection().interface()->isServiceRegistered(QStringLiteral("org.vimolink.Probe")).value());
    bus.stopServices();
}

} // namespace
} // namespace vimo
