#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make run: on a fresh build folder it builds the program alone (make test builds the rest), and
# the program starts in the user's folder, so a map it saves lands there, not in the checkout.
#   tests/make_run_test.sh BUILD_DIR   (a built tree, for the run)
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/vrn718-make-run-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# What a make rule builds on a fresh clone: each "cmake --build DIR [--target T]" line of the
# rule, as the commands ninja runs for it from nothing (ninja -t commands [T]), after the
# configure the Makefile does first.
fresh=$scratch/fresh
cmake -S "$source" -B "$fresh" -G Ninja >/dev/null
would_build() {
    make -s -n -C "$source" "$1" BUILD_DIR="$fresh" | sed -n 's/^cmake --build \([^ ]*\)\( --target\)\{0,1\}/\1/p' |
        while read -r dir targets; do ninja -C "$dir" -t commands $targets; done
}
# The link lines: "... -o vrn718 ..." for each executable.
linked() { sed -n 's/.* -o \([^ ]*\) .*/\1/p' | grep -v '\.o$' | sort -u | tr '\n' ' '; }
run_links=$(would_build run | linked)
[ "$run_links" = "vrn718 " ] || fail "make run links: $run_links"
case " $(would_build test | linked)" in
    *" vrn718_tests "*) ;;
    *) fail "make test does not build the tests" ;;
esac

# A map saved by the program from make run goes to the home folder (or RUN_DIR).
printf 'A0 ascii "Total\\r"\n' >"$scratch/in.txt"
mkdir "$scratch/home" "$scratch/elsewhere"
# The program gets a home and a state folder of its own, never the user's.
export HOME="$scratch/home" XDG_STATE_HOME="$scratch/state"
make -s -C "$source" run BUILD_DIR="$build" ARGS="convert $scratch/in.txt till.txt" \
    >/dev/null
[ -f "$scratch/home/till.txt" ] || fail "make run did not start in the home folder"
[ ! -e "$source/till.txt" ] || { rm -f "$source/till.txt"; fail "make run saved into the checkout"; }
make -s -C "$source" run BUILD_DIR="$build" RUN_DIR="$scratch/elsewhere" \
    ARGS="convert $scratch/in.txt till.kmp" >/dev/null
[ -f "$scratch/elsewhere/till.kmp" ] || fail "make run did not start in RUN_DIR"
echo "make run: the program alone, started in the user's folder"
