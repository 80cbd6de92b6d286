#!/usr/bin/env bash
# Runs the program with the real application library, headless.
#  1. The application starts its window object from the host's start reply:
#     with "recordMessages" in the preferences, that start creates the
#     message-trace folder, which the test waits for. The program then quits
#     cleanly on SIGTERM.
#  2. With a broken application library the program ends with an error.
set -u
program=$1
application=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/data" "$folder/config/Folivra" "$folder/run"
chmod 700 "$folder/run"
cp "$program" "$folder/Folivra"
cp "$application" "$folder/data/app.so"
echo '{"recordMessages": true}' >"$folder/config/Folivra/prefs.json"
export XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/run"
fail() { echo "$1"; cat "$folder/log"; exit 1; }

"$folder/Folivra" >"$folder/log" 2>&1 &
pid=$!
traces="$folder/run/folivra-$(id -u)/tmp/messages"
for _ in $(seq 1 50); do
  [ -d "$traces" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"; fail "program ended early with $?"
fi
[ -d "$traces" ] || { kill -TERM "$pid"; wait "$pid"; fail "the window object did not start"; }
# Let the services the start began finish their first round trips.
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"

echo "not a library" >"$folder/data/app.so"
timeout 20 "$folder/Folivra" >"$folder/log" 2>&1
status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "exit status $status with a broken application library"
exit 0
