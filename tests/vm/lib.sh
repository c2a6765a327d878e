# SPDX-License-Identifier: GPL-3.0-or-later
# What the cases share: a fresh keypad on a fresh port for each case, the program's runs, and
# the report of each case on the console ("VMTEST PASS name", "VMTEST FAIL name: what failed").

# Starts a case in its own folder $W.
case_start() {
    CASE=$1
    FAILED=
    W=/tmp/$CASE
    mkdir -p "$W"
}

# check "what must hold" COMMAND...: the case fails, naming it, when COMMAND fails.
check() {
    what=$1
    shift
    "$@" || FAILED="$FAILED; $what"
}

case_end() {
    [ -n "$PEER" ] && stop_peer
    if [ -z "$FAILED" ]; then
        echo "VMTEST PASS $CASE"
    else
        echo "VMTEST FAIL $CASE:${FAILED#;}"
        for f in "$W"/*.err "$W"/*.out; do
            [ -s "$f" ] && sed "s|^|  ${f#$W/}: |" "$f" | head -n 8
        done
    fi
}

# vrn_only=NAME on the kernel command line runs that case alone.
only=$(sed -n 's/.*vrn_only=\([a-z_]*\).*/\1/p' /proc/cmdline)

# run_cases NAME...: each case in turn, in its own folder, with its report.
run_cases() {
    for name in "$@"; do
        [ -z "$only" ] || [ "$only" = "$name" ] || continue
        case_start "$name"
        "$name"
        case_end
    done
}

# start_peer [PEER OPTIONS]: a new keypad behind a new userio port, handed to serio_raw. Sets
# PEER (its process), DEV (the raw device) and CONTROL (the peer's control FIFO). Every byte it
# takes is appended to $W/received.
start_peer() {
    before=$(ls /sys/bus/serio/devices)
    CONTROL=$W/control
    rm -f "$CONTROL"
    mkfifo "$CONTROL"
    vrn718_vm_peer --memory "$W/keypad.mem" --received "$W/received" --control "$CONTROL" \
        "$@" >"$W/peer.out" 2>"$W/peer.err" &
    PEER=$!
    : >"$W/received"
    serio=
    tries=0
    while [ -z "$serio" ] && [ $tries -lt 200 ]; do
        for d in $(ls /sys/bus/serio/devices); do
            echo "$before" | grep -qx "$d" || serio=$d
        done
        [ -n "$serio" ] || sleep 0.02
        tries=$((tries + 1))
    done
    [ -n "$serio" ] || { FAILED="$FAILED; the peer's port appeared"; return 1; }
    echo -n serio_raw >"/sys/bus/serio/devices/$serio/drvctl"
    # The raw device's name counts up with every bind; the node comes through devtmpfs.
    DEV=
    tries=0
    while [ $tries -lt 200 ]; do
        name=$(ls "/sys/bus/serio/devices/$serio/misc" 2>/dev/null)
        [ -n "$name" ] && [ -c "/dev/$name" ] && DEV=/dev/$name && return 0
        sleep 0.02
        tries=$((tries + 1))
    done
    FAILED="$FAILED; serio_raw took $serio"
    return 1
}

stop_peer() {
    kill "$PEER" 2>/dev/null
    wait "$PEER"
    PEER=
}

# run NAME ARGS...: the program with ARGS, its output in $W/NAME.out and .err, its exit status
# in $W/NAME.status. A run that hangs is ended after 120 s (status 124 or 143).
run() {
    name=$1
    shift
    timeout 120 vrn718 "$@" >"$W/$name.out" 2>"$W/$name.err"
    echo $? >"$W/$name.status"
}

status_is() { [ "$(cat "$W/$1.status")" = "$2" ]; }
status_not() { [ "$(cat "$W/$1.status")" != "$2" ]; }
err_has() { grep -qF -- "$2" "$W/$1.err"; }

# Waits up to N tenths of a second until COMMAND holds.
wait_until() {
    tenths=$1
    shift
    while ! "$@"; do
        [ "$tenths" -le 0 ] && return 1
        sleep 0.1
        tenths=$((tenths - 1))
    done
}

# The bytes the program's trace shows as sent, and the bytes the keypad took.
sent_in_trace() { grep -c '^>' "$1"; }
taken_by_peer() { wc -c <"$W/received" | tr -d ' '; }
# sent_and_taken N TRACE: the trace shows N bytes sent and the keypad took N.
sent_and_taken() { [ "$(sent_in_trace "$2")" = "$1" ] && [ "$(taken_by_peer)" = "$1" ]; }
peer_took_at_least() { [ "$(taken_by_peer)" -ge "$1" ]; }
