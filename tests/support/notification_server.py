#!/usr/bin/env python3
"""A desktop notification server for tests.

Owns org.freedesktop.Notifications on the session bus it runs on, appends every notification
it is sent to OUT as a JSON line, and writes the bus address to ADDRESS once it is ready.
Usage: dbus-run-session -- python3 notification_server.py OUT ADDRESS
"""
import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, out):
        super().__init__(dbus.service.BusName(IFACE, bus), "/org/freedesktop/Notifications")
        self.out = out
        self.count = 0

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        with open(self.out, "a", encoding="utf-8") as f:
            f.write(json.dumps({"app": str(app), "summary": str(summary), "body": str(body)}) + "\n")
        return dbus.UInt32(self.count)

    @dbus.service.method(IFACE, out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(IFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("test-notifications", "quillory", "1.0", "1.2")

    @dbus.service.method(IFACE, in_signature="u")
    def CloseNotification(self, notification_id):
        pass


def main():
    out, address = sys.argv[1], sys.argv[2]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Server(bus, out)
    with open(address + ".part", "w", encoding="utf-8") as f:
        f.write(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    os.rename(address + ".part", address)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
