"""The portal's global shortcuts client, run by tests/shell/gtk/portal_probe against the
stand-in portal on a private bus: what it asks the portal, how it follows the portal's
request protocol, and that each press of the keys reaches it exactly once."""

import os
import queue
import subprocess
import threading

import pytest

from desktop import BUILD, wait_for
from portal_bus import PortalBus

PROBE = BUILD / "tests/shell/gtk/portal_probe"
SUMMON = "Ctrl+`"
MARKER = "Alt+F9"  # a second shortcut, pressed after the others to know they have all arrived
PATIENCE = 20.0
FIXED_TOKEN = "lorvane_bar"


class Probe:
    def __init__(self, bus):
        self.bus = bus
        self.process = subprocess.Popen([str(PROBE)], env=bus.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        ready = self.next_line()
        assert ready.startswith("ready :"), ready
        self.unique_name = ready.split()[1]

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def next_line(self):
        line = self.lines.get(timeout=PATIENCE)
        assert line is not None, "the probe ended"
        return line

    def ask(self, line):
        self.send(line)
        return self.next_line()

    def lines_until(self, last):
        """Every line up to and including `last`."""
        seen = []
        while not seen or seen[-1] != last:
            seen.append(self.next_line())
        return seen

    def presses_before_marker(self):
        """Presses the marker shortcut and answers what was reported before it: signals reach
        the probe in the order the portal sent them, so nothing sent earlier can come later."""
        assert self.bus.press(MARKER) >= 1
        return self.lines_until(f"pressed {MARKER}")[:-1]

    def stop(self):
        if self.process.poll() is None:
            self.send("quit")
            self.process.wait(timeout=PATIENCE)
        return self.process.returncode


@pytest.fixture
def bus():
    b = PortalBus()
    yield b
    b.stop()


@pytest.fixture
def probe(bus):
    p = Probe(bus)
    yield p
    p.stop()


def session_of(bus, probe):
    """The probe's one bound session, once the one it replaced is closed (the probe closes it
    without waiting for the answer, so the portal may not have seen that yet)."""
    def bound():
        return [path for path, s in bus.sessions().items() if s["owner"] == probe.unique_name and s["bound"]]
    return wait_for(lambda: len(bound()) == 1 and bound(), timeout=PATIENCE, what="one bound session")[0]


def test_binds_through_the_portal_and_reports_each_press_once(bus, probe):
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    assert probe.ask(f"contains {SUMMON}") == f"contains {SUMMON} yes"

    create, listed, bind = bus.calls()
    sender = probe.unique_name[1:].replace(".", "_")
    assert create[0] == "CreateSession"
    assert create[1]["handle_token"] and create[1]["handle_token"] != create[1]["session_handle_token"]
    # The first session of a run always has the same token (desktops name the binding after it),
    # and carries the shortcuts already, for the desktops that bind only those.
    assert create[1]["session_handle_token"] == FIXED_TOKEN
    assert "CTRL+grave" in create[1]["shortcuts"]
    session = f"/org/freedesktop/portal/desktop/session/{sender}/{FIXED_TOKEN}"
    # This desktop binds on BindShortcuts: the session lists nothing bound until then.
    assert listed == ["ListShortcuts", session]
    assert bind == ["BindShortcuts", session,
                    [[SUMMON, {"description": "Show or hide the Lorvane bar", "preferred_trigger": "CTRL+grave"}]]]

    assert probe.ask(f"add {MARKER}") == f"added {MARKER}"
    # The second shortcut came in a new session with the whole set, and the first was closed.
    current = session_of(bus, probe)
    assert current != session
    assert list(bus.sessions()) == [current]
    assert sorted(bus.sessions()[current]["shortcuts"]) == sorted([SUMMON, MARKER])

    # One press, however long held (the desktop repeating Activated), is one report.
    assert bus.press(SUMMON, repeats=4) == 1
    assert bus.press(SUMMON) == 1
    assert probe.presses_before_marker() == [f"pressed {SUMMON}"] * 2


@pytest.mark.parametrize("timing, handle_type", [
    ("early", "s"),   # Response before the method's reply: only a subscription made first hears it
    ("early", "o"),
    ("late", "o"),
    ("normal", "o"),  # the session handle as an object path rather than the documented string
])
def test_follows_the_request_protocol(bus, probe, timing, handle_type):
    bus.control.SetTiming(timing)
    bus.control.SetSessionHandleType(handle_type)
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    assert probe.ask(f"add {MARKER}") == f"added {MARKER}"
    bus.press(SUMMON)
    assert probe.presses_before_marker() == [f"pressed {SUMMON}"]


def test_follows_a_request_handle_other_than_the_one_it_built(bus, probe):
    bus.control.SetRedirectHandle(True)
    bus.control.SetTiming("late")  # an old portal's answer comes after its reply names the handle
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    assert probe.ask(f"contains {SUMMON}") == f"contains {SUMMON} yes"


def test_ignores_signals_of_other_sessions_and_shortcuts(bus, probe):
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    assert probe.ask(f"add {MARKER}") == f"added {MARKER}"
    own = session_of(bus, probe)
    other = own.rsplit("/", 1)[0] + "/somebody_else"
    bus.control.EmitActivated(other, SUMMON)
    bus.control.EmitDeactivated(other, SUMMON)
    bus.control.EmitActivated(own, "Ctrl+Q")          # not a shortcut we bound
    bus.control.EmitActivated(own.replace("/session/", "/request/"), SUMMON)
    assert probe.presses_before_marker() == []

    # Removed: the desktop still sends its presses, nobody hears them.
    assert probe.ask(f"remove {SUMMON}") == f"removed {SUMMON}"
    assert probe.ask(f"remove {SUMMON}") == f"not removed {SUMMON}: {SUMMON} is not registered"
    bus.control.EmitActivated(own, SUMMON)
    assert probe.presses_before_marker() == []


def test_a_declined_binding_fails_and_keeps_what_was_bound(bus, probe):
    assert probe.ask(f"add {MARKER}") == f"added {MARKER}"
    bus.control.SetBindResponse(1)
    assert probe.ask(f"add {SUMMON}") == f"failed {SUMMON}: could not register {SUMMON}: the user declined"
    assert probe.ask(f"contains {SUMMON}") == f"contains {SUMMON} no"
    # The earlier binding still works, in its own session.
    assert probe.presses_before_marker() == []
    # Asked again and accepted this time.
    bus.control.SetBindResponse(0)
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    bus.press(SUMMON)
    assert probe.presses_before_marker() == [f"pressed {SUMMON}"]


def test_a_session_the_desktop_closes_takes_its_shortcuts_along(bus, probe):
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    bus.control.CloseSession(session_of(bus, probe))
    wait_for(lambda: probe.ask(f"contains {SUMMON}") == f"contains {SUMMON} no", timeout=PATIENCE,
             what="the closed session's shortcut to be let go")
    # Bound again, in a new session, and heard.
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    assert probe.ask(f"add {MARKER}") == f"added {MARKER}"
    bus.press(SUMMON)
    assert probe.presses_before_marker() == [f"pressed {SUMMON}"]


def test_a_desktop_that_binds_with_the_session_is_not_asked_to_bind_again(bus):
    # Plasma 5.27's portal binds the shortcuts that come with CreateSession, and opens System
    # Settings at every BindShortcuts: a start must not bring that window up.
    bus.control.SetBindAtCreate(True)
    for run in range(2):
        probe = Probe(bus)
        assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
        assert bus.press(SUMMON) == 1
        assert probe.next_line() == f"pressed {SUMMON}"
        assert probe.stop() == 0
        wait_for(lambda: bus.sessions() == {}, timeout=PATIENCE, what="the session closed")
    assert [call[0] for call in bus.calls()] == ["CreateSession", "ListShortcuts"] * 2
    # The same token from run to run, so the desktop finds its binding again.
    assert {call[1]["session_handle_token"] for call in bus.calls() if call[0] == "CreateSession"} == {FIXED_TOKEN}
    assert bus.control.SettingsOpened() == 0


def test_quitting_closes_the_session(bus, probe):
    assert probe.ask(f"add {SUMMON}") == f"added {SUMMON}"
    assert probe.stop() == 0
    wait_for(lambda: bus.sessions() == {}, timeout=PATIENCE, what="the session closed")


def test_without_the_interface_registration_fails_with_a_clear_message():
    bus = PortalBus(offer_shortcuts=False)
    try:
        probe = Probe(bus)
        answer = probe.ask(f"add {SUMMON}")
        assert answer.startswith(f"failed {SUMMON}: could not register {SUMMON}: "
                                 "no desktop portal offers global shortcuts ("), answer
        assert probe.ask(f"contains {SUMMON}") == f"contains {SUMMON} no"
        assert probe.stop() == 0
    finally:
        bus.stop()
