"""The Windows shell's unit tests, cross-built (build-win/win32_tests/*.exe), run under Wine on an
Xvfb display of their own in a fresh prefix under the build tree; each program's GoogleTest result
decides. Skips (status 77) when the cross build or Wine is missing. Nothing leaves 127.0.0.1: the
resolver is asked only for loopback names."""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from xsession import XServer  # noqa: E402
from wine import SKIP, skip_without_wine, wine_boot, wine_end, wine_env  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--win-build", default=None, help="the cross build (default <source>/build-win)")
    a = ap.parse_args()
    win_build = os.path.abspath(a.win_build or os.path.join(a.source, "build-win"))
    programs = sorted(glob.glob(os.path.join(win_build, "win32_tests", "*.exe")))
    if not programs:
        print("win_units: skipped, no cross-built tests in %s/win32_tests" % win_build)
        sys.exit(SKIP)
    skip_without_wine("win_units")

    work = tempfile.mkdtemp(prefix="win-units-", dir=win_build)
    xs = XServer("1280x1024x24")
    env = wine_env(win_build, "wineprefix-units-", xs.display)
    failed = []
    try:
        wine_boot(env)
        for exe in programs:
            name = os.path.basename(exe)
            r = subprocess.run(["wine", exe], env=env, cwd=work, capture_output=True, text=True, timeout=240)
            out = r.stdout.replace("\r", "")
            passed = [l for l in out.splitlines() if l.startswith("[  PASSED  ]") or l.startswith("[  FAILED  ]")]
            print("%s: exit %d %s" % (name, r.returncode, "; ".join(passed)))
            if r.returncode != 0 or "[  PASSED  ]" not in out:
                failed.append(name)
                print(out[-6000:])
                print(r.stderr[-2000:])
    finally:
        wine_end(env)
        xs.close()
        shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("win_units: failed: %s" % ", ".join(failed))
        sys.exit(1)
    print("win_units: ok (%d programs)" % len(programs))


if __name__ == "__main__":
    main()
