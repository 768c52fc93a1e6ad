#!/usr/bin/python3
"""The register page on 100 000 residents and 100 000 low-income records (offscreen): (a) build
the page and paint its first screen, (b) a keyword search matching 1 % of the rows, (c) select
every row and read the counter. Each against `sqlite3` running the same SELECT into /dev/null on
the same file: whole processes through timing.compare, and the in-process step times of the
page (medians) next to the sqlite3 process time. Also the page's peak memory."""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, peak_kb, time_once  # noqa: E402
from data_folder import new_data_folder  # noqa: E402
from bench_register_listing import FILL, sql_of  # noqa: E402

RUNS = 5


def steps(cmd, env):
    """Median of each step time the page program prints over RUNS runs."""
    values = {}
    for _ in range(RUNS):
        out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
        for line in out.splitlines():
            parts = line.split()
            if parts and parts[0].endswith("_ms"):
                values.setdefault(parts[0], []).append(float(parts[1]))
    return {k: statistics.median(v) for k, v in values.items()}, out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "helintong-cli",
                    "register_page_bench"], check=True, stdout=subprocess.DEVNULL)
    cli = os.path.join(build, "bin", "helintong-cli")
    page = os.path.join(build, "bench", "register_page_bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp, FILL)
        keyword = "网格员07"
        resident_sql = sql_of(cli, data, "居民信息")
        search_sql = sql_of(cli, data, "居民信息", keyword)
        low_sql = (sql_of(cli, data, "低保户") + "; SELECT record_id, value FROM custom_data "
                   "WHERE table_name = 'low_income' AND column_key = 'custom_1735000000' ORDER BY id")

        def sqlite_median(sql):
            return statistics.median(time_once(["sqlite3", db, sql]) for _ in range(RUNS)) * 1000

        compare("(a) 居民信息 page first screen, whole process vs sqlite3 same SELECT",
                [page, data, "居民信息"], ["sqlite3", db, resident_sql], env=env)
        compare("(a) 低保户 page first screen (custom column, supporters), whole process vs sqlite3",
                [page, data, "低保户"], ["sqlite3", db, low_sql], env=env)

        med, out = steps([page, data, "居民信息", "--keyword", keyword, "--select-all"], env)
        print(out.strip())
        ref_all, ref_search = sqlite_median(resident_sql), sqlite_median(search_sql)
        print(f"in-process 居民信息: first screen {med['first_screen_ms']:.1f} ms vs sqlite3 "
              f"{ref_all:.1f} ms (ratio {med['first_screen_ms'] / ref_all:.2f}); "
              f"(b) search {med['search_ms']:.1f} ms vs sqlite3 {ref_search:.1f} ms "
              f"(ratio {med['search_ms'] / ref_search:.2f}); "
              f"(c) select all + counter {med['select_all_ms']:.1f} ms")
        med, _ = steps([page, data, "低保户", "--select-all"], env)
        ref_low = sqlite_median(low_sql)
        print(f"in-process 低保户: first screen {med['first_screen_ms']:.1f} ms vs sqlite3 "
              f"{ref_low:.1f} ms (ratio {med['first_screen_ms'] / ref_low:.2f}); "
              f"select all + counter {med['select_all_ms']:.1f} ms")
        for name, cmd in [("居民信息 page, search, select all",
                           [page, data, "居民信息", "--keyword", keyword, "--select-all"]),
                          ("低保户 page, select all", [page, data, "低保户", "--select-all"])]:
            os.environ["QT_QPA_PLATFORM"] = "offscreen"
            print(f"peak memory {name}: {peak_kb(cmd) / 1024:.1f} MB")


if __name__ == "__main__":
    main()
