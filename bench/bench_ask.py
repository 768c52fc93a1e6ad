#!/usr/bin/python3
"""The assistant on a large village (100 000 residents in 30 000 house numbers, 41 further
registers of 10 000 rows whose people are residents): `helintong-cli ask` for a person question,
a household question, a statistics question and a two-label cross query, each as a whole process
against sqlite3 running the look-up statements of that answer (the statements the engine runs, in
its order) on the same file, in one process, in the same run.   bench/bench_ask.py [BUILD_DIR]"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from data_folder import new_data_folder, register_tables  # noqa: E402
from timing import compare  # noqa: E402

RESIDENTS = 100000
HOUSES = 30000
ROWS = 10000
SURNAMES = "王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗梁宋郑谢韩唐冯于董萧程曹袁邓许傅沈曾彭吕苏卢蒋蔡贾丁魏薛叶阎余潘杜戴夏钟汪田任姜范方石姚谭廖邹熊金陆郝孔白崔康毛邱秦江史顾侯邵孟龙万段雷钱汤尹黎易常武乔贺赖龚文"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华建国红玉兰凤梅琴云莲真环雪荣爱妹香月莺媛瑞凡佳嘉琼勤珍贞莉宁欣飘育滢馥筠柔竹霭凝晓欢枫芸菲寒伊亚宜可姬舒影荔枝思丽秀娟英华慧巧美娜静淑惠珠翠雅芝"
# The tables the identity tags are read from, in the engine's order.
TAG_TABLES = ["party_member", "development_targets", "two_committee", "villager_rep",
              "low_income", "special_support", "disabled", "elderly", "poverty_alleviation",
              "monitor_household", "yulu_plan", "public_welfare", "temporary_assistance",
              "employment", "veteran", "active_soldier", "military_enlistment", "student"]


SURNAMES = "".join(dict.fromkeys(SURNAMES))
GIVEN = "".join(dict.fromkeys(GIVEN))


def name_of(i):
    """Three characters, distinct for every resident."""
    s, g = len(SURNAMES), len(GIVEN)
    return SURNAMES[i % s] + GIVEN[(i // s) % g] + GIVEN[(i // (s * g)) % g]


def idcard_of(i):
    return f"11010119{i:010d}"


def house_of(i):
    return f"{i % HOUSES + 1}号"


def fill(db):
    """Residents, then 10 000 rows in each further register; a register's rows name residents
    spread over the village (each table its own stride), so registers overlap as in life."""
    conn = sqlite3.connect(db)
    conn.executemany(
        "INSERT INTO resident (id, name, idcard, gender, birth_date, phone, house_no, relation, "
        "family_count, grid_worker, group_id, owner) VALUES (?,?,?,?,?,?,?,?,?,?,?,'admin')",
        ((i + 1, name_of(i), idcard_of(i), "女" if i % 2 else "男", "1990-01", f"138{i:08d}",
          house_of(i), "户主" if i < HOUSES else "子女", "3", "网格员", str(i % 12))
         for i in range(RESIDENTS)))
    registers = register_tables(conn)
    for n, table in enumerate(registers):
        columns = [(r[1], r[2].upper()) for r in conn.execute(f"PRAGMA table_info({table})")
                   if r[1] != "id"]
        stride = [7919, 104729, 1299709, 15485863, 32452843][n % 5] + 2 * n

        def value(column, kind, j):
            r = (j * stride + n * 977) % RESIDENTS
            if table == "household":
                return {"head_name": name_of(j), "house_no": house_of(j), "family_count": "3"}.get(
                    column, f"{column}{j}")
            if column in ("name", "student", "householder"):
                return name_of(r)
            if column in ("idcard", "id_card", "s_idcard", "h_idcard"):
                return idcard_of(r)
            if "INT" in kind:
                return j % 50
            if column == "sync_stamp":
                return "2026-01-01 08:00:00"
            return f"{column}{j}"
        names = ", ".join(["id"] + [c for c, _ in columns])
        marks = ", ".join("?" * (len(columns) + 1))
        conn.executemany(f"INSERT INTO {table} ({names}) VALUES ({marks})",
                         ([j + 1] + [value(c, k, j) for c, k in columns] for j in range(ROWS)))
    conn.commit()
    conn.close()


def tag_statements(conn, name, idcard):
    """The engine's tags of one person: each register's columns, then one LIMIT 1 look-up."""
    out = []
    for table in TAG_TABLES:
        out.append(f"PRAGMA table_info({table});")
        columns = [r[1] for r in conn.execute(f"PRAGMA table_info({table})")]
        conditions = []
        if "name" in columns:
            conditions.append(f"name LIKE '%{name}%' ESCAPE '\\'")
        if "idcard" in columns:
            conditions.append(f"idcard = '{idcard}'")
        if conditions:
            out.append(f"SELECT 1 FROM {table} WHERE {' OR '.join(conditions)} LIMIT 1;")
    return out


def bulk_tag_statements(conn):
    """The engine's tags of many people: each register read once."""
    out = []
    for table in TAG_TABLES:
        out.append(f"PRAGMA table_info({table});")
        columns = [r[1] for r in conn.execute(f"PRAGMA table_info({table})")]
        if "name" in columns or "idcard" in columns:
            name = "name" if "name" in columns else "''"
            idcard = "idcard" if "idcard" in columns else "''"
            out.append(f"SELECT {name}, {idcard} FROM {table};")
    return out


