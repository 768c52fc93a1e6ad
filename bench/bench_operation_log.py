#!/usr/bin/python3
"""The page "操作日志" on 200 000 log rows (offscreen): build the page and paint its first screen,
against `sqlite3` running the page's query (the newest 200 rows by id) on the same file: whole
processes through timing.compare, and the page's in-process time inside a warm window next to the
sqlite3 process time."""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, run_once  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

RUNS = 7
ROWS = 200_000
FILL = f"""
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {ROWS})
INSERT INTO sys_log (op_time, op_user, op_type, op_desc, op_module, op_ip, synced, source_user)
SELECT printf('2026-%02d-%02d %02d:%02d:%02d', 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 59),
       CASE WHEN i % 7 = 0 THEN 'lixiaohong' ELSE 'admin' END,
       CASE i % 4 WHEN 0 THEN '新增' WHEN 1 THEN '编辑' WHEN 2 THEN '删除' ELSE '导出' END,
       '新增居民：王建华' || i || '，门牌号 幸福路' || (i % 300) || '号',
       '居民信息', '192.168.1.' || (i % 250), 1,
       CASE WHEN i % 7 = 0 THEN 'lixiaohong' ELSE '' END
FROM n;
"""
QUERY = ("SELECT op_time, op_user, op_type, op_desc, op_module, op_ip, source_user "
         "FROM sys_log ORDER BY id DESC LIMIT 200")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "helintong-cli",
                    "operation_log_bench"], check=True, stdout=subprocess.DEVNULL)
    cli = os.path.join(build, "bin", "helintong-cli")
    page = os.path.join(build, "bench", "operation_log_bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp, FILL)
        compare(f"操作日志 page first screen on {ROWS} rows, whole process vs sqlite3 same query",
                [page, data], ["sqlite3", db, QUERY], runs=RUNS, env=env)
        # In turn: the page's in-process time inside a warm window (the start of Qt and of its
        # first window excluded), then one sqlite3 process; ratios pair by pair.
        walls, cpus, ref_walls, ref_cpus = [], [], [], []
        for _ in range(RUNS):
            out = subprocess.run([page, data, "--in-window"], check=True, capture_output=True,
                                 text=True, env=env).stdout.split()
            walls.append(float(out[1]))
            cpus.append(float(out[3]))
            wall, cpu = run_once(["sqlite3", db, QUERY])
            ref_walls.append(wall * 1000)
            ref_cpus.append(cpu * 1000)

        def ratio(ours, ref):
            return statistics.median(a / b for a, b in zip(ours, ref))

        print(f"in a warm window (Qt start excluded): page built and painted wall "
              f"{statistics.median(walls):.1f} ms, CPU {statistics.median(cpus):.1f} ms; sqlite3 "
              f"process wall {statistics.median(ref_walls):.1f} ms, CPU "
              f"{statistics.median(ref_cpus):.1f} ms; ratio wall {ratio(walls, ref_walls):.2f}, "
              f"CPU {ratio(cpus, ref_cpus):.2f}, {RUNS} runs")

if __name__ == "__main__":
    main()
