#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The layers' link checks (cmake/layers.cmake) name a call from a layer into one above it, which
# the program's own link resolves: a scratch project whose lower layer calls the upper one.
#   tests/layer_link_test.sh CMAKE CXX_COMPILER GENERATOR
set -eu
cmake=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/low" "$tree/src/high"
cp "$(dirname "$0")/../cmake/layers.cmake" "$tree/layers.cmake"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(scratch LANGUAGES CXX)
set(VRN_LAYER_ROOT ${CMAKE_SOURCE_DIR}/src)
include(layers.cmake)
vrn_layer(low low)
vrn_layer(high high USES low)
add_executable(program main.cpp)
target_link_libraries(program PRIVATE vrn718_high)
CMAKE
printf 'int high_value();\nint low_value() { return high_value() - 1; }\n' >"$tree/src/low/low.cpp"
printf 'int low_value();\nint high_value() { return 2; }\nint twice_low() { return 2 * low_value(); }\n' \
    >"$tree/src/high/high.cpp"
printf 'int twice_low();\nint main() { return twice_low() == 2 ? 0 : 1; }\n' >"$tree/main.cpp"

"$cmake" -S "$tree" -B "$tree/build" -G "$3" -DCMAKE_CXX_COMPILER="$2" >/dev/null
if out=$("$cmake" --build "$tree/build" -- -k 0 2>&1); then
    echo "the build passed a lower layer that calls the upper one"
    exit 1
fi
fail() {
    printf '%s\nthe build said:\n%s\n' "$1" "$out"
    exit 1
}
case "$out" in *"FAILED: layer-checks/vrn718_low_link_check"*) ;; *) fail "the low layer's check did not fail" ;; esac
case "$out" in *"undefined reference to \`high_value()'"*) ;; *) fail "no undefined high_value()" ;; esac
case "$out" in *"FAILED: layer-checks/vrn718_high_link_check"*) fail "the high layer's check failed" ;; esac
# The program itself links: only the check shows the call.
"$tree/build/program" || fail "the program did not link or run"
