#!/usr/bin/env bash
# Installs the build into a temporary prefix, makes it read-only and uses the installed program
# as an office would: as an ordinary user, on a fresh data folder, with the CLI, the sync server
# (a form file uploaded by a peer) and the desktop program under Xvfb. Nothing may be written
# under the prefix: what the program writes goes to the data folder.
set -euo pipefail
build_dir=$1
work=$(mktemp -d /tmp/hlt-install.XXXXXX)
user=nobody
cleanup() {
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
chmod -R a-w,a+rX "$prefix"
chmod a+rx "$work"
listing() { (cd "$prefix" && find . -printf '%p %s %T@ %m\n' | sort); }
before=$(listing)

home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
chown -R "$user" "$home"
as_user() {
  setpriv --reuid="$user" --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$home" APPDATA="$home" XDG_RUNTIME_DIR="$home/run" \
    LANG=C.UTF-8 QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$@"
}
cli() { as_user "$prefix/bin/helintong-cli" "$@"; }

cli init >/dev/null || fail "init"
echo 'secret-pass' | cli user add 管理员 --role admin >/dev/null || fail "user add"
secret=$(cli sync-secret show | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["sync_secret"])')

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
as_user "$prefix/bin/helintong-cli" serve --port "$port" --local-only >"$work/serve.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/" && break
  sleep 0.1
done
echo '照片内容' >"$work/photo.jpg"
answer=$(curl -s -H "X-Sync-Key: $secret" -F "file=@$work/photo.jpg" "http://127.0.0.1:$port/api/upload")
echo "$answer" | grep -q '"success": *true' || fail "upload: $answer"
path=$(echo "$answer" | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["path"])')
curl -s -H "X-Sync-Key: $secret" "http://127.0.0.1:$port/files/$path" | grep -q '照片内容' ||
  fail "uploaded file not served back"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=

# The desktop program starts (login dialog) and keeps running until it is stopped.
as_user timeout 8 "$prefix/bin/helintong" >"$work/gui.log" 2>&1 && status=0 || status=$?
[[ $status -eq 124 ]] || { cat "$work/gui.log" >&2; fail "the program ended by itself ($status)"; }

after=$(listing)
if [[ "$before" != "$after" ]]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "files were written under the installation prefix"
fi
[[ -f "$home/禾邻通/village.db" ]] || fail "no database in the data folder"
echo "installed program: nothing written under the prefix"
