# The reference side of the office benchmark.
#   read FILE        reads every cell of the active sheet with openpyxl in read-only mode
#   write OUT ROWS   writes ROWS x 12 text cells with openpyxl in write-only mode
import sys
import openpyxl

if sys.argv[1] == "read":
    wb = openpyxl.load_workbook(sys.argv[2], read_only=True, data_only=True)
    cells = 0
    for row in wb.active.iter_rows(values_only=True):
        cells += sum(1 for v in row if v is not None)
    print(cells)
else:
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("居民信息")
    rows = int(sys.argv[3])
    for r in range(rows):
        ws.append(["居民%d-%d" % (r, c) for c in range(12)])
    wb.save(sys.argv[2])
