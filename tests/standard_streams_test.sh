#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Where "-" stands for standard input or output: the usage says it once for every command, the
# manual page and the README say the same, and every command of the usage does as they say.
#   tests/standard_streams_test.sh BUILD_DIR
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$build" && pwd)/vrn718
work=$(mktemp -d /tmp/vrn718-streams-XXXXXX)
trap 'rm -rf "$work"' EXIT
# write and apply make backups: in a state folder of the test's own, never the user's.
export HOME="$work/home" XDG_STATE_HOME="$work/state"
fail() { echo "FAIL: $*" >&2; exit 1; }
flat() { tr -s ' \n' '  '; }

usage=$("$bin" --help)
inputs=$(echo "$usage" | sed -n 's/^  -  *standard input as any map a command reads (\(.*\));$/\1/p')
outputs=$(echo "$usage" | sed -n "s/^  *standard output as \(.*\)$/\1/p")
[ "$inputs" = "MAP, IN, A or B" ] || fail "the usage's standard input: '$inputs'"
[ -n "$outputs" ] || fail "the usage names no standard output"
page=$(MANWIDTH=200 man -l "$source/doc/vrn718.1" 2>/dev/null | flat)
readme=$(flat <"$source/README.md" | sed 's/`//g')
for doc in page readme; do
    eval "text=\$$doc"
    case $text in *"standard output as $outputs"*) ;; *) fail "the $doc does not say: $outputs" ;; esac
done

# Every synopsis of the usage, with "-" in each place in turn where the usage allows it.
cd "$work"
printf 'A0 ascii "Total\\r"\nB2 scan 1C E0 75\n' >map.txt
outputs_spaced=" $(echo "$outputs" | sed 's/,//g') "
echo "$usage" | sed -n 's/^  vrn718 \(\[OPTIONS\] \)\{0,1\}\([a-z]*\)\(\( [A-Z][A-Za-z.]*\)*\).*/\2\3/p' >synopses
[ -s synopses ] || fail "no command in the usage"
tried=
while read -r command names; do
    position=0
    for name in $names; do
        position=$((position + 1))
        case $outputs_spaced in *" $command's $name "*) output=yes ;; *) output=no ;; esac
        [ $output = yes ] || case $name in MAP | IN | A | B) ;; *) continue ;; esac
        set -- --sim-memory "$work/keypad.mem" "$command"
        i=0
        for other in $names; do
            i=$((i + 1))
            if [ $i = $position ]; then set -- "$@" -
            elif [ "$other" = OUT.svg ]; then set -- "$@" "$work/out.svg"
            elif [ "$other" = OUT ]; then set -- "$@" "$work/out.txt"
            else set -- "$@" "$work/map.txt"; fi
        done
        [ "$command" = read ] && [ $output = no ] && continue
        status=0
        "$bin" "$@" <map.txt >out 2>err || status=$?
        [ $status -le 1 ] || fail "vrn718 $*: exit $status: $(cat err)"
        if [ $output = yes ]; then
            [ -s out ] || fail "vrn718 $*: nothing on standard output"
        fi
        tried="$tried $command:$name"
    done
done <synopses
# The parse of the usage found the places the README names.
for place in lint:MAP write:MAP legend:MAP legend:OUT.svg read:MAP convert:IN convert:OUT diff:B; do
    case "$tried " in *" $place "*) ;; *) fail "- not tried as $place (tried:$tried)" ;; esac
done
echo "- tried as$tried"
