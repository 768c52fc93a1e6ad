#!/usr/bin/python3
"""Smart import against the register import, through `helintong-cli`: a 50 000-row resident
workbook (xlsx, written by xlsxwriter) into a table of 100 000 residents, `smart-import FILE`
(the register guessed, the columns mapped, every ID number and phone checked) against
`import 居民信息 FILE` of the same file, each run from a fresh copy of the same database.
Goal: smart import within 1.5x of the register import. Prints medians and ratios, CPU beside
wall."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare  # noqa: E402
from data_folder import new_data_folder  # noqa: E402
from bench_import_export import GROUPS, RESIDENTS, make_rows, write_inputs  # noqa: E402


WEIGHTS = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]


def with_valid_id_numbers(rows):
    """The rows with ID numbers of the real form (real birth dates, check digits), as a
    village's register mostly holds: each valid number costs the full check."""
    for i, row in enumerate(rows, start=1):
        body = "410101%04d%02d%02d%03d" % (1940 + i % 70, 1 + i % 12, 1 + i % 28, i % 997)
        row[1] = body + "10X98765432"[sum(int(d) * w for d, w in zip(body, WEIGHTS)) % 11]
    return rows


def main():
    cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli")
    with tempfile.TemporaryDirectory() as tmp:
        xlsx, _ = write_inputs(tmp, with_valid_id_numbers(make_rows(50000)))
        data, db = new_data_folder(cli, tmp, GROUPS)
        subprocess.run(["sqlite3", db], input=RESIDENTS.encode(), check=True)
        full_db = os.path.join(tmp, "full.db")
        shutil.copy(db, full_db)

        def fresh(*command):
            return ["sh", "-c",
                    'cp "$0" "$1" && exe="$2" && dir="$3" && shift 3 && "$exe" --data-dir "$dir" "$@"',
                    full_db, db, cli, data] + list(command)

        smart = fresh("smart-import", xlsx)
        register = fresh("import", "居民信息", xlsx)
        for name, command in [("smart import", smart), ("register import", register)]:
            out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
            print(f"{name} result:", out.strip().replace("\n", " ")[-160:])
        compare("smart-import of a 50 000-row resident xlsx into 100 000 residents vs "
                "the register import of the same file", smart, register, runs=5)


if __name__ == "__main__":
    main()
