#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tools/ensure-deps against stand-ins for dpkg-query, apt-get and id: which dpkg states count as
# installed, and how apt-get is run for the rest.
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
stubs=$(mktemp -d /tmp/vrn718-deps-XXXXXX)
trap 'rm -rf "$stubs"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# dpkg-query -W -f='${Status}' PACKAGE: $stubs/status/PACKAGE if there is one, else installed.
mkdir -p "$stubs/bin" "$stubs/status"
cat >"$stubs/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package; do :; done
if [ -f "$STUBS/status/$package" ]; then cat "$STUBS/status/$package"; else printf 'install ok installed'; fi
STUB
cat >"$stubs/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUBS/apt.log"
STUB
cat >"$stubs/bin/id" <<'STUB'
#!/bin/sh
echo "$STUB_UID"
STUB
chmod +x "$stubs/bin/"*

# ensure_deps UID: runs it as that user; its output in $stubs/out, apt-get's calls in apt.log.
ensure_deps() {
    rm -f "$stubs/apt.log"
    (cd "$source" && STUBS=$stubs STUB_UID=$1 PATH="$stubs/bin:$PATH" tools/ensure-deps test) \
        >"$stubs/out" 2>&1
}

# The states dpkg-query can report: configured ones are installed, the rest are missing.
for state in "install ok installed" "install ok triggers-pending" "install ok triggers-awaited" \
    "hold ok installed"; do
    printf '%s' "$state" >"$stubs/status/tmux"
    ensure_deps 0 || fail "'$state': $(cat "$stubs/out")"
    [ ! -f "$stubs/apt.log" ] || fail "'$state' taken for missing: $(cat "$stubs/apt.log")"
done
for state in "install ok half-configured" "install ok unpacked" "install reinstreq half-installed" \
    "deinstall ok config-files" "unknown ok not-installed"; do
    printf '%s' "$state" >"$stubs/status/tmux"
    ensure_deps 0 || fail "'$state': $(cat "$stubs/out")"
    grep -q "install .* tmux$" "$stubs/apt.log" || fail "'$state' not installed: $(cat "$stubs/out")"
done

# apt-get waits for a dpkg lock another process holds instead of failing on it.
[ "$(grep -c -- '-o DPkg::Lock::Timeout=[0-9]' "$stubs/apt.log")" = 2 ] ||
    fail "apt-get runs without a lock timeout: $(cat "$stubs/apt.log")"

# Not root: nothing is run, the line to run is given.
ensure_deps 1000 && fail "a missing package without root exits 0"
[ ! -f "$stubs/apt.log" ] || fail "apt-get was run without root"
grep -q "sudo apt-get install -y tmux$" "$stubs/out" || fail "no line to run: $(cat "$stubs/out")"
echo "ensure-deps: the dpkg states and apt-get's lock timeout"
