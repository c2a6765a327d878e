#!/bin/sh
# make deb's package: what it holds, lintian finds no error in it, and it installs, runs and is
# removed cleanly, first into a scratch root (dpkg --root), then into this system through apt
# where that can be done (as root, vrn718 not installed already); each part that cannot run says
# why and is skipped.
#   tests/deb_test.sh BUILD_DIR
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d /tmp/vrn718-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; }

for tool in dpkg dpkg-deb dpkg-shlibdeps lintian; do
    command -v $tool >/dev/null || { skip "no $tool: not a Debian system (tools/ensure-deps)"; exit 77; }
done
deb=$("$source/tools/make-deb" "$build" | tail -n 1)
[ -f "$deb" ] || fail "make-deb made no package: $deb"

# What it holds, and the fields apt and dpkg go by.
contents=$(dpkg-deb --contents "$deb" | awk '{print $1, $6}')
for entry in "-rwxr-xr-x ./usr/bin/vrn718" "-rw-r--r-- ./usr/share/man/man1/vrn718.1.gz" \
    "-rw-r--r-- ./usr/share/bash-completion/completions/vrn718" \
    "-rw-r--r-- ./usr/share/vrn718/ansible/library/vrn718_keymap.py" \
    "-rw-r--r-- ./usr/share/doc/vrn718/examples/60-serio-raw.rules" \
    "-rw-r--r-- ./usr/share/doc/vrn718/copyright" "-rw-r--r-- ./usr/share/doc/vrn718/changelog.gz"; do
    echo "$contents" | grep -qxF -- "$entry" || fail "the package lacks $entry"
done
dpkg-deb --contents "$deb" | grep -v ' root/root ' && fail "a file not root's"
[ "$(dpkg-deb --field "$deb" Version)" = "$("$build/vrn718" --version | cut -d' ' -f2)" ] ||
    fail "the package's version is not the program's"
dpkg-deb --field "$deb" Depends | grep -q 'libncursesw6' || fail "no Depends on the libraries"
grep -qF 'KERNEL=="serio_raw*", GROUP="input", MODE="0660"' "$source/README.md" ||
    fail "README step 2 no longer gives the rule the package holds"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/vrn718/examples/60-serio-raw.rules |
    grep -qxF 'KERNEL=="serio_raw*", GROUP="input", MODE="0660"' || fail "the example udev rule"

# lintian: no error.
lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1 || fail "lintian: $(cat "$scratch/lintian")"
grep '^E:' "$scratch/lintian" && fail "lintian errors"

# Into a scratch root with a database of its own: install, run, purge, and nothing is left but
# dpkg's own records.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
as_root=""
[ "$(id -u)" = 0 ] || as_root=--force-not-root
# The libraries it depends on are this system's, not the scratch root's.
dpkg --root="$root" $as_root --force-depends -i "$deb" >"$scratch/dpkg" 2>&1 ||
    fail "dpkg --root -i: $(cat "$scratch/dpkg")"
"$root/usr/bin/vrn718" --version | grep -q '^vrn718 [0-9]' || fail "the program installed in the root"
dpkg --root="$root" $as_root --purge vrn718 >"$scratch/dpkg" 2>&1 ||
    fail "dpkg --root --purge: $(cat "$scratch/dpkg")"
left=$(cd "$root" && find . ! -path './var/lib/dpkg*' ! -path . ! -path ./var ! -path ./var/lib)
[ -z "$left" ] || fail "left after the purge: $left"

# Into this system, as a technician installs it.
if [ "$(id -u)" != 0 ]; then
    skip "the install into this system needs root"
elif dpkg-query -W -f='${Status}' vrn718 2>/dev/null | grep -q installed || [ -e /usr/bin/vrn718 ]; then
    skip "vrn718 is installed on this system already; it is left alone"
elif ! command -v apt-get >/dev/null; then
    skip "no apt-get"
else
    apt="apt-get -o DPkg::Lock::Timeout=300 -y -q"
    DEBIAN_FRONTEND=noninteractive $apt install "$deb" >"$scratch/apt" 2>&1 ||
        fail "apt-get install: $(cat "$scratch/apt")"
    version=$(/usr/bin/vrn718 --version) || version="(does not run)"
    page=$(man -w vrn718 2>/dev/null) || page=""
    DEBIAN_FRONTEND=noninteractive $apt purge vrn718 >"$scratch/apt" 2>&1 ||
        fail "apt-get purge: $(cat "$scratch/apt")"
    case $version in "vrn718 "[0-9]*) ;; *) fail "the installed program: $version" ;; esac
    [ "$page" = /usr/share/man/man1/vrn718.1.gz ] || fail "man finds no installed page: $page"
    [ ! -e /usr/bin/vrn718 ] && [ ! -e /usr/share/vrn718 ] && [ ! -e /usr/share/doc/vrn718 ] ||
        fail "files left after apt-get purge"
    dpkg-query -W -f='${Status}' vrn718 2>/dev/null | grep -q installed && fail "still installed"
    echo "installed into this system, ran $version, removed"
fi
echo "package $deb: checked"
