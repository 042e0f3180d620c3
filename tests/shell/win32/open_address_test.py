"""Addresses opened through the Windows opener under Wine reach the desktop's default browser
(Wine hands them on to xdg-open); an address the scope refuses never does.

    python3 open_address_test.py <open_address_probe.exe>

Runs in the Wine prefix named by WINEPREFIX, on the end-to-end tests' virtual desktop, whose
default browser is a stand-in that writes each address it gets to a file in its home."""

import os
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "e2e"))
from desktop import Desktop, wait_for  # noqa: E402

PROBE = None


class OpenAddressTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().start()
        self.addCleanup(self.desktop.stop)
        self.env = dict(self.desktop.env)
        for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
            self.env[name] = os.environ[name]

    def probe(self, address):
        return subprocess.run(["wine", PROBE, address], env=self.env, capture_output=True, text=True, timeout=180)

    def test_refused_addresses_never_reach_the_browser_and_allowed_ones_do(self):
        refused = ["calc.exe", "file:///C:/windows/win.ini", "ftp://example.com/x", "https://", "https://-x.com"]
        for address in refused:
            with self.subTest(address=address):
                result = self.probe(address)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("url not allowed", result.stderr)
        allowed = ["https://www.youtube.com/results?search_query=lo+fi", "mailto:someone@example.com"]
        for address in allowed:
            result = self.probe(address)
            self.assertEqual(result.returncode, 0, result.stderr)
        # The refused ones went first: once the allowed ones have arrived, nothing else can.
        # Wine starts its browser helper slowly on a busy machine.
        wait_for(lambda: len(self.desktop.opened_addresses()) >= len(allowed), timeout=120,
                 interval=0.5, what="the addresses at the stand-in browser")
        self.assertCountEqual(self.desktop.opened_addresses(), allowed)


if __name__ == "__main__":
    PROBE = sys.argv[1]
    unittest.main(argv=sys.argv[:1], verbosity=2)
