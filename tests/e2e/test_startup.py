"""Start-up and the ways out, seen from outside: the X server, the session bus, the files."""

import os
import signal
import stat
import subprocess
import time
from pathlib import Path

import pytest
from Xlib import X

from desktop import BACKDROP, BAR, EXECUTABLE, Lorvane, close_to, wait_for

PROFILE_FOLDERS = (".cache/com.lorvane.dev/", ".local/share/com.lorvane.dev/")


@pytest.mark.package
def test_starts_hidden_with_only_a_tray_icon(lorvane):
    window = lorvane.window
    assert not window.viewable()
    assert window.wm_state() is None  # never mapped: no taskbar or pager entry to have
    assert window.geometry()[2:] == (1920, 100)
    assert not window.decorated()
    assert lorvane.tray.labels() == ["Hide", "Quit"]
    entries = lorvane.tray.entries()
    for _, _, props in entries:
        assert props.get("enabled", True) and "toggle-type" not in props and "shortcut" not in props
    assert all(props.get("type", "standard") != "separator" for _, _, props in entries)


@pytest.mark.package
def test_page_is_served_from_memory_and_its_script_draws_the_bar(desktop, lorvane, shots):
    lorvane.tray.choose("Hide")  # shows the window
    window = lorvane.window
    wait_for(lambda: window.viewable() and window.geometry()[:2] == (0, 490), what="the window shown and centred")
    assert window.net_state() >= {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}
    x, y, width, height = window.geometry()
    expected = BAR
    # The bar is drawn by the page's script; until it runs the window is see-through.
    wait_for(lambda: close_to(desktop.pixel(x + 960, y + 50), expected, tolerance=2), what="the bar to be painted")
    desktop.screenshot(shots / "shown.png")
    assert close_to(desktop.pixel(x + 5, y + 50), BACKDROP, tolerance=2), "outside the bar the window is see-through"
    assert close_to(desktop.pixel(x + 384 + 20, y + 50), expected, tolerance=2)
    assert close_to(desktop.pixel(x + 384 - 20, y + 50), BACKDROP, tolerance=12)
    assert "asset not found" not in lorvane.stderr()


def test_the_first_show_is_painted_at_once_even_while_the_page_is_busy(desktop, shots):
    # A loaded machine may not run the page's process for a while, right when the window is
    # first shown; here it is stopped. The page was rendered once it had laid out its bar,
    # while the window had never been shown, and that rendering is what the first show draws.
    desktop.env["G_MESSAGES_DEBUG"] = "lorvane"
    app = Lorvane(desktop).wait_ready()
    from test_recovery import web_processes
    stopped = []
    try:
        wait_for(lambda: "page rendered for the next show" in app.stdout(), timeout=30,
                 what="the page to be rendered while hidden")
        stopped = wait_for(lambda: web_processes(app.process.pid), what="the web process")
        for pid in stopped:
            os.kill(pid, signal.SIGSTOP)
        app.tray.choose("Hide")  # shows the window
        window = app.window
        wait_for(lambda: window.viewable() and window.geometry()[:2] == (0, 490), what="the window shown and centred")
        x, y, _, _ = window.geometry()
        wait_for(lambda: close_to(desktop.pixel(x + 960, y + 50), BAR, tolerance=2), timeout=15,
                 what="the bar to be painted while the page's process is stopped")
        # And it stays painted: the window is drawn again as it takes the focus, and the
        # engine, waiting in vain for the page's first painting, would draw it see-through.
        time.sleep(1)
        desktop.screenshot(shots / "shown-while-busy.png")
        assert close_to(desktop.pixel(x + 960, y + 50), BAR, tolerance=2), "the bar is still painted"
        assert close_to(desktop.pixel(x + 5, y + 50), BACKDROP, tolerance=2), "outside the bar the window is see-through"

        # Once the page's process runs again, the page draws what is typed as ever.
        for pid in stopped:
            os.kill(pid, signal.SIGCONT)
        stopped = []
        window.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        desktop.display.sync()
        field = (x + 384 + 70, y + 30, 300, 40)
        grab = lambda: desktop.display.screen().root.get_image(*field, X.ZPixmap, 0xFFFFFFFF).data  # noqa: E731
        before = grab()
        desktop.type("github")
        wait_for(lambda: grab() != before, what="the typed letters to be drawn")
        desktop.keys("Return")
        wait_for(desktop.opened_addresses, what="the browser to be asked")
        assert desktop.opened_addresses() == ["https://github.com"]
    finally:
        for pid in stopped:
            os.kill(pid, signal.SIGCONT)
        app.stop()


