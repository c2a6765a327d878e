# SPDX-License-Identifier: GPL-3.0-or-later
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

# The port goes away after the keypad took its 150th byte, as when the cable is pulled.
port_gone_mid_write() {
    start_peer --unplug-at 150
    run write --device "$DEV" --trace "$W/write.trace" write "$SMALL"
    check "write exits 3 (the link failed)" status_is write 3
    check "the message names the device and the reason" grep -q "$DEV: ." "$W/write.err"
    check "the trace shows only the 150 bytes that were sent" sent_and_taken 150 "$W/write.trace"
    check "the message counts the 148 bytes of the map the keypad took" \
        err_has write "programming stopped after 148 of "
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

# apply of a one-key change of the till map: only that key's bytes go to the keypad (the run from
# the changed byte to its content's 0, the closing pair, and the two read-out requests), the
# read-back verifies, and the keypad's memory is what a full write of the changed map leaves.
apply_one_key() {
    start_peer
    run write --device "$DEV" write --no-backup --no-verify "$FULL"
    check "the till map is written" status_is write 0
    sed 's/^A0 ascii "Item 01\\r"$/A0 ascii "Item 91\\r"/' "$FULL" >"$W/one.txt"
    check "the changed map differs in A0" grep -q '^A0 ascii "Item 91' "$W/one.txt"
    before=$(taken_by_peer)
    run apply --device "$DEV" apply "$W/one.txt" --no-backup --json
    check "apply exits 0" status_is apply 0
    check "apply wrote only what differed" grep -qF '"write": "partial"' "$W/apply.out"
    check "apply verified" grep -qF '"verified": true' "$W/apply.out"
    check "apply sent 14 bytes" grep -qF '"bytes_sent": 14,' "$W/apply.out"
    check "the keypad took 14 bytes" [ $(($(taken_by_peer) - before)) = 14 ]
    cp "$W/keypad.mem" "$W/partial.mem"
    run full --device "$DEV" write "$W/one.txt" --no-backup --no-verify
    check "the full write exits 0" status_is full 0
    check "the keypad's memory is that of a full write" cmp "$W/partial.mem" "$W/keypad.mem"
}

# SIGTERM in the middle of a write: the program stops at a byte boundary, the keypad takes the
# closing pair last and exactly the bytes the trace shows, and the result comes out first.
stopped_write() {
    start_peer
    # sh execs vrn718: $! is the program itself.
    sh -c 'exec vrn718 --device "$1" --trace "$2/write.trace" --json write "$3"' sh "$DEV" "$W" \
        "$FULL" >"$W/write.out" 2>"$W/write.err" &
    WRITER=$!
    check "the write is under way" wait_until 100 peer_took_at_least 500
    kill -TERM "$WRITER"
    wait "$WRITER"
    echo $? >"$W/write.status"
    check "write exits 143 (SIGTERM)" status_is write 143
    check "the keypad took exactly the bytes the trace shows as sent" \
        sent_and_taken "$(taken_by_peer)" "$W/write.trace"
    check "the closing pair went last" \
        [ "$(grep '^>' "$W/write.trace" | tail -n 2 | tr '\n' ' ')" = "> ED > 00 " ]
    check "the result is reported" grep -qF '"changed": true, "failed": true' "$W/write.out"
    check "it says how far it got" err_has write "programming was stopped by SIGTERM after"
}

# A half-byte's worth of noise: two halves no longer pair up.
garbage_in_readout() { damaged_readout "the read-out is damaged at byte " --readout-insert 300:07; }
# A key pressed and let go on the keypad in the middle of its read-out.
keys_in_readout() {
    damaged_readout "the read-out is damaged at byte 301 (0x1C is not a transfer byte)" \
        --readout-insert 300:1C,F0,1C
}
# 200 bytes at once: the driver keeps 63 of them.
burst_in_readout() { damaged_readout "bytes of the read-out were lost" --readout-burst 200; }

# On a port whose controller translates, as on most tills: the write's backup, its read-back and
# a read all read the keypad out through the translation.
translating_port() {
    start_peer --translate
    check "the port is of the translating type" \
        [ "$(cat "/sys/bus/serio/devices/$serio/id/type")" = "06" ]
    run write --device "$DEV" write "$FULL"
    check "write exits 0" status_is write 0
    check "write verifies" err_has write "verified"
    run read --device "$DEV" read "$W/back.txt"
    check "read exits 0" status_is read 0
    run diff diff "$FULL" "$W/back.txt"
    check "the map read back equals the map written" status_is diff 0
}

# ---- Every byte accounted for: a keypad that misbehaves at an exact byte ----------------------

# The bytes a full write of the small map sends, counted on a simulated keypad.
small_write_length() {
    vrn718 --sim-memory "$W/count.mem" --json write --no-backup --no-verify "$SMALL" 2>/dev/null |
        sed -n 's/.*"bytes_sent": \([0-9]*\).*/\1/p'
}
# The last two bytes the keypad took, as hex.
last_two_taken() { tail -c 2 "$W/received" | od -An -tx1 | tr -d ' \n'; }
taken_count_is() { [ "$(taken_by_peer)" = "$1" ]; }
# The keypad took nothing but read-out requests (EC 80), one or more, after its first N bytes.
only_readout_requests_since() {
    tail -c +$(($1 + 1)) "$W/received" | od -An -tx1 | tr -s ' \n' ' ' | grep -qxE '( ec 80)+ '
}

# A keypad that misbehaves in its read-out: read fails (3), writes no file and keeps an existing
# one as it was, verify fails (3) rather than telling of differences, and write and apply take no
# backup and program nothing (the keypad takes only their read-out requests).
# damaged_readout "WHAT THE MESSAGE SAYS" PEER OPTIONS...
damaged_readout() {
    said=$1
    shift
    start_peer "$@"
    run write --device "$DEV" write --no-verify --no-backup "$SMALL"
    check "the map is written" status_is write 0
    run read --device "$DEV" read "$W/new.txt"
    check "read exits 3" status_is read 3
    check "read says why, naming the device" err_has read "reading the keypad on $DEV failed: "
    check "read says why" err_has read "$said"
    check "read leaves no file" [ ! -e "$W/new.txt" ]
    echo "  $CASE: $(head -n 1 "$W/read.err")"
    echo "an older map" >"$W/back.txt"
    run read_again --device "$DEV" read "$W/back.txt"
    check "read fails again" status_is read_again 3
    check "read keeps the file that was there" [ "$(cat "$W/back.txt")" = "an older map" ]
    run verify --device "$DEV" verify "$SMALL"
    check "verify exits 3" status_is verify 3
    before=$(taken_by_peer)
    cp "$W/keypad.mem" "$W/before.mem"
    run write_again --device "$DEV" --json write "$FULL"
    check "write exits 3" status_is write_again 3
    check "write takes no backup" grep -qF '"backup": null' "$W/write_again.out"
    run apply --device "$DEV" apply "$FULL"
    check "apply exits 3" status_is apply 3
    check "write and apply sent only their read-out requests" only_readout_requests_since "$before"
    check "the keypad holds what it held" cmp "$W/before.mem" "$W/keypad.mem"
}

# The small map's stream: the configuration record is 5 transfer bytes, a key record without
# content 6; key number 2 (A0) begins at byte 17, its content at 23.
stray_end_at_a_record() {
    damaged_readout "came after the end marker at byte 6" --readout-insert 5:FD
}
stray_end_in_a_content() {
    damaged_readout "came after the end marker at byte 26" --readout-insert 25:FD
}
bytes_after_the_end() {
    damaged_readout "the read-out is damaged: 2 bytes came after the end marker" \
        --readout-trailing 03,0E
}

# Key codes that are valid halves (F1 pressed twice with break codes off: 05 05) in the first
# read-out change a content byte and pass every check; the second read-out differs, the third
# agrees with it, and read keeps that one: the keypad's exact map. verify, whose first read-out
# differs from the map, finds the same.
halves_in_first_readout() {
    start_peer --first-readout-insert 25:05,05
    run write --device "$DEV" write --no-verify --no-backup "$SMALL"
    check "the map is written" status_is write 0
    run read --device "$DEV" --trace "$W/read.trace" read "$W/back.txt"
    check "read exits 0" status_is read 0
    check "read asked for three read-outs" [ "$(grep -c '^> EC' "$W/read.trace")" = 3 ]
    run diff diff "$SMALL" "$W/back.txt"
    check "the map read is the keypad's" status_is diff 0
    # verify reads once more where the first read-out differs, and tells a line error.
    stop_peer
    start_peer --first-readout-insert 25:05,05
    run verify --device "$DEV" verify "$SMALL"
    check "verify exits 0" status_is verify 0
    check "verify tells of the line error" err_has verify "a line error"
}

# The keypad powers up again 3 ms after its answer to byte 144 (plugged in again, a brown-out):
# the run ends there, with or without its verify, and says so.
restart_mid_write() {
    total=$(small_write_length)
    for verify in "" --no-verify; do
        start_peer --restart-after 144
        run write --device "$DEV" --json write --no-backup $verify "$SMALL"
        check "write $verify exits 3" status_is write 3
        check "write $verify names the restart" err_has write \
            "the keypad on $DEV restarted (0xAA) after 144 of $total bytes: it was plugged in again or lost power; run apply again"
        check "write $verify says it failed" grep -qF '"failed": true' "$W/write.out"
        check "write $verify sends nothing after the restart" taken_count_is 144
        stop_peer
    done
}

# SIGTERM while byte N is in flight (its answer comes 1.5 s late): ED 00 are the last bytes the
# keypad takes, nothing follows them (no read-back), the run says it was stopped and fails with
# 143, and an apply right after succeeds.
# stopped_in_flight N_FROM_THE_END
stopped_in_flight() {
    total=$(small_write_length)
    at=$((total - $1))
    start_peer --late-answer "$at:1500"
    sh -c 'exec vrn718 --device "$1" --json write --no-backup "$2"' sh "$DEV" "$SMALL" \
        >"$W/write.out" 2>"$W/write.err" &
    WRITER=$!
    check "byte $at is in flight" wait_until 100 peer_took_at_least "$at"
    kill -TERM "$WRITER"
    wait "$WRITER"
    echo $? >"$W/write.status"
    check "write exits 143" status_is write 143
    check "the keypad took ED 00 last" [ "$(last_two_taken)" = ed00 ]
    check "nothing followed them" taken_count_is "$total"
    check "the JSON says it failed" grep -qF '"failed": true' "$W/write.out"
    check "the message says it was stopped and how far it got" \
        err_has write "programming was stopped by SIGTERM after $total of $total bytes"
    run apply --device "$DEV" apply --no-backup "$SMALL"
    check "an apply right after succeeds" status_is apply 0
}
stopped_on_the_last_data_byte() { stopped_in_flight 2; }
stopped_on_the_closing_ed() { stopped_in_flight 1; }

# The keypad refuses the closing 0xED: with --no-verify that is a failure, not success.
refused_closing_pair() {
    total=$(small_write_length)
    start_peer --nak-at $((total - 1))
    run write --device "$DEV" write --no-backup --no-verify "$SMALL"
    check "write exits 3" status_is write 3
    check "write names the refusal" \
        err_has write "the keypad on $DEV refused the end of programming (answered 0xFE)"
}

run_cases full_map stray_before_write stray_between_commands capture_leftovers \
    port_gone_mid_write silent_keypad second_program apply_one_key \
    stopped_write garbage_in_readout keys_in_readout burst_in_readout translating_port \
    stray_end_at_a_record stray_end_in_a_content bytes_after_the_end halves_in_first_readout \
    restart_mid_write stopped_on_the_last_data_byte stopped_on_the_closing_ed refused_closing_pair

# ---- vrn718 attach and release: handing a port over through drvctl ----------------------------

driver_of() { basename "$(readlink "/sys/bus/serio/devices/$1/driver")"; }
# The name of the serio port whose serio_raw device is $1 (/dev/serio_rawN).
port_of_device() {
    for d in /sys/bus/serio/devices/*; do
        [ -d "$d/misc/${1#/dev/}" ] && basename "$d" && return 0
    done
    return 1
}

# The keypad's port goes back to atkbd (the keypad answers its probe as a keyboard does), attach
# takes it again and the program writes through the device attach printed; while it writes,
# release refuses. The default port is the machine's own i8042 keyboard port.
attach_release() {
    start_peer
    serio=$(port_of_device "$DEV")
    check "the peer's port is found" [ -n "$serio" ]
    run release release "$serio"
    check "release exits 0" status_is release 0
    check "release says where the port went" err_has release "$serio is back with atkbd"
    check "atkbd holds the port" [ "$(driver_of "$serio")" = atkbd ]
    run attach attach "$serio"
    check "attach exits 0" status_is attach 0
    check "serio_raw holds the port" [ "$(driver_of "$serio")" = serio_raw ]
    DEV=$(cat "$W/attach.out")
    check "attach prints the device, a character device" [ -c "$DEV" ]
    check "the device is the port's" [ "$(port_of_device "$DEV")" = "$serio" ]
    run attach_again attach "$serio"
    check "attach of a port serio_raw holds prints its device" \
        [ "$(cat "$W/attach_again.out")" = "$DEV" ]

    run write --device "$DEV" write "$FULL" &
    WRITER=$!
    check "the write is under way" wait_until 100 peer_took_at_least 50
    run busy release "$serio"
    check "release refuses while the device is in use" status_is busy 3
    check "release says the device is in use" err_has busy "$DEV is in use by another program"
    wait "$WRITER"
    check "the write through the attached device verifies" status_is write 0
    check "serio_raw still holds the port" [ "$(driver_of "$serio")" = serio_raw ]

    run missing attach serio99
    check "attach of a missing port exits 3" status_is missing 3
    check "attach names the missing port" err_has missing "serio99: no such serio port"

    kbd=$(grep -l "i8042 KBD port" /sys/bus/serio/devices/*/description | head -n 1)
    kbd=$(basename "$(dirname "$kbd")")
    run attach_kbd attach
    check "attach takes the i8042 keyboard port by default" [ "$(driver_of "$kbd")" = serio_raw ]
    check "attach prints its device" [ -c "$(cat "$W/attach_kbd.out")" ]
    run release_kbd release
    check "release gives the keyboard port back" status_is release_kbd 0
    check "atkbd holds the keyboard port" [ "$(driver_of "$kbd")" = atkbd ]
}

