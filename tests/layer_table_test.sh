#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The build links each layer to the layers tools/check-layers lets it include, no more and no
# fewer: every vrn_layer of CMakeLists.txt against the script's table, and every layer of the
# table (but main, the program's entry) built as a library.
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
sorted() { printf '%s\n' $* | sort | tr '\n' ' '; }

# "name: used layers", a line a vrn_layer call (which may run over several lines).
built=$(tr '\n' ' ' <"$source/CMakeLists.txt" | grep -o 'vrn_layer([^)]*)' |
    sed -E 's/vrn_layer\( *([a-z]+) +[^ )]+ *(USES ([a-z ]*))?( LIBRARIES [^)]*)?\)/\1: \3/')
table=$("$source/tools/check-layers" --table | grep -v '^main:')

names() { echo "$1" | cut -d: -f1 | sort | tr '\n' ' '; }
if [ "$(names "$built")" != "$(names "$table")" ]; then
    echo "CMakeLists.txt builds the layers $(names "$built")"
    echo "tools/check-layers has $(names "$table")"
    exit 1
fi
failed=0
for name in $(names "$built"); do
    uses=$(echo "$built" | grep "^$name:" | cut -d: -f2)
    allowed=$(echo "$table" | grep "^$name:" | cut -d: -f2)
    if [ "$(sorted $uses)" != "$(sorted $allowed)" ]; then
        echo "$name links $(sorted $uses)but may include $(sorted $allowed)"
        failed=1
    fi
done
exit $failed
