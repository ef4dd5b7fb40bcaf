#!/usr/bin/env bash
# The way out of the legacy cipher, as the README gives it, run against the age tools: one
# file and a whole folder decrypted through a pipe into age, never as plain text on disk,
# each legacy file removed only once its result passed --check and came back whole from
# age -d, and kept otherwise. The folder loop is taken from the README itself.
# Usage: age_migration_test.sh VORLIX SAMPLE.VRX README.md
set -euo pipefail
vorlix=$1
sample=$2
readme=$3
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

# One file, as the README shows it: the status of the first line and two equal sums.
cp "$sample" SAMPLE.VRX
written=$({ "$vorlix" decrypt --check --pen-file pens -o - SAMPLE.VRX | tee /dev/fd/3 |
  age -r "$recipient" >SAMPLE.VRX.age; } 3>&1 | sha256sum) || fail "the one file did not go through"
[ "$(age -d -i key.txt SAMPLE.VRX.age | sha256sum)" = "$written" ] || fail "the sums of the one file differ"
[ "$(age -d -i key.txt SAMPLE.VRX.age | sha256sum)" = "$("$vorlix" decrypt --pen-file pens SAMPLE.VRX | sha256sum)" ] ||
  fail "the sample does not come back from age"

# The folder loop of the README, the indented block after "A whole folder", with this
# test's names in place of the placeholders.
loop=$(awk '/^A whole folder/ { inside = 1; next }
            inside && /^    / { print substr($0, 5); seen = 1; next }
            inside && seen && /^[^ ]/ { exit }' "$readme")
[ -n "$loop" ] || fail "the README has no folder loop"
loop=${loop//vorlix /\"\$vorlix\" }
loop=${loop//RECIPIENT/\"\$recipient\"}
loop=${loop//KEY_FILE/../key.txt}
loop=${loop//\~\/pens/../pens}
migrate() {
  (cd "$1" && vorlix=$vorlix recipient=$2 bash -c "$loop") >"$1.log" 2>&1 || true
}

# A blank in a name, capitals, a gzip file (its own checksum), and a file of another pen
# that must be kept.
mkdir letters originals
printf 'Dear Martha,\nthe garden is in bloom, and the roses are out at last.\n' >originals/one
seq 1 20000 | gzip -n >originals/two
printf 'Dear John,\nof another pen, and long enough to tell apart from the rest.\n' >originals/three
"$vorlix" encrypt --quiet --pen-file pens -o "letters/first letter.vrx" originals/one
"$vorlix" encrypt --quiet --pen-file pens -o letters/SECOND.VRX originals/two
echo 99 >other-pen
"$vorlix" encrypt --quiet --pen-file other-pen -o letters/third.vrx originals/three
cp -r letters untouched

# Where age cannot store anything, nothing is removed.
migrate untouched "not-a-recipient"
[ "$(ls -A untouched | sort | tr '\n' '|')" = "SECOND.VRX|first letter.vrx|third.vrx|" ] ||
  fail "a failed age removed or left files: $(ls -A untouched | tr '\n' '|')"

migrate letters "$recipient"
for pair in "first letter.vrx:one" "SECOND.VRX:two"; do
  cipher=${pair%%:*}
  plain=${pair#*:}
  cmp -s <(age -d -i key.txt "letters/$cipher.age") "originals/$plain" ||
    fail "letters/$cipher does not come back from age as it was"
done
[ ! -e letters/third.vrx.age ] || fail "a file of another pen was migrated"
grep -q "not migrated, kept: third.vrx" letters.log || fail "the kept file was not named: $(cat letters.log)"
# The migrated legacy files are gone, the other kept, and no plain text was written.
listing=$(cd letters && ls -A | sort | tr '\n' '|')
[ "$listing" = "SECOND.VRX.age|first letter.vrx.age|third.vrx|" ] ||
  fail "the folder holds what it should not: $listing ($(cat letters.log))"

[ "$failed" -eq 0 ] && echo "legacy files migrate to age through a pipe and are removed only once checked"
exit "$failed"
