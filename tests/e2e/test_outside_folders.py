"""Folders outside the profile that Lorvane cannot count on: a runtime folder it cannot write,
a cache folder on a full disk, no folder at all for the request filter. Each run happens in a
private mount namespace (as root); the bar must still come up and search, and never without
its wall."""

import time

import pytest

from desktop import Lorvane, wait_for
from test_bridge import assert_walled, listener, start_probe  # noqa: F401 (listener is a fixture)
from test_launcher import Bar
from test_recovery import search_youtube

NO_WALL = "cannot put up the web view's request filter, so the page is not loaded"


def full_disks(*folders):
    """Shell lines giving each folder a tiny disk of its own, filled to the last block."""
    return "\n".join(f'mkdir -p "{folder}"\nmount -t tmpfs -o size=128k tmpfs "{folder}"\n'
                     f'dd if=/dev/zero of="{folder}/filler" bs=4k 2>/dev/null || true' for folder in folders)


def read_only(folder):
    return f'mount --bind "{folder}" "{folder}"\nmount -o remount,bind,ro "{folder}"'


@pytest.fixture
def temporary(desktop):
    """The system's temporary folder as Lorvane sees it (removed with the desktop)."""
    folder = desktop.output / "tmp"
    folder.mkdir()
    desktop.env["TMPDIR"] = str(folder)
    return folder


def profile_disks_full(desktop):
    return full_disks(desktop.home / ".cache", desktop.home / ".local/share")


@pytest.fixture
def start(desktop, shots):
    started = []

    def start_with(prepare):
        app = Lorvane(desktop, prepare=prepare).wait_ready()
        started.append(app)
        bar = Bar(desktop, app, shots)
        app.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
        return app, bar

    yield start_with
    for app in started:
        app.stop()


def test_a_read_only_runtime_folder_leaves_the_tray_and_the_bar_working(desktop, start):
    runtime = desktop.runtime
    app, bar = start(f'mount --bind "{runtime}" "{runtime}"\nmount -o remount,bind,ro "{runtime}"')
    assert app.tray.labels() == ["Show", "Quit"]
    assert "the tray icon went to" in app.stderr()
    search_youtube(desktop, bar)
    assert not any(p.name.startswith("com.lorvane.dev") for p in runtime.iterdir())


def test_a_full_cache_disk_leaves_the_bar_painting_and_searching(desktop, start):
    cache = desktop.home / ".cache"
    cache.mkdir(exist_ok=True)
    # A tiny disk of its own under the cache folder, filled to the last block.
    app, bar = start(f'mount -t tmpfs -o size=128k tmpfs "{cache}"\n'
                     f'dd if=/dev/zero of="{cache}/filler" bs=4k 2>/dev/null || true')
    search_youtube(desktop, bar)
    assert "cannot take the graphics shader cache" in app.stderr()
    assert "process crashed" not in app.stderr()


def profile_folders_read_only(desktop):
    folders = (desktop.home / ".cache", desktop.home / ".local/share")
    return "\n".join(f'mkdir -p "{folder}"\n' + read_only(folder) for folder in folders)


@pytest.mark.parametrize("prepare", [profile_disks_full, profile_folders_read_only])
def test_a_request_filter_no_profile_folder_can_hold_is_compiled_in_a_temporary_folder(
        desktop, listener, temporary, prepare):  # noqa: F811
    probe = start_probe(desktop, listener, prepare=prepare(desktop))
    try:
        assert_walled(probe, listener, [])
        assert "compiled in a temporary folder, now removed" in probe.console()
        # Nothing of the compilation stays in the temporary folder.
        assert sorted(p.name for p in temporary.iterdir()) == []
    finally:
        probe.stop()


def test_with_no_folder_for_the_request_filter_the_page_never_runs(desktop, listener, temporary):  # noqa: F811
    probe = start_probe(desktop, listener, prepare=profile_disks_full(desktop) + "\n" + read_only(temporary),
                        wait=False)
    try:
        wait_for(lambda: NO_WALL in probe.console(), what="the message that the page is not loaded")
        time.sleep(3)
        assert probe.results() == {}, "the probe page's script ran"
        assert listener.seen == []
        assert probe.process.poll() is None
    finally:
        probe.stop()


def test_with_no_folder_for_the_request_filter_the_tray_shows_a_notice_and_quits(desktop, temporary, shots):
    app = Lorvane(desktop, prepare=profile_disks_full(desktop) + "\n" + read_only(temporary)).wait_ready()
    try:
        wait_for(lambda: NO_WALL in app.stderr(), what="the message that the page is not loaded")
        # As at any start, the caption is Hide until the page's first hot-key press, which
        # never comes here; the item shows the hidden window all the same.
        assert app.tray.labels() == ["Hide", "Quit"]
        app.tray.choose("Hide")
        wait_for(app.window.viewable, what="the window shown from the tray")
        # The notice is plain dark text at the window's top left. The window is centred once
        # shown, so where it is is asked again on every look.
        def notice_drawn():
            left, top, _, _ = app.window.geometry()
            return any(sum(desktop.pixel(left + dx, top + dy)) < 200 for dx in range(6, 300) for dy in (17, 19, 21))

        wait_for(notice_drawn, what="the notice's text")
        desktop.screenshot(shots / "no-request-filter-notice.png")
        app.tray.choose("Quit")
        assert app.exit_code() == 0
    finally:
        app.stop()
