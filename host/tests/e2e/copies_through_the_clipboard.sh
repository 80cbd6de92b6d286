#!/usr/bin/env bash
# Runs the program with a stand-in application that copies a PDF to the
# clipboard and pastes it back: the paste is a new file in the host's private
# temporary folder with the same bytes, and the file is gone once the
# program has quit.
set -u
program=$1
application=$2
document=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/data" "$folder/config" "$folder/run"
chmod 700 "$folder/run"
cp "$program" "$folder/Folivra"
cp "$application" "$folder/data/app.so"
XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/run" timeout 60 "$folder/Folivra" "$document" \
  >"$folder/log" 2>&1
status=$?
fail() { echo "$1"; cat "$folder/log"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx "same bytes" "$folder/log" || fail "the paste does not hold the document's bytes"
copy=$(sed -n 's/^copy //p' "$folder/log")
case "$copy" in
  "$folder/run/folivra-$(id -u)/host/folivra-clip-"*.pdf) ;;
  *) fail "the paste is not in the private folder: $copy" ;;
esac
[ ! -e "$copy" ] || fail "the paste was left behind: $copy"
exit 0
