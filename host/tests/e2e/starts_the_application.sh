#!/usr/bin/env bash
# Runs the program with the real application library, headless:
#  1. Started with a copy of a sample PDF, it draws the page; SIGTERM closes
#     the window through the application's close protocol, which keeps the
#     tab in "lastWindows.json", and the program ends with 0.
#  2. Started again without a file, it restores the tab and draws the page.
#  3. Two signals right after a start quit at once, and cleanly: while the
#     document opens and renders, restored or not, and without documents.
#  4. Stores nested without bound read as empty: the program starts as on a
#     first run, draws the page, closes with 0 and writes its stores anew.
#  5. The "system" theme follows the desktop's colour scheme, which a
#     stand-in settings portal on a private session bus gives: the page is
#     drawn dark at the start, then light when the desktop changes.
#  6. A private folder taken by a file does not stop the start: the
#     application uses the user's cache folder. An application whose start
#     fails (no usable place for its private folder at all) shows the
#     start-failure screen; a second SIGTERM quits at once.
#  7. A file that is no library ends the program with an error.
#  8. Whatever number of windows "lastWindows.json" holds, the program starts
#     one, from the last record, and closing it ends the program and keeps
#     one record.
#  9. A saved rectangle far larger than the screen starts a window that fits
#     the screen, and a bounded rectangle is written back.
# 10. Without a usable display the program ends with code 1 and one line.
# 11. Started without a file and without kept windows over a history of
#     three documents, it shows the start page with each document's first
#     page as a cover, and closes with 0. A click on a cover is left out:
#     the offscreen platform takes no input from outside the program.
# 12. With the document restored, a click on the application menu's button opens
#     the menu, and its File/Properties command shows the document's
#     properties dialog.
# 13. With the document restored, the application menu's View/Zoom In
#     draws the page 1.1 times as wide.
# 14. Started afresh with two documents, it shows the tab strip: the Home
#     tab of a first start and the two document tabs, the last one selected.
# 15. A history of twenty thousand entries shows the start page as one of
#     three does.
# 16. Stores that are FIFOs, links to /dev/zero, folders or sockets read as
#     damaged ones: the program starts, shows the document and closes with 0.
#     The same things as the document fail to open, close at once and are
#     neither kept as tabs nor listed as recent documents.
# Snapshots come from the program's test aid: SIGUSR1 writes one to
# FOLIVRA_SNAPSHOT_PATH. Clicks and menu choices come from another:
# SIGUSR2 runs the steps written to FOLIVRA_TEST_INPUT_PATH.
set -u
program=$1
application=$2
checker=$3
sample=$4
portal=$5
shift 5
# Two more documents for the start page's history.
others=("$@")
folder=$(mktemp -d)
bus_pid=
trap '[ -n "$bus_pid" ] && kill "$bus_pid"; rm -rf "$folder"' EXIT
. "$(dirname "$0")/program_steps.sh"
make_program_folder
cp "$sample" "$folder/document.pdf"
chmod u+w "$folder/document.pdf"
# A screen of a usual size: windows are kept within their screen, and the
# offscreen platform's own screen is smaller than a page at 100 %.
echo '{"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1000,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' >"$folder/screens.json"
export QT_QPA_PLATFORM="offscreen:configfile=$folder/screens.json"
# No desktop session: Qt's palette gives the desktop's brightness, light.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus"

last_windows="$folder/config/Folivra/lastWindows.json"

start "$folder/document.pdf"
wait_for_snapshot page
close_window
grep -q "\"url\": \"$folder/document.pdf\"" "$last_windows" || fail "the tab was not kept: $(cat "$last_windows")"

start
wait_for_snapshot page
close_window
grep -q "\"url\": \"$folder/document.pdf\"" "$last_windows" || fail "the tab was not restored: $(cat "$last_windows")"

# The menu button sits at the window's top-left corner. The kept tab is
# restored: the windows kept stay as they were for the steps below.
start
wait_for_snapshot page
"$checker" dialog "$FOLIVRA_SNAPSHOT_PATH" >/dev/null && fail "a dialog shows before the menu was used"
input_step "click 24 24"
input_step "choose File/Properties..."
wait_for_snapshot dialog
close_window

start
wait_for_snapshot page
before=$(page_width)
[ -n "$before" ] || fail "no page width"
input_step "click 24 24"
input_step "choose View/Zoom In"
wait_until widened_from "$before"
close_window

rm -f "$last_windows"
cp "$sample" "$folder/second.pdf"
start "$folder/document.pdf" "$folder/second.pdf"
wait_for_snapshot tabs-3
close_window
grep -q "\"url\": \"$folder/second.pdf\"" "$last_windows" || fail "the second tab was not kept: $(cat "$last_windows")"

# Stores with more than one record: the last is the window that shows.
kept=$(cat "$last_windows")
many=$(printf '{},%.0s' $(seq 1 999))
for before in '{"flutter": {"tabs": []}},' '1,' "$many"; do
  printf '[%s%s' "$before" "${kept#[}" >"$last_windows"
  start
  wait_for_snapshot page
  close_window
  [ "$(grep -c '^  {$' "$last_windows")" -eq 1 ] || fail "more than one window kept: $(cat "$last_windows")"
  grep -q "\"url\": \"$folder/document.pdf\"" "$last_windows" || fail "the last window was not restored"
done

