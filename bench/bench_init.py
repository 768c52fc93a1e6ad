#!/usr/bin/python3
"""Start-up schema check on an up-to-date database of 100 000 residents: `helintong-cli init`
against `sqlite3 village.db .schema` on the same file."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

FILL_RESIDENTS = """
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO resident (name, idcard, gender, birth_date, phone, house_no, relation, family_count,
                      grid_worker, group_id, owner, sync_stamp)
SELECT '居民' || i, printf('1101011990%08d', i), CASE i % 2 WHEN 0 THEN '女' ELSE '男' END,
       '1990-01-01', printf('138%08d', i), (i / 4) || '号', CASE i % 4 WHEN 0 THEN '户主' ELSE '子女' END,
       '4', '网格员' || (i % 20), '', 'admin', '2026-01-01 00:00:00'
FROM n;
INSERT INTO sys_user (username, password, role) VALUES ('admin', 'x', 'admin');
COMMIT;
"""


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli"
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp, FILL_RESIDENTS)
        compare("init on 100 000 residents vs sqlite3 .schema",
                [cli, "--data-dir", data, "init"], ["sqlite3", db, ".schema"])


if __name__ == "__main__":
    main()
