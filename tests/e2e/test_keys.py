"""Keys as a fast typist meets them: typing at once after the hot key, across the moment our
window gets the keyboard, and the hot key on keyboards whose key left of 1 types no backquote."""

import os
import signal
import subprocess
import time

import pytest
from Xlib import XK
from Xlib.ext import xtest

from desktop import wait_for

WORD = "abcdefghijklmnopqrst"  # 20 letters, all distinct: a lost or swapped one shows
GOOGLE = "https://www.google.com/search?q="


def minimised(lorvane):
    return lorvane.window.wm_state() == 3


def hidden(lorvane):
    return not lorvane.window.viewable()


def summon_and_wait(desktop, lorvane):
    desktop.keys("ctrl+grave")
    wait_for(lambda: lorvane.window.viewable() and lorvane.window.is_active(), what="the bar to be up and focused")


@pytest.fixture
def app(desktop, lorvane):
    lorvane.first_hot_key_press(lambda: desktop.keys("ctrl+grave"))
    return lorvane


def test_every_letter_typed_right_after_the_hot_key_lands_in_order(desktop, app):
    """A key every 40 ms from the hot key on: the window gets the keyboard somewhere in the middle."""
    control = desktop.display.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    rounds = 8
    for number in range(rounds):
        if number % 2:
            # From minimised, as after a search.
            summon_and_wait(desktop, app)
            desktop.keys("Escape")
            wait_for(lambda: minimised(app), what="the bar to be minimised")
        # Otherwise from hidden: the previous round's Enter minimised it; a press brings it up
        # and the next sends it away, minimised and hidden.
        else:
            summon_and_wait(desktop, app)
            desktop.keys("ctrl+grave")
            wait_for(lambda: hidden(app), what="the bar to be sent away")
        other_keys = desktop.other_application()
        desktop.keys("ctrl+grave", *WORD, "Return", delay_ms=40)
        wait_for(lambda: len(desktop.opened_addresses()) == number + 1, what=f"the address of round {number}")
        wait_for(lambda: minimised(app), what="the bar to be minimised after Enter")
        assert [k for k in other_keys() if k != control] == [], f"round {number}: keys went to another window"
    assert desktop.opened_addresses() == [GOOGLE + WORD] * rounds


@pytest.fixture
def paused(app):
    """Stops our process for a moment, as a loaded machine may: what the server does on its own
    meanwhile is all that counts. Continues it at the end whatever happened."""
    stopped = []

    def pause():
        os.kill(app.bar_pid(), signal.SIGSTOP)
        stopped.append(True)

    def resume():
        os.kill(app.bar_pid(), signal.SIGCONT)
        stopped.clear()

    yield pause, resume
    if stopped:
        resume()


def test_letters_typed_while_our_process_is_held_up_at_the_hot_key_are_kept(desktop, app, paused):
    """The hot key and the first letters arrive while our process cannot run: the hot key's
    release must not free the keyboard before we have taken it, or the first letters go to the
    window the user came from."""
    pause, resume = paused
    control = desktop.display.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    rounds = 4
    for number in range(rounds):
        summon_and_wait(desktop, app)
        if number % 2:
            desktop.keys("Escape")
            wait_for(lambda: minimised(app), what="the bar to be minimised")
        else:
            desktop.keys("ctrl+grave")
            wait_for(lambda: hidden(app), what="the bar to be sent away")
        other_keys = desktop.other_application()
        pause()
        desktop.keys("ctrl+grave", *WORD[:3])
        time.sleep(0.1)
        resume()
        desktop.keys(*WORD[3:], "Return", delay_ms=15)
        wait_for(lambda: len(desktop.opened_addresses()) == number + 1, what=f"the address of round {number}")
        wait_for(lambda: minimised(app), what="the bar to be minimised after Enter")
        assert [k for k in other_keys() if k != control] == [], f"round {number}: keys went to another window"
    assert desktop.opened_addresses() == [GOOGLE + WORD] * rounds


