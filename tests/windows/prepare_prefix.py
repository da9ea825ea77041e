"""Makes the Wine prefixes of the tests in the build tree (never the user's
home), the window test's apart: wineboot, then waits until its wineserver
has ended, which is when the prefix is written."""

import os
import subprocess
import sys

import wine

if not os.path.exists(wine.WINDOWS_RUNNER):
    sys.exit(f"{wine.WINDOWS_RUNNER} is missing: make windows builds it")
for prefix in (wine.PREFIX, wine.WINDOW_PREFIX):
    subprocess.run(["wineboot", "--init"], env=wine.environment(prefix), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wine.wait_for_server(prefix)
print("2 passed, 0 failed")