run_cases attach_release

# ---- The program on the Linux console: keys through the i8042, the keymap and the console -----

# The console's screen, its text alone (a byte a cell, no line ends).
console_has() { grep -aqF -- "$1" /dev/vcs1; }
# press BYTE...: set-1 make and break codes, as the VM's keyboard sends them.
press() { [ -z "$FAILED" ] && vrn718_vm_keys "$@"; }
ALT_N="38 31 B1 B8"
ALT_A="38 1E 9E B8"

# In the application keypad mode that the program turns on, the console sends Num Lock as ESC O P
# (its F1 is ESC [ [ A) and Alt+Tab as ESC Tab (which the linux terminfo entry calls Shift+Tab):
# raw captures must take Num Lock, Alt and F1, the keypad's operators type as themselves, and
# Alt+W writes both keys into the keypad.
linux_console() {
    setsid -c sh -c "vrn718 --sim-memory $W/keypad.mem 2>$W/tui.err; echo \$? >$W/tui.status" \
        </dev/tty1 >/dev/tty1 2>&1 &
    TUI=$!
    step "the key map is on the console" wait_until 100 console_has "Press 'ALT+X' to quit"
    press $ALT_N
    step "Alt+N opens the scan-code editor" wait_until 50 console_has "Edit scan code mode"
    for key in "45 C5" "38 0F 8F B8" "3B BB"; do # Num Lock, Alt+Tab, F1
        press 01 81                               # Esc, alone: the next key is captured
        sleep 0.5
        press $key
    done
    press $ALT_N
    step "Alt+N ends the editor" wait_until 50 console_has "A0 (Scan code)"
    # On B0 the keypad's + - * / and Enter, which the console sends as SS3 sequences here, type.
    press E0 4D E0 CD $ALT_A
    step "Alt+A opens the ASCII editor" wait_until 50 console_has "Edit ASCII code mode"
    press 4E CE 4A CA 37 B7 E0 35 E0 B5 E0 1C E0 9C $ALT_A
    step "Alt+A ends the editor" wait_until 50 console_has "B0 (ASCII code)"
    press 38 11 91 B8 # Alt+W
    step "Alt+W asks" wait_until 50 console_has "Write to keyboard? Y/N"
    press 15 95 # Y
    step "Alt+W programs the keypad (Program OK!)" wait_until 300 console_has "Program OK!"
    press 1C 9C 38 2D AD B8 # Enter, Alt+X
    step "Alt+X ends the program" wait_until 50 [ -f "$W/tui.status" ]
    [ -n "$FAILED" ] && sed 's/.\{80\}/&\n/g' /dev/vcs1 | grep -a . | sed 's/^/  console: /'
    [ -f "$W/tui.status" ] || kill "$TUI" 2>/dev/null
    run read --sim-memory "$W/keypad.mem" read "$W/back.txt"
    step "the keypad holds Num Lock, Alt and F1 (77 11 05)" \
        grep -q '^A0 scan 77 11 05 *\(#\|$\)' "$W/back.txt"
    step "the keypad holds what the keypad's keys typed" grep -qF 'B0 ascii "+-*/\r"' "$W/back.txt"
    [ -n "$FAILED" ] && grep '^[AB]0' "$W/back.txt" | sed 's/^/  keypad: /'
}

run_cases linux_console
