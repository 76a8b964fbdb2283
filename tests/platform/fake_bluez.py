#!/usr/bin/python3
# A stand-in for the Bluetooth service on a private bus, for the adapter tests.
#   fake_bluez.py <bus name> <objects as JSON> [normal|hang|wrong-shape]
# Objects map a path to interfaces to properties, each property a [D-Bus type, value] pair.
# The control method Emit(path, interface, connected) sends PropertiesChanged from that path.
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

OBJECT_MANAGER = 'org.freedesktop.DBus.ObjectManager'
PROPERTIES = 'org.freedesktop.DBus.Properties'
CONTROL = 'org.vimolink.FakeBluez'
TYPES = {'s': dbus.String, 'b': dbus.Boolean, 'u': dbus.UInt32, 'y': dbus.Byte, 'i': dbus.Int32}


def typed(properties):
    return dbus.Dictionary({key: TYPES[kind](value) for key, (kind, value) in properties.items()}, signature='sv')


class Remote(dbus.service.Object):
    @dbus.service.signal(PROPERTIES, signature='sa{sv}as')
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Root(dbus.service.Object):
    def __init__(self, bus, objects, mode):
        super().__init__(bus, '/')
        self.objects = objects
        self.mode = mode
        self.remotes = {path: Remote(bus, path) for path in objects}

    @dbus.service.method(OBJECT_MANAGER, out_signature='a{oa{sa{sv}}}', async_callbacks=('reply', 'error'))
    def GetManagedObjects(self, reply, error):
        if self.mode == 'hang':
            return
        reply(dbus.Dictionary({dbus.ObjectPath(path): dbus.Dictionary(
            {name: typed(properties) for name, properties in interfaces.items()}, signature='sa{sv}')
            # Backwards, since the real service promises no order either.
            for path, interfaces in reversed(self.objects.items())}, signature='oa{sa{sv}}'))

    @dbus.service.method(CONTROL, in_signature='ssb')
    def Emit(self, path, interface, connected):
        self.remotes[path].PropertiesChanged(interface, {'Connected': dbus.Boolean(connected)}, dbus.Array([], signature='s'))


class WrongShape(dbus.service.Object):
    @dbus.service.method(OBJECT_MANAGER, out_signature='s')
    def GetManagedObjects(self):
        return 'nothing here'


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    mode = sys.argv[3] if len(sys.argv) > 3 else 'normal'
    root = WrongShape(bus, '/') if mode == 'wrong-shape' else Root(bus, json.loads(sys.argv[2]), mode)
    name = dbus.service.BusName(sys.argv[1], bus)
    GLib.MainLoop().run()
    del root, name


main()
