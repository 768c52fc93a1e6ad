# Makes a legacy .xls workbook with xlwt: text, integers, decimals, a date, a formula and a
# second sheet, in the file given as the first argument.
import sys, datetime, xlwt
book = xlwt.Workbook(encoding="utf-8")
ws = book.add_sheet("居民")
ws.write(0, 0, "姓名")
ws.write(0, 1, "数")
ws.write(0, 2, "日期")
ws.write(0, 3, "公式")
ws.write(1, 0, "张三")
ws.write(1, 1, 42)
ws.write(1, 2, datetime.datetime(2024, 1, 2, 3, 4, 5), xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss"))
ws.write(1, 3, xlwt.Formula("B2*2"))
ws.write(2, 0, "李四")
ws.write(2, 1, 0.1)
ws.write(2, 2, datetime.date(2023, 5, 6), xlwt.easyxf(num_format_str="yyyy-mm-dd"))
ws.write(3, 4, 110101199001011234.0)
# Enough rows that the records span many sectors of the file; one more formula at the end.
for r in range(4, 3004):
    ws.write(r, 5, r)
ws.write(3004, 5, xlwt.Formula("SUM(F5:F3004)"))
# Numbers whose format carries a quoted unit are no times, as LibreOffice writes them.
ws.write(3, 6, 12.5, xlwt.easyxf(num_format_str='0.0" sq m"'))
ws.write(3, 7, 3.25, xlwt.easyxf(num_format_str='0.00" m/s"'))
ws.write(3, 8, 7, xlwt.easyxf(num_format_str='0" ms"'))
ws.write(3, 9, 45000.5, xlwt.easyxf(num_format_str='[$-804]yyyy"年"m"月"d"日" hh:mm'))
other = book.add_sheet("第二页")
other.write(1, 1, "乙")
book.save(sys.argv[1])
