#!/usr/bin/python3
"""The office folder search over 100 000 files in 5 000 folders: our whole search
(`office_search DIR KEYWORD`, the page's walk with every match described) against
`find DIR -iname '*KEYWORD*'` on the same tree. The keyword matches 200 files, below the
500-result limit, so both walk the whole tree."""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from timing import compare  # noqa: E402

TOP, SUB, FILES = 50, 100, 20  # 5 000 folders of 20 files
NAMES = ["2024年度工作报告", "低保复核名单", "meeting_notes", "村民代表大会记录", "Scan"]


def make_tree(root):
    count = 0
    for t in range(TOP):
        for s in range(SUB):
            folder = os.path.join(root, "部门%02d" % t, "folder_%03d" % s)
            os.makedirs(folder)
            for f in range(FILES):
                name = NAMES[count % len(NAMES)]
                if count % 500 == 0:
                    name = "Budget预算"
                open(os.path.join(folder, "%s_%06d.docx" % (name, count)), "w").close()
                count += 1
    return count


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    subprocess.run(["cmake", "--build", build, "--target", "office_search", "-j2"], check=True,
                   stdout=subprocess.DEVNULL)
    ours = os.path.join(build, "bench", "office_search")
    with tempfile.TemporaryDirectory() as tmp:
        files = make_tree(tmp)
        found = subprocess.run([ours, tmp, "budget"], check=True, capture_output=True,
                               text=True).stdout.strip()
        print("office folder of %d files in %d folders, %s matches" % (files, TOP * SUB, found))
        compare("office folder search vs find -iname", [ours, tmp, "budget"],
                ["find", tmp, "-iname", "*budget*"], runs=7)


if __name__ == "__main__":
    main()
