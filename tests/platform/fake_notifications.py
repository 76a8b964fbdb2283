#!/usr/bin/python3
# A stand-in for the desktop's notification server on a private bus, for the adapter tests.
#   fake_notifications.py <bus name> <capabilities, comma-separated> [normal|hang]
# In hang mode the server never answers GetCapabilities.
# It records every Notify call. Control methods (interface org.vimolink.FakeNotifications):
#   Calls() -> JSON list of the recorded Notify calls
#   SetCapabilities(as); Invoke(u id, s action); Close(u id);
#   ImpostorInvoke(u id, s action): the same signal sent by another connection of this process.
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVER = 'org.freedesktop.Notifications'
PATH = '/org/freedesktop/Notifications'
CONTROL = 'org.vimolink.FakeNotifications'


class Signals(dbus.service.Object):
    @dbus.service.signal(SERVER, signature='us')
    def ActionInvoked(self, id, action):
        pass

    @dbus.service.signal(SERVER, signature='uu')
    def NotificationClosed(self, id, reason):
        pass


class Server(Signals):
    def __init__(self, bus, impostor, capabilities, mode):
        super().__init__(bus, PATH)
        self.impostor = impostor
        self.capabilities = capabilities
        self.mode = mode
        self.calls = []
        self.next_id = 1

    @dbus.service.method(SERVER, out_signature='as', async_callbacks=('reply', 'error'))
    def GetCapabilities(self, reply, error):
        if self.mode != 'hang':
            reply(dbus.Array(self.capabilities, signature='s'))

    @dbus.service.method(SERVER, in_signature='susssasa{sv}i', out_signature='u')
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        self.calls.append({'app_name': str(app_name), 'replaces_id': int(replaces_id), 'app_icon': str(app_icon),
                           'summary': str(summary), 'body': str(body), 'actions': [str(a) for a in actions],
                           'hints': {str(k): str(v) for k, v in hints.items()},
                           'expire_timeout': int(expire_timeout)})
        if replaces_id:
            return replaces_id
        self.next_id += 1
        return self.next_id - 1

    @dbus.service.method(SERVER, out_signature='ssss')
    def GetServerInformation(self):
        return ('fake', 'vimolink', '1', '1.2')

    @dbus.service.method(CONTROL, out_signature='s')
    def Calls(self):
        return json.dumps(self.calls)

    @dbus.service.method(CONTROL, in_signature='as')
    def SetCapabilities(self, capabilities):
        self.capabilities = [str(c) for c in capabilities]

    @dbus.service.method(CONTROL, in_signature='us')
    def Invoke(self, id, action):
        self.ActionInvoked(id, action)

    @dbus.service.method(CONTROL, in_signature='u')
    def Close(self, id):
        self.NotificationClosed(id, 2)

    @dbus.service.method(CONTROL, in_signature='us')
    def ImpostorInvoke(self, id, action):
        self.impostor.ActionInvoked(id, action)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
impostor_bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
bus = dbus.SessionBus()
server = Server(bus, Signals(impostor_bus, PATH), [c for c in sys.argv[2].split(',') if c],
                sys.argv[3] if len(sys.argv) > 3 else 'normal')
name = dbus.service.BusName(sys.argv[1], bus)
GLib.MainLoop().run()
