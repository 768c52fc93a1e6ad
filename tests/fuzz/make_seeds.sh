#!/bin/sh
# Seeds for the fuzz targets, made by the same scripts as the tests' fixtures.
# Usage: tests/fuzz/make_seeds.sh OUT_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
scripts=$here/../office/scripts
mkdir -p "$out/xlsx" "$out/docx" "$out/csv" "$out/sheet" "$out/docx_xml" "$out/xls" "$out/tmp"
/usr/bin/python3 "$scripts/xlsx_reader_fixtures.py" "$out/tmp"
rm -f "$out/tmp/bomb.xlsx"
cp "$out"/tmp/*.xlsx "$out/xlsx/"
/usr/bin/python3 "$scripts/template_fixture.py" "$out/xlsx/template.xlsx"
/usr/bin/python3 "$scripts/docx_fixture.py" "$out/docx/fixture.docx"
/usr/bin/python3 "$scripts/xls_fixture.py" "$out/xls/fixture.xls"
/usr/bin/python3 - "$out" <<'PY'
import sys, zipfile, os
out = sys.argv[1]
for name in os.listdir(os.path.join(out, "xlsx")):
    try:
        z = zipfile.ZipFile(os.path.join(out, "xlsx", name))
    except zipfile.BadZipFile:
        continue
    for part in z.namelist():
        if part.startswith("xl/worksheets/sheet") or part == "xl/worksheets/s.xml":
            data = z.read(part)
            sst = next((z.read(p) for p in z.namelist() if "sharedStrings" in p or p == "xl/strings.xml"), b"")
            open(os.path.join(out, "sheet", name + "_" + os.path.basename(part)), "wb").write(data + b"\0" + sst)
z = zipfile.ZipFile(os.path.join(out, "docx", "fixture.docx"))
open(os.path.join(out, "docx_xml", "document.xml"), "wb").write(z.read("word/document.xml"))
open(os.path.join(out, "csv", "a.csv"), "wb").write('\ufeff姓名,备注\r\n张三,"甲,乙"\r\n"多\n行","说""好"""\n,,\n'.encode())
PY
rm -rf "$out/tmp"
