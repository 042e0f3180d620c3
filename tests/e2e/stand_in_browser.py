"""A stand-in default browser: records each address it is asked to open, one a line."""

import os
import sys

log = os.path.join(os.environ["HOME"], "opened-addresses.txt")
with open(log, "a", encoding="utf-8") as out:
    for address in sys.argv[1:]:
        out.write(address + "\n")
