#!/usr/bin/python3
"""Start-up time up to the login dialog against a minimal Qt program that shows one dialog
(empty, then with Chinese text), both timed until they report their dialog on screen, under
one X server (started with xvfb-run when there is no display)."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare  # noqa: E402


def main():
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24",
                               "/usr/bin/python3"] + sys.argv)
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "helintong", "helintong-cli",
                    "minimal_dialog"], check=True, stdout=subprocess.DEVNULL)
    here = os.path.dirname(os.path.abspath(__file__))
    until_shown = ["/usr/bin/python3", os.path.join(here, "until_shown.py")]
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, APPDATA=data, XDG_RUNTIME_DIR=os.path.join(data, "run"),
                   XDG_CONFIG_HOME=os.path.join(data, "config"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        cli = os.path.join(build, "bin", "helintong-cli")
        # An administrator exists, so the login form (not the first-administrator form) opens.
        subprocess.run([cli, "init"], env=env, check=True, capture_output=True)
        subprocess.run([cli, "user", "add", "admin", "--role", "admin"], input=b"bench-pw\n",
                       env=env, check=True, capture_output=True)
        ours = until_shown + [os.path.join(build, "bin", "helintong")]
        minimal = until_shown + [os.path.join(build, "bench", "minimal_dialog")]
        # A start takes some 60 ms on a machine whose two cores the X server shares: single
        # pairs vary by a third, so the median needs many of them.
        compare("start-up to the login dialog vs a minimal Qt dialog", ours, minimal, runs=41,
                env=env)
        compare("start-up to the login dialog vs a minimal Qt dialog with Chinese text", ours,
                minimal + ["--text"], runs=41, env=env)


if __name__ == "__main__":
    main()