def scripts(db):
    conn = sqlite3.connect(db)
    i = 12345
    person_id, name, idcard = i + 1, name_of(i), idcard_of(i)
    person = [f"SELECT * FROM resident WHERE name LIKE '%{name}%' ESCAPE '\\';",
              "SELECT * FROM resident;",
              f"SELECT * FROM household WHERE house_no LIKE '%{house_of(i)}%' ESCAPE '\\' LIMIT 1;"]
    person += tag_statements(conn, name, idcard)
    person += [f"SELECT idcard FROM resident WHERE id={person_id};",
               "SELECT id, front_photo, back_photo, uploaded_at FROM id_card_photos "
               f"WHERE resident_id={person_id} ORDER BY id DESC LIMIT 1;",
               "SELECT id, name, gender, phone, current_address, relation FROM moved_out_children "
               f"WHERE household_id='{person_id}' ORDER BY id;",
               "SELECT id, household_id_1, household_name_1, household_id_2, household_name_2, "
               "relation_type, description FROM family_relations "
               f"WHERE household_id_1='{person_id}' OR household_id_2='{person_id}' ORDER BY id;"]
    head = name_of(777)
    household = [f"SELECT * FROM household WHERE head_name LIKE '%{head}%' ESCAPE '\\' LIMIT 1;",
                 "SELECT * FROM resident;"]
    stats = ["SELECT COUNT(*) FROM party_member;", "SELECT COUNT(*) FROM low_income;"]
    party = {r[0] for r in conn.execute(
        "SELECT idcard FROM party_member WHERE idcard IS NOT NULL AND idcard != ''")}
    disabled = {r[0] for r in conn.execute(
        "SELECT idcard FROM disabled WHERE idcard IS NOT NULL AND idcard != ''")}
    common = json.dumps(sorted(party & disabled))
    cross = ["SELECT idcard FROM party_member WHERE idcard IS NOT NULL AND idcard != '';",
             "SELECT idcard FROM disabled WHERE idcard IS NOT NULL AND idcard != '';",
             "SELECT id, name, idcard, gender, phone, house_no, relation FROM resident WHERE "
             f"idcard IN (SELECT value FROM json_each('{common}')) ORDER BY id;"]
    cross += bulk_tag_statements(conn)
    conn.close()
    return [("person", f"查一下{name}", person), ("household", f"{head}这一户", household),
            ("stats", "有多少党员和低保户", stats),
            (f"cross query ({len(party & disabled)} people)", "党员里的残疾人", cross)]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build")
    cli = os.path.join(build, "bin", "helintong-cli")
    with tempfile.TemporaryDirectory() as work:
        data, db = new_data_folder(cli, work)
        fill(db)
        for kind, question, statements in scripts(db):
            answer = json.loads(subprocess.run([cli, "--data-dir", data, "ask", question],
                                               check=True, capture_output=True).stdout)
            print(f"{kind}: {question} -> intent {answer['intent']}, {answer['title']}")
            script = os.path.join(work, f"{kind.split()[0]}.sql")
            with open(script, "w") as f:
                f.write("\n".join(statements) + "\n")
            compare(f"ask ({kind}) vs sqlite3 running its {len(statements)} statements",
                    [cli, "--data-dir", data, "ask", question], ["sqlite3", db, f".read {script}"])


if __name__ == "__main__":
    main()
