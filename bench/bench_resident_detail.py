#!/usr/bin/python3
"""Opening a resident's detail (tags looked up in every register, family by normalised house
number, moved-out children, relations, photos) in a village of 100 000 residents and 41
registers of 10 000 rows: `helintong-cli resident-detail` against `sqlite3` running the same
look-up statements on the same file."""
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

# (table, id column, name column) in the order the detail looks them up.
TAG_LOOKUPS = [
    ("children", "idcard", "name"), ("party_member", "idcard", "name"),
    ("development_targets", "id_card", "name"), ("two_committee", "idcard", "name"),
    ("villager_rep", "idcard", "name"), ("low_income", "idcard", "name"),
    ("special_support", "idcard", "name"), ("disabled", "idcard", "name"),
    ("elderly", "idcard", "name"), ("poverty_alleviation", "idcard", "name"),
    ("monitor_household", "idcard", "name"), ("public_welfare", "idcard", "name"),
    ("temporary_assistance", "idcard", "name"), ("employment", "idcard", "name"),
    ("veteran", "idcard", "name"), ("active_soldier", "idcard", "name"),
]


def fill(db):
    conn = sqlite3.connect(db)
    tables = [r[0] for r in conn.execute(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")]
    system = {"id", "owner", "sync_stamp", "create_time", "update_time"}
    registers = ["resident"] + [t for t, _, _ in TAG_LOOKUPS] + [
        "student", "yulu_plan", "moved_out_children", "family_relations", "household",
        "two_committee", "duty_schedule", "pension", "death_report", "elderly_cancellation",
        "safe_housing", "homestead", "land_contract", "military_enlistment", "fixed_asset",
        "resource", "fund", "contract", "dispute", "todo_list", "village_groups"]
    for table in dict.fromkeys(registers):
        if table not in tables:
            continue
        cols = [r[1] for r in conn.execute(f"PRAGMA table_info({table})") if r[1] not in system]
        rows = 100000 if table == "resident" else 10000
        values = []
        for c in cols:
            if c in ("name", "student", "householder", "head_name"):
                values.append(f"'人' || i")
            elif c in ("idcard", "id_card", "s_idcard", "h_idcard"):
                values.append("printf('110101%012d', i)")
            elif c == "house_no":
                values.append("(i % 30000) || '号'")
            elif c == "relation":
                values.append("CASE WHEN i <= 30000 THEN '户主' ELSE '子女' END")
            else:
                values.append("'x' || (i % 97)")
        conn.execute(f"""WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {rows})
                         INSERT INTO {table} ({', '.join(cols)}) SELECT {', '.join(values)} FROM n""")
    conn.commit()
    conn.close()


def lookup_script(resident_id, idcard, name, house_no):
    lines = [f"SELECT * FROM resident WHERE id={resident_id};"]
    for table, id_col, name_col in TAG_LOOKUPS:
        lines.append(f"SELECT 1 FROM {table} WHERE {id_col}='{idcard}' OR {name_col}='{name}' LIMIT 1;")
    lines.append(f"SELECT 1 FROM student WHERE name='{name}' LIMIT 1;")
    lines.append(f"SELECT 1 FROM yulu_plan WHERE s_idcard='{idcard}' OR h_idcard='{idcard}' LIMIT 1;")
    lines.append("SELECT id, name, idcard, gender, relation, phone, house_no FROM resident ORDER BY id;")
    lines.append(f"SELECT * FROM moved_out_children WHERE household_id='{resident_id}' ORDER BY id;")
    lines.append(f"SELECT * FROM family_relations WHERE household_id_1='{resident_id}' "
                 f"OR household_id_2='{resident_id}' ORDER BY id;")
    lines.append(f"SELECT * FROM id_card_photos WHERE resident_id={resident_id} ORDER BY id DESC LIMIT 1;")
    return "\n".join(lines) + "\n"


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli"
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp)
        fill(db)
        # A person found in no register by ID number: every look-up scans its table to the end.
        resident_id = 99999
        script = os.path.join(tmp, "lookups.sql")
        with open(script, "w") as f:
            f.write(lookup_script(resident_id, "nobody", "nobody", f"{resident_id % 30000}号"))
        compare("resident detail look-ups (100 000 residents, 10 000-row registers) vs sqlite3",
                [cli, "--data-dir", data, "resident-detail", str(resident_id)],
                ["sh", "-c", f"sqlite3 {db} < {script}"])


if __name__ == "__main__":
    main()
