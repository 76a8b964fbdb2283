#!/usr/bin/python3
"""A small Secret Service for tests: one default collection kept in memory.

--locked: the collection is locked, with one item already in it; every change asks for a prompt.
The test interface org.vimolink.SecretsTest reports how often a prompt was shown or dismissed.
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.secrets"
ROOT = "/org/freedesktop/secrets"
COLLECTION_PATH = ROOT + "/aliases/default"
SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ITEM = "org.freedesktop.Secret.Item"
SESSION = "org.freedesktop.Secret.Session"
PROMPT = "org.freedesktop.Secret.Prompt"
TEST = "org.vimolink.SecretsTest"

locked = "--locked" in sys.argv
counts = {"prompted": 0, "dismissed": 0, "sessions": 0}
items = {}  # path -> Item
serial = [0]


def next_path(kind):
    serial[0] += 1
    return "%s/%s/%d" % (ROOT, kind, serial[0])


class Prompt(dbus.service.Object):
    @dbus.service.method(PROMPT, in_signature="s")
    def Prompt(self, window_id):
        counts["prompted"] += 1

    @dbus.service.method(PROMPT)
    def Dismiss(self):
        counts["dismissed"] += 1
        self.remove_from_connection()


def prompt():
    path = next_path("prompt")
    Prompt(bus, path)
    return dbus.ObjectPath(path)


class Session(dbus.service.Object):
    @dbus.service.method(SESSION)
    def Close(self):
        self.remove_from_connection()


class Item(dbus.service.Object):
    def __init__(self, path, attributes, secret):
        super().__init__(bus, path)
        self.path = path
        self.attributes = dict(attributes)
        self.secret = bytes(secret)

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        if locked:
            raise dbus.exceptions.DBusException("locked", name="org.freedesktop.Secret.Error.IsLocked")
        return (session, dbus.ByteArray(b""), dbus.ByteArray(self.secret), "application/octet-stream")

    @dbus.service.method(ITEM, out_signature="o")
    def Delete(self):
        if locked:
            return prompt()
        del items[self.path]
        self.remove_from_connection()
        return dbus.ObjectPath("/")


def matching(attributes):
    return [i for i in items.values() if all(i.attributes.get(k) == v for k, v in attributes.items())]


class Collection(dbus.service.Object):
    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        if locked:
            return (dbus.ObjectPath("/"), prompt())
        attributes = dict(properties.get(ITEM + ".Attributes", {}))
        same = [i for i in items.values() if i.attributes == attributes]
        if same and replace:
            same[0].secret = bytes(secret[2])
            return (dbus.ObjectPath(same[0].path), dbus.ObjectPath("/"))
        path = next_path("collection/login")
        items[path] = Item(path, attributes, secret[2])
        return (dbus.ObjectPath(path), dbus.ObjectPath("/"))


class Service(dbus.service.Object):
    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, argument):
        if algorithm != "plain":
            raise dbus.exceptions.DBusException("unsupported", name="org.freedesktop.DBus.Error.NotSupported")
        counts["sessions"] += 1
        path = next_path("session")
        Session(bus, path)
        return (dbus.String("", variant_level=1), dbus.ObjectPath(path))

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        found = [dbus.ObjectPath(i.path) for i in matching(attributes)]
        return (dbus.Array([], signature="o"), dbus.Array(found, signature="o")) if locked \
            else (dbus.Array(found, signature="o"), dbus.Array([], signature="o"))

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        return dbus.ObjectPath(COLLECTION_PATH if name == "default" else "/")

    @dbus.service.method(TEST, out_signature="iii")
    def Counts(self):
        return (counts["prompted"], counts["dismissed"], len(items))


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
Service(bus, ROOT)
Collection(bus, COLLECTION_PATH)
if locked:
    path = next_path("collection/login")
    items[path] = Item(path, {"xdg:schema": "org.freedesktop.Secret.Generic", "service": "org.vimolink.test",
                              "account": "peer.seeded"}, b"seeded-key")
name = dbus.service.BusName(BUS_NAME, bus)
GLib.MainLoop().run()
