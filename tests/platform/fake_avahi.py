#!/usr/bin/python3
"""A small Avahi daemon for tests: entry groups kept in memory, with strict signatures.

The test interface org.vimolink.AvahiTest on "/" lists the committed entries, makes a group report
a state, and makes another connection (not the name's owner) send a forged StateChanged.
"""
import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.Avahi"
SERVER = "org.freedesktop.Avahi.Server"
GROUP = "org.freedesktop.Avahi.EntryGroup"
TEST = "org.vimolink.AvahiTest"

groups = {}
serial = [0]


class EntryGroup(dbus.service.Object):
    def __init__(self, connection, path):
        super().__init__(connection, path)
        self.path = path
        self.services = []
        self.committed = False
        self.freed = False

    @dbus.service.method(GROUP, in_signature="iiussssqaay")
    def AddService(self, interface, protocol, flags, name, type_, domain, host, port, txt):
        self.services.append((str(name), str(type_), int(port), [bytes(bytearray(entry)).decode() for entry in txt]))

    @dbus.service.method(GROUP, in_signature="")
    def Commit(self):
        self.committed = True

    @dbus.service.method(GROUP, in_signature="")
    def Reset(self):
        self.services = []
        self.committed = False

    @dbus.service.method(GROUP, in_signature="")
    def Free(self):
        self.freed = True
        self.remove_from_connection()

    @dbus.service.signal(GROUP, signature="is")
    def StateChanged(self, state, error):
        pass


class Server(dbus.service.Object):
    @dbus.service.method(SERVER, in_signature="", out_signature="o")
    def EntryGroupNew(self):
        serial[0] += 1
        path = "/Client1/EntryGroup%d" % serial[0]
        groups[path] = EntryGroup(bus, path)
        return dbus.ObjectPath(path)

    @dbus.service.method(SERVER, in_signature="s", out_signature="s")
    def GetAlternativeServiceName(self, name):
        return name + " #2"

    @dbus.service.method(TEST, in_signature="", out_signature="as")
    def Entries(self):
        entries = []
        for path, group in sorted(groups.items()):
            if group.committed and not group.freed:
                for name, type_, port, txt in group.services:
                    entries.append("%s|%s|%d|%s" % (name, type_, port, ",".join(txt)))
        return entries

    @dbus.service.method(TEST, in_signature="", out_signature="i")
    def FreedCount(self):
        return sum(1 for group in groups.values() if group.freed)

    @dbus.service.method(TEST, in_signature="i")
    def ReportState(self, state):
        for group in groups.values():
            if not group.freed:
                group.StateChanged(state, "state %d" % state)

    @dbus.service.method(TEST, in_signature="i")
    def ForgeState(self, state):
        for path, group in groups.items():
            if not group.freed:
                Forger(impostor, path).StateChanged(state, "forged")


class Forger(dbus.service.Object):
    @dbus.service.signal(GROUP, signature="is")
    def StateChanged(self, state, error):
        pass


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SystemBus()
impostor = dbus.bus.BusConnection(dbus.bus.BUS_SYSTEM)
Server(bus, "/")
name = dbus.service.BusName(BUS_NAME, bus)
GLib.MainLoop().run()
