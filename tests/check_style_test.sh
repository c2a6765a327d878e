#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/check-tidy and tools/check-format, on a small tree of their own with the project's
# .clang-tidy and .clang-format: each finding is named with its file and line (a header's once,
# however many files include it) and fails the check; the tree put right passes. The format
# check takes the files git tracks, and no others.
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp "$source/.clang-tidy" "$source/.clang-format" "$tree/"
mkdir -p "$tree/src" "$tree/tests" "$tree/build"
cd "$tree"

# Both sources include the header.
cat >src/names.h <<'EOF'
#pragma once
#include <string>
#include <vector>
inline std::vector<std::string> one_letter(char letter) {
    std::vector<std::string> names;
    names.push_back(std::string(1, letter));
    return names;
}
EOF
printf '#include "names.h"\nint* none() { return 0; }\n' >src/none.cpp
cat >tests/same.cpp <<'EOF'
#include <cstring>
#include "../src/names.h"
struct Padded { char c; int i; };
bool same(const Padded& a, const Padded& b) { return memcmp(&a, &b, sizeof a) == 0; }
EOF
for file in src/none.cpp tests/same.cpp; do
    printf '{"directory": "%s", "command": "c++ -std=c++20 -c %s", "file": "%s"}\n' \
        "$tree" "$file" "$file"
done | paste -sd, | sed 's/^/[/; s/$/]/' >build/compile_commands.json

if out=$("$source/tools/check-tidy" build "$tree"); then
    echo "check-tidy passed a tree with three findings"
    exit 1
fi
# The message's wording is clang-tidy's; the place and the check are what must be there.
found=$(echo "$out" | sed -n 's/^\([^:]*:[0-9]*\):[0-9]*: warning: .*\[\(.*\)\]$/\1 \2/p')
expected="src/names.h:6 modernize-use-emplace
src/none.cpp:2 modernize-use-nullptr
tests/same.cpp:4 bugprone-suspicious-memory-comparison"
if [ "$found" != "$expected" ]; then
    printf 'check-tidy said:\n%s\nexpected the findings:\n%s\n' "$out" "$expected"
    exit 1
fi
sed -i 's/names.push_back(std::string(1, letter))/names.emplace_back(1, letter)/' src/names.h
sed -i 's/return 0;/return nullptr;/' src/none.cpp
sed -i 's/return memcmp(&a, &b, sizeof a) == 0;/return a.c == b.c \&\& a.i == b.i;/' tests/same.cpp
if ! out=$("$source/tools/check-tidy" build "$tree"); then
    printf 'check-tidy failed the tree put right:\n%s\n' "$out"
    exit 1
fi

git init -q
clang-format -i src/names.h src/none.cpp tests/same.cpp
printf 'int  main( ){return 0;}\n' >src/main.cpp
printf 'int  x;\n' >src/untracked.h
git add src/main.cpp src/names.h src/none.cpp tests/same.cpp
if out=$("$source/tools/check-format" "$tree"); then
    echo "check-format passed a tree with a file clang-format would change"
    exit 1
fi
files=$(echo "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ "$files" != "src/main.cpp" ]; then
    printf 'check-format said:\n%s\nexpected findings in src/main.cpp alone\n' "$out"
    exit 1
fi
clang-format -i src/main.cpp
if ! out=$("$source/tools/check-format" "$tree"); then
    printf 'check-format failed the tree put right (src/untracked.h is not git'"'"'s):\n%s\n' "$out"
    exit 1
fi
