#!/usr/bin/python3
"""Filling a blank 2 000-row spreadsheet list (header on row 3 under a merged title, a second
sheet) from 100 000 residents: `helintong-cli fill-template` (header detection, alias matching,
the walk, one pass over the register for the names in the list, the template editor) against
openpyxl loading the same template, building a name -> row dictionary from the same SELECT and
writing the same cells. Both are whole processes. Prints medians and ratios, CPU beside wall."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from timing import compare  # noqa: E402
from data_folder import new_data_folder  # noqa: E402

RESIDENTS = 100000
TEMPLATE_ROWS = 2000
SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰志红建国文辉林"


def name(i):
    """Distinct names of 3 or 4 characters, all valid list names."""
    s = SURNAMES[i % len(SURNAMES)]
    i //= len(SURNAMES)
    chars = []
    for _ in range(3 if i >= len(GIVEN) ** 2 else 2):
        chars.append(GIVEN[i % len(GIVEN)])
        i //= len(GIVEN)
    return s + "".join(chars)


RESIDENTS_SQL = """
CREATE TEMP TABLE names(i INTEGER PRIMARY KEY, name TEXT);
.import --csv {csv} names
INSERT INTO resident (name, idcard, gender, phone, house_no, bank_name, bank_card, owner)
SELECT name, printf('1101011990%08d', i), CASE i % 2 WHEN 0 THEN '男' ELSE '女' END,
       printf('138%08d', i), printf('幸福路%d号', i % 500), '农业银行', printf('62284800%011d', i),
       'admin' FROM names ORDER BY i;
"""

TEMPLATE = r"""
import sys, random
from openpyxl import Workbook
from openpyxl.styles import Font
path, names = sys.argv[1], open(sys.argv[2], encoding='utf-8').read().split()
book = Workbook()
book.active.title = "说明"
book.active["A1"] = "本表由镇民政办下发"
sheet = book.create_sheet("发放名单")
sheet["A1"] = "2026年度惠民补贴发放名单"
sheet.merge_cells("A1:H1")
sheet["A2"] = "填报单位：禾村村委会"
for c, t in enumerate(["序号", "姓名", "身份证号", "联系电话", "银行卡号", "开户行", "家庭住址", "补贴金额"], 1):
    sheet.cell(row=3, column=c, value=t).font = Font(bold=True)
random.seed(7)
for r in range(TEMPLATE_ROWS):
    sheet.cell(row=4 + r, column=1, value=r + 1)
    # One name in fifty is nobody in the register.
    sheet.cell(row=4 + r, column=2, value=random.choice(names) if r % 50 else "查无此人")
    sheet.cell(row=4 + r, column=8, value=300)
sheet.cell(row=4 + TEMPLATE_ROWS, column=2, value="合计")
book.active = 1
book.save(path)
""".replace("TEMPLATE_ROWS", str(TEMPLATE_ROWS))

# The same fill with openpyxl: header row by the name title, one SELECT into a dictionary of
# first rows by name, the cells of the found names written, the workbook saved.
OPENPYXL_FILL = r"""
import sqlite3, sys
from openpyxl import load_workbook
db, template, out = sys.argv[1:4]
book = load_workbook(template)
sheet = book.active
columns = {"身份证号": "idcard", "联系电话": "phone", "银行卡号": "bank_card", "开户行": "bank_name",
           "家庭住址": "house_no"}
header_row = next(r for r in range(1, 11) if any(c.value == "姓名" for c in sheet[r]))
titles = {c.column: c.value for c in sheet[header_row] if c.value in columns}
name_column = next(c.column for c in sheet[header_row] if c.value == "姓名")
keys = list(columns[t] for t in titles.values())
people = {}
for row in sqlite3.connect(db).execute("SELECT name, %s FROM resident" % ", ".join(keys)):
    people.setdefault(row[0], row[1:])
for r in range(header_row + 1, sheet.max_row + 1):
    found = people.get(str(sheet.cell(row=r, column=name_column).value or "").strip())
    if found is None:
        continue
    for (column, title), value in zip(titles.items(), found):
        if value not in (None, ""):
            sheet.cell(row=r, column=column, value=str(value))
book.save(out)
"""


def main():
    cli = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin/helintong-cli")
    with tempfile.TemporaryDirectory() as tmp:
        names = [name(i) for i in range(RESIDENTS)]
        assert len(set(names)) == RESIDENTS
        csv = os.path.join(tmp, "names.csv")
        with open(csv, "w", encoding="utf-8") as f:
            f.writelines(f"{i + 1},{n}\n" for i, n in enumerate(names))
        data, db = new_data_folder(cli, tmp, RESIDENTS_SQL.format(csv=csv))
        name_file = os.path.join(tmp, "names.txt")
        with open(name_file, "w", encoding="utf-8") as f:
            f.write("\n".join(names))
        template = os.path.join(tmp, "名单.xlsx")
        subprocess.run(["/usr/bin/python3", "-c", TEMPLATE, template, name_file], check=True)
        ours_out = os.path.join(tmp, "ours.xlsx")
        ref_out = os.path.join(tmp, "openpyxl.xlsx")
        report = subprocess.run([cli, "--data-dir", data, "fill-template", template, ours_out],
                                check=True, capture_output=True, text=True).stdout
        print("fill-template:", report.strip()[:200])
        compare(f"fill a {TEMPLATE_ROWS}-row template from {RESIDENTS} residents "
                "(ours: helintong-cli fill-template; reference: openpyxl with a dictionary)",
                [cli, "--data-dir", data, "fill-template", template, ours_out],
                ["/usr/bin/python3", "-c", OPENPYXL_FILL, db, template, ref_out], runs=5)


if __name__ == "__main__":
    main()
