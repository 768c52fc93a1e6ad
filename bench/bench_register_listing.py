#!/usr/bin/python3
"""Register page listing on 100 000 rows: `helintong-cli list` (the page's query, custom values,
group names and supporters summary, printed as tab-separated text) against `sqlite3` running the
same SELECT into /dev/null on the same file. Also the listing alone (--count) and peak memory."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, peak_kb  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

FILL = """
BEGIN;
DELETE FROM resident; DELETE FROM low_income; DELETE FROM custom_data; DELETE FROM village_groups;
DELETE FROM column_config WHERE table_name = 'low_income';
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO village_groups (id, group_name) SELECT i, '第' || i || '组' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO resident (name, idcard, gender, birth_date, phone, house_no, relation, family_count,
                      grid_worker, group_id, bank_name, bank_card, owner, sync_stamp)
SELECT '居民' || i, printf('1101011990%08d', i), CASE i % 2 WHEN 0 THEN '女' ELSE '男' END,
       printf('19%02d-%02d-%02d', 40 + i % 60, 1 + i % 12, 1 + i % 28), printf('138%08d', i),
       (i / 4) || '号', CASE i % 4 WHEN 0 THEN '户主' ELSE '子女' END, '4',
       printf('网格员%02d', i % 100), CAST(i % 11 AS TEXT), '农商银行', printf('6217%012d', i),
       'admin', '2026-01-01 00:00:00'
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO low_income (name, idcard, address, level, amount, person_count, phone, approve_date,
                        cert_no, supporters, owner, sync_stamp)
SELECT '低保' || i, printf('1101011960%08d', i), (i / 3) || '号', CASE i % 3 WHEN 0 THEN 'A' ELSE 'B' END,
       '650', '2', printf('139%08d', i), '2024-05-01', printf('DB%06d', i),
       CASE i % 3 WHEN 0 THEN '[{"name": "子女' || i || '", "idcard": "", "relation": "儿子"}, {"name": "配偶", "idcard": "", "relation": "配偶"}]'
                  WHEN 1 THEN '' ELSE NULL END,
       'admin', '2026-01-01 00:00:00'
FROM n;
INSERT INTO custom_data (table_name, record_id, column_key, value)
SELECT 'low_income', id, 'custom_1735000000', '备注' || id FROM low_income;
INSERT INTO column_config (user_name, table_name, column_key, display_name, order_index, visible, is_custom)
VALUES ('admin', 'low_income', 'custom_1735000000', '备注2', 100, 1, 1);
COMMIT;
"""


def sql_of(cli, data, module, keyword=None):
    cmd = [cli, "--data-dir", data, "list", module, "--sql"]
    if keyword:
        cmd += ["--keyword", keyword]
    sql = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.strip()
    if keyword:
        literal = "'%" + keyword.replace("'", "''") + "%'"
        sql = sql.replace("?1", literal)
    return sql


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli"
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp, FILL)

        def ours(*extra):
            return [cli, "--data-dir", data, "list", *extra]

        resident_sql = sql_of(cli, data, "居民信息")
        search_sql = sql_of(cli, data, "居民信息", "网格员07")
        low_sql = (sql_of(cli, data, "低保户") + "; SELECT record_id, value FROM custom_data "
                   "WHERE table_name = 'low_income' AND column_key = 'custom_1735000000' ORDER BY id")
        matches = subprocess.run(ours("居民信息", "--keyword", "网格员07", "--count"), check=True,
                                 capture_output=True, text=True).stdout.strip()
        print(f"keyword 网格员07 matches {matches} of 100000 residents")

        compare("(a) 居民信息 100 000 rows, printed vs sqlite3 same SELECT",
                ours("居民信息"), ["sqlite3", db, resident_sql])
        compare("(a') 居民信息 listing only (--count) vs sqlite3 same SELECT",
                ours("居民信息", "--count"), ["sqlite3", db, resident_sql])
        compare("(b) 居民信息 keyword search (1 %) vs sqlite3 same SELECT",
                ours("居民信息", "--keyword", "网格员07"), ["sqlite3", db, search_sql])
        compare("(c) 低保户 100 000 rows + custom column + supporters vs sqlite3 both SELECTs",
                ours("低保户"), ["sqlite3", db, low_sql])
        compare("(c') 低保户 listing only (--count) vs sqlite3 both SELECTs",
                ours("低保户", "--count"), ["sqlite3", db, low_sql])
        for name, cmd in [("居民信息 listing", ours("居民信息", "--count")),
                          ("低保户 listing", ours("低保户", "--count")),
                          ("sqlite3 居民信息 SELECT", ["sqlite3", db, resident_sql])]:
            print(f"peak memory {name}: {peak_kb(cmd) / 1024:.1f} MB")


if __name__ == "__main__":
    main()
