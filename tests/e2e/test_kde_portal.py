"""KDE Plasma 5.27's real desktop portal (kwin_wayland on its virtual backend, the portal with
its KDE backend, KWin's global-shortcut service): the bar's hot key is bound there, under the
same name at every start, without the portal opening System Settings, and a press of it reaches
the page."""

import subprocess
import time

import pytest

from desktop import EXECUTABLE, Tray, output_files
import kde_desktop
from processes import wait_for

COMPONENT = "lorvane_bar"  # the portal names the binding after our session token
HOT_KEY = "Ctrl+`"
CTRL_GRAVE = 0x04000000 | 0x60  # Qt's code for Ctrl+`

pytestmark = pytest.mark.skipif(bool(kde_desktop.missing()),
                                reason=f"KDE Plasma is not installed here: {', '.join(kde_desktop.missing())}")


@pytest.fixture
def kde():
    d = kde_desktop.KdeDesktop()
    try:
        yield d.start()
    finally:
        d.stop()


def start(kde):
    stdout, stderr = output_files(kde.output)
    process = subprocess.Popen([str(EXECUTABLE)], env=kde.env, stdout=open(stdout, "w"), stderr=open(stderr, "w"))
    return process, stderr


def caption(kde):
    try:
        return Tray(kde).labels()[0]
    except Exception:
        return None


def test_the_real_portal_binds_the_hot_key_at_every_start_without_opening_settings(kde):
    for run in range(2):
        process, stderr = start(kde)
        try:
            wait_for(lambda: kde.shortcut_keys(COMPONENT, HOT_KEY) == [CTRL_GRAVE], timeout=60,
                     what=f"Ctrl+` bound at run {run + 1}")
            wait_for(lambda: caption(kde) == "Hide", timeout=30, what="the tray")
            # The page has its key once the portal has listed the session's shortcuts. The
            # service reports an invoked press without a release, so one press is all a run
            # gets: the client takes Activated repeated without Deactivated for held keys.
            wait_for(lambda: kde.log("portal-kde.log").count("ListShortcuts called") == run + 1,
                     what="the session's shortcuts listed")
            time.sleep(1)
            # A press from the shortcut service reaches the page: right after start the first
            # press takes the dismiss path.
            kde.invoke(COMPONENT, HOT_KEY)
            wait_for(lambda: caption(kde) == "Show", what="the press to reach the page")
            assert "Bind the command" not in stderr.read_text(), "the hot key was had: nothing to say"
        finally:
            process.terminate()
            process.wait(timeout=10)
    # The shortcuts came with the session each time; System Settings was never asked for.
    portal = kde.log("portal-kde.log")
    assert portal.count("CreateSession called") == 2
    assert "BindShortcuts called" not in portal
