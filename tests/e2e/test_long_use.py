"""Long use: after a few thousand keys the bar's web view is replaced by a fresh one while the
bar is hidden (the engine keeps something of every key for as long as a view lives), and the
user notices nothing: the hot key stays held throughout, a press made while the page loads again
brings the bar up once the page is there, and the bar searches as before."""

import pytest

from desktop import wait_for
from test_launcher import Bar
from test_recovery import hot_key_taken, lock_youtube_and_search, web_processes

# What the bar must have been used for before its view is renewed: keys, showings and hidings.
USES_BEFORE_RENEWAL = 2000


@pytest.fixture
def bar(desktop, lorvane, shots):
    b = Bar(desktop, lorvane, shots)
    lorvane.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
    return b


def type_and_take_back(desktop, keys):
    """`keys` key presses that leave the field empty: a letter and its Backspace, in turn."""
    for _ in range(keys // 500):
        desktop.keys(*(["a", "BackSpace"] * 250), delay_ms=1)


def sandbox_records(desktop, lorvane):
    """The web engine's records of the sandboxes it started for the bar's process."""
    return sorted(p.name for p in (desktop.runtime / ".flatpak").glob(f"webkit-{lorvane.bar_pid()}-*"))


def test_a_well_used_bar_gets_a_fresh_web_view_while_hidden_and_works_on(desktop, lorvane, bar):
    records = wait_for(lambda: sandbox_records(desktop, lorvane), what="the sandbox's records")
    bar.summon()
    type_and_take_back(desktop, USES_BEFORE_RENEWAL)
    old = set(wait_for(lambda: web_processes(lorvane.process.pid), what="the web process"))
    bar.press("ctrl+grave")
    wait_for(lambda: not bar.up(), what="the dismissed bar")

    # Hidden for a moment, the bar is given a fresh view, with a web process of its own. The
    # hot key is pressed the moment that process appears, long before its page is loaded.
    wait_for(lambda: set(web_processes(lorvane.process.pid)) - old, timeout=20, interval=0.001,
             what="a fresh web process")
    # A fast typist goes on at once: the keys wait for the bar, as after any summon.
    desktop.keys("ctrl+grave")
    desktop.type("yout")
    assert hot_key_taken(desktop), "the hot key is held while the page loads again"
    wait_for(lambda: bar.up() and bar.window.is_active(), timeout=10, what="the bar summoned by that press")
    wait_for(lambda: not set(web_processes(lorvane.process.pid)) & old, what="the old web process to end")

    lock_youtube_and_search(desktop, bar)
    # What the old view's sandbox left is gone with it.
    wait_for(lambda: len(sandbox_records(desktop, lorvane)) <= len(records), what="the old sandbox's records to go")
    # The renewal is no fault: nothing is said about it.
    assert "loading the page again" not in lorvane.stderr()
    assert lorvane.process.poll() is None
