# Writes a certificate template the way Word leaves one: a placeholder split over runs with a
# bold middle, a placeholder written with blanks inside the braces, a name used twice, a table
# with placeholders (one split over runs) and a placeholder in the header. Argument: FILE.
import sys
from docx import Document
doc = Document()
doc.add_paragraph("证  明")
p = doc.add_paragraph()
p.add_run("兹有居民{{")
p.add_run("姓").bold = True
p.add_run("名}}，性别{{性别}}")
doc.add_paragraph("住址{{ 地址 }}，再写一次{{姓名}}。")
table = doc.add_table(rows=2, cols=2)
table.cell(0, 0).text = "姓名"
table.cell(0, 1).text = "{{姓名}}"
table.cell(1, 0).text = "身份证号"
cell = table.cell(1, 1).paragraphs[0]
cell.add_run("{{身份")
cell.add_run("证号}}").italic = True
doc.add_paragraph("{{开具单位}}")
doc.add_paragraph("{{日期}}")
doc.sections[0].header.paragraphs[0].text = "{{页眉}}"
doc.save(sys.argv[1])
