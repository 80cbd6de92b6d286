#!/usr/bin/env bash
# Runs the program with a stand-in application that opens a PDF over an
# engine connection, and expects the document's dimensions, a frame shown on
# the connection's texture, and exit 0 once the application closed its window.
# Without its application library the program ends with exit 1.
set -u
program=$1
application=$2
document=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# The program loads "data/app.so" beside itself.
mkdir -p "$folder/data" "$folder/config"
cp "$program" "$folder/Folivra"
cp "$application" "$folder/data/app.so"
XDG_CONFIG_HOME="$folder/config" timeout 60 "$folder/Folivra" "$document" >"$folder/log" 2>&1
status=$?
fail() { echo "$1"; cat "$folder/log"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -qx "documentDimensions" "$folder/log" || fail "no documentDimensions"
grep -qx "frame 800x600" "$folder/log" || fail "no frame on the texture"
grep -qx "connection closed" "$folder/log" || fail "the connection did not close"

rm "$folder/data/app.so"
XDG_CONFIG_HOME="$folder/config" timeout 60 "$folder/Folivra" >"$folder/log" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "exit status $status without the application library"
exit 0
