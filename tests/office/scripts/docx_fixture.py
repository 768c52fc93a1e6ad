# Makes a certificate-like Word document with python-docx in the file given as the first
# argument: placeholders whole and split over runs (as Word leaves them after an edit), a table
# with merged cells, a header and a footer with placeholders.
import sys
from docx import Document
from docx.shared import Pt
doc = Document()
doc.sections[0].header.paragraphs[0].text = "单位：{{开具单位}}"
doc.sections[0].footer.paragraphs[0].text = "{{日期}}"
doc.add_paragraph("证  明")
p = doc.add_paragraph()
p.add_run("兹有居民{{")
r = p.add_run("姓")
r.bold = True
p.add_run("名}}，性别{{性别}}，住址{{ 地址 }}。")
doc.add_paragraph("")
t = doc.add_table(rows=4, cols=3)
for i, text in enumerate(["姓名", "性别", "身份证号"]):
    t.cell(0, i).text = text
t.cell(1, 0).text = "张三"
run = t.cell(1, 1).paragraphs[0].add_run("旧")
run.bold = True
cell = t.cell(1, 2).paragraphs[0]
cell.add_run("{{身份")
cell.add_run("证号}}").italic = True
a = t.cell(2, 0).merge(t.cell(2, 1))
a.text = "横向合并"
b = t.cell(2, 2).merge(t.cell(3, 2))
b.text = "纵向合并"
doc.add_paragraph("特此证明")
doc.add_table(rows=1, cols=1).cell(0, 0).text = "第二个表"
doc.save(sys.argv[1])
