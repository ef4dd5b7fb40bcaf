#!/usr/bin/env bash
# A manual page formats without a single warning, its NAME line indexes every name of the
# command, and the formatted page shows each section a user looks for.
# Usage: manual_page_test.sh PAGE.1
set -euo pipefail
page=$1
for tool in groff man lexgrog; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
failed=0
fail() { echo "FAIL: $page: $*"; failed=1; }

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed"
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
env -u MAN_KEEP_FORMATTING MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 \
  man --warnings -l "$page" >"$scratch/text" 2>"$scratch/errors" || fail "man -l failed"
[ -s "$scratch/errors" ] && fail "man -l warns:"$'\n'"$(cat "$scratch/errors")"

for section in NAME SYNOPSIS DESCRIPTION PENS "FILE NAMES" "EXIT STATUS" SIGNALS FILES SAFETY \
  EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$scratch/text" || fail "no section $section"
done

# The whatis line names the page and, for the legacy tools, the lower-case alias too.
name=$(basename "$page" .1)
whatis=$(lexgrog "$page") || fail "lexgrog finds no NAME line"
grep -q "\"$name\b" <<<"$whatis" || fail "NAME does not begin with $name: $whatis"
lower=${name,,}
grep -q "\b$lower\b" <<<"$whatis" || fail "NAME does not name $lower: $whatis"

[ "$failed" -eq 0 ] && echo "$page: formats cleanly with every section"
exit "$failed"
