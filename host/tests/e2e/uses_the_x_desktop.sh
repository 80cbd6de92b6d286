#!/usr/bin/env bash
# Runs the program with the real application library on the X server named
# by DISPLAY, where other programs share the desktop's clipboard:
#  1. Over a page's text the window shows the I-beam, over a link the hand.
#  2. The page's text selected and copied is on the X clipboard, as another
#     program reads it.
#  3. Text another program holds on the clipboard pastes into a form field;
#     saved, the field's value is what qpdf reads.
# Arguments: the program, the application library, the snapshot check, the
# clipboard tool, a PDF with a link and a PDF form.
set -u
program=$1
application=$2
checker=$3
tool=$4
linked=$5
form=$6
folder=$(mktemp -d)
holder_pid=
trap '[ -n "$holder_pid" ] && kill "$holder_pid"; rm -rf "$folder"' EXIT
. "$(dirname "$0")/program_steps.sh"
make_program_folder
cp "$linked" "$folder/linked.pdf"
cp "$form" "$folder/form.pdf"
chmod u+w "$folder/"*.pdf
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus"

# Where a point of the first page (in PDF points from its top-left) lies in
# the window, from the page the last snapshot shows: "X Y".
window_point() {
  "$checker" page "$FOLIVRA_SNAPSHOT_PATH" |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\))-(\([0-9]*\),[0-9]*).*/\1 \2 \3/p' |
    awk -v x="$1" -v y="$2" -v width="$3" '{ s = ($3 - $1 + 1) / width; printf "%d %d", $1 + x * s, $2 + y * s }'
}

start "$folder/linked.pdf"
wait_for_snapshot page
# "This" lies before the link, "awesome" within it.
input_step "move $(window_point 67 64 595.3)"
input_step "cursor ibeam"
input_step "move $(window_point 171 64 595.3)"
input_step "cursor hand"

# A click on the page's blank part gives the document the keys.
input_step "click $(window_point 300 500 595.3)"
input_step "key ctrl 0x41"
input_step "key ctrl 0x43"
wait_until sh -c "'$tool' read 2>/dev/null | grep -q 'This is a link to an awesome blog'"
close_window

"$tool" hold "Zoe Pasted" >"$folder/holder" 2>&1 &
holder_pid=$!
for _ in $(seq 1 600); do grep -q held "$folder/holder" && break; sleep 0.1; done
grep -q held "$folder/holder" || fail "the clipboard tool holds nothing: $(cat "$folder/holder")"
start "$folder/form.pdf"
wait_for_snapshot page
# The empty "Last Name" field. Each step waits for what the next needs: the
# engine gives the field the keyboard a while after the click, and the
# other program's text reaches the program a while after it started.
input_step "click $(window_point 315 127.6 595.3)"
input_step "typing"
input_step "clipboard Zoe Pasted"
input_step "key ctrl 0x56"
input_step "key ctrl 0x53"
pasted_value() {
  qpdf --json --json-key=acroform "$folder/form.pdf" 2>/dev/null | grep -q '"value": "u:Zoe Pasted"'
}
wait_until pasted_value
close_window
exit 0
