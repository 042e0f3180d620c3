"""The page bridge, exercised by a probe page running in the real GTK shell: what the page may
ask, what it may not, and what reaches the desktop (the default browser, hot keys)."""

import json
import time

import pytest
from Xlib import X, XK

from desktop import BUILD, Lorvane, wait_for

SCOPE_ERROR = 'url not allowed by the scope "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"'


class Probe(Lorvane):
    def __init__(self, desktop):
        super().__init__(desktop, executable=BUILD / "tests/shell/gtk/bridge_probe")

    def console(self):
        return self.stdout() + self.stderr()

    def results(self):
        found = {}
        for line in self.console().splitlines():
            marker = line.find("PROBE {")
            if marker >= 0:
                entry = json.loads(line[marker + len("PROBE "):])
                found.setdefault(entry["name"], []).append(entry)
        return found

    def result(self, name):
        return self.results()[name][-1]

    def wait_for_entry(self, name, count=1, timeout=20):
        return wait_for(lambda: len(self.results().get(name, [])) >= count, timeout=timeout, what=name)


@pytest.fixture
def probe(desktop):
    # Another client holds Ctrl+F8 before the probe starts.
    other = desktop.display
    keycode = other.keysym_to_keycode(XK.string_to_keysym("F8"))
    other.screen().root.grab_key(keycode, X.ControlMask, False, X.GrabModeAsync, X.GrabModeAsync)
    other.sync()
    app = Probe(desktop)
    app.wait_for_entry("ready-for-keys")
    app.wait_for_entry("shortcut.reload_key")
    yield app
    app.stop()


def test_window_queries_are_answered_and_state_changes_other_than_the_honoured_are_refused(probe):
    r = probe.result
    assert r("bridge-present")["ok"] and r("bridge-frozen")["ok"]
    answers = {
        "window.is_minimized": False, "window.is_visible": False, "window.is_maximized": False,
        "window.is_decorated": False, "window.is_resizable": False, "window.is_maximizable": True,
        "window.is_minimizable": True, "window.is_closable": True, "window.is_fullscreen": False,
        "window.title": "main", "window.scale_factor": 1, "window.inner_size": {"width": 1920, "height": 100},
    }
    for name, value in answers.items():
        assert r(name) == {"name": name, "ok": True, "value": value}
    monitor = r("window.primary_monitor")["value"]
    assert monitor["size"] == {"width": 1920, "height": 1080} and monitor["position"] == {"x": 0, "y": 0}
    assert len(r("window.available_monitors")["value"]) == 1
    assert r("window.theme")["value"] in ("light", "dark")
    for op in ["show", "hide", "center", "close", "create", "set_title", "set_size", "set_position"]:
        assert r("refused.window." + op) == {"name": "refused.window." + op, "ok": False,
                                              "error": f"window.{op} is not allowed"}
    assert r("after-refusals.is_visible")["value"] is False
    assert not r("window.unknown_label")["ok"]
    assert not r("malformed.args")["ok"] and "value" in r("malformed.args")["error"]


def test_families_apps_notifications_programs_and_host_commands(probe):
    r = probe.result
    for family in ["fs", "path", "os", "process", "dialog", "http", "clipboard", "cli"]:
        assert r("family." + family) == {"name": "family." + family, "ok": False, "error": f"{family} is not enabled"}
    assert r("app.name")["value"] == "Lorvane" and r("app.version")["value"] == "0.0.0"
    assert r("app.shell_version")["ok"]
    assert r("refused.app.show")["error"] == "app.show is not allowed"
    assert r("notification.is_permission_granted")["value"] is False
    assert r("refused.notification.notify")["error"] == "notification.notify is not allowed"
    assert not r("shell.execute")["ok"] and not r("shell.kill")["ok"]
    assert r("command.ping") == {"name": "command.ping", "ok": True, "value": "pong"}
    assert r("command.nope") == {"name": "command.nope", "ok": False, "error": "command nope not found"}
    assert r("event.received")["ok"]


def test_only_addresses_in_scope_reach_the_default_browser(desktop, probe):
    assert probe.result("open.accepted")["ok"]
    for address in ["ftp://example.com/x", "javascript:alert(1)", "file:///etc/passwd", "HTTPS://example.com",
                    " https://example.com", "https://a"]:
        assert probe.result("open.refused " + address)["error"] == SCOPE_ERROR
    wait_for(desktop.opened_addresses, what="the stand-in browser")
    time.sleep(0.5)
    assert desktop.opened_addresses() == ["https://example.com/lorvane?q=a+b#frag"]


def test_start_at_login_writes_and_removes_the_autostart_entry(desktop, probe):
    r = probe.result
    assert r("autostart.enable")["ok"] and r("autostart.is_enabled.after_enable")["value"] is True
    assert r("autostart.disable")["ok"] and r("autostart.is_enabled.after_disable")["value"] is False
    assert not (desktop.home / ".config/autostart/Lorvane.desktop").exists()


def test_dialogs_show_nothing_navigation_stays_and_other_frames_are_refused(desktop, probe):
    assert probe.result("confirm")["ok"]
    assert probe.console().count("Unhandled Promise Rejection: dialog is not enabled") == 2
    # No window came up for the alert or confirm: nothing is mapped at all.
    root = desktop.display.screen().root
    mapped = [w for w in root.query_tree().children if w.get_attributes().map_state == X.IsViewable
              and w.get_wm_name() not in (None, "")]
    assert mapped == []
    frame = probe.result("subframe")["value"]
    assert frame.startswith("answered") and frame.count("bridge message refused") == 2
    assert probe.result("window.open")["ok"]
    assert probe.result("navigation.stayed")["ok"]


def test_hot_keys_fire_once_per_press_fail_when_taken_and_survive_a_reload(desktop, probe):
    assert probe.result("shortcut.taken")["ok"] is False
    assert "already registered" in probe.result("shortcut.taken")["error"]
    assert "unknown key" in probe.result("shortcut.bad_text")["error"]
    assert probe.result("shortcut.is_registered")["value"] is True

    # Held for a while: the key repeats, the handler runs once.
    desktop.keys("ctrl+grave")
    probe.wait_for_entry("shortcut.pressed", 1)
    desktop.hold("ctrl+grave", seconds=1.2)
    probe.wait_for_entry("shortcut.pressed", 2)
    time.sleep(0.3)
    pressed = probe.results()["shortcut.pressed"]
    assert [p["value"] for p in pressed] == ["Ctrl+` 1", "Ctrl+` 2"]

    # Reloading the page releases its grabs; the new page registers the same key again.
    desktop.keys("ctrl+F9")
    probe.wait_for_entry("reloaded")
    assert probe.result("reload.register_again")["ok"]
    desktop.keys("ctrl+grave")
    probe.wait_for_entry("reload.pressed")
