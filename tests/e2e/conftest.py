import os
from pathlib import Path

import pytest

from desktop import BUILD, Desktop, Lorvane

SHOTS = Path(os.environ.get("LORVANE_SCREENSHOTS", BUILD / "screenshots"))


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "package: the start test, run again against the program installed from the package")


@pytest.fixture
def desktop():
    d = Desktop().start()
    yield d
    d.stop()


@pytest.fixture
def lorvane(desktop):
    app = Lorvane(desktop).wait_ready()
    yield app
    app.stop()


@pytest.fixture
def shots(request):
    """Where a test saves the screenshots it takes (look at them: build/screenshots/<test>/)."""
    folder = SHOTS / request.node.name
    folder.mkdir(parents=True, exist_ok=True)
    return folder
