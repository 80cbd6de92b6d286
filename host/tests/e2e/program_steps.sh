# Steps of the end-to-end tests that run the program, sourced by their
# scripts. The script sets `folder` (a new empty folder), `program` and
# `application` (what make_program_folder copies there) and `checker` (the
# snapshot check); `pid` is the running program's.

# The program and its application library copied into the folder, with the
# folders of its stores and private files and the files of its test aids.
make_program_folder() {
  mkdir -p "$folder/data" "$folder/config" "$folder/run"
  chmod 700 "$folder/run"
  cp "$program" "$folder/Folivra"
  cp "$application" "$folder/data/app.so"
  export XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/run" XDG_CACHE_HOME="$folder/cache"
  export FOLIVRA_SNAPSHOT_PATH="$folder/snapshot.jpg" FOLIVRA_TEST_INPUT_PATH="$folder/input"
  # Made by the application once it runs.
  private_folder="$folder/run/folivra-$(id -u)"
}

fail() { echo "$1"; cat "$folder/log"; exit 1; }

# Waits until the command succeeds (about 20 s at most), while the program runs.
# The limits below only end a hang: a loaded machine running the sanitizer
# build can take tens of seconds for one step.
wait_until() {
  for _ in $(seq 1 1200); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    sleep 0.1
  done
  kill -KILL "$pid"
  fail "timed out waiting for: $*"
}

# Asks for a snapshot and waits a moment for it; none may come while the
# program is busy.
take_snapshot() {
  rm -f "$FOLIVRA_SNAPSHOT_PATH"
  kill -USR1 "$pid"
  for _ in $(seq 1 10); do
    [ -f "$FOLIVRA_SNAPSHOT_PATH" ] && break
    sleep 0.05
  done
}

# Asks for snapshots until `checker $1` accepts one (a few minutes at most).
wait_for_snapshot() {
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    take_snapshot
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

# Runs one step of test input until the program says it was done (the
# window or the menu may not be up yet). Each signal is answered by one line
# before the next is sent: a second signal while the first is still being
# handled would run the step twice (a second click opens a second menu).
input_step() {
  printf '%s\n' "$1" >"$FOLIVRA_TEST_INPUT_PATH"
  for _ in $(seq 1 600); do
    answers=$(grep -c '^test input:' "$folder/log")
    kill -USR2 "$pid"
    for _ in $(seq 1 1200); do
      kill -0 "$pid" 2>/dev/null || fail "program ended early"
      [ "$(grep -c '^test input:' "$folder/log")" -gt "$answers" ] && break
      sleep 0.1
    done
    grep -qF "did: $1" "$folder/log" && return 0
    sleep 0.1
  done
  kill -KILL "$pid"
  fail "the program did not do: $1"
}

# The page's width in the last snapshot, from the page check's measures.
page_width() {
  "$checker" page "$FOLIVRA_SNAPSHOT_PATH" | sed -n 's/.*(\([0-9]*\),[0-9]*)-(\([0-9]*\),[0-9]*).*/\2 \1/p' |
    awk '{ print $1 - $2 + 1 }'
}
# Takes a snapshot and says whether its page is 1.1 times as wide as $1
# pixels, give or take the snapshot's noise.
widened_from() {
  take_snapshot
  width=$(page_width)
  [ -n "$width" ] && awk -v was="$1" -v now="$width" 'BEGIN { exit !(now >= was * 1.1 - 3 && now <= was * 1.1 + 3) }'
}

