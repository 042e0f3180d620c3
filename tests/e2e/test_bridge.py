"""The page bridge, exercised by a probe page running in the real GTK shell: what the page may
ask, what it may not, and what reaches the desktop (the default browser, hot keys)."""

import hashlib
import json
import socket
import threading
import time
from pathlib import Path

import pytest
from Xlib import X, XK

from desktop import BUILD, Lorvane, wait_for

SCOPE_ERROR = 'url not allowed by the scope "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"'


class Probe(Lorvane):
    def __init__(self, desktop, prepare=None):
        super().__init__(desktop, executable=BUILD / "tests/shell/gtk/bridge_probe", prepare=prepare)

    def console(self):
        return self.stdout() + self.stderr()

    def results(self):
        """The probe's entries so far. Only whole lines count: the probe may be writing the last."""
        found = {}
        lines = [line for text in (self.stdout(), self.stderr()) for line in text.split("\n")[:-1]]
        for line in lines:
            marker = line.find("PROBE {")
            if marker >= 0:
                entry = json.loads(line[marker + len("PROBE "):])
                found.setdefault(entry["name"], []).append(entry)
        return found

    def result(self, name):
        return self.results()[name][-1]

    def wait_for_entry(self, name, count=1, timeout=20):
        return wait_for(lambda: len(self.results().get(name, [])) >= count, timeout=timeout, what=name)


