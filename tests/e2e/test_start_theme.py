"""The desktop's GTK theme is loaded only once the start is through (theme_later.cpp): a probe
window in the real GTK shell code shows which theme it has right after the start and once
the loop has been idle, and whether our setting of GTK_THEME is still in the environment."""

import subprocess

import pytest

from desktop import BUILD, Desktop

PROBE = BUILD / "tests/shell/gtk/theme_probe"
EMPTY = "rgba(0,0,0,0)"  # a window's background under the empty theme


@pytest.fixture(scope="module")
def display():
    d = Desktop(compositor=False).start()
    yield d
    d.stop()


def probe(display, user_theme, *args):
    env = dict(display.env)
    if user_theme is not None:
        env["GTK_THEME"] = user_theme
    out = subprocess.run([str(PROBE), *args], env=env, capture_output=True, text=True, timeout=30, check=True).stdout
    return {step: (colour, theme) for step, colour, theme in (line.split() for line in out.splitlines())}


@pytest.mark.parametrize("user_theme", [None, "HighContrast", "Adwaita:dark"])
def test_the_desktop_theme_arrives_once_idle_and_the_users_setting_stands(display, user_theme):
    expected_variable = f"GTK_THEME={user_theme if user_theme is not None else '(unset)'}"
    desktop_colour, _ = probe(display, user_theme, "--desktop-theme")["start"]
    assert desktop_colour != EMPTY, "the desktop's own theme paints windows"

    steps = probe(display, user_theme)
    # Nothing of the desktop's theme is parsed at the start...
    assert steps["start"] == (EMPTY, expected_variable)
    # ...and all of it is there once the loop has been idle, the user's own choice included;
    # no child process ever sees our setting.
    assert steps["idle"] == (desktop_colour, expected_variable)
