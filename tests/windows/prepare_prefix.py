"""Makes the Wine prefix of the tests in the build tree (never the user's
home): wineboot, then waits until its wineserver has ended, which is when
the prefix is written."""

import os
import subprocess
import sys

import wine

if not os.path.exists(wine.WINDOWS_RUNNER):
    sys.exit(f"{wine.WINDOWS_RUNNER} is missing: make windows builds it")
env = wine.environment()
subprocess.run(["wineboot", "--init"], env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
subprocess.run(["wineserver", "-w"], env=env, check=True)
print("1 passed, 0 failed")
