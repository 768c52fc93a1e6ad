# Writes a Word form as python-docx leaves one. Argument: FILE.
#   paragraphs: {{姓名}} split over runs with a bold middle, {{name}}, "{{ 身份证号 }}", and
#     {{未知字段}} that no record answers;
#   table 0, across: a title row merged over all columns, the header on the second row, 张三
#     (one cell already filled by hand), 王五 (no resident), 李四, a blank line, 赵六 (found, all
#     values empty);
#   table 1, down: 姓名/李四 with label rows, one of them an alias (家庭住址), a value cell
#     holding a nested table with the placeholder {{性别}};
#   table 2, down: 钱八, who is no resident;
#   table 3: no rows at all;
#   table 4: a header row 姓名/张三/性别 whose next names are no residents: across reports them,
#     so the down rule (which would fill 张三's phone) is not tried.
import sys
from docx import Document

doc = Document()
p = doc.add_paragraph()
p.add_run("申请人：{{姓")
p.add_run("名").bold = True
p.add_run("}}，登记名{{name}}")
doc.add_paragraph("身份证号：{{ 身份证号 }}，其他：{{未知字段}}")

t = doc.add_table(rows=7, cols=4)
title = t.cell(0, 0).merge(t.cell(0, 3))
title.text = "补贴发放名单"
for c, text in enumerate(["姓名", "身份证号", "联系电话", "备注"]):
    t.cell(1, c).text = text
rows = [["张三", "", "手填电话", ""], ["王五", "", "", ""], ["李四", "", "", ""],
        ["", "", "", ""], ["赵六", "", "", ""]]
for r, values in enumerate(rows, start=2):
    for c, text in enumerate(values):
        t.cell(r, c).text = text

d = doc.add_table(rows=4, cols=2)
for r, (label, value) in enumerate([("姓名", "李四"), ("身份证号", ""), ("家庭住址", ""),
                                    ("附记", "")]):
    d.cell(r, 0).text = label
    d.cell(r, 1).text = value
nested = d.cell(3, 1).add_table(rows=1, cols=2)
nested.cell(0, 0).text = "性别"
nested.cell(0, 1).text = "{{性别}}"

n = doc.add_table(rows=2, cols=2)
n.cell(0, 0).text = "姓名"
n.cell(0, 1).text = "钱八"
n.cell(1, 0).text = "性别"

doc.add_table(rows=0, cols=2)

x = doc.add_table(rows=3, cols=3)
for r, values in enumerate([["姓名", "张三", "性别"], ["王五", "", ""], ["联系电话", "", ""]]):
    for c, text in enumerate(values):
        x.cell(r, c).text = text
doc.save(sys.argv[1])
