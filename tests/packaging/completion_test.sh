#!/usr/bin/env bash
# The bash completion of vorlix offers the commands, each command's own options, and files or
# directories for the options that take them. Usage: completion_test.sh vorlix.bash
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir "old letters" outbox
touch "my notes.vrx" pens.txt
failed=0

# complete LINE EXPECTED...: the words offered for the last word of LINE, which may be empty.
complete_line() {
  local line=$1
  shift
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vorlix
  local got expected
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  expected=$(printf '%s\n' "$@" | sort)
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$line'"$'\n'"  expected: $(tr '\n' ' ' <<<"$expected")"$'\n'"  got:      $(tr '\n' ' ' <<<"$got")"
    failed=1
  fi
}

complete_line "vorlix " decrypt encrypt recover
complete_line "vorlix de" decrypt
complete_line "vorlix --" --help --version
complete_line "vorlix -" -h --help --version
complete_line "vorlix decrypt --i" --in-place
complete_line "vorlix encrypt --text --p" --pen-file --pen-fd
complete_line "vorlix recover --" --text --pens --crib --crib-at --top --quiet --help
complete_line "vorlix recover --text -" --text --pens --crib --crib-at --top -q --quiet -h --help
complete_line "vorlix decrypt --pen-" --pen-file --pen-fd
complete_line "vorlix encrypt --c" ""
complete_line "vorlix decrypt --c" --check
complete_line "vorlix decrypt my" "my notes.vrx"
complete_line "vorlix decrypt --output-dir " "old letters" outbox
complete_line "vorlix decrypt --output-dir=o" "--output-dir=old letters" --output-dir=outbox
complete_line "vorlix decrypt -o p" pens.txt
complete_line "vorlix decrypt --output " "my notes.vrx" "old letters" outbox pens.txt -
complete_line "vorlix decrypt --suffix " ""
complete_line "vorlix decrypt --pen-fd " ""
complete_line "vorlix decrypt --suffix .vrx --pen-fd 3 " "my notes.vrx" "old letters" outbox pens.txt -
complete_line "vorlix decrypt --pen-file " "my notes.vrx" "old letters" outbox pens.txt -
# The value of an option is not taken for the command, and nothing completes a crib or a count.
complete_line "vorlix recover --crib decrypt --t" --text --top
complete_line "vorlix recover --crib " ""
complete_line "vorlix recover --top " ""

[ "$failed" -eq 0 ] && echo "vorlix completion offers what each place takes"
exit "$failed"
