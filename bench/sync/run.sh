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
echo "   server CPU per answer (from /proc) against sqlite3's CPU; server peak memory at the end"
/usr/bin/python3 - "$tool" "$port" "$key" "$data/village.db" "$server" <<'PY'
import json, os, resource, statistics, subprocess, sys, time
tool, port, key, db, pid = sys.argv[1:]
tick = os.sysconf("SC_CLK_TCK")
def cpu(p):
    f = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / tick
ours, ref, ratios, walls, cpus, refcpu = [], [], [], [], [], []
for _ in range(7):
    c0 = cpu(pid); t = time.perf_counter()
    body = subprocess.run(["curl", "-sf", "-H", "X-Sync-Key: " + key,
                           f"http://127.0.0.1:{port}/api/data?table=resident"], check=True, capture_output=True).stdout
    a = time.perf_counter() - t; ca = cpu(pid) - c0
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN); t = time.perf_counter()
    out = subprocess.run(["sqlite3", "-json", db, "SELECT * FROM resident"], check=True, capture_output=True).stdout
    b = time.perf_counter() - t; r1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    cb = (r1.ru_utime + r1.ru_stime) - (r0.ru_utime + r0.ru_stime)
    ours.append(a); ref.append(b); walls.append(a / b); cpus.append(ca); refcpu.append(cb)
    ratios.append(ca / cb if cb else float("nan"))
doc = json.loads(body)
assert doc["count"] == 100000 and len(doc["data"]) == 100000
assert len(json.loads(out)) == 100000
hwm = [l for l in open(f"/proc/{pid}/status") if l.startswith("VmHWM")][0].split()[1]
print(f"ours  wall median {statistics.median(ours)*1000:.0f} ms, server CPU median {statistics.median(cpus)*1000:.0f} ms, {len(body)/1e6:.1f} MB")
print(f"sqlite3 -json wall median {statistics.median(ref)*1000:.0f} ms, CPU median {statistics.median(refcpu)*1000:.0f} ms, {len(out)/1e6:.1f} MB")
print(f"ratio ours/sqlite3: wall median {statistics.median(walls):.2f}, CPU median {statistics.median(ratios):.2f}")
print(f"server peak memory (whole process, after all runs) {int(hwm)/1024:.1f} MB")
PY

echo "== heartbeats: ours vs a bare cpp-httplib server with the same settings, 5 alternating rounds of 2 000"
bare_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$tool" bare "$bare_port" &
bare=$!
sleep 0.5
heartbeats() {
/usr/bin/python3 - "$tool" "$port" "$key" "$server" "$bare_port" "$bare" "$1" <<'PY'
import os, statistics, subprocess, sys, time
tool, port, key, pid, bare_port, bare_pid, label = sys.argv[1:]
tick = os.sysconf("SC_CLK_TCK")
def cpu(p):
    f = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / tick
def run(p, pp):
    c0 = cpu(pp); t = time.perf_counter()
    out = subprocess.run([tool, "beats", p, key, "2000"], check=True, capture_output=True, text=True).stdout.split()
    return time.perf_counter() - t, cpu(pp) - c0, float(out[0]), float(out[1])
walls, cpus, meds = [], [], []
for _ in range(5):
    a = run(port, pid); b = run(bare_port, bare_pid)
    walls.append(a[0] / b[0]); cpus.append(a[1] / b[1] if b[1] else float("nan"))
    meds.append((a[2], b[2], a[3], b[3], 2000 / a[0], 2000 / b[0]))
m = lambda i: statistics.median(x[i] for x in meds)
print(f"{label}: ours {m(4):.0f}/s (median {m(0):.3f} ms, max {max(x[2] for x in meds):.1f} ms), bare {m(5):.0f}/s (median {m(1):.3f} ms, max {max(x[3] for x in meds):.1f} ms)")
print(f"{label}: ratio ours/bare wall median {statistics.median(walls):.2f}, server CPU median {statistics.median(cpus):.2f}")
PY
}
heartbeats "quiet"
echo "== the same while 10 peers trickle headers and bodies at our server (the bare one stays quiet:"
echo "   without deadlines it would be held by them for good)"
"$tool" slow "$port" "$key" 10 60 >"$work/slow.out" &
slow_peers=$!
sleep 1
heartbeats "slow peers"
kill "$slow_peers" 2>/dev/null || true
wait "$slow_peers" 2>/dev/null || true
kill "$bare" 2>/dev/null || true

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
