#!/usr/bin/env bash
# The way out of the legacy cipher, as the README and the manual page give it, run against
# the age tools: one file and a whole folder decrypted through a pipe into age, never as
# plain text on disk, and every result read back with age -d.
# Usage: age_migration_test.sh VORLIX SAMPLE.VRX
set -euo pipefail
vorlix=$1
sample=$2
if ! command -v age >/dev/null || ! command -v age-keygen >/dev/null; then
  echo "SKIP: age is not installed"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

age-keygen -o key.txt 2>/dev/null
recipient=$(age-keygen -y key.txt)
umask 077
echo 1234.5 >pens
expected=$("$vorlix" decrypt --pen-file pens "$sample" | od -An -tx1)

# One file.
cp "$sample" SAMPLE.VRX
"$vorlix" decrypt --check --pen-file pens -o - SAMPLE.VRX | age -r "$recipient" >SAMPLE.VRX.age
[ "$(age -d -i key.txt SAMPLE.VRX.age | od -An -tx1)" = "$expected" ] || fail "the sample does not come back from age"
age -d -i key.txt SAMPLE.VRX.age | cmp - <("$vorlix" decrypt --pen-file pens SAMPLE.VRX) ||
  fail "the documented check of the result fails"

# A folder, with a blank in a name and a file of another pen that must not be migrated.
mkdir letters
printf 'Dear Martha,\nthe garden is in bloom.\n' >letters/plain-one
{ printf '\211PNG\r\n\032\n'; head -c 70000 /dev/urandom; } >letters/plain-two
"$vorlix" encrypt --quiet --pen-file pens -o "letters/first letter.vrx" letters/plain-one
"$vorlix" encrypt --quiet --pen-file pens -o letters/second.vrx letters/plain-two
printf 'Dear John,\nof another pen, and long enough to tell.\n' >letters/plain-three
echo 99 >other-pen
"$vorlix" encrypt --quiet --pen-file other-pen -o letters/third.vrx letters/plain-three
mkdir originals
mv letters/plain-* originals/

(
  cd letters
  set -o pipefail
  for f in *.vrx; do
    "$vorlix" decrypt --check --quiet --pen-file ../pens -o - "$f" | age -r "$recipient" >"$f.age" ||
      { rm -f "$f.age"; echo "not migrated: $f" >&2; }
  done
) 2>migration.log

for pair in "first letter.vrx:plain-one" "second.vrx:plain-two"; do
  cipher=${pair%%:*}
  plain=${pair#*:}
  if ! cmp -s <(age -d -i key.txt "letters/$cipher.age") "originals/$plain"; then
    fail "letters/$cipher does not come back from age as it was"
  fi
done
[ ! -e letters/third.vrx.age ] || fail "a file of another pen was migrated"
grep -q "not migrated: third.vrx" migration.log || fail "the failed file was not named: $(cat migration.log)"
# Nothing but the legacy files and their age files: no plain text was written.
listing=$(cd letters && ls -A | sort | tr '\n' '|')
[ "$listing" = "first letter.vrx|first letter.vrx.age|second.vrx|second.vrx.age|third.vrx|" ] ||
  fail "the folder holds more than it should: $listing"

[ "$failed" -eq 0 ] && echo "legacy files migrate to age through a pipe and come back from age -d"
exit "$failed"
