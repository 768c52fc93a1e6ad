#!/usr/bin/python3
"""The record list of a custom form with 12 fields and 50 000 records (offscreen): build the
dialog and paint its first screen, against `sqlite3` running the same SELECT with json_extract
of the same cells on the same file (whole processes through timing.compare, and the dialog's
in-process first screen next to the sqlite3 process time); then the time to paint a screen
while scrolling through every record."""
import json
import os
import random
import sqlite3
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare, time_once  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

RUNS = 5
RECORDS = 50000
FIELDS = [("姓名", "text", ""), ("电话", "text", ""), ("住址", "textarea", ""),
          ("类别", "select", '["低保", "五保", "残疾", "其他"]'), ("性别", "radio", '["男", "女"]'),
          ("帮扶", "checkbox", '["医疗", "教育", "住房", "就业"]'), ("走访日期", "date", ""),
          ("时间", "time", ""), ("照片", "image", ""), ("情况", "textarea", ""),
          ("网格员", "text", ""), ("备注", "text", "")]


def fill(db):
    random.seed(7)
    con = sqlite3.connect(db)
    con.execute("INSERT INTO custom_forms (id, form_name, created_at, updated_at) "
                "VALUES (1, '入户走访', '2026-01-01 08:00:00', '2026-01-01 08:00:00')")
    for i, (name, kind, options) in enumerate(FIELDS, start=1):
        con.execute("INSERT INTO custom_form_fields (id, form_id, field_name, field_type, "
                    "options_json, sort_order) VALUES (?, 1, ?, ?, ?, ?)", (i, name, kind, options, i))
    rows = []
    for n in range(RECORDS):
        record = {"1": f"居民{n:05d}", "2": f"138{n:08d}", "3": f"第{n % 40}组{n % 200}号",
                  "4": random.choice(["低保", "五保", "残疾", "其他"]), "5": random.choice(["男", "女"]),
                  "6": random.sample(["医疗", "教育", "住房", "就业"], 2),
                  "7": f"2026-{n % 12 + 1:02d}-{n % 28 + 1:02d}", "8": f"{n % 24:02d}:{n % 60:02d}",
                  "9": f"custom_form_files/{1700000000 + n}_9_0_{1000 + n % 9000}.jpg",
                  "10": "家中情况良好，已落实帮扶措施。" * (1 + n % 3), "11": f"网格员{n % 30:02d}",
                  "12": ""}
        rows.append((json.dumps(record, ensure_ascii=False, separators=(", ", ": ")),
                     f"2026-02-{n % 28 + 1:02d} 10:00:00"))
    con.executemany("INSERT INTO custom_form_data (form_id, data_json, submit_user, submit_time, "
                    "updated_time) VALUES (1, ?, 'admin', ?, ?)", [(d, t, t) for d, t in rows])
    con.commit()
    con.close()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "-j2", "--target", "helintong-cli",
                    "forms_list_bench"], check=True, stdout=subprocess.DEVNULL)
    cli = os.path.join(build, "bin", "helintong-cli")
    page = os.path.join(build, "bench", "forms_list_bench")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    with tempfile.TemporaryDirectory() as tmp:
        data, db = new_data_folder(cli, tmp)
        fill(db)
        cells = ", ".join(f"json_extract(data_json, '$.\"{i}\"')" for i in range(1, 13))
        sql = (f"SELECT id, {cells}, submit_time FROM custom_form_data WHERE form_id = 1 "
               "ORDER BY id DESC")
        compare("custom form list first screen (12 fields, 50 000 records), whole process vs "
                "sqlite3 same SELECT with json_extract", [page, data, "1"], ["sqlite3", db, sql],
                env=env)
        firsts, scrolls = [], []
        out = ""
        for _ in range(RUNS):
            out = subprocess.run([page, data, "1", "--scroll"], check=True, capture_output=True,
                                 text=True, env=env).stdout
            for line in out.splitlines():
                parts = line.split()
                if parts[0] == "first_screen_ms":
                    firsts.append(float(parts[1]))
                if parts[0] == "scroll_screen_ms":
                    scrolls.append(float(parts[2]))
        ref = statistics.median(time_once(["sqlite3", db, sql]) for _ in range(RUNS)) * 1000
        print(out.strip())
        print(f"in-process first screen {statistics.median(firsts):.1f} ms vs sqlite3 process "
              f"{ref:.1f} ms (ratio {statistics.median(firsts) / ref:.2f}); a screen while "
              f"scrolling: median {statistics.median(scrolls):.1f} ms")


if __name__ == "__main__":
    main()
