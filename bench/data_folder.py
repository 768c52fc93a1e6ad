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
