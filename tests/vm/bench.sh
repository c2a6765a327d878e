# SPDX-License-Identifier: GPL-3.0-or-later
# Time per exchange through serio_raw: the full map written without its verify; the keypad's
# clock times each exchange, from a byte it takes to the next. Each exchange is the program's 5 ms pause plus the keypad's
# 1 ms answer, 6 ms at best.
case_start bench
start_peer
run write --device "$DEV" write --no-verify --no-backup /vm/full_map.txt
stop_peer
if status_is write 0; then
    awk '/^peer: took/ {
        printf "VMBENCH ms per exchange through serio_raw: %.3f over %d exchanges ", $8, $5
        printf "(5 ms + 1 ms = 6 ms; ratio %.3f)\n", $8 / 6 }' "$W/peer.out"
else
    echo "VMBENCH the write failed (status $(cat "$W/write.status")): $(head -n 1 "$W/write.err")"
fi