def test_letters_typed_while_the_page_is_slow_to_raise_the_bar_are_kept(desktop, app):
    """The page answers the hot key only after a second and a half (a loaded machine, or a
    press while the page loads again in a fresh view): the letters typed meanwhile wait for the
    bar and reach it in order, and none goes to the window the user came from."""
    from test_recovery import web_processes
    control = desktop.display.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    summon_and_wait(desktop, app)
    desktop.keys("ctrl+grave")
    wait_for(lambda: hidden(app), what="the bar to be sent away")
    other_keys = desktop.other_application()
    pages = web_processes(app.process.pid)
    for pid in pages:
        os.kill(pid, signal.SIGSTOP)
    try:
        desktop.keys("ctrl+grave", *WORD[:5])
        time.sleep(1.5)
    finally:
        for pid in pages:
            os.kill(pid, signal.SIGCONT)
    desktop.keys(*WORD[5:], "Return", delay_ms=15)
    wait_for(desktop.opened_addresses, what="the browser to be asked")
    assert desktop.opened_addresses() == [GOOGLE + WORD]
    assert [k for k in other_keys() if k != control] == []


def test_a_second_press_during_the_first_summon_sends_the_bar_away(desktop, app):
    """The second press comes as soon as the window is mapped, before it has the keyboard, and
    its key stays down past that moment: it sends the bar away, and the press after it acts."""
    d = desktop.display
    control = d.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    grave = d.keysym_to_keycode(XK.string_to_keysym("grave"))

    def fake(kind, code):
        xtest.fake_input(d, kind, code)
        d.sync()

    summon_and_wait(desktop, app)
    desktop.keys("Escape")
    wait_for(lambda: minimised(app), what="the bar to be minimised")
    for _ in range(3):
        desktop.keys("ctrl+grave")
        wait_for(app.window.viewable, interval=0.001, what="the window to be mapped")
        fake(2, control)  # press
        fake(2, grave)
        time.sleep(0.3)
        fake(3, grave)  # release
        fake(3, control)
        wait_for(lambda: hidden(app) and app.tray.labels()[0] == "Show", what="the bar to be sent away")
        time.sleep(0.3)
        assert hidden(app), "the bar stays away"
        # The press after it is not taken for a repeat: it brings the bar back.
        summon_and_wait(desktop, app)
        desktop.keys("Escape")
        wait_for(lambda: minimised(app), what="the bar to be minimised")


def tilde_keycode(desktop):
    """The key code of the key left of 1, by its place on the keyboard."""
    described = subprocess.run(["xkbcomp", "-xkb", desktop.env["DISPLAY"], "-"], env=desktop.env,
                               capture_output=True, text=True, check=True).stdout
    for line in described.splitlines():
        line = line.strip()
        if line.startswith("<TLDE>"):
            return int(line.split("=")[1].strip(" ;"))
    raise LookupError("no key named TLDE")


def press_control_and(desktop, keycode):
    d = desktop.display
    control = d.keysym_to_keycode(XK.string_to_keysym("Control_L"))
    for kind, code in [(2, control), (2, keycode), (3, keycode), (3, control)]:  # press, release
        xtest.fake_input(d, kind, code)
        d.sync()
        time.sleep(0.02)


def set_layout(desktop, layout):
    subprocess.run(["setxkbmap", layout], env=desktop.env, check=True)


@pytest.mark.parametrize("layout", ["us", "de", "fr"])
def test_the_hot_key_is_control_with_the_key_left_of_1_on_every_layout(desktop, layout):
    from desktop import Lorvane

    set_layout(desktop, layout)
    app = Lorvane(desktop).wait_ready()
    try:
        key = tilde_keycode(desktop)
        app.first_hot_key_press(lambda: press_control_and(desktop, key))
        press_control_and(desktop, key)
        wait_for(lambda: app.window.viewable() and app.window.is_active(), what=f"the bar summoned on {layout}")
        # The layout changes while it runs: the key is still the hot key.
        set_layout(desktop, "fr" if layout == "us" else "us")
        time.sleep(0.5)
        press_control_and(desktop, tilde_keycode(desktop))
        wait_for(lambda: hidden(app), what="the bar sent away after the layout changed")
    finally:
        app.stop()
