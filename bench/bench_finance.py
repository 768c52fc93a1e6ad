#!/usr/bin/python3
"""The ledger page for a quarter with 200 000 entries in the table (about 20 000 in the quarter),
offscreen: the page opened on the month and switched to the quarter, against `sqlite3` running
the same SELECT and the two SUMs on the same file. Whole processes through timing.compare, and
the page's in-process step times, wall and CPU (medians), next to the sqlite3 process's."""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, run_once  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

RUNS = 5
DATE = "2025-05-15"  # its quarter holds a tenth of the entries
FILL = """
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999)
INSERT INTO financial_records (record_date, category, item_name, amount, handler, remark, created_at)
SELECT date('2024-01-01', '+' || (i % 913) || ' days'),
       CASE WHEN i % 3 = 0 THEN '支出' ELSE '收入' END,
       '项目' || (i % 500), (i % 100000) / 100.0 + 0.1, '经办人' || (i % 40), '', '2025-01-01 08:00:00'
FROM n;
COMMIT;
"""
QUARTER_SQL = (
    "SELECT id, record_date, category, item_name, amount, handler, remark FROM financial_records "
    "WHERE record_date BETWEEN '2025-04-01' AND '2025-06-30' ORDER BY record_date DESC, id DESC;"
    "SELECT SUM(amount) FROM financial_records WHERE record_date BETWEEN '2025-04-01' AND "
    "'2025-06-30' AND category = '收入';"
    "SELECT SUM(amount) FROM financial_records WHERE record_date BETWEEN '2025-04-01' AND "
    "'2025-06-30' AND category = '支出';")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "helintong-cli",
                    "ledger_page_bench"], check=True, stdout=subprocess.DEVNULL)
    cli = os.path.join(build, "bin", "helintong-cli")
    page = os.path.join(build, "bench", "ledger_page_bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp, FILL)
        # In turn: the page's in-process steps, then one sqlite3 process; ratios pair by pair,
        # wall against wall and CPU against CPU.
        steps, reference = {}, []
        for _ in range(RUNS):
            out = subprocess.run([page, data, DATE], check=True, capture_output=True, text=True,
                                 env=env).stdout
            for line in out.splitlines():
                parts = line.split()
                steps.setdefault(parts[0], []).append(float(parts[1]))
            reference.append(run_once(["sqlite3", db, QUARTER_SQL]))
        print(out.strip())
        for name, values in steps.items():
            kind = "CPU" if "_cpu_" in name else "wall"
            ref_ms = [r[1 if kind == "CPU" else 0] * 1000 for r in reference]
            ratios = [v / r for v, r in zip(values, ref_ms) if r > 0]
            print(f"  page {name} median {statistics.median(values):.1f} ms; sqlite3 process "
                  f"(same SELECT and SUMs) {kind} median {statistics.median(ref_ms):.1f} ms; "
                  f"ratio median {statistics.median(ratios):.2f} "
                  f"(min {min(ratios):.2f}, max {max(ratios):.2f})")
        compare("ledger page for a quarter (whole process) vs sqlite3", [page, data, DATE],
                ["sqlite3", db, QUARTER_SQL], runs=RUNS, env=env)


if __name__ == "__main__":
    main()
