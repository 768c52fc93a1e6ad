#!/usr/bin/python3
"""Household derivation over 100 000 residents in 30 000 house numbers (`helintong-cli
derive-households`, the work the households page does before listing) against `sqlite3`
selecting `house_no` of all residents from the same file."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare  # noqa: E402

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


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli"
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        subprocess.run([cli, "--data-dir", data, "init"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        db = os.path.join(data, "village.db")
        subprocess.run(["sqlite3", db], input=FILL.encode(), check=True)
        # Households exist after the first pass, as on every later listing of the page.
        subprocess.run([cli, "--data-dir", data, "derive-households"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        compare("derive households, 100 000 residents in 30 000 house numbers vs sqlite3 SELECT house_no",
                [cli, "--data-dir", data, "derive-households"],
                ["sqlite3", db, "SELECT house_no FROM resident"])


if __name__ == "__main__":
    main()
