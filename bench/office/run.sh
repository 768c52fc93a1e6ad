#!/bin/sh
# Office benchmark: our xlsx reader and writer against openpyxl (read-only / write-only mode)
# on a 100 000-row x 12-column resident workbook, timed in turn by farm-bench (medians, ratios,
# peak memory). Usage: bench/office/run.sh [BUILD_DIR] [ROWS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
rows=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target bench_office -j2 >/dev/null
bench="$build/bench/bench_office"
/usr/bin/python3 "$here/gen_residents.py" "$work/residents.xlsx" "$rows"
echo "== read $rows x 12 (ours vs openpyxl read_only)"
farm-bench -n 5 --timeout 900 --vs "/usr/bin/python3 $here/openpyxl_bench.py read $work/residents.xlsx" \
    -- "$bench" read "$work/residents.xlsx"
echo "== write $rows x 12 (ours vs openpyxl write_only)"
farm-bench -n 5 --timeout 900 --vs "/usr/bin/python3 $here/openpyxl_bench.py write $work/ref.xlsx $rows" \
    -- "$bench" write "$work/ours.xlsx" "$rows"
