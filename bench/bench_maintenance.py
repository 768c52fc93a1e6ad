#!/usr/bin/python3
"""Data maintenance through `helintong-cli` on a large village: 100 000 residents and 10 000 rows
in every other register.
(a) `export-all` (every enabled module into one workbook) against openpyxl (write-only) writing
    the same sheets from the same SELECTs;
(b) `import-backup` of the app's JSON backup of the same data (with its safety copy) against a
    Python script that loads the JSON with the `json` module and inserts with `executemany`, one
    transaction per table.
Every import starts from a fresh copy of the database. Prints medians, ratios and peak memory."""
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, peak_kb  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

RESIDENTS = 100000
REGISTER_ROWS = 10000

OPENPYXL_EXPORT = r"""
import json, sqlite3, sys, openpyxl
db, out, sheets = sys.argv[1], sys.argv[2], json.load(open(sys.argv[3], encoding='utf-8'))
conn = sqlite3.connect(db)
wb = openpyxl.Workbook(write_only=True)
for name, header, sql in sheets:
    ws = wb.create_sheet(name[:31])
    ws.append(header)
    for row in conn.execute(sql):
        ws.append(['' if v is None else str(v) for v in row[1:]])
wb.save(out)
"""

JSON_IMPORT = r"""
import json, sqlite3, sys
db, path = sys.argv[1], sys.argv[2]
backup = json.load(open(path, encoding='utf-8'))
conn = sqlite3.connect(db)
for table, rows in backup['tables'].items():
    known = [r[1] for r in conn.execute('PRAGMA table_info("%s")' % table)]
    if not known or not rows:
        continue
    columns = [c for c in rows[0] if c in known]
    with conn:
        conn.execute('DELETE FROM "%s"' % table)
        conn.executemany('INSERT OR REPLACE INTO "%s" (%s) VALUES (%s)' % (
            table, ', '.join('"%s"' % c for c in columns), ', '.join('?' * len(columns))),
            [tuple(r.get(c) for c in columns) for r in rows])
"""


def registers(db):
    """Business tables (those with a change stamp) and their data columns."""
    conn = sqlite3.connect(db)
    tables = {}
    for (name,) in conn.execute("SELECT name FROM sqlite_master WHERE type = 'table' "
                                "AND sql LIKE '%sync_stamp%' ORDER BY name"):
        tables[name] = [r[1] for r in conn.execute('PRAGMA table_info("%s")' % name)
                        if r[1] not in ("id", "owner", "sync_stamp", "create_time", "update_time")]
    return tables


def fill(db, tables):
    conn = sqlite3.connect(db)
    with conn:
        for table, columns in tables.items():
            count = RESIDENTS if table == "resident" else REGISTER_ROWS
            values = ", ".join("'%s' || i" % c for c in columns)
            conn.execute(
                'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) '
                'INSERT INTO "%s" (id, %s, owner, sync_stamp) SELECT i, %s, \'admin\', '
                "'2026-01-01 00:00:00' FROM n" % (count, table, ", ".join(columns), values))


def write_backup(db, tables, path):
    conn = sqlite3.connect(db)
    conn.row_factory = sqlite3.Row
    data = {"type": "village_full_backup", "backup_time": "2026-12-01 08:00:00",
            "version": "2.0", "tables": {}}
    for table in tables:
        data["tables"][table] = [dict(r) for r in conn.execute('SELECT * FROM "%s"' % table)]
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False)


def sheet_specs(cli, data, workbook):
    """(sheet name, header, SELECT) of every sheet of our workbook, for the reference."""
    with zipfile.ZipFile(workbook) as z:
        names = re.findall(r'<sheet name="([^"]+)"', z.read("xl/workbook.xml").decode())
    specs = []
    for name in names:
        sql = subprocess.run([cli, "--data-dir", data, "list", name, "--sql"], check=True,
                             capture_output=True, text=True).stdout.strip()
        header = subprocess.run([cli, "--data-dir", data, "list", name], check=True,
                                capture_output=True, text=True).stdout.split("\n")[0].split("\t")[1:]
        specs.append([name, header, sql])
    return specs


def main():
    cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli")
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp)
        tables = registers(db)
        fill(db, tables)
        base = os.path.join(tmp, "base.db")
        subprocess.run(["cp", db, base], check=True)
        print(f"{len(tables)} register tables, {RESIDENTS} residents, {REGISTER_ROWS} rows each")

        out = os.path.join(tmp, "out")
        os.makedirs(out)
        ours_export = ["sh", "-c", 'rm -f "$2"/*.xlsx; exec "$0" --data-dir "$1" export-all "$2"',
                       cli, data, out]
        subprocess.run(ours_export, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        workbook = os.path.join(out, os.listdir(out)[0])
        specs = os.path.join(tmp, "sheets.json")
        with open(specs, "w", encoding="utf-8") as f:
            json.dump(sheet_specs(cli, data, workbook), f, ensure_ascii=False)
        ref_export = ["/usr/bin/python3", "-c", OPENPYXL_EXPORT, db, os.path.join(tmp, "ref.xlsx"),
                      specs]
        compare("(a) export-all vs openpyxl write-only", ours_export, ref_export, runs=3)
        print(f"  peak memory ours: {peak_kb(ours_export) / 1024:.1f} MB, "
              f"openpyxl: {peak_kb(ref_export) / 1024:.1f} MB")

        backup = os.path.join(tmp, "data.json")
        write_backup(base, tables, backup)
        print(f"  backup JSON: {os.path.getsize(backup) / 1048576:.1f} MB")
        ref_db = os.path.join(tmp, "ref.db")
        ours_import = ["sh", "-c", 'cp "$0" "$1" && rm -f "$2"/village.db.before_* && '
                       'exec "$3" --data-dir "$2" import-backup "$4"', base, db, data, cli, backup]
        ref_import = ["sh", "-c", 'cp "$0" "$1" && exec /usr/bin/python3 -c "$2" "$1" "$3"',
                      base, ref_db, JSON_IMPORT, backup]
        compare("(b) import-backup vs json + executemany", ours_import, ref_import, runs=3)
        print(f"  peak memory ours: {peak_kb(ours_import) / 1024:.1f} MB, "
              f"python: {peak_kb(ref_import) / 1024:.1f} MB")


if __name__ == "__main__":
    main()
