#!/usr/bin/env bash
# The sync server under load: 10 000 requests from a second process while a third keeps
# writing to the same database, and GET /api/data of 100 000 residents against sqlite3 -json
# of the same table in the same run.   bench/sync/run.sh [BUILD_DIR]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$src/build}
cmake --build "$build" -j2 --target helintong-cli bench_sync_load >/dev/null
cli="$build/bin/helintong-cli"
tool="$build/bin/bench_sync_load"
[ -x "$tool" ] || tool=$(find "$build" -name bench_sync_load -type f -perm -u+x | head -1)
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
data="$work/data"
"$cli" --data-dir "$data" init >/dev/null 2>&1
key=bench-key
"$cli" --data-dir "$data" sync-secret set "$key" >/dev/null
"$tool" prepare "$data/village.db" 100000 1000
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$cli" --data-dir "$data" serve --port "$port" --local-only >"$work/serve.out" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q running "$work/serve.out" 2>/dev/null && break; sleep 0.1; done

echo "== GET /api/data?table=resident (100 000 rows, read by curl) vs sqlite3 -json, 7 alternating runs"
/usr/bin/python3 - "$tool" "$port" "$key" "$data/village.db" <<'PY'
import json, statistics, subprocess, sys, time
tool, port, key, db = sys.argv[1:]
ours, ref, ratios = [], [], []
for _ in range(7):
    t = time.perf_counter()
    body = subprocess.run(["curl", "-sf", "-H", "X-Sync-Key: " + key,
                           f"http://127.0.0.1:{port}/api/data?table=resident"], check=True, capture_output=True).stdout
    a = time.perf_counter() - t
    t = time.perf_counter()
    out = subprocess.run(["sqlite3", "-json", db, "SELECT * FROM resident"], check=True, capture_output=True).stdout
    b = time.perf_counter() - t
    ours.append(a); ref.append(b); ratios.append(a / b)
doc = json.loads(body)
assert doc["count"] == 100000 and len(doc["data"]) == 100000
assert len(json.loads(out)) == 100000
print(f"ours  median {statistics.median(ours)*1000:.0f} ms  (min {min(ours)*1000:.0f}, max {max(ours)*1000:.0f}), {len(body)/1e6:.1f} MB")
print(f"sqlite3 -json median {statistics.median(ref)*1000:.0f} ms  (min {min(ref)*1000:.0f}, max {max(ref)*1000:.0f}), {len(out)/1e6:.1f} MB")
print(f"ratio ours/sqlite3 median {statistics.median(ratios):.2f}")
PY

echo "== 10 000 requests (heartbeat / GET 1 000 rows / submit) with a concurrent writer"
"$tool" writer "$data/village.db" 600 "$work/stop" >"$work/writer.out" &
writer=$!
sleep 0.5
"$tool" load "$port" "$key" 10000 | tee "$work/load.json"
touch "$work/stop"
wait "$writer"
written=$(cat "$work/writer.out")
stored=$(sqlite3 "$data/village.db" "SELECT COUNT(*) FROM contract WHERE party_a='bench-writer'")
inserted=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["submissions_inserted"])' "$work/load.json")
children=$(sqlite3 "$data/village.db" "SELECT COUNT(*) FROM children")
queue=$(sqlite3 "$data/village.db" "SELECT COUNT(*) FROM pending_data WHERE table_name='children' AND status='approved'")
echo "writer rows written $written, stored $stored; submissions answered inserted $inserted, children rows $children, queue rows $queue"
[ "$written" = "$stored" ] && [ "$inserted" = "$children" ] && [ "$inserted" = "$queue" ] && echo "no row lost" || { echo "ROWS LOST"; exit 1; }
