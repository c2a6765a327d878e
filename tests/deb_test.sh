#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# make deb's package: what it holds, a program built with Debian's hardening, lintian finds no
# error and no hardening tag in it, and it installs, runs and is removed cleanly with its group
# vrn718, first into a scratch root (dpkg --root), then into this system through apt where that
# can be done (as root, vrn718 not installed already); each part that cannot run says why and is
# skipped.
#   tests/deb_test.sh BUILD_DIR
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/vrn718-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; }

for tool in dpkg dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian readelf groupadd; do
    command -v $tool >/dev/null || { skip "no $tool: not a Debian system (tools/ensure-deps)"; exit 77; }
done
deb=$("$source/tools/make-deb" "$build" | tail -n 1)
[ -f "$deb" ] || fail "make-deb made no package: $deb"

# What it holds, and the fields apt and dpkg go by.
contents=$(dpkg-deb --contents "$deb" | awk '{print $1, $6}')
for entry in "-rwxr-xr-x ./usr/bin/vrn718" "-rw-r--r-- ./usr/share/man/man1/vrn718.1.gz" \
    "-rw-r--r-- ./usr/share/bash-completion/completions/vrn718" \
    "-rw-r--r-- ./usr/share/ansible/collections/ansible_collections/vrn718/keypad/plugins/modules/keymap.py" \
    "-rw-r--r-- ./usr/share/ansible/collections/ansible_collections/vrn718/keypad/plugins/action/keymap.py" \
    "-rw-r--r-- ./usr/share/ansible/collections/ansible_collections/vrn718/keypad/galaxy.yml" \
    "-rw-r--r-- ./usr/share/ansible/collections/ansible_collections/vrn718/keypad/meta/runtime.yml" \
    "-rw-r--r-- ./usr/share/doc/vrn718/examples/60-serio-raw.rules" \
    "-rw-r--r-- ./usr/share/doc/vrn718/copyright" "-rw-r--r-- ./usr/share/doc/vrn718/changelog.gz"; do
    echo "$contents" | grep -qxF -- "$entry" || fail "the package lacks $entry"
done
dpkg-deb --contents "$deb" | grep -v ' root/root ' && fail "a file not root's"
[ "$(dpkg-deb --field "$deb" Version)" = "$("$build/vrn718" --version | cut -d' ' -f2)" ] ||
    fail "the package's version is not the program's"
dpkg-deb --field "$deb" Depends | grep -q 'libncursesw6' || fail "no Depends on the libraries"
dpkg-deb --field "$deb" Depends | grep -q 'adduser' || fail "no Depends on adduser, which postinst runs"
case $(dpkg-deb --field "$deb" Maintainer) in
    "vrn718 project <"*">") ;;
    *) fail "the Maintainer is not the project: $(dpkg-deb --field "$deb" Maintainer)" ;;
esac
rule='KERNEL=="serio_raw*", GROUP="vrn718", MODE="0660"'
grep -qF "$rule" "$source/README.md" || fail "README step 2 no longer gives the rule the package holds"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vrn718/examples/60-serio-raw.rules |
    grep -qxF "$rule" || fail "the example udev rule"
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vrn718/copyright)
echo "$copyright" | head -n 1 |
    grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable (DEP-5)"
echo "$copyright" | grep -qxF 'License: GPL-3+' || fail "the copyright file names no GPL-3+"

# The program as built for the package: Debian's hardening, all of it.
dpkg-deb -x "$deb" "$scratch/unpacked"
program=$scratch/unpacked/usr/bin/vrn718
readelf -dW "$program" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "no BIND_NOW"
readelf -lW "$program" | grep -q GNU_RELRO || fail "no RELRO"
readelf -hW "$program" | grep -q 'DYN (Position-Independent' || fail "not position-independent"
symbols=$(readelf --dyn-syms -W "$program")
echo "$symbols" | grep -q ' __stack_chk_fail' || fail "no stack protector (__stack_chk_fail)"
echo "$symbols" | grep -Eq ' __(memcpy|printf|fprintf|snprintf|vsnprintf|read)_chk' ||
    fail "no fortified functions (__*_chk)"
# devscripts' hardening-check where it is installed (Debian 12's dpkg-buildflags does not ask for
# the control flow protection it also looks for).
if command -v hardening-check >/dev/null; then
    hardening-check --nocfprotection "$program" >"$scratch/hardening" 2>&1 ||
        fail "hardening-check: $(cat "$scratch/hardening")"
fi

