#!/usr/bin/env bash
# Starts the program, waits until it is up, asks it to quit and expects exit 0.
set -u
program=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$program" >"$log" 2>&1 &
pid=$!
# Give it time to load the application library and enter its loop.
for _ in $(seq 1 20); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"; echo "program ended early with $?"; cat "$log"; exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$log"; }
exit "$status"
