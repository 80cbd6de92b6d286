#!/usr/bin/env bash
# Runs the program with the real application library, headless, and gives
# it keys and a file drop as the window system delivers them:
#  1. Control with the "+" of the main keyboard (unshifted on German and
#     Nordic layouts) and with the keypad's Add each draw the page 1.1 times
#     as wide, as the menu's Zoom In does.
#  2. A file dropped on the window from another program opens in a tab of
#     its own.
#  3. Under a Cyrillic layout, Control with the key of "T" (which types a
#     Cyrillic letter) opens a new tab.
# Arguments: the program, the application library, the snapshot check and a
# sample PDF.
set -u
program=$1
application=$2
checker=$3
sample=$4
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
. "$(dirname "$0")/program_steps.sh"
make_program_folder
cp "$sample" "$folder/document.pdf"
cp "$sample" "$folder/second.pdf"
cp "$sample" "$folder/dropped.pdf"
chmod u+w "$folder/"*.pdf
# A screen of a usual size: the offscreen platform's own is smaller than a
# page at 100 %.
echo '{"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1000,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' >"$folder/screens.json"
export QT_QPA_PLATFORM="offscreen:configfile=$folder/screens.json"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus"

# A first start with two documents: the Home tab and theirs.
start "$folder/document.pdf" "$folder/second.pdf"
wait_for_snapshot tabs-3
wait_for_snapshot page
for press in "key ctrl 0x2b +" "key ctrl+keypad 0x2b + 0xffab 86"; do
  before=$(page_width)
  [ -n "$before" ] || fail "no page width"
  input_step "$press"
  wait_until widened_from "$before"
done

# The dropped document opens in a new tab; Control+T adds a Home tab, and
# the tabs are kept when the window closes.
loaded() { grep -c "_onLoadSuccess" "$folder/log"; }
before=$(loaded)
one_more_loaded() { [ "$(loaded)" -gt "$before" ]; }
input_step "drop 600 400 $folder/dropped.pdf"
wait_until one_more_loaded
input_step "key ctrl 0x415 е 0x6c5 28"
# The Home tab shows no page.
shows_no_page() {
  take_snapshot
  [ -f "$FOLIVRA_SNAPSHOT_PATH" ] && ! "$checker" page "$FOLIVRA_SNAPSHOT_PATH" >/dev/null
}
wait_until shows_no_page
close_window
kept="$folder/config/Folivra/lastWindows.json"
grep -q "\"url\": \"$folder/dropped.pdf\"" "$kept" || fail "the dropped file did not open: $(cat "$kept")"
[ "$(grep -c '"type": "home"' "$kept")" -eq 2 ] || fail "Control+T opened no tab: $(cat "$kept")"
exit 0