@pytest.mark.package
def test_writes_nothing_outside_its_profile_and_runtime_folders(desktop, lorvane):
    lorvane.tray.choose("Hide")
    wait_for(lorvane.window.viewable, what="the window to show")
    lorvane.tray.choose("Quit")
    assert lorvane.exit_code() == 0
    written = desktop.files_in_home() - desktop.snapshot_before
    stray = sorted(f for f in written if not f.startswith(PROFILE_FOLDERS) and not f.startswith(".cache/openbox/"))
    assert stray == []
    assert any(f.startswith(PROFILE_FOLDERS) for f in written), "the web view keeps its profile in our folders"


def test_alt_f4_on_the_shown_window_ends_with_exit_code_0(desktop, lorvane):
    lorvane.tray.choose("Hide")
    wait_for(lambda: lorvane.window.viewable() and lorvane.window.is_active(), what="the window to take the focus")
    desktop.keys("alt+F4")
    assert lorvane.exit_code() == 0


@pytest.mark.package
def test_without_a_display_it_exits_101_and_says_why(desktop):
    env = {k: v for k, v in desktop.env.items() if k != "DISPLAY"}
    result = subprocess.run([str(EXECUTABLE)], env=env, capture_output=True, text=True, timeout=30)
    assert result.returncode == 101
    assert "error while running the application:" in result.stderr
    assert "display" in result.stderr


def test_launch_arguments_change_nothing(desktop):
    app = Lorvane(desktop, args=["--flag1", "--flag2"]).wait_ready()
    try:
        assert not app.window.viewable()
        assert app.tray.labels() == ["Hide", "Quit"]
        app.tray.choose("Hide")
        wait_for(lambda: app.window.viewable() and app.window.geometry() == (0, 490, 1920, 100),
                 what="the window shown and centred")
        assert not (desktop.home / ".config/autostart").exists(), "start at login is never turned on by itself"
    finally:
        app.stop()


@pytest.mark.parametrize("way_out", ["Quit", "Alt+F4", "SIGTERM"])
def test_every_way_out_leaves_the_runtime_folder_as_it_was_and_the_profile_private(desktop, way_out):
    before = set(desktop.runtime.rglob("*"))
    app = Lorvane(desktop).wait_ready()
    pid = app.bar_pid()
    ours = desktop.runtime / f"com.lorvane.dev-{pid}"
    assert (ours / "tray-icon.png").exists()
    app.tray.choose("Hide")
    wait_for(lambda: app.window.viewable() and app.window.is_active(), what="the window to take the focus")
    if way_out == "Quit":
        app.tray.choose("Quit")
    elif way_out == "Alt+F4":
        desktop.keys("alt+F4")
    else:
        app.process.send_signal(signal.SIGTERM)
    assert app.exit_code() == (-signal.SIGTERM if way_out == "SIGTERM" else 0)
    left = sorted(str(p.relative_to(desktop.runtime)) for p in set(desktop.runtime.rglob("*")) - before
                  if str(pid) in p.name)
    assert left == []
    # What the web view makes inside them may be 0755; no one else gets past these.
    for top in PROFILE_FOLDERS:
        assert stat.S_IMODE((desktop.home / top).stat().st_mode) == 0o700, top


def test_the_web_process_runs_in_a_sandbox_of_its_own(lorvane):
    def namespaces(pid):
        return {kind: os.readlink(f"/proc/{pid}/ns/{kind}") for kind in ("mnt", "pid", "net")}

    def seccomp(pid):
        return next(line.split()[1] for line in open(f"/proc/{pid}/status") if line.startswith("Seccomp:"))

    from test_recovery import web_processes
    web = wait_for(lambda: web_processes(lorvane.process.pid), what="the web process")
    host = namespaces(lorvane.bar_pid())
    for pid in web:
        theirs = namespaces(pid)
        assert all(theirs[kind] != host[kind] for kind in host), (pid, theirs, host)
        assert seccomp(pid) == "2", "a seccomp filter is in force"
    # The sandbox sees none of the user's files: the home folder is not mounted in it.
    assert not os.path.exists(f"/proc/{web[0]}/root{lorvane.desktop.home}/.config/mimeapps.list")


# The GL drivers and the compiler they bring (libLLVM), as they appear in a process's maps.
GL_DRIVER = ("libLLVM", "_dri.so", "libEGL_mesa", "libGLX_mesa", "libgallium")


def gl_drivers(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split()[-1] for line in maps if any(name in line for name in GL_DRIVER)}


@pytest.mark.skipif(any(Path("/dev/dri").glob("renderD*")),
                    reason="with a GPU the bar is painted composited, through GL in both processes")
def test_without_a_gpu_only_the_web_process_loads_the_gl_driver(lorvane):
    from test_recovery import web_processes
    # The web process keeps its EGL display, on the software driver (it cannot start without).
    wait_for(lambda: (web := web_processes(lorvane.process.pid)) and all(gl_drivers(pid) for pid in web),
             timeout=20, what="the web process with its GL driver")
    assert gl_drivers(lorvane.bar_pid()) == set()
    assert gl_drivers(lorvane.process.pid) == set()
