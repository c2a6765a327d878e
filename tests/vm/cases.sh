# The cases, each on a new keypad behind a new port. The program only knows /dev/serio_rawN.
FULL=/vm/full_map.txt
SMALL=/vm/small_map.txt

# A full map (53 keys, 3450 content bytes) written with its verify, then read back.
full_map() {
    start_peer
    run write --device "$DEV" --trace "$W/write.trace" write "$FULL"
    check "write exits 0" status_is write 0
    check "write verifies" err_has write "verified"
    check "the keypad took exactly the bytes the trace shows as sent" \
        sent_and_taken "$(taken_by_peer)" "$W/write.trace"
    run read --device "$DEV" read "$W/back.txt"
    check "read exits 0" status_is read 0
    run diff diff "$FULL" "$W/back.txt"
    check "the map read back equals the map written" status_is diff 0
}

# Keys pressed on the keypad before the program starts wait in the driver's queue (it fills from
# the bind); they must not be taken as answers.
stray_before_write() {
    start_peer
    echo "send 1C F0 1C E0 75 E0 F0 75" >"$CONTROL"
    sleep 0.2
    run write --device "$DEV" write "$SMALL"
    check "write exits 0" status_is write 0
    check "write verifies" err_has write "verified"
}

# A key pressed on the keypad between two commands of a write (in the program's 5 ms pause).
stray_between_commands() {
    start_peer --stray-after 200:1C,F0,1C
    run write --device "$DEV" write "$SMALL"
    check "write exits 0" status_is write 0
    check "write verifies" err_has write "verified"
}

# In the screen: raw captures take Up and then A pressed on the keypad, which sends set 2 (E0 75
# and 1C) on this untranslated port; the rest of each key's sequence and its break code arrive
# after its capture, while nothing is in flight, and must not become answers of the Alt+W that
# follows.
screen_has() { tmux -L vm capture-pane -p | grep -qF -- "$1"; }
# keys and steps stop at the first step that fails.
keys() { [ -z "$FAILED" ] && tmux -L vm send-keys "$@"; }
# step "what must hold" COMMAND...: like check, but skipped once the case has failed.
step() { [ -z "$FAILED" ] && check "$@"; }
# capture_key "BYTES" "LABEL": Esc in the scan-code editor, then the key pressed on the keypad.
capture_key() {
    keys Escape
    sleep 0.5 # longer than the screen waits to tell a lone Esc from a key's sequence
    echo "send $1" >"$CONTROL"
    step "the capture takes $2" wait_until 50 screen_has "$2"
}

capture_leftovers() {
    start_peer
    tmux -L vm new-session -d -x 80 -y 25 \
        "vrn718 --device $DEV --trace $W/tui.trace 2>$W/tui.err; echo \$? >$W/tui.status"
    step "the key map is shown" wait_until 100 screen_has "Press 'ALT+X' to quit"
    keys M-n
    step "Alt+N opens the scan-code editor" wait_until 50 screen_has "Edit scan code mode"
    capture_key "E0 75 E0 F0 75" "0E0 UpA"
    capture_key "1C F0 1C" "0E0 UpA (A)"
    keys M-n
    step "Alt+N ends the editor" wait_until 50 screen_has "A0 (Scan code)"
    keys M-w
    step "Alt+W asks" wait_until 50 screen_has "Write to keyboard? Y/N"
    keys y
    step "the write ends" wait_until 600 screen_has "Press any key to continue"
    step "Alt+W programs the keypad (Program OK!)" screen_has "Program OK!"
    [ -n "$FAILED" ] && tmux -L vm capture-pane -p | grep . | sed 's/^/  screen: /'
    keys Enter M-x
    step "Alt+X ends the program" wait_until 50 [ -f "$W/tui.status" ]
    tmux -L vm kill-server 2>/dev/null
    run read --device "$DEV" read "$W/back.txt"
    step "the keypad holds the captured keys as E0 75 1C" \
        grep -q '^A0 scan E0 75 1C *\(#\|$\)' "$W/back.txt"
}

# The port goes away after the keypad took its 300th byte, as when the cable is pulled.
port_gone_mid_write() {
    start_peer --unplug-at 300
    run write --device "$DEV" --trace "$W/write.trace" write "$SMALL"
    check "write exits 3 (the link failed)" status_is write 3
    check "the message names the device and the reason" grep -q "$DEV: ." "$W/write.err"
    check "the trace shows only the 300 bytes that were sent" sent_and_taken 300 "$W/write.trace"
}

# The keypad stops answering at its 100th byte.
silent_keypad() {
    start_peer --silent-from 100
    began=$(cut -d' ' -f1 /proc/uptime)
    run write --device "$DEV" --trace "$W/write.trace" write "$SMALL"
    ended=$(cut -d' ' -f1 /proc/uptime)
    echo "  silent_keypad: write gave up after $(echo "$ended - $began" | bc) s"
    check "write exits 3 (the keypad failed)" status_is write 3
    check "write says what failed" grep -q "^vrn718: ." "$W/write.err"
    check "the trace shows the wait that ran out" grep -q "^< timeout" "$W/write.trace"
}

# A second program on the device while the first writes is refused, and the first goes on.
second_program() {
    start_peer
    run first --device "$DEV" write "$SMALL" &
    FIRST=$!
    check "the first program is under way" wait_until 100 peer_took_at_least 50
    run second --device "$DEV" read "$W/other.txt"
    check "the first was still writing when the second ended" kill -0 "$FIRST"
    check "the second exits non-zero" status_not second 0
    check "the second is told" err_has second "$DEV is in use by another program"
    wait "$FIRST"
    check "the first still writes and verifies" status_is first 0
    check "the first says verified" err_has first "verified"
}

# vrn_only=NAME on the kernel command line runs that case alone.
only=$(sed -n 's/.*vrn_only=\([a-z_]*\).*/\1/p' /proc/cmdline)
for name in full_map stray_before_write stray_between_commands capture_leftovers \
    port_gone_mid_write silent_keypad second_program; do
    [ -z "$only" ] || [ "$only" = "$name" ] || continue
    case_start "$name"
    "$name"
    case_end
done
