"""A stand-in desktop portal for tests: owns org.freedesktop.portal.Desktop on the session bus
and offers org.freedesktop.portal.GlobalShortcuts (version 1) the way its documentation
describes it: CreateSession, BindShortcuts and ListShortcuts answer with a Request object at
/org/freedesktop/portal/desktop/request/SENDER/TOKEN whose Response signal carries the result;
sessions live at /org/freedesktop/portal/desktop/session/SENDER/TOKEN; a bound shortcut is
pressed with Activated and released with Deactivated.

A test steers it through org.lorvane.test.PortalControl at /org/lorvane/test/portal: press a
shortcut, make the user decline, answer early (Response before the method returns) or late,
hand back a different request handle than the caller expects, give the session handle as a
string or an object path, emit signals of another session or shortcut. Started with
--without-global-shortcuts it owns the portal's name but offers no GlobalShortcuts at all.
Prints "ready" once it owns its names. Run as its own process."""

import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
CONTROL = "org.lorvane.test.PortalControl"
CONTROL_PATH = "/org/lorvane/test/portal"

SUCCESS, CANCELLED, OTHER = 0, 1, 2
LATE_MS = 300  # how long a "late" answer waits, as a user at a dialog would


class PortalError(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.InvalidArgument"


class UnknownInterface(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.UnknownInterface"


def sender_element(unique_name):
    """A unique bus name as the portal writes it into object paths: ":1.42" -> "1_42"."""
    return unique_name.lstrip(":").replace(".", "_")


def valid_token(token):
    return bool(token) and all(c.isalnum() or c == "_" for c in token)


class Request(dbus.service.Object):
    """One pending call. Lives until it has answered or the caller closes it."""

    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path
        self.closed = False

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.closed = True
        self.remove_from_connection()

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    def answer(self, response, results):
        if self.closed:
            return
        self.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
        self.remove_from_connection()


class Session(dbus.service.Object):
    def __init__(self, portal, path, owner):
        super().__init__(portal.bus, path)
        self.portal, self.path, self.owner = portal, path, owner
        self.shortcuts = {}  # id -> {"description": ..., "trigger_description": ...}
        self.bound = False

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.sessions.pop(self.path, None)
        self.remove_from_connection()

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SESSION and name == "version":
            return dbus.UInt32(1)
        raise UnknownInterface(f"no property {interface}.{name}")


class Control:
    """What the test has asked for; read by the portal at each call."""

    def __init__(self):
        self.bind_response = SUCCESS
        self.timing = "normal"            # "normal" | "early" | "late"
        self.redirect_handle = False      # answer on a request path the caller did not build
        self.session_handle_type = "s"    # how CreateSession's result names the session
        # As Plasma 5.27's portal does: bind the shortcuts that come with CreateSession (and
        # only those), and open the desktop's settings at every BindShortcuts.
        self.bind_at_create = False
        self.settings_opened = 0
        self.calls = []                   # what callers asked, for the test to inspect


class Portal(dbus.service.Object):
    def __init__(self, bus, control):
        super().__init__(bus, PORTAL_PATH)
        self.bus, self.control = bus, control
        self.sessions = {}
        self.redirects = 0

    # -- requests ----------------------------------------------------------------------------
    def _request(self, sender, options):
        token = str(options.get("handle_token", ""))
        if token and not valid_token(token):
            raise PortalError(f"invalid handle_token {token!r}")
        if not token or self.control.redirect_handle:
            # What an old portal did: a handle of its own choosing, which a careful caller
            # learns only from the method's reply.
            self.redirects += 1
            token = f"stand_in_{self.redirects}"
        path = f"{PORTAL_PATH}/request/{sender_element(sender)}/{token}"
        return Request(self.bus, path)

    def _answer(self, request, response, results):
        timing = self.control.timing
        if timing == "early":
            request.answer(response, results)  # sent before the method's reply
        else:
            delay = LATE_MS if timing == "late" else 0

            def later():
                request.answer(response, results)
                return False

            GLib.timeout_add(delay, later)
        return dbus.ObjectPath(request.path)

    def _session(self, session_handle, sender):
        session = self.sessions.get(str(session_handle))
        if session is None or session.owner != sender:
            raise PortalError(f"no session {session_handle} of {sender}")
        return session

    # -- org.freedesktop.portal.GlobalShortcuts ----------------------------------------------
    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.control.calls.append(["CreateSession", {k: str(v) for k, v in options.items()}])
        session_token = str(options.get("session_handle_token", ""))
        if not valid_token(session_token):
            raise PortalError(f"invalid session_handle_token {session_token!r}")
        request = self._request(sender, options)
        path = f"{PORTAL_PATH}/session/{sender_element(sender)}/{session_token}"
        if path in self.sessions:
            raise PortalError(f"session {path} exists")
        session = self.sessions[path] = Session(self, path, sender)
        if self.control.bind_at_create:
            session.shortcuts = {
                str(shortcut_id): {"description": str(info.get("description", "")),
                                   "trigger_description": str(info.get("preferred_trigger", ""))}
                for shortcut_id, info in options.get("shortcuts", [])
            }
            session.bound = bool(session.shortcuts)
        handle = dbus.String(path) if self.control.session_handle_type == "s" else dbus.ObjectPath(path)
        return self._answer(request, SUCCESS, {"session_handle": handle})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session_handle, shortcuts, parent_window, options, sender=None):
        wanted = [[str(i), {k: str(v) for k, v in info.items()}] for i, info in shortcuts]
        self.control.calls.append(["BindShortcuts", str(session_handle), wanted])
        session = self._session(session_handle, sender)
        if self.control.bind_at_create:
            self.control.settings_opened += 1
            request = self._request(sender, options)
            return self._answer(request, SUCCESS, {"shortcuts": self._listing(session)})
        if session.bound:
            # A session's shortcuts are bound once; a caller that wants another set makes a
            # new session.
            raise PortalError(f"session {session_handle} is already bound")
        request = self._request(sender, options)
        if self.control.bind_response != SUCCESS:
            return self._answer(request, self.control.bind_response, {})
        session.shortcuts = {
            shortcut_id: {
                "description": info.get("description", ""),
                "trigger_description": info.get("preferred_trigger", ""),
            }
            for shortcut_id, info in wanted
        }
        session.bound = True
        return self._answer(request, SUCCESS, {"shortcuts": self._listing(session)})

    @dbus.service.method(SHORTCUTS, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def ListShortcuts(self, session_handle, options, sender=None):
        self.control.calls.append(["ListShortcuts", str(session_handle)])
        session = self._session(session_handle, sender)
        request = self._request(sender, options)
        return self._answer(request, SUCCESS, {"shortcuts": self._listing(session)})

    def _listing(self, session):
        return dbus.Array(
            [dbus.Struct((i, dbus.Dictionary(info, signature="sv")), signature="sa{sv}")
             for i, info in session.shortcuts.items()],
            signature="(sa{sv})")

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session_handle, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session_handle, shortcuts):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise UnknownInterface(f"no property {interface}.{name}")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface == SHORTCUTS:
            return {"version": dbus.UInt32(1)}
        raise UnknownInterface(f"no interface {interface}")


class BarePortal(dbus.service.Object):
    """The portal of a desktop that offers no global shortcuts: the object is there, the
    interface is not, so its methods answer UnknownMethod and its properties UnknownInterface."""

    def __init__(self, bus):
        super().__init__(bus, PORTAL_PATH)
        self.sessions = {}

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        raise UnknownInterface(f"no interface {interface}")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        raise UnknownInterface(f"no interface {interface}")


class ControlObject(dbus.service.Object):
    def __init__(self, bus, portal, control):
        super().__init__(bus, CONTROL_PATH)
        self.portal, self.control = portal, control
        self.clock = 1000

    @dbus.service.method(CONTROL, in_signature="u", out_signature="")
    def SetBindResponse(self, response):
        """0 binds; 1 is the user declining; 2 is any other failure."""
        self.control.bind_response = int(response)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def SetTiming(self, timing):
        if timing not in ("normal", "early", "late"):
            raise PortalError(f"unknown timing {timing!r}")
        self.control.timing = str(timing)

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def SetRedirectHandle(self, redirect):
        self.control.redirect_handle = bool(redirect)

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def SetSessionHandleType(self, signature):
        if signature not in ("s", "o"):
            raise PortalError(f"session handle type must be 's' or 'o', not {signature!r}")
        self.control.session_handle_type = str(signature)

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def SetBindAtCreate(self, bind_at_create):
        self.control.bind_at_create = bool(bind_at_create)

    @dbus.service.method(CONTROL, in_signature="", out_signature="u")
    def SettingsOpened(self):
        return self.control.settings_opened

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(self.control.calls)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Sessions(self):
        """Every open session with the shortcuts bound to it, as JSON."""
        return json.dumps({path: {"owner": s.owner, "bound": s.bound, "shortcuts": s.shortcuts}
                           for path, s in self.portal.sessions.items()})

    @dbus.service.method(CONTROL, in_signature="su", out_signature="u")
    def Press(self, shortcut_id, repeats):
        """A press of `shortcut_id` in every session that bound it: Activated, then `repeats`
        more Activated while the key is held (what key repeat looks like), then Deactivated.
        Answers how many sessions heard it."""
        heard = [s for s in self.portal.sessions.values() if shortcut_id in s.shortcuts]
        for session in heard:
            self._emit(self.portal.Activated, session.path, shortcut_id)
            for _ in range(repeats):
                self._emit(self.portal.Activated, session.path, shortcut_id)
            self._emit(self.portal.Deactivated, session.path, shortcut_id)
        return dbus.UInt32(len(heard))

    @dbus.service.method(CONTROL, in_signature="o", out_signature="")
    def CloseSession(self, session_handle):
        """The desktop ends a session on its own: Closed, and its bindings are gone."""
        session = self.portal.sessions.pop(str(session_handle))
        session.Closed(dbus.Dictionary({}, signature="sv"))
        session.remove_from_connection()

    @dbus.service.method(CONTROL, in_signature="os", out_signature="")
    def EmitActivated(self, session_handle, shortcut_id):
        """A raw Activated for any session and shortcut, known or not."""
        self._emit(self.portal.Activated, session_handle, shortcut_id)

    @dbus.service.method(CONTROL, in_signature="os", out_signature="")
    def EmitDeactivated(self, session_handle, shortcut_id):
        self._emit(self.portal.Deactivated, session_handle, shortcut_id)

    def _emit(self, signal, session_handle, shortcut_id):
        self.clock += 1
        signal(dbus.ObjectPath(session_handle), shortcut_id, dbus.UInt64(self.clock),
               dbus.Dictionary({}, signature="sv"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--without-global-shortcuts", action="store_true",
                        help="own the portal's name but offer no GlobalShortcuts interface")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    control = Control()
    portal = BarePortal(bus) if args.without_global_shortcuts else Portal(bus, control)
    ControlObject(bus, portal, control)
    names = [dbus.service.BusName(PORTAL_NAME, bus, do_not_queue=True),
             dbus.service.BusName("org.lorvane.test.Portal", bus, do_not_queue=True)]
    print("ready", flush=True)
    GLib.MainLoop().run()
    del names


if __name__ == "__main__":
    sys.exit(main())
