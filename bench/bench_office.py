#!/usr/bin/python3
"""xlsx reading and writing of a 100 000-row x 12-column resident workbook: our reader
(`bench_office read`) against openpyxl in read-only mode, and our writer (`bench_office
write`) against openpyxl in write-only mode, with the peak memory of ours. Then `read-table`
(rows printed as JSON) against the reader alone and against openpyxl, and over workbooks and
CSV files of 10 000, 100 000 and 300 000 rows against the reader alone and Python's csv module:
time should grow with the rows, memory stay flat."""
import csv
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from timing import compare, peak_kb  # noqa: E402

ROWS = 100000
SCALE_ROWS = [10000, 100000, 300000]
RUNS = 5
PYTHON_CSV = ("import csv, sys\n"
              "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
              "    for row in csv.reader(f):\n"
              "        pass\n")


def write_csv(path, count):
    with open(path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["姓名", "身份证号", "性别", "出生年月", "联系电话", "门牌号", "与户主关系",
                         "家庭人数", "网格员", "所属组", "开户行", "银行卡号"])
        for i in range(1, count + 1):
            writer.writerow(["居民%d" % i, "1101011990%08d" % i, "男" if i % 2 else "女",
                             "1985-%02d-%02d" % (1 + i % 12, 1 + i % 28), "139%08d" % i,
                             "%d号" % (i // 3), "户主" if i % 3 == 0 else "子女", "3",
                             "网格员%02d" % (i % 50), "第%d组" % (1 + i % 10), "信用社",
                             "6228%012d" % i])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "--target", "bench_office", "helintong-cli", "-j2"],
                   check=True, stdout=subprocess.DEVNULL)
    ours = os.path.join(build, "bench", "bench_office")
    cli = os.path.join(build, "bin", "helintong-cli")
    ref = os.path.join(here, "office", "openpyxl_bench.py")
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "residents.xlsx")
        subprocess.run(["/usr/bin/python3", os.path.join(here, "office", "gen_residents.py"), book,
                        str(ROWS)], check=True)
        compare("xlsx read 100 000 x 12 vs openpyxl read_only", [ours, "read", book],
                ["/usr/bin/python3", ref, "read", book], runs=RUNS)
        print("  our reader's peak memory: %.0f MB" % (peak_kb([ours, "read", book]) / 1024))
        out = os.path.join(tmp, "ours.xlsx")
        compare("xlsx write 100 000 x 12 vs openpyxl write_only", [ours, "write", out, str(ROWS)],
                ["/usr/bin/python3", ref, "write", os.path.join(tmp, "ref.xlsx"), str(ROWS)], runs=RUNS)
        print("  our writer's peak memory: %.0f MB" % (peak_kb([ours, "write", out, str(ROWS)]) / 1024))
        compare("read-table 100 000 x 12 xlsx (JSON printed) vs openpyxl read_only",
                [cli, "read-table", book], ["/usr/bin/python3", ref, "read", book], runs=RUNS)
        for count in SCALE_ROWS:
            sized = book
            if count != ROWS:
                sized = os.path.join(tmp, "residents%d.xlsx" % count)
                subprocess.run(["/usr/bin/python3", os.path.join(here, "office", "gen_residents.py"),
                                sized, str(count)], check=True)
            compare(f"read-table {count} x 12 xlsx (JSON printed) vs our reader alone",
                    [cli, "read-table", sized], [ours, "read", sized], runs=RUNS)
            print("  read-table's peak memory: %.0f MB" % (peak_kb([cli, "read-table", sized]) / 1024))
        for count in SCALE_ROWS:
            table = os.path.join(tmp, "rows%d.csv" % count)
            write_csv(table, count)
            compare(f"read-table {count} x 12 CSV vs Python's csv module", [cli, "read-table", table],
                    ["/usr/bin/python3", "-c", PYTHON_CSV, table], runs=RUNS)
            print("  read-table's peak memory: %.0f MB" % (peak_kb([cli, "read-table", table]) / 1024))


if __name__ == "__main__":
    main()
