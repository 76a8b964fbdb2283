# A logind stand-in on the test's private bus: the caller's session object with SetBrightness,
# which writes the value into the sysfs tree the test made, as the real one does through udev.
# Modes: "write" (the normal answer), "refuse" (access denied), "hang" (never answers).
import os, sys, dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
root, mode = sys.argv[1], sys.argv[2]
bus = dbus.SystemBus()
name = dbus.service.BusName('org.freedesktop.login1', bus)

class Session(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, '/org/freedesktop/login1/session/auto')

    @dbus.service.method('org.freedesktop.login1.Session', in_signature='ssu', out_signature='',
                         async_callbacks=('reply', 'error'))
    def SetBrightness(self, subsystem, device, value, reply, error):
        if mode == 'hang':
            return
        if mode == 'refuse':
            error(dbus.exceptions.DBusException('not allowed', name='org.freedesktop.DBus.Error.AccessDenied'))
            return
        with open(os.path.join(root, subsystem, device, 'brightness'), 'w') as out:
            out.write('%d\n' % value)
        reply()

Session()
GLib.MainLoop().run()
