#!/usr/bin/python3
"""The home page on a large village (41 registers of 10 000 rows, 100 000 residents):
(a) refresh_all (cards, both charts, shortcuts, duty list) in process, against sqlite3 running
the COUNT statements of a refresh one by one (8 cards + 22 + 22 chart metrics, each as its own
statement) in one process on the same file; (b) the home page's share of the main window: the
administrator's window built (login_log.txt) and shown, then a home page built and painted in
that warm window (medians of separate processes, under one X server)."""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from data_folder import new_data_folder  # noqa: E402
from timing import run_once  # noqa: E402

RUNS = 7

# The card catalogue's tables in catalogue order (the default configuration: every card).
CARD_TABLES = ["resident", "household", "student", "elderly", "death_report", "party_member",
               "low_income", "disabled", "special_support", "monitor_household", "pension",
               "fixed_asset", "resource", "fund", "contract", "village_report", "veteran",
               "active_soldier", "dispute", "todo_list", "safe_housing", "homestead"]


def fill_sql(db):
    """100 000 residents, 30 village groups (a village has a few dozen; the groups page lists
    every group with its own row of buttons) and 10 000 rows in every other register table."""
    tables = subprocess.run(
        ["sqlite3", db, "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND EXISTS "
         "(SELECT 1 FROM pragma_table_info(m.name) WHERE name = 'sync_stamp')"],
        check=True, capture_output=True, text=True).stdout.split()
    parts = ["BEGIN;"]
    for table in tables:
        rows = {"resident": 100000, "village_groups": 30}.get(table, 10000)
        parts.append(
            f"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {rows}) "
            f"INSERT INTO {table} (owner, sync_stamp, create_time, update_time) "
            "SELECT 'admin', '2026-01-01 08:00:00', '2026-01-01 08:00:00', "
            "printf('%s-%08d', hex(randomblob(40)), i) FROM n;")
    parts.append("COMMIT;")
    return "\n".join(parts), len(tables)


def steps(cmd, env, runs=RUNS):
    values = {}
    for _ in range(runs):
        out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
        for line in out.splitlines():
            name, value = line.split()
            values.setdefault(name, []).append(float(value))
    return {k: statistics.median(v) for k, v in values.items()}


def main():
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24",
                               "/usr/bin/python3"] + sys.argv)
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "helintong-cli", "hlt_charts",
                    "home_page_bench"], check=True, stdout=subprocess.DEVNULL)
    cli = os.path.join(build, "bin", "helintong-cli")
    bench = os.path.join(build, "bench", "home_page_bench")
    env = dict(os.environ, HLT_TEST_PLUGIN_DIR=os.path.abspath(os.path.join(build, "bin")))
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp)
        sql, count = fill_sql(db)
        subprocess.run(["sqlite3", db], input=sql.encode(), check=True)
        print(f"{count} register tables filled (resident 100000 rows, the others 10000)")

        counts = ";\n".join(f"SELECT COUNT(*) FROM {t}"
                            for t in CARD_TABLES[:8] + CARD_TABLES + CARD_TABLES) + ";"
        ref = [run_once(["sqlite3", db, counts]) for _ in range(RUNS)]
        ref_wall = statistics.median(r[0] for r in ref) * 1000
        ref_cpu = statistics.median(r[1] for r in ref) * 1000
        ours = steps([bench, data, "refresh", "15"], env)
        print(f"(a) refresh_all in process: wall {ours['refresh_wall_ms']:.1f} ms, "
              f"CPU {ours['refresh_cpu_ms']:.1f} ms; sqlite3 with the 52 COUNT statements "
              f"(whole process): wall {ref_wall:.1f} ms, CPU {ref_cpu:.1f} ms; ratio wall "
              f"{ours['refresh_wall_ms'] / ref_wall:.2f}, CPU {ours['refresh_cpu_ms'] / ref_cpu:.2f}")

        window = steps([bench, data, "window"], env)
        print(f"(b) main window built and shown: wall {window['window_wall_ms']:.1f} ms, CPU "
              f"{window['window_cpu_ms']:.1f} ms (login_log.txt build "
              f"{window['login_log_build_ms']:.0f} ms); the home page built and painted in that "
              f"warm window: wall {window['home_in_window_wall_ms']:.1f} ms, CPU "
              f"{window['home_in_window_cpu_ms']:.1f} ms")
        print(f"    the home page's share: wall "
              f"{window['home_in_window_wall_ms'] / window['login_log_build_ms'] * 100:.0f} % of "
              f"the login_log.txt build, CPU "
              f"{window['home_in_window_cpu_ms'] / window['window_cpu_ms'] * 100:.0f} % of the "
              f"window's CPU")

if __name__ == "__main__":
    main()