# A rectangle of 40000 by 40000 pixels is bounded by the screen.
huge=$(tr -d ' \n' <"$last_windows" | sed 's/\(.*\)"rect":\[[^]]*\]/\1"rect":[0,0,40000,40000]/')
echo "$huge" >"$last_windows"
start
wait_for_snapshot page
close_window
rect=$(tr -d ' \n' <"$last_windows" | grep -o '"rect":\[[^]]*\]' | tail -1)
width=$(echo "$rect" | cut -d, -f3)
height=$(echo "$rect" | cut -d, -f4 | tr -d ']')
[ "$width" -le 1600 ] && [ "$height" -le 1000 ] || fail "the window does not fit its screen: $rect"

# Two signals right after a start quit at once, whatever the start was
# doing. With a document the engine is opening or drawing it and often has
# work queued for the loop, which the quit drops; the sanitizer build checks
# that none of it is left over. A few rounds meet it at different moments.
# The first start restores the kept tab, whose close waits for the engine's
# answer when the quit comes; the others are fresh, without tabs to restore.
start
close_window twice
for _ in 1 2 3; do
  rm -f "$last_windows"
  start "$folder/document.pdf"
  close_window twice
done
rm -f "$last_windows"
start
close_window twice

rm -f "$last_windows"
unbounded=$(head -c 80000 /dev/zero | tr '\0' '[')$(head -c 80000 /dev/zero | tr '\0' ']')
for store in prefs lastWindows windowDefaultSize history; do
  printf '%s' "$unbounded" >"$folder/config/Folivra/$store.json"
done
start "$folder/document.pdf"
wait_for_snapshot page
close_window
[ "$(head -c 1 "$last_windows")" = "[" ] && [ "$(wc -c <"$last_windows")" -lt 10000 ] || fail "the windows were not written anew"
rm -f "$folder/config/Folivra/"*.json

# The history store in the program's own form.
items="{\"url\": \"$folder/document.pdf\", \"visitedAt\": 1765000000000000}"
for other in "${others[@]}"; do
  cp "$other" "$folder/"
  items="$items, {\"url\": \"$folder/$(basename "$other")\", \"visitedAt\": 1764000000000000}"
done
echo "{\"items\": [$items]}" >"$folder/config/Folivra/history.json"
start
wait_for_snapshot three-covers
close_window
rm -f "$folder/config/Folivra/"*.json

# A history far beyond its limit, as another program may leave it: the
# start page still shows, with each document once.
for _ in $(seq 1 6700); do printf '%s, ' "$items"; done >"$folder/long-items"
echo "{\"items\": [$(cat "$folder/long-items")$items]}" >"$folder/config/Folivra/history.json"
start
wait_for_snapshot three-covers
close_window
rm -f "$folder/config/Folivra/"*.json "$folder/long-items"

# Makes $2 a thing that is no regular file: kind $1.
make_odd() {
  case $1 in
    fifo) mkfifo "$2" ;;
    zero) ln -s /dev/zero "$2" ;;
    folder) mkdir "$2" ;;
    socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$2" ;;
  esac
}

# Stores that are no files read as damaged ones: the program starts, shows
# the document and closes with 0.
stores="prefs lastWindows windowDefaultSize history state traces telemetry searchHistory signatures
  annotationPrefs contentPrefs"
for kind in fifo zero folder socket; do
  for store in $stores; do make_odd "$kind" "$folder/config/Folivra/$store.json"; done
  start "$folder/document.pdf"
  wait_for_snapshot page
  close_window
  rm -rf "$folder/config/Folivra/"*.json
done

# A document that is no file fails to open at once; its tab closes without
# waiting, and neither the recent documents nor the kept tabs hold it.
for kind in fifo zero folder socket; do
  odd="$folder/odd-$kind.pdf"
  make_odd "$kind" "$odd"
  start "$odd"
  wait_until grep -q "_onLoadFailed" "$folder/log"
  close_window
  ! grep -qF "$odd" "$last_windows" || fail "the $kind was kept as a tab: $(cat "$last_windows")"
  ! grep -qF "$odd" "$folder/config/Folivra/history.json" 2>/dev/null || fail "the $kind is a recent document"
  rm -rf "$odd" "$folder/config/Folivra/"*.json
done

bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "no session bus"
bus_pid=$(sed -n 2p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
mkfifo "$folder/portal-input"
"$portal" 1 <"$folder/portal-input" >"$folder/portal-log" 2>&1 &
exec 5>"$folder/portal-input"
for _ in $(seq 1 600); do grep -q ready "$folder/portal-log" && break; sleep 0.1; done
grep -q ready "$folder/portal-log" || fail "the settings portal did not start: $(cat "$folder/portal-log")"
start "$folder/document.pdf"
wait_for_snapshot dark-theme
echo 2 >&5
wait_for_snapshot page
close_window
exec 5>&-
export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus"

rm -rf "$private_folder"
touch "$private_folder"
"$folder/Folivra" >"$folder/log" 2>&1 &
pid=$!
wait_until test -d "$folder/cache/folivra-$(id -u)/tmp"
close_window

# Every place taken: the runtime folder's by the file above, the cache
# folder and the system's temporary folder below a file.
touch "$folder/taken"
XDG_CACHE_HOME="$folder/taken/cache" TMPDIR="$folder/taken/tmp" "$folder/Folivra" >"$folder/log" 2>&1 &
pid=$!
wait_until grep -q "folder is not private" "$folder/log"
wait_for_snapshot failure-screen
close_window

QT_QPA_PLATFORM=xcb DISPLAY= WAYLAND_DISPLAY= timeout 20 "$folder/Folivra" >"$folder/log" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "exit status $status without a display"
[ "$(grep -c '^Folivra: no display' "$folder/log")" -eq 1 ] || fail "no clear line without a display"

echo "not a library" >"$folder/data/app.so"
timeout 20 "$folder/Folivra" >"$folder/log" 2>&1
status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "exit status $status with a broken application library"
exit 0
