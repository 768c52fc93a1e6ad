# Writes a blank list template the way offices receive them. Arguments: KIND FILE.
#   openpyxl: title merged over the columns, a "填报单位" line, header on row 3, persons with a
#     blank line between them, a person without a resident, 合计 and two signature lines (which
#     end the list), one more name below them, a styled ID-number column, a second sheet.
#   xlsxwriter: header "人" on row 1 with other aliases, merged note cells on the right.
#   row11: ten lines of notes, the header on row 11.
import sys

kind, path = sys.argv[1], sys.argv[2]
if kind == "xlsxwriter":
    import xlsxwriter
    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet("名单")
    bold = book.add_format({"bold": True, "border": 1})
    for c, title in enumerate(["人", "身份证", "开户银行", "卡号", "家庭住址"]):
        sheet.write(0, c, title, bold)
    for r, name in enumerate(["李四", "张三"], start=1):
        sheet.write(r, 0, name)
    sheet.merge_range("F1:G3", "备用栏", bold)
    book.close()
    sys.exit(0)

from openpyxl import Workbook
from openpyxl.styles import Font, PatternFill

book = Workbook()
notes = book.active
notes.title = "说明"
notes["A1"] = "本表由镇民政办下发，请勿改动表头"
sheet = book.create_sheet("发放名单")
if kind == "row11":
    for r in range(1, 11):
        sheet.cell(row=r, column=1, value=f"说明第{r}行")
    for c, title in enumerate(["姓名", "身份证号", "联系电话"], start=1):
        sheet.cell(row=11, column=c, value=title)
    sheet.cell(row=12, column=1, value="张三")
else:
    sheet["A1"] = "2026年度惠民补贴发放名单"
    sheet["A1"].font = Font(bold=True, size=16)
    sheet.merge_cells("A1:G1")
    sheet["A2"] = "填报单位：禾村村委会"
    header = ["序号", "姓名", "身份证号", "联系电话", "银行卡号", "补贴金额", "备注"]
    for c, title in enumerate(header, start=1):
        sheet.cell(row=3, column=c, value=title).font = Font(bold=True)
    people = [(1, "张三"), (2, "李四"), None, (3, "王五"), (4, "赵六"),
              (None, "合计"), (None, "制表人："), (None, "审核：  "), (5, "孙七")]
    for r, person in enumerate(people, start=4):
        if person is None:
            continue
        number, name = person
        if number is not None:
            sheet.cell(row=r, column=1, value=number)
        sheet.cell(row=r, column=2, value=name)
        sheet.cell(row=r, column=6, value=300)
        id_cell = sheet.cell(row=r, column=3)
        id_cell.number_format = "@"
        id_cell.fill = PatternFill("solid", fgColor="FFF2CC")
    sheet.cell(row=5, column=7, value="已核实")
    sheet.merge_cells("G8:G9")
book.active = 1
book.save(path)
