"""The tray menu, chosen through the menu the program exports, as a tray host does."""

import time

import pytest

from desktop import wait_for


def caption(lorvane):
    return lorvane.tray.labels()[0]


@pytest.mark.package
def test_toggle_shows_centred_then_hides_and_keeps_the_caption_in_step(desktop, lorvane, shots):
    window = lorvane.window
    assert caption(lorvane) == "Hide"  # at start the window is hidden but the caption reads Hide

    lorvane.tray.choose("Hide")
    wait_for(window.viewable, what="the window to show")
    wait_for(lambda: window.geometry() == (0, 490, 1920, 100), what="the window to be centred")
    time.sleep(0.2)
    assert caption(lorvane) == "Hide"
    desktop.screenshot(shots / "shown-by-tray.png")

    lorvane.tray.choose("Hide")
    wait_for(lambda: not window.viewable(), what="the window to hide")
    wait_for(lambda: caption(lorvane) == "Show", what="the caption Show")

    lorvane.tray.choose("Show")
    wait_for(window.viewable, what="the window to show again")
    wait_for(lambda: caption(lorvane) == "Hide", what="the caption Hide")
    assert window.geometry() == (0, 490, 1920, 100)


@pytest.mark.package
def test_quit_ends_the_process_at_once_with_0_while_shown(lorvane):
    lorvane.tray.choose("Hide")
    wait_for(lorvane.window.viewable, what="the window to show")
    started = time.monotonic()
    lorvane.tray.choose("Quit")
    assert lorvane.exit_code(timeout=5) == 0
    assert time.monotonic() - started < 2
