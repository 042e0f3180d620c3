"""Folders outside the profile that Lorvane cannot count on: a runtime folder it cannot write,
a cache folder on a full disk. Each run happens in a private mount namespace (as root), and
the bar must still come up and search."""

import pytest

from desktop import Lorvane, wait_for
from test_launcher import Bar
from test_recovery import search_youtube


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
