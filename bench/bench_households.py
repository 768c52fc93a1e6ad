#!/usr/bin/python3
"""Household derivation over 100 000 residents in 30 000 house numbers (`helintong-cli
derive-households`, the work the households page does before listing): a first derivation
against `sqlite3` selecting `house_no` of all residents from the same file, and a derivation
that finds nothing changed since the last against a first one; and the households page itself
(offscreen: derivation, listing and the first screen painted) against the same SELECT, as a
whole process and as the page's in-process time when a clerk opens it in the running program
(the font database already loaded by an earlier window)."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, time_once  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

FILL = """
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO resident (name, relation, house_no, phone)
SELECT '居民' || i, CASE WHEN i <= 30000 THEN '户主' ELSE '子女' END,
       CASE i % 3 WHEN 0 THEN (i % 30000) || '号' WHEN 1 THEN (i % 30000) || ' 号'
                  ELSE ' ' || (i % 30000) || '号 ' END,
       printf('138%08d', i)
FROM n;
COMMIT;
"""


RUNS = 9


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "helintong-cli",
                    "register_page_bench"], check=True, stdout=subprocess.DEVNULL)
    cli = os.path.join(build, "bin", "helintong-cli")
    page = os.path.join(build, "bench", "register_page_bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp, FILL)
        first = os.path.join(tmp, "first.db")
        shutil.copy(db, first)
        # Households exist after the first pass, as on every later listing of the page.
        subprocess.run([cli, "--data-dir", data, "derive-households"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        derived = os.path.join(tmp, "derived.db")
        shutil.copy(db, derived)

        def derive_from(base):  # every run on a fresh copy of base
            return ["sh", "-c", 'cp "$0" "$1" && exec "$2" --data-dir "$3" derive-households',
                    base, db, cli, data]

        compare("first derivation, 100 000 residents in 30 000 house numbers vs sqlite3 "
                "SELECT house_no", derive_from(first), ["sqlite3", db, "SELECT house_no FROM resident"])
        compare("derivation that finds nothing changed vs a first derivation",
                derive_from(derived), derive_from(first))
        shutil.copy(derived, db)
        select = ["sqlite3", db, "SELECT house_no FROM resident"]
        page_cmd = [page, data, "居户档案", "--own-page"]
        compare("households page first screen (derivation + listing + paint), whole process vs "
                "sqlite3 SELECT house_no", page_cmd, select, env=env)
        # In turn: the page's in-process time, then one sqlite3 process; ratios pair by pair.
        inside, reference = [], []
        for _ in range(RUNS):
            out = subprocess.run(page_cmd + ["--in-window"], check=True, capture_output=True,
                                 text=True, env=env).stdout
            inside += [float(line.split()[1]) for line in out.splitlines()
                       if line.startswith("first_screen_ms")]
            reference.append(time_once(select) * 1000)
        ratios = [a / b for a, b in zip(inside, reference)]
        print(f"households page in-process first screen (in the running program): median "
              f"{statistics.median(inside):.1f} ms; sqlite3 SELECT house_no process median "
              f"{statistics.median(reference):.1f} ms; ratio median {statistics.median(ratios):.2f} "
              f"(min {min(ratios):.2f}, max {max(ratios):.2f}), {RUNS} runs")


if __name__ == "__main__":
    main()