# lintian: no error and no hardening tag, at any level.
lintian --display-info --fail-on error "$deb" >"$scratch/lintian" 2>&1 ||
    fail "lintian: $(cat "$scratch/lintian")"
grep '^E:' "$scratch/lintian" && fail "lintian errors"
grep 'hardening-' "$scratch/lintian" && fail "lintian hardening tags"

# Into a scratch root with a database and a group file of its own: install (the group vrn718 is
# made there, not here), run, purge, and nothing is left but dpkg's own records and the group
# file as it was.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" \
    "$root/etc"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
printf 'root:x:0:\n' >"$root/etc/group"
printf 'root:*::\n' >"$root/etc/gshadow"
had_group=$(getent group vrn718 || true)
as_root=""
[ "$(id -u)" = 0 ] || as_root=--force-not-root
# The libraries it depends on are this system's, not the scratch root's; the root has no shell,
# so the maintainer scripts run here, told the root by DPKG_ROOT.
dpkg="dpkg --root=$root $as_root --force-script-chrootless"
$dpkg --force-depends -i "$deb" >"$scratch/dpkg" 2>&1 || fail "dpkg --root -i: $(cat "$scratch/dpkg")"
"$root/usr/bin/vrn718" --version | grep -q '^vrn718 [0-9]' || fail "the program installed in the root"
grep -q '^vrn718:x:[0-9]*:$' "$root/etc/group" || fail "postinst made no group vrn718 in the root"
[ "$(getent group vrn718 || true)" = "$had_group" ] || fail "postinst changed this system's groups"
$dpkg --purge vrn718 >"$scratch/dpkg" 2>&1 || fail "dpkg --root --purge: $(cat "$scratch/dpkg")"
[ "$(cat "$root/etc/group")" = "root:x:0:" ] || fail "the group after the purge: $(cat "$root/etc/group")"
left=$(cd "$root" && find . ! -path './var/lib/dpkg*' ! -path . ! -path ./var ! -path ./var/lib \
    ! -path ./etc ! -path './etc/group*' ! -path './etc/gshadow*')
[ -z "$left" ] || fail "left after the purge: $left"

# Into this system, as a technician installs it.
if [ "$(id -u)" != 0 ]; then
    skip "the install into this system needs root"
elif dpkg-query -W -f='${Status}' vrn718 2>/dev/null | grep -q installed || [ -e /usr/bin/vrn718 ]; then
    skip "vrn718 is installed on this system already; it is left alone"
elif [ -n "$had_group" ]; then
    skip "this system has a group vrn718 already; it is left alone"
elif ! command -v apt-get >/dev/null; then
    skip "no apt-get"
else
    apt="apt-get -o DPkg::Lock::Timeout=300 -y -q"
    DEBIAN_FRONTEND=noninteractive $apt install "$deb" >"$scratch/apt" 2>&1 ||
        fail "apt-get install: $(cat "$scratch/apt")"
    version=$(/usr/bin/vrn718 --version) || version="(does not run)"
    page=$(man -w vrn718 2>/dev/null) || page=""
    group=$(getent group vrn718 || true)
    # Ansible as root leaves bytecode in the collection, as a run of its plugins would.
    found=$(cd / && env -u ANSIBLE_COLLECTIONS_PATH HOME="$scratch" ANSIBLE_HOME="$scratch/ansible" \
        ansible -i localhost, -c local localhost -m vrn718.keypad.keymap -a 'map=m.txt device=' 2>&1 || true)
    DEBIAN_FRONTEND=noninteractive $apt purge vrn718 >"$scratch/apt" 2>&1 ||
        fail "apt-get purge: $(cat "$scratch/apt")"
    case $version in "vrn718 "[0-9]*) ;; *) fail "the installed program: $version" ;; esac
    [ "$page" = /usr/share/man/man1/vrn718.1.gz ] || fail "man finds no installed page: $page"
    [ -n "$group" ] || fail "the package made no group vrn718"
    case $found in *"device is empty"*) ;; *) fail "Ansible does not run the installed collection: $found" ;; esac
    [ -z "$(getent group vrn718)" ] || fail "the empty group vrn718 is left after apt-get purge"
    collection=/usr/share/ansible/collections/ansible_collections/vrn718
    [ ! -e /usr/bin/vrn718 ] && [ ! -e $collection ] && [ ! -e /usr/share/doc/vrn718 ] ||
        fail "files left after apt-get purge"
    dpkg-query -W -f='${Status}' vrn718 2>/dev/null | grep -q installed && fail "still installed"
    echo "installed into this system, ran $version, removed"
fi
echo "package $deb: checked"
