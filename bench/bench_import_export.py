#!/usr/bin/python3
"""Register import and export through `helintong-cli`.
(a) importing a 50 000-row resident workbook into an empty table and into a table of 100 000
    residents, against `sqlite3 .import` of the same rows as CSV into the same database;
(b) exporting 100 000 residents to xlsx, against openpyxl (write-only) writing the same rows read
    from the same database;
(c) importing CSV files of 10 000, 100 000 and 300 000 rows into an empty table, against
    `sqlite3 .import` of the same file: the time per row and the peak memory should stay flat.
Every run starts from a fresh copy of the database. Prints medians, ratios and peak memory."""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, peak_kb  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

LABELS = ["姓名", "身份证号", "性别", "出生年月", "联系电话", "门牌号", "与户主关系", "家庭人数",
          "网格员", "所属组", "开户行", "银行卡号"]

GROUPS = """
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO village_groups (id, group_name) SELECT i, '第' || i || '组' FROM n;
CREATE TABLE resident_csv (name TEXT, idcard TEXT, gender TEXT, birth_date TEXT, phone TEXT,
  house_no TEXT, relation TEXT, family_count TEXT, grid_worker TEXT, group_name TEXT,
  bank_name TEXT, bank_card TEXT);
"""

RESIDENTS = """
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO resident (name, idcard, gender, birth_date, phone, house_no, relation, family_count,
                      grid_worker, group_id, bank_name, bank_card, owner, sync_stamp)
SELECT '居民' || i, printf('1101011990%08d', i), CASE i % 2 WHEN 0 THEN '女' ELSE '男' END,
       printf('19%02d-%02d-%02d', 40 + i % 60, 1 + i % 12, 1 + i % 28), printf('138%08d', i),
       (i / 4) || '号', CASE i % 4 WHEN 0 THEN '户主' ELSE '子女' END, '4',
       printf('网格员%02d', i % 100), CAST(i % 11 AS TEXT), '农商银行', printf('6217%012d', i),
       'admin', '2026-01-01 00:00:00'
FROM n;
COMMIT;
"""

# The export reference: the page's SELECT (from `list --sql`), written as text under the same
# header.
OPENPYXL_EXPORT = r"""
import sqlite3, sys, openpyxl
db, out, sql = sys.argv[1], sys.argv[2], sys.argv[3]
labels = sys.argv[4].split(',')
conn = sqlite3.connect(db)
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet('居民信息')
ws.append(labels)
for row in conn.execute(sql):
    ws.append(['' if v is None else str(v) for v in row[1:]])
wb.save(out)
"""


def make_rows(count):
    rows = []
    for i in range(1, count + 1):
        rows.append(["新居民%d" % i, "4101011985%08d" % i, "男" if i % 2 else "女",
                     "1985-%02d-%02d" % (1 + i % 12, 1 + i % 28), "139%08d" % i, "%d号" % (i // 3),
                     "户主" if i % 3 == 0 else "子女", "3", "网格员%02d" % (i % 50),
                     "第%d组" % (1 + i % 10), "信用社", "6228%012d" % i])
    return rows


SCALE_ROWS = [10000, 100000, 300000]


def write_csv(path, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(LABELS)
        writer.writerows(rows)


def write_inputs(tmp, rows):
    xlsx = os.path.join(tmp, "rows.xlsx")
    script = ("import json, sys, xlsxwriter\n"
              "rows = json.load(open(sys.argv[2], encoding='utf-8'))\n"
              "book = xlsxwriter.Workbook(sys.argv[1])\n"
              "ws = book.add_worksheet('居民信息')\n"
              "for r, row in enumerate(rows):\n"
              "    ws.write_row(r, 0, row)\n"
              "book.close()\n")
    import json
    rows_json = os.path.join(tmp, "rows.json")
    with open(rows_json, "w", encoding="utf-8") as f:
        json.dump([LABELS] + rows, f, ensure_ascii=False)
    subprocess.run(["/usr/bin/python3", "-c", script, xlsx, rows_json], check=True)
    csv_path = os.path.join(tmp, "rows.csv")
    write_csv(csv_path, rows)
    return xlsx, csv_path


def main():
    cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli")
    with tempfile.TemporaryDirectory() as tmp:
        rows = make_rows(50000)
        xlsx, csv_path = write_inputs(tmp, rows)
        data, db = new_data_folder(cli, tmp, GROUPS)
        empty_db = os.path.join(tmp, "empty.db")
        full_db = os.path.join(tmp, "full.db")
        shutil.copy(db, empty_db)
        subprocess.run(["sqlite3", db], input=RESIDENTS.encode(), check=True)
        shutil.copy(db, full_db)
        ref_db = os.path.join(tmp, "ref.db")

        def ours_import(base, table_file=xlsx):
            return ["sh", "-c", 'cp "$0" "$1" && "$2" --data-dir "$3" import 居民信息 "$4"',
                    base, db, cli, data, table_file]

        def ref_import(base, table_file=csv_path):
            return ["sh", "-c", 'cp "$0" "$1" && sqlite3 "$1" ".import --csv --skip 1 $2 resident_csv"',
                    base, ref_db, table_file]

        check = subprocess.run(ours_import(empty_db), check=True, capture_output=True,
                               text=True).stdout
        print("import result:", check.strip()[:80])
        for name, base in [("empty table", empty_db), ("100 000 residents", full_db)]:
            compare(f"(a) import 50 000-row xlsx into {name} vs sqlite3 .import of the CSV",
                    ours_import(base), ref_import(base), runs=5)
            print(f"  peak memory ours: {peak_kb(ours_import(base)) / 1024:.1f} MB, "
                  f"sqlite3: {peak_kb(ref_import(base)) / 1024:.1f} MB")

        shutil.copy(full_db, db)
        out_ours = os.path.join(tmp, "ours.xlsx")
        out_ref = os.path.join(tmp, "ref.xlsx")
        ours_export = [cli, "--data-dir", data, "export", "居民信息", out_ours]
        sql = subprocess.run([cli, "--data-dir", data, "list", "居民信息", "--sql"], check=True,
                             capture_output=True, text=True).stdout.strip()
        header_csv = os.path.join(tmp, "header.csv")
        subprocess.run([cli, "--data-dir", data, "export", "居民信息", header_csv], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(header_csv, encoding="utf-8-sig") as f:
            header = f.readline().strip()
        ref_export = ["/usr/bin/python3", "-c", OPENPYXL_EXPORT, db, out_ref, sql, header]
        compare("(b) export 100 000 residents to xlsx vs openpyxl write-only", ours_export,
                ref_export, runs=3)
        print(f"  peak memory ours: {peak_kb(ours_export) / 1024:.1f} MB, "
              f"openpyxl: {peak_kb(ref_export) / 1024:.1f} MB")

        for count in SCALE_ROWS:
            table = os.path.join(tmp, f"scale{count}.csv")
            write_csv(table, make_rows(count))
            ours = compare(f"(c) import {count} CSV rows into an empty table vs sqlite3 .import",
                           ours_import(empty_db, table), ref_import(empty_db, table), runs=5)
            print(f"  ours per 1000 rows: CPU {ours['cpu'] * 1e6 / count:.1f} ms, wall "
                  f"{ours['wall'] * 1e6 / count:.1f} ms; peak memory ours: "
                  f"{peak_kb(ours_import(empty_db, table)) / 1024:.1f} MB, sqlite3: "
                  f"{peak_kb(ref_import(empty_db, table)) / 1024:.1f} MB")
            os.remove(table)


if __name__ == "__main__":
    main()
