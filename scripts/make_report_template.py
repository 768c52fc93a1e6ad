#!/usr/bin/python3
"""Writes resources/报账单.xlsx, the reimbursement form the program ships: the income side in
columns A-D and the expense side in F-I, form row n on sheet row n + 3, so that the exported
amounts land in C (income) and H (expense); totals as formulas; the signature line in A42.
Run with /usr/bin/python3 (python3-openpyxl) after changing the layout, and commit the file."""
import os
import sys

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

# (item, formula or None); formulas use {c} for the side's amount column.
INCOME = [
    ("一、上期银行存款金额", None), ("二、上期现金余额", None),
    ("三、本期收入合计", "={c}7+{c}13+{c}19+{c}25+{c}30+{c}34+{c}35"),
    ("(一)经营收入", "=SUM({c}8:{c}12)"),
    ("1、农产品销售收入", None), ("2、出租收入", None), ("3、服务收入", None), ("4、", None), ("5、", None),
    ("(二)发包及上交收入", "=SUM({c}14:{c}18)"),
    ("1、土地承包收入", None), ("2、林场承包收入", None), ("3、", None), ("4、", None), ("5、", None),
    ("(三)补助收入", "=SUM({c}20:{c}24)"),
    ("1、转移支付补助", None), ("2、", None), ("3、", None), ("4、", None), ("5、", None),
    ("(四)其他收入", "=SUM({c}26:{c}29)"),
    ("1、利息收入", None), ("2、固定资产盘盈收入", None), ("3、", None), ("4、", None),
    ("(五)投资收益", "=SUM({c}31:{c}33)"),
    ("1、投资分得利润", None), ("2、", None), ("3、", None),
    ("(六)短期借款", None),
    ("(七)应付款", "=SUM({c}36:{c}41)"),
] + [(f"{n}、", None) for n in range(1, 7)]

EXPENSE = [
    ("一、本期支出合计", "={c}5+{c}10+{c}21+{c}26+{c}29+{c}35+{c}38"),
    ("(一)经营支出", "=SUM({c}6:{c}9)"),
] + [(f"{n}、", None) for n in range(1, 5)] + [
    ("(二)管理费用", "={c}11+SUM({c}16:{c}20)"),
    ("1、干部报销", "=SUM({c}12:{c}15)"),
    ("①村干", None), ("②组干", None), ("③退干", None), ("④监委", None),
    ("2、办公费", None), ("3、会务费", None), ("4、差旅费", None), ("5、电话、报刊费（电费）", None),
    ("6、", None),
    ("(三)其他支出", "=SUM({c}22:{c}25)"),
] + [(f"{n}、", None) for n in range(1, 5)] + [
    ("(四)固定资产", "=SUM({c}27:{c}28)"), ("1、", None), ("2、", None),
    ("(五)福利支出", "=SUM({c}30:{c}34)"),
    ("1、计生费用", None), ("2、困难补助", None), ("3、征兵费用", None), ("4、", None), ("5、", None),
    ("(六)还债欠款", "=SUM({c}36:{c}37)"), ("1、", None), ("2、", None),
    ("(七)一事一议", None), ("一、本期投资金额", None), ("二、本期尾金余额", None),
    ("三、本期银行存款余额", "=C4+C6-H4"),
]


def main(path):
    assert len(INCOME) == 38 and len(EXPENSE) == 38
    book = Workbook()
    sheet = book.active
    sheet.title = "报账单"
    thin = Side(style="thin")
    box = Border(left=thin, right=thin, top=thin, bottom=thin)
    centre = Alignment(horizontal="center", vertical="center")
    total_fill = PatternFill("solid", fgColor="FFF3E0")

    sheet.merge_cells("A1:I1")
    sheet["A1"] = "村财务报帐单"
    sheet["A1"].font = Font(size=16, bold=True)
    sheet["A1"].alignment = centre
    sheet.row_dimensions[1].height = 30
    sheet.merge_cells("A2:D2")
    sheet["A2"] = "乡镇代理中心盖章："
    sheet.merge_cells("F2:G2")
    sheet["F2"] = "    年    月    日"
    sheet["I2"] = "单位：元"
    sheet["I2"].alignment = Alignment(horizontal="right")
    for first in ("A", "F"):
        base = ord(first)
        for offset, heading in enumerate(("行次", "项目", "金额", "单据张数")):
            cell = sheet[f"{chr(base + offset)}3"]
            cell.value = heading
            cell.font = Font(bold=True)
            cell.alignment = centre
            cell.border = box

    for rows, first in ((INCOME, "A"), (EXPENSE, "F")):
        base = ord(first)
        number, item, amount, receipts = (chr(base + i) for i in range(4))
        for index, (name, formula) in enumerate(rows):
            r = index + 4
            sheet[f"{number}{r}"] = index + 1
            sheet[f"{item}{r}"] = name
            if formula:
                sheet[f"{amount}{r}"] = formula.format(c=amount)
            sheet[f"{amount}{r}"].number_format = "#,##0.00"
            for column in (number, item, amount, receipts):
                cell = sheet[f"{column}{r}"]
                cell.border = box
                if formula:
                    cell.font = Font(bold=True)
                    cell.fill = total_fill
            sheet[f"{number}{r}"].alignment = centre

    sheet.merge_cells("A42:I42")
    sheet["A42"] = "审核会计：    村报帐员：    出纳会计："
    sheet.row_dimensions[42].height = 28
    for column, width in zip("ABCDEFGHI", (6, 24, 14, 10, 2, 6, 26, 14, 10)):
        sheet.column_dimensions[column].width = width
    sheet.page_setup.fitToWidth = 1
    book.save(path)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "报账单.xlsx"))
