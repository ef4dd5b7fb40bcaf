#!/usr/bin/env bash
# Runs scripts/install_build_deps over a fake apt-get, sudo and id, so that no package is
# installed or removed: packages are made to look missing, and the rest there, through its
# test hooks, whatever this machine has.
# Usage: install_build_deps_test.sh SCRIPT SCRATCH_DIR
set -euo pipefail
script=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/bin-no-sudo"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# apt-get logs each call and prints a mark in the output, so that what the script says can be
# seen to come before it; FAKE_APT_FAILS names the subcommand that fails as an unreachable
# archive makes it fail.
cat >"$scratch/bin/apt-get" <<'FAKE'
#!/bin/bash
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$FAKE_LOG"
echo "<apt-get $1>"
if [ "$1" = "${FAKE_APT_FAILS:-}" ]; then echo "E: Failed to fetch" >&2; exit 100; fi
FAKE
cat >"$scratch/bin/sudo" <<'FAKE'
#!/bin/bash
echo "sudo" >>"$FAKE_LOG"
exec "$@"
FAKE
cat >"$scratch/bin/id" <<'FAKE'
#!/bin/bash
echo "$FAKE_UID"
FAKE
chmod +x "$scratch"/bin/*
# A PATH with no sudo (and nothing else the script checks for) but the fakes.
ln -s "$scratch/bin/apt-get" "$scratch/bin/id" "$scratch/bin-no-sudo/"

# One case a line: name | uid | path (sudo or no-sudo) | packages made missing | switch |
# failing apt-get step | exit status | the apt-get log, calls joined by ";" | what the
# output must hold (a regular expression, empty for no output at all).
while IFS='|' read -r name uid path missing switch apt_fails status log output; do
  [ -n "$name" ] || continue
  unset DEBIAN_FRONTEND
  export FAKE_UID=$uid FAKE_APT_FAILS=$apt_fails FAKE_LOG=$scratch/$name.log
  : >"$FAKE_LOG"
  search=$scratch/bin:$PATH
  [ "$path" = no-sudo ] && search=$scratch/bin-no-sudo
  got=0
  # shellcheck disable=SC2086 # the switch is one word or none
  VRLX_DEPS_ASSUME_PRESENT=1 VRLX_DEPS_ASSUME_MISSING=$missing PATH=$search /bin/bash "$script" $switch >"$scratch/$name.out" 2>&1 || got=$?
  [ "$got" = "$status" ] || fail "$name: exit status $got, not $status: $(cat "$scratch/$name.out")"
  calls=$(paste -sd ';' "$FAKE_LOG")
  [ "$calls" = "$log" ] || fail "$name: apt-get calls '$calls', not '$log'"
  if [ -z "$output" ]; then
    [ ! -s "$scratch/$name.out" ] || fail "$name: says something: $(cat "$scratch/$name.out")"
  else
    tr '\n' ' ' <"$scratch/$name.out" | grep -Eq -- "$output" || fail "$name: output: $(cat "$scratch/$name.out")"
  fi
done <<'CASES'
all there|0|sudo||||0||
all there for the tests|1000|sudo||--for-tests||0||
a library|0|sudo|libhwy-dev lintian|||0|apt-get update -qq (DEBIAN_FRONTEND=);apt-get install -y -qq libhwy-dev (DEBIAN_FRONTEND=noninteractive)|as root: +libhwy-dev +Highway[^<]*<apt-get update> <apt-get install>
the test packages|0|sudo|libhwy-dev age lintian|--for-tests||0|apt-get update -qq (DEBIAN_FRONTEND=);apt-get install -y -qq libhwy-dev age lintian (DEBIAN_FRONTEND=noninteractive)|3 package.*libhwy-dev .*age +age, .*lintian .*<apt-get update>
through sudo|1000|sudo|libcli11-dev|||0|sudo;apt-get update -qq (DEBIAN_FRONTEND=);sudo;apt-get install -y -qq libcli11-dev (DEBIAN_FRONTEND=noninteractive)|through sudo: +libcli11-dev +CLI11
no sudo|1000|no-sudo|libcli11-dev|||1||not root and sudo is not here.*apt-get install .*libcli11-dev
archive unreachable at update|0|sudo|libxxhash-dev||update|1|apt-get update -qq (DEBIAN_FRONTEND=)|libxxhash-dev.*apt-get update failed: is a package archive reachable\?.*by hand: apt-get install libxxhash-dev
archive unreachable at install|0|sudo|libxxhash-dev||install|1|apt-get update -qq (DEBIAN_FRONTEND=);apt-get install -y -qq libxxhash-dev (DEBIAN_FRONTEND=noninteractive)|apt-get install failed: is a package archive reachable\?
an unknown switch|0|sudo|libhwy-dev|--tests||2||usage: .*--for-tests
CASES

[ "$failed" -eq 0 ] && echo "install_build_deps installs what is missing, says why, and fails clearly"
exit "$failed"
