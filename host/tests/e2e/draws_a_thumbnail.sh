#!/usr/bin/env bash
# Runs the program with a stand-in application that asks for a thumbnail of a
# PDF file's second page, and expects the empty direct reply, then the late
# reply that names a PNG file of the A4 page's shape within the asked 200 × 258
# box, and exit 0 once the window closed.
set -u
program=$1
application=$2
document=$3
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/data" "$folder/config"
cp "$program" "$folder/Folivra"
cp "$application" "$folder/data/app.so"
XDG_CONFIG_HOME="$folder/config" FOLIVRA_TEST_THUMBNAIL="$folder/page.png" timeout 60 \
  "$folder/Folivra" "$document" >"$folder/log" 2>&1
status=$?
fail() { echo "$1"; cat "$folder/log"; exit 1; }
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(grep -E '^(direct|late) ' "$folder/log")" = $'direct {}\nlate true 182x258' ] || fail "no late thumbnail reply"
exit 0
