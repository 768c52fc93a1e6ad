# Writes a resident workbook of ROWS rows x 12 columns (default 100000), as Excel keeps one:
# shared strings, numbers, dates with a date format. Usage: gen_residents.py OUT.xlsx [ROWS]
import sys, datetime, random
import xlsxwriter

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
rng = random.Random(7)
surnames = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"
given = "伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英"
relations = ["户主", "配偶", "子", "女", "孙子", "孙女", "父亲", "母亲"]
book = xlsxwriter.Workbook(out)
ws = book.add_worksheet("居民信息")
date = book.add_format({"num_format": "yyyy-mm-dd"})
headers = ["姓名", "性别", "身份证号", "出生日期", "联系电话", "门牌号", "与户主关系", "家庭人数",
           "网格员", "所属组", "年收入", "备注"]
ws.write_row(0, 0, headers)
for r in range(1, rows + 1):
    born = datetime.date(1940, 1, 1) + datetime.timedelta(days=rng.randrange(0, 30000))
    ws.write_string(r, 0, rng.choice(surnames) + rng.choice(given) + rng.choice(given))
    ws.write_string(r, 1, rng.choice("男女"))
    ws.write_string(r, 2, "4101%02d%s%04d" % (rng.randrange(100), born.strftime("%Y%m%d"), rng.randrange(10000)))
    ws.write_datetime(r, 3, datetime.datetime(born.year, born.month, born.day), date)
    ws.write_string(r, 4, "1%010d" % rng.randrange(10 ** 10))
    ws.write_string(r, 5, "%d组%d号" % (rng.randrange(1, 13), rng.randrange(1, 400)))
    ws.write_string(r, 6, rng.choice(relations))
    ws.write_number(r, 7, rng.randrange(1, 9))
    ws.write_string(r, 8, rng.choice(["张网格", "李网格", "王网格"]))
    ws.write_string(r, 9, "第%d组" % rng.randrange(1, 13))
    ws.write_number(r, 10, round(rng.uniform(5000, 90000), 2))
    ws.write_string(r, 11, "" if rng.random() < 0.7 else "低保户")
book.close()
