#!/usr/bin/env bash
# Starts the program, waits until it is up, asks it to quit and expects exit 0.
set -u
program=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/config" "$folder/run"
chmod 700 "$folder/run"
export XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/run"
"$program" >"$folder/log" 2>&1 &
pid=$!
# The application makes its private folder once the program handles signals
# (about 20 s at most, for a loaded machine).
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  [ -d "$folder/run/folivra-$(id -u)/tmp" ] && break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"; echo "program ended early with $?"; cat "$folder/log"; exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$folder/log"; }
exit "$status"
