#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built program into a staging folder as a packager would, then runs what landed
# there: the program, its manual page, its bash completion and the Ansible collection; make
# uninstall then removes them.
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
stage=$(mktemp -d /tmp/vrn718-install-XXXXXX)
# The list of what a real make install put in place must outlive this test's own install.
manifest=$build/installed-files.txt
[ -f "$manifest" ] && cp "$manifest" "$stage.manifest"
restore() {
    rm -rf "$stage" "$stage.ansible"
    if [ -f "$stage.manifest" ]; then mv "$stage.manifest" "$manifest"; else rm -f "$manifest"; fi
}
trap restore EXIT
# The installed program and the shell that completes its words get a home of their own.
export HOME="$stage/home" XDG_STATE_HOME="$stage/state"
fail() { echo "FAIL: $*" >&2; exit 1; }

make -s -C "$source" install BUILD_DIR="$build" DESTDIR="$stage" PREFIX=/usr/local >/dev/null
bin=$stage/usr/local/bin/vrn718
page=$stage/usr/local/share/man/man1/vrn718.1
completion=$stage/usr/local/share/bash-completion/completions/vrn718
[ -x "$bin" ] || fail "no program at $bin"
[ -f "$page" ] || fail "no manual page at $page"
[ -f "$completion" ] || fail "no completion at $completion"
# The Ansible collection goes where Ansible looks for collections, whatever the prefix.
collections=$stage/usr/share/ansible/collections
[ -f "$collections/ansible_collections/vrn718/keypad/plugins/action/keymap.py" ] ||
    fail "no Ansible collection in $collections"
PYTHONDONTWRITEBYTECODE=1 ANSIBLE_HOME="$stage.ansible" ANSIBLE_COLLECTIONS_PATH="$collections" \
    ansible-doc -t module vrn718.keypad.keymap 2>&1 | grep -q '^> VRN718.KEYPAD.KEYMAP ' ||
    fail "ansible-doc finds no vrn718.keypad.keymap in $collections"

"$bin" --version | grep -q '^vrn718 [0-9]' || fail "--version of the installed program"
printf 'A0 ascii "Total\\r"\n' | "$bin" convert - - | "$bin" show - | grep -q '^A0 ascii "Total\\r"$' ||
    fail "the installed program through a pipe"

# The page renders without a single warning, and names every command the program's usage lists;
# the completion offers each of them.
commands=$("$bin" --help | sed -n 's/^  vrn718 \(\[OPTIONS\] \)\{0,1\}\([a-z][a-z]*\).*/\2/p')
[ -n "$commands" ] || fail "no command in the usage"
warnings=$(groff -ww -man -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man: $warnings"
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for command in $commands; do
    echo "$text" | grep -q "vrn718 .*$command" || fail "the page does not name $command"
done

# Completion of commands, options and the word keypad.
# $1 is the line typed, up to the cursor, as bash gives it to the completion.
complete_words() {
    PATH="$stage/usr/local/bin:$PATH" COMP_LINE=$1 bash -c ". '$completion'; \
        COMP_POINT=\${#COMP_LINE}; read -ra COMP_WORDS <<<\"\$COMP_LINE\"; \
        [[ \$COMP_LINE != *' ' ]] || COMP_WORDS+=(''); COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1)); \
        _vrn718; echo \"\${COMPREPLY[*]}\""
}
[ "$(complete_words "vrn718 sh")" = show ] || fail "completion of a command"
offered=" $(complete_words "vrn718 ") "
for command in $commands; do
    case $offered in *" $command "*) ;; *) fail "completion does not offer $command" ;; esac
done
[ "$(complete_words "vrn718 --ver")" = --version ] || fail "completion of an option"
[ "$(complete_words "vrn718 --sim-fault ab")" = absent ] || fail "completion of a fault"
case $(complete_words "vrn718 diff a.txt ke") in keypad*) ;; *) fail "completion of keypad" ;; esac

# make uninstall removes exactly what was installed: a file of someone else's in the same folders
# stays, and so do the folders.
echo other >"$stage/usr/local/bin/other-program"
make -s -C "$source" uninstall BUILD_DIR="$build" >/dev/null
left=$(cd "$stage" && find . -type f)
[ "$left" = ./usr/local/bin/other-program ] || fail "make uninstall left or removed: $left"
[ ! -f "$manifest" ] || fail "make uninstall kept its list"
make -s -C "$source" uninstall BUILD_DIR="$build" 2>/dev/null && fail "a second uninstall succeeded"
echo "installed, ran and uninstalled $bin"
