#!/usr/bin/python3
# A stand-in for the Bluetooth service on a private bus, for the adapter tests.
#   fake_bluez.py <bus name> <objects as JSON> [normal|hang|wrong-shape|fail-first-N|hang-first-N]
# (the -first-N modes fail, or leave unanswered, the first N GetManagedObjects calls only)
# Objects map a path to interfaces to properties, each property a [D-Bus type, value] pair.
# Control methods: Emit(path, interface, connected) sends PropertiesChanged of "Connected" only;
# Change(path, interface, properties), Add(path, interface, properties) and Remove(path, interface)
# change the objects and announce it as the service does (properties as JSON, as above);
# ManagedObjectsCalls() counts the GetManagedObjects calls so far.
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
        self.bus = bus
        self.objects = objects
        self.mode = mode
        self.calls = 0
        self.remotes = {path: Remote(bus, path) for path in objects}

    @dbus.service.signal(OBJECT_MANAGER, signature='oa{sa{sv}}')
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(OBJECT_MANAGER, signature='oas')
    def InterfacesRemoved(self, path, interfaces):
        pass

    @dbus.service.method(OBJECT_MANAGER, out_signature='a{oa{sa{sv}}}', async_callbacks=('reply', 'error'))
    def GetManagedObjects(self, reply, error):
        self.calls += 1
        if self.mode == 'hang':
            return
        for kind in ('fail', 'hang'):
            prefix = kind + '-first-'
            if self.mode.startswith(prefix) and self.calls <= int(self.mode[len(prefix):]):
                if kind == 'fail':
                    error(dbus.exceptions.DBusException('Not ready', name='org.bluez.Error.NotReady'))
                return
        reply(dbus.Dictionary({dbus.ObjectPath(path): dbus.Dictionary(
            {name: typed(properties) for name, properties in interfaces.items()}, signature='sa{sv}')
            # Backwards, since the real service promises no order either.
            for path, interfaces in reversed(self.objects.items())}, signature='oa{sa{sv}}'))

    @dbus.service.method(CONTROL, in_signature='ssb')
    def Emit(self, path, interface, connected):
        self.remotes[path].PropertiesChanged(interface, {'Connected': dbus.Boolean(connected)}, dbus.Array([], signature='s'))

    @dbus.service.method(CONTROL, in_signature='sss')
    def Change(self, path, interface, properties):
        changed = json.loads(properties)
        self.objects[path][interface].update(changed)
        self.remotes[path].PropertiesChanged(interface, typed(changed), dbus.Array([], signature='s'))

    @dbus.service.method(CONTROL, in_signature='sss')
    def Add(self, path, interface, properties):
        added = json.loads(properties)
        self.objects.setdefault(path, {})[interface] = added
        if path not in self.remotes:
            self.remotes[path] = Remote(self.bus, path)
        self.InterfacesAdded(dbus.ObjectPath(path), dbus.Dictionary({interface: typed(added)}, signature='sa{sv}'))

    @dbus.service.method(CONTROL, in_signature='ss')
    def Remove(self, path, interface):
        del self.objects[path][interface]
        self.InterfacesRemoved(dbus.ObjectPath(path), dbus.Array([interface], signature='s'))

    @dbus.service.method(CONTROL, out_signature='i')
    def ManagedObjectsCalls(self):
        return self.calls


class WrongShape(dbus.service.Object):
    calls = 0

    @dbus.service.method(OBJECT_MANAGER, out_signature='s')
    def GetManagedObjects(self):
        self.calls += 1
        return 'nothing here'

    @dbus.service.method(CONTROL, out_signature='i')
    def ManagedObjectsCalls(self):
        return self.calls


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    mode = sys.argv[3] if len(sys.argv) > 3 else 'normal'
    root = WrongShape(bus, '/') if mode == 'wrong-shape' else Root(bus, json.loads(sys.argv[2]), mode)
    name = dbus.service.BusName(sys.argv[1], bus)
    GLib.MainLoop().run()
    del root, name


main()
