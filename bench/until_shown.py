#!/usr/bin/python3
"""Runs a GUI program until it reports on stderr that its first dialog is on screen, then ends
it. Used by the start-up benchmark so that both programs are timed to the same moment.
usage: until_shown.py COMMAND [ARG ...]"""
import os
import signal
import subprocess
import sys

MARKER = "登录对话框已显示".encode()

proc = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                        start_new_session=True)
for line in proc.stderr:
    if MARKER in line:
        break
os.killpg(proc.pid, signal.SIGKILL)
proc.wait()
