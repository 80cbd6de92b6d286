#!/usr/bin/env bash
# Runs the program with the real application library, headless, over a
# history of a sample document and a page of 3 KB that asks for 10^12
# rectangles (form XObjects nested twelve deep, each drawing the next ten
# times), run from the page's contents ("forms") or from the procedure of a
# Type 3 glyph the page shows ("type3-glyph"). The start removes the page pictures of a run that is over. Once
# the sample's cover is a picture in the run's pictures folder and the
# thumbnail worker has the endless file open, one SIGTERM ends the program
# with 0, and the run's pictures are gone. The limits below only end a
# hang: a loaded machine running the sanitizer build can be slow.
set -u
program=$1
application=$2
sample=$3
endless=$4
folder=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$folder"' EXIT
. "$(dirname "$0")/program_steps.sh"
make_program_folder
mkdir -p "$folder/config/Folivra" "$folder/home" "$folder/tmp"
chmod 700 "$folder/tmp"
# Every place the program keeps something is this run's own: nothing an
# earlier test or run left (a history, settings, pictures) reaches it.
export HOME="$folder/home" TMPDIR="$folder/tmp"
export XDG_DATA_HOME="$folder/home/data" XDG_STATE_HOME="$folder/home/state"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus"

python3 - "$folder/endless.pdf" "$endless" <<'PY'
import sys
levels = 12
names = " ".join(f"/F{i} {5 + i} 0 R" for i in range(levels))
glyph = sys.argv[2] == "type3-glyph"
def stream(dictionary, body):
    return f"<< {dictionary} /Length {len(body)} >>\nstream\n{body}\nendstream"
resources = f"/Font << /T3 {5 + levels} 0 R >>" if glyph else f"/XObject << {names} >>"
objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << {resources} >> >>",
           stream("", "BT /T3 100 Tf 10 10 Td (A) Tj ET" if glyph else " ".join(["/F0 Do"] * 10))]
for i in range(levels):
    body = " ".join([f"/F{i + 1} Do"] * 10) if i + 1 < levels else "0 0 1 1 re f"
    objects.append(stream(f"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << {names} >> >>", body))
if glyph:
    objects.append("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                   f"/CharProcs << /a {6 + levels} 0 R >> /Encoding << /Differences [65 /a] >> "
                   f"/FirstChar 65 /LastChar 65 /Widths [1000] /Resources << /XObject << {names} >> >> >>")
    objects.append(stream("", "1000 0 0 0 1000 1000 d1 " + " ".join(["/F0 Do"] * 10)))
pdf, offsets = "%PDF-1.7\n", []
for number, body in enumerate(objects, 1):
    offsets.append(len(pdf))
    pdf += f"{number} 0 obj\n{body}\nendobj\n"
start = len(pdf)
pdf += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n" + "".join(f"{o:010d} 00000 n \n" for o in offsets)
pdf += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{start}\n%%EOF\n"
open(sys.argv[1], "w").write(pdf)
PY
cp "$sample" "$folder/sample.pdf"
echo "{\"items\": [{\"url\": \"$folder/sample.pdf\", \"visitedAt\": 1766000000000000},
  {\"url\": \"$folder/endless.pdf\", \"visitedAt\": 1765000000000000}]}" >"$folder/config/Folivra/history.json"

# What a run that is over left: a process number no process has now.
temporary="$folder/run/folivra-$(id -u)/tmp"
ended=4194000
while [ -e "/proc/$ended" ]; do ended=$((ended - 1)); done
mkdir -p "$temporary/pictures-$ended"
chmod 700 "$folder/run/folivra-$(id -u)" "$temporary"
echo png >"$temporary/pictures-$ended/1"

"$folder/Folivra" >"$folder/log" 2>&1 &
pid=$!
pictures="$temporary/pictures-$pid"
found=
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || fail "program ended early"
  if [ -n "$(find "$pictures" -type f -size +0 2>/dev/null)" ] &&
     ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "$folder/endless.pdf"; then
    found=1
    break
  fi
  sleep 0.1
done
[ -n "$found" ] || fail "no cover picture was written, or the endless file was never opened"
[ -e "$temporary/pictures-$ended" ] && fail "the pictures of a run that is over were left"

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
[ -e "$pictures" ] && fail "the run's page pictures were left: $(ls "$pictures")"
exit 0
