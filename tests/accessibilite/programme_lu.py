"""The program the bridge's clients read: whether it still runs, and whose child a process is."""
import os


def vivant(pid, dossier):
    """The program runs and its slice has not ended (pont.sh leaves "fin" in its folder)."""
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    return not os.path.exists(os.path.join(dossier, "fin"))


def parent(p):
    """The parent's process id, 0 when the process is gone."""
    try:
        with open("/proc/%d/stat" % p) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def bus_accessibilite():
    """A connection of its own to the accessibility bus, for a client that speaks D-Bus itself."""
    from gi.repository import Gio, GLib
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    adresse = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        adresse, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


def nom_sur_le_bus(bus, pid):
    """The program's connection on the bus (or that of the one its launcher started), found by
    its process and answering as an accessible application; None when there is none yet."""
    from gi.repository import Gio, GLib
    noms = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", None,
                         None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    for n in noms:
        if not n.startswith(":"):
            continue
        try:
            p = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (n,)), None, Gio.DBusCallFlags.NONE,
                              5000, None).unpack()[0]
        except GLib.Error:
            continue
        if pid in (p, parent(p)):
            try:
                bus.call_sync(n, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetRole", None, None,
                              Gio.DBusCallFlags.NONE, 2000, None)
                return n
            except GLib.Error:
                pass
    return None
