#!/usr/bin/python3
"""The LAN sync server under load and GET /api/data of 100 000 residents against sqlite3 -json
(bench/sync/run.sh does the work)."""
import os
import subprocess
import sys


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sync", "run.sh")
    subprocess.run([script, build], check=True)


if __name__ == "__main__":
    main()
