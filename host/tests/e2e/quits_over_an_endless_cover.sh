#!/usr/bin/env bash
# Runs the program with the real application library, headless, over a
# history whose one document is a page of 3 KB that asks for 10^12
# rectangles (form XObjects nested twelve deep, each drawing the next ten
# times). Once the thumbnail worker has the file open for the start page's
# cover, one SIGTERM ends the program with 0. The limits below only end a
# hang: a loaded machine running the sanitizer build can be slow.
set -u
program=$1
application=$2
folder=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$folder"' EXIT
mkdir -p "$folder/data" "$folder/config/Folivra" "$folder/run"
chmod 700 "$folder/run"
cp "$program" "$folder/Folivra"
cp "$application" "$folder/data/app.so"
export XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/run" XDG_CACHE_HOME="$folder/cache"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus"
fail() { echo "$1"; cat "$folder/log"; exit 1; }

python3 - "$folder/endless.pdf" <<'PY'
import sys
levels = 12
names = " ".join(f"/F{i} {5 + i} 0 R" for i in range(levels))
def stream(dictionary, body):
    return f"<< {dictionary} /Length {len(body)} >>\nstream\n{body}\nendstream"
objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject << {names} >> >> >>",
           stream("", " ".join(["/F0 Do"] * 10))]
for i in range(levels):
    body = " ".join([f"/F{i + 1} Do"] * 10) if i + 1 < levels else "0 0 1 1 re f"
    objects.append(stream(f"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << {names} >> >>", body))
pdf, offsets = "%PDF-1.7\n", []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += f"{number} 0 obj\n{body}\nendobj\n"
start = len(pdf)
pdf += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n" + "".join(f"{o:010d} 00000 n \n" for o in offsets)
pdf += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{start}\n%%EOF\n"
open(sys.argv[1], "w").write(pdf)
PY
echo "{\"items\": [{\"url\": \"$folder/endless.pdf\", \"visitedAt\": 1765000000000000}]}" \
  >"$folder/config/Folivra/history.json"

"$folder/Folivra" >"$folder/log" 2>&1 &
pid=$!
opened=
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || fail "program ended early"
  if ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "$folder/endless.pdf"; then
    opened=1
    break
  fi
  sleep 0.1
done
[ -n "$opened" ] || fail "the cover's file was never opened"

kill -TERM "$pid"
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "one SIGTERM did not end the program"
wait "$pid"
status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status"
exit 0
