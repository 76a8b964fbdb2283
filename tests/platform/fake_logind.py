#!/usr/bin/python3
# A stand-in for the login manager on a private bus, for the adapter tests.
#   fake_logind.py <bus name>
# The control method Announce(sleeping) sends PrepareForSleep(sleeping) from the manager's object.
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

MANAGER = 'org.freedesktop.login1.Manager'
CONTROL = 'org.vimolink.FakeLogind'


class Manager(dbus.service.Object):
    @dbus.service.signal(MANAGER, signature='b')
    def PrepareForSleep(self, sleeping):
        pass

    @dbus.service.method(CONTROL, in_signature='b')
    def Announce(self, sleeping):
        self.PrepareForSleep(sleeping)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    manager = Manager(bus, '/org/freedesktop/login1')
    name = dbus.service.BusName(sys.argv[1], bus)
    GLib.MainLoop().run()
    del manager, name


main()
