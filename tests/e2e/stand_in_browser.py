"""A stand-in default browser: records each address it is asked to open, one a line, and the
environment it was started with (NAME=value, one a line; the last start's)."""

import os
import sys

log = os.path.join(os.environ["HOME"], "opened-addresses.txt")
with open(log, "a", encoding="utf-8") as out:
    for address in sys.argv[1:]:
        out.write(address + "\n")
with open(os.path.join(os.environ["HOME"], "browser-environment.txt"), "w", encoding="utf-8") as out:
    for name, value in os.environ.items():
        out.write(f"{name}={value}\n")