class Listener:
    """A local TCP listener that records every connection made to it: the page must make none."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.port = self.socket.getsockname()[1]
        self.seen = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            # Recorded at once: a connection opened ahead of a request may never send a byte.
            index = len(self.seen)
            self.seen.append("(connected)")
            connection.settimeout(2)
            try:
                self.seen[index] = connection.recv(200).decode(errors="replace").split("\r\n")[0] or "(connected)"
            except OSError:
                pass
            connection.close()

    def close(self):
        self.socket.close()




@pytest.fixture
def listener():
    found = Listener()
    yield found
    found.close()


def start_probe(desktop, listener, prepare=None, wait=True):
    # Files the probe page tries to load by file: address, removed with the desktop.
    (desktop.output / "local.js").write_text("window.__lorvane_probe_local__ = true;\n")
    (desktop.output / "local.png").write_bytes((BUILD.parent / "host/icons/32x32.png").read_bytes())
    desktop.env["LORVANE_PROBE_LOCAL_FILES"] = str(desktop.output)
    desktop.env["LORVANE_PROBE_LISTENER_PORT"] = str(listener.port)
    app = Probe(desktop, prepare)
    if not wait:
        return app
    app.wait_for_entry("ready-for-keys")
    app.wait_for_entry("shortcut.reload_key")
    return app


@pytest.fixture
def probe(desktop, listener):
    # Another client holds Ctrl+F8 before the probe starts.
    other = desktop.display
    keycode = other.keysym_to_keycode(XK.string_to_keysym("F8"))
    other.screen().root.grab_key(keycode, X.ControlMask, False, X.GrabModeAsync, X.GrabModeAsync)
    other.sync()
    app = start_probe(desktop, listener)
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


def test_the_page_loads_no_file_and_reaches_no_origin_but_its_own(probe, listener):
    # The listener itself answers a connection: its silence below is the page's doing.
    with socket.create_connection(("127.0.0.1", listener.port)) as own:
        own.sendall(b"GET /self-check HTTP/1.0\r\n\r\n")
    wait_for(lambda: listener.seen == ["GET /self-check HTTP/1.0"], what="the listener's self-check")
    assert_walled(probe, listener, ["GET /self-check HTTP/1.0"])


def assert_walled(probe, listener, seen):
    r = probe.result
    assert r("own.fetch")["value"] == "fetched 200"
    assert r("data.image")["value"] == "loaded", "the logos are drawn from data: images"
    for name in ["file.script", "file.image", "net.image", "net.script", "net.style"]:
        assert r(name)["value"] == "refused", name
    assert r("file.script.ran")["ok"] is False
    for name in ["file.fetch", "net.fetch", "net.localhost"]:
        assert r(name)["value"].startswith("refused"), name
    assert r("net.socket")["value"] == "refused"
    assert r("net.links")["ok"], "a followed link took the page away"
    time.sleep(1)
    assert listener.seen == seen


def flip_middle(path):
    data = bytearray(path.read_bytes())
    for index in range(len(data) // 3, 2 * len(data) // 3):
        data[index] ^= 0xFF
    path.write_bytes(bytes(data))


@pytest.mark.parametrize("damage, expected", [
    (None, "request filter loaded from"),
    # Same length, header intact: the web view itself would take it.
    (flip_middle, "request filter compiled into"),
    (lambda path: path.write_bytes(path.read_bytes()[:40]), "request filter compiled into"),
    (lambda path: path.unlink(), "request filter compiled into"),
])
def test_a_filter_kept_from_an_earlier_start_is_used_only_when_intact(desktop, listener, damage, expected):
    desktop.env["G_MESSAGES_DEBUG"] = "lorvane"
    first = start_probe(desktop, listener)
    assert "request filter compiled into" in first.console()
    first.stop()
    [stored] = desktop.home.glob(".cache/*/content-filters/ContentRuleList-requests-*")
    kept = stored.read_bytes()
    if damage:
        damage(stored)
    again = start_probe(desktop, listener)
    try:
        assert expected in again.console()
        assert_walled(again, listener, [])
        # What the second start left behind is the filter it compiled, vouched for again.
        assert stored.read_bytes() == kept
        digest = stored.with_name(stored.name.removeprefix("ContentRuleList-") + ".sha256")
        assert digest.read_text() == hashlib.sha256(kept).hexdigest()
    finally:
        again.stop()


def test_only_keys_with_ctrl_alt_or_super_and_function_keys_become_global_shortcuts(desktop, probe):
    r = probe.result
    assert r("shortcut.plain_letter") == {
        "name": "shortcut.plain_letter", "ok": False,
        "error": 'global shortcut "A" needs a modifier key (Ctrl, Alt or Super): only function keys may be used alone'}
    assert r("shortcut.shift_letter")["ok"] is False and "needs a modifier key" in r("shortcut.shift_letter")["error"]
    assert r("shortcut.function_key")["ok"] and r("shortcut.function_key.unregister")["ok"]
    # A plain letter typed elsewhere stays with the program it was typed into.
    keys = desktop.other_application()
    desktop.type("hello")
    wait_for(lambda: len(keys()) >= 5, what="the other program's keys")
    assert "shortcut.plain_letter.fired" not in probe.results()


def pss_kib(pid):
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith("Pss:"):
            return int(line.split()[1])
    raise LookupError("no Pss line")


def test_messages_pushed_to_the_page_do_not_stay_in_the_host(desktop, probe):
    def flood(count):
        desktop.keys("ctrl+F11")
        probe.wait_for_entry("flood.done", count, timeout=120)
        assert probe.result("flood.done")["ok"], probe.result("flood.done")

    flood(1)  # warm-up: the allocator's and the web view's own first growth
    before = pss_kib(probe.bar_pid())
    flood(2)
    flood(3)
    grown_mib = (pss_kib(probe.bar_pid()) - before) / 1024
    # 800 pushes of 100 KB: kept, they would add some 80 MiB.
    assert grown_mib < 20, f"the host grew by {grown_mib:.1f} MiB"


def test_a_top_document_sent_to_about_blank_is_replaced_by_the_page(desktop, probe):
    desktop.keys("ctrl+F10")
    probe.wait_for_entry("blank.recovered")
    assert probe.result("blank.recovered")["ok"], probe.result("blank.recovered")
    assert "the page left its origin for about:blank" in probe.stderr()
    assert probe.result("blank.register_again")["ok"]
    desktop.keys("ctrl+grave")
    probe.wait_for_entry("blank.pressed")
