"""What the tests of cross-built Windows programs share: the skip when Wine is missing, and a fresh
Wine prefix under the cross build's tree for each run."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77  # ctest's status for a skipped test


def skip_without_wine(name):
    if not shutil.which("wine") or not shutil.which("wineboot"):
        print("%s: skipped, Wine is not installed" % name)
        sys.exit(SKIP)


def wine_env(win_build, tag, display):
    """The environment that runs Windows programs on DISPLAY in a new, empty prefix made under
    WIN_BUILD (its name starts with TAG); wine_boot fills it, wine_end removes it."""
    env = dict(os.environ)
    env.update({"WINEPREFIX": tempfile.mkdtemp(prefix=tag, dir=win_build), "WINEDEBUG": "-all",
                "DISPLAY": display,
                # No Mono or Gecko installer dialogs in a fresh prefix.
                "WINEDLLOVERRIDES": "mscoree,mshtml="})
    return env


def wine_boot(env):
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=240, check=True)


def wine_end(env):
    """Stops the prefix's Wine server, and with it whatever still runs there, and removes the prefix."""
    subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=60)
    shutil.rmtree(env["WINEPREFIX"], ignore_errors=True)
