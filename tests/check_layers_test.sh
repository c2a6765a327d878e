#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/check-layers names each include that reaches a layer it may not, and a file in no layer.
set -eu
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/screen" "$tree/core/panel" "$tree/tools" "$tree/platform/os" "$tree/platform/terminal"
printf '#include "core/model/keymap.h"\n#include <cstdio>\n#include "core/navigator/navigator.h"\n' \
    >"$tree/screen/draw.cpp"
printf '  #  include "screen/draw.h"\n' >"$tree/core/panel/panel.cpp"
: >"$tree/tools/stray.h"
: >"$tree/platform/stray.h"
printf '#include "platform/terminal/console.h"\n' >"$tree/platform/os/stop.cpp"
printf '#include "platform/os/stop.h"\n' >"$tree/platform/terminal/console.cpp"

if out=$("$(dirname "$0")/../tools/check-layers" "$tree"); then
    echo "check-layers passed a tree in which the screen includes the navigator"
    exit 1
fi
expected="platform/os/stop.cpp: includes platform/terminal/console.h, but os may not include terminal
platform/stray.h: in no layer (the platform's files go into os/, pc/, terminal/ or ports/)
screen/draw.cpp: includes core/navigator/navigator.h, but screen may not include navigator
tools/stray.h: in no layer (add it to tools/check-layers and ARCHITECTURE.md)"
if [ "$out" != "$expected" ]; then
    printf 'check-layers said:\n%s\nexpected:\n%s\n' "$out" "$expected"
    exit 1
fi
