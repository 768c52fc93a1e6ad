#!/usr/bin/python3
"""A sub-account's sync cycle on loopback against a master of 100 000 residents and 41 further
tables of 10 000 rows: a cycle in which the master sends every table (the mirror already holds
them all, so only the transfer and the comparison remain) against a cycle in which nothing
changed (every table answered "unchanged"), alternating, in one run; then one changed resident.
Figures are whole processes: the client's `helintong-cli sync pull` (wall and CPU) and the
master's CPU for that cycle (from /proc).   bench/bench_sync_client.py [BUILD_DIR]"""
import json
import os
import resource
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from data_folder import new_data_folder, register_tables  # noqa: E402

KEY = "bench-key"
RUNS = 5


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def fill_master(db):
    conn = sqlite3.connect(db)
    registers = register_tables(conn)

    def fill(table, rows):
        columns = [(r[1], r[2].upper()) for r in conn.execute(f"PRAGMA table_info({table})")
                   if r[1] != "id"]
        names = ", ".join(["id"] + [c for c, _ in columns])
        marks = ", ".join("?" * (len(columns) + 1))

        def value(column, kind, i):
            if "INT" in kind:
                return i % 50
            if column == "sync_stamp":
                return "2026-01-01 08:00:00"
            return f"{column}{i}"
        conn.executemany(f"INSERT INTO {table} ({names}) VALUES ({marks})",
                         ([i] + [value(c, k, i) for c, k in columns] for i in range(1, rows + 1)))
    fill("resident", 100000)
    for table in registers:
        fill(table, 10000)
    conn.commit()
    conn.close()


def cpu_of(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cycle(cli, client, server_pid):
    """Wall, client CPU, master CPU and the JSON report of one `sync pull`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    master_before = cpu_of(server_pid)
    start = time.perf_counter()
    out = subprocess.run([cli, "--data-dir", client, "sync", "pull", "--user", "clerk"],
                         check=True, capture_output=True).stdout
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    report = json.loads([line for line in out.splitlines() if line.startswith(b"{")][0])
    return wall, cpu, cpu_of(server_pid) - master_before, report


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build")
    cli = os.path.join(build, "bin", "helintong-cli")
    with tempfile.TemporaryDirectory() as work:
        master, master_db = new_data_folder(cli, os.path.join(work, "master"))
        subprocess.run([cli, "--data-dir", master, "sync-secret", "set", KEY], check=True,
                       stdout=subprocess.DEVNULL)
        fill_master(master_db)
        client, client_db = new_data_folder(cli, os.path.join(work, "client"))
        port = free_port()
        server = subprocess.Popen([cli, "--data-dir", master, "serve", "--port", str(port),
                                   "--local-only"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            server.stdout.readline()
            subprocess.run([cli, "--data-dir", client, "sync", "connect", "--master",
                            f"127.0.0.1:{port}", "--secret", KEY], check=True,
                           stdout=subprocess.DEVNULL)
            first = cycle(cli, client, server.pid)
            print(f"first cycle (empty mirror): wall {first[0]:.2f} s, client CPU {first[1]:.2f} s, "
                  f"master CPU {first[2]:.2f} s, rows inserted "
                  f"{sum(t['inserted'] for t in first[3]['tables'].values())}")
            full, unchanged = [], []
            for _ in range(RUNS):
                conn = sqlite3.connect(client_db)
                conn.execute("DELETE FROM sync_etags")  # the client forgets its tags: all is sent
                conn.commit()
                conn.close()
                full.append(cycle(cli, client, server.pid))
                unchanged.append(cycle(cli, client, server.pid))
                assert full[-1][3]["tables"] == {} and unchanged[-1][3]["transferred"] == []
            for name, runs in (("full transfer", full), ("nothing changed", unchanged)):
                print(f"{name:16s} median wall {statistics.median(r[0] for r in runs) * 1000:8.0f} ms, "
                      f"client CPU {statistics.median(r[1] for r in runs) * 1000:7.0f} ms, "
                      f"master CPU {statistics.median(r[2] for r in runs) * 1000:7.0f} ms")
            walls = [u[0] / f[0] for f, u in zip(full, unchanged)]
            cpus = [(u[1] + u[2]) / (f[1] + f[2]) for f, u in zip(full, unchanged)]
            print(f"nothing changed / full transfer: wall median {statistics.median(walls):.3f}, "
                  f"CPU (client + master) median {statistics.median(cpus):.3f}")
            conn = sqlite3.connect(master_db)
            conn.execute("UPDATE resident SET phone = 'changed' WHERE id = 5")
            conn.commit()
            conn.close()
            one = cycle(cli, client, server.pid)
            print(f"one changed resident: transferred {one[3]['transferred']}, "
                  f"updated {one[3]['tables'].get('resident', {}).get('updated')}, "
                  f"wall {one[0] * 1000:.0f} ms, client CPU {one[1] * 1000:.0f} ms, "
                  f"master CPU {one[2] * 1000:.0f} ms")
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
