#!/usr/bin/env bash
# Runs the program with the real application library, headless:
#  1. Started with a copy of a sample PDF, it draws the page; SIGTERM closes
#     the window through the application's close protocol, which keeps the
#     tab in "lastWindows.json", and the program ends with 0.
#  2. Started again without a file, it restores the tab and draws the page.
#  3. Two signals right after a start quit at once, and cleanly: while the
#     document opens and renders, restored or not, and without documents.
#  4. A private folder taken by a file does not stop the start: the
#     application uses the user's cache folder. An application whose start
#     fails (no usable place for its private folder at all) shows the
#     start-failure screen; a second SIGTERM quits at once.
#  5. A file that is no library ends the program with an error.
# Snapshots come from the program's test aid: SIGUSR1 writes one to
# FOLIVRA_SNAPSHOT_PATH.
set -u
program=$1
application=$2
checker=$3
sample=$4
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/data" "$folder/config" "$folder/run"
chmod 700 "$folder/run"
cp "$program" "$folder/Folivra"
cp "$application" "$folder/data/app.so"
cp "$sample" "$folder/document.pdf"
chmod u+w "$folder/document.pdf"
export XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/run" XDG_CACHE_HOME="$folder/cache"
export FOLIVRA_SNAPSHOT_PATH="$folder/snapshot.jpg"
fail() { echo "$1"; cat "$folder/log"; exit 1; }

# Waits until the command succeeds (about 20 s at most), while the program runs.
wait_until() {
  for _ in $(seq 1 200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    sleep 0.1
  done
  kill -KILL "$pid"
  fail "timed out waiting for: $*"
}

# Asks for snapshots until `checker $1` accepts one (about 30 s at most).
wait_for_snapshot() {
  for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    rm -f "$FOLIVRA_SNAPSHOT_PATH"
    kill -USR1 "$pid"
    for _ in $(seq 1 10); do
      [ -f "$FOLIVRA_SNAPSHOT_PATH" ] && break
      sleep 0.05
    done
    [ -f "$FOLIVRA_SNAPSHOT_PATH" ] && "$checker" "$1" "$FOLIVRA_SNAPSHOT_PATH" >"$folder/measures" && return 0
    sleep 0.15
  done
  cat "$folder/measures" 2>/dev/null
  kill -KILL "$pid"
  fail "no snapshot shows the $1"
}

# Starts the program with the given files and waits until it handles
# signals: the application makes its private folder after that.
start() {
  rm -rf "$private_folder"
  "$folder/Folivra" "$@" >"$folder/log" 2>&1 &
  pid=$!
  wait_until test -d "$private_folder/tmp"
}

# Closes the window the way its close button does (or, with "twice", quits
# at once) and expects exit 0.
close_window() {
  kill -TERM "$pid"
  [ "${1:-}" = twice ] && kill -TERM "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status after closing the window ${1:-}"
}

last_windows="$folder/config/Folivra/lastWindows.json"
private_folder="$folder/run/folivra-$(id -u)"

start "$folder/document.pdf"
wait_for_snapshot page
close_window
grep -q "\"url\": \"$folder/document.pdf\"" "$last_windows" || fail "the tab was not kept: $(cat "$last_windows")"

start
wait_for_snapshot page
close_window
grep -q "\"url\": \"$folder/document.pdf\"" "$last_windows" || fail "the tab was not restored: $(cat "$last_windows")"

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

echo "not a library" >"$folder/data/app.so"
timeout 20 "$folder/Folivra" >"$folder/log" 2>&1
status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "exit status $status with a broken application library"
exit 0
