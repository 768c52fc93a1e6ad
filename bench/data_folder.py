"""A data folder for a benchmark: made by `helintong-cli init`, then filled by an SQL script."""
import os
import subprocess


def new_data_folder(cli, parent, sql=None):
    """Makes parent/data with `helintong-cli init` and runs sql (a script for sqlite3) on its
    database when given. Returns the folder and the database path."""
    data = os.path.join(parent, "data")
    subprocess.run([cli, "--data-dir", data, "init"], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    db = os.path.join(data, "village.db")
    if sql:
        subprocess.run(["sqlite3", db], input=sql.encode(), check=True)
    return data, db


# The 41 registers the large-village benchmarks fill with 10 000 rows each.
REGISTER_TABLES = ["active_soldier", "children", "contract", "death_report",
                   "development_targets", "disabled", "dispute", "duty_schedule",
                   "elderly", "elderly_cancellation", "employment", "family_relations",
                   "financial_records", "fixed_asset", "fund", "homestead",
                   "household", "land_contract", "low_income", "military_enlistment",
                   "monitor_household", "moved_out_children", "party_member",
                   "pension", "poverty_alleviation", "public_welfare", "resource",
                   "safe_housing", "special_industry", "special_support", "student",
                   "temporary_assistance", "todo_list", "two_committee", "veteran",
                   "village_groups", "village_report", "villager_rep", "yulu_plan",
                   "custom_form_fields", "custom_form_data"]


def register_tables(conn):
    """The 41 register tables, in their fixed order, as they stand in the database."""
    tables = {name for (name,) in
              conn.execute("SELECT name FROM sqlite_master WHERE type = 'table'")}
    registers = [t for t in REGISTER_TABLES if t in tables]
    assert len(registers) == 41, len(registers)
    return registers
