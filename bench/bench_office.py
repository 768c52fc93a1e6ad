#!/usr/bin/python3
"""xlsx reading and writing of a 100 000-row x 12-column resident workbook: our reader
(`bench_office read`) against openpyxl in read-only mode, and our writer (`bench_office
write`) against openpyxl in write-only mode, with the peak memory of ours."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from timing import compare, peak_kb  # noqa: E402

ROWS = 100000


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "--target", "bench_office", "-j2"], check=True,
                   stdout=subprocess.DEVNULL)
    ours = os.path.join(build, "bench", "bench_office")
    ref = os.path.join(here, "office", "openpyxl_bench.py")
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "residents.xlsx")
        subprocess.run(["/usr/bin/python3", os.path.join(here, "office", "gen_residents.py"), book,
                        str(ROWS)], check=True)
        compare("xlsx read 100 000 x 12 vs openpyxl read_only", [ours, "read", book],
                ["/usr/bin/python3", ref, "read", book], runs=3)
        print("  our reader's peak memory: %.0f MB" % (peak_kb([ours, "read", book]) / 1024))
        out = os.path.join(tmp, "ours.xlsx")
        compare("xlsx write 100 000 x 12 vs openpyxl write_only", [ours, "write", out, str(ROWS)],
                ["/usr/bin/python3", ref, "write", os.path.join(tmp, "ref.xlsx"), str(ROWS)], runs=3)
        print("  our writer's peak memory: %.0f MB" % (peak_kb([ours, "write", out, str(ROWS)]) / 1024))


if __name__ == "__main__":
    main()
