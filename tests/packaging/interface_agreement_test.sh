#!/usr/bin/env bash
# What `vorlix --help` shows, what the bash completion offers and what the manual page
# explains are the same options, command by command: a new option missing from one of the
# three fails here. Usage: interface_agreement_test.sh VORLIX vorlix.bash vorlix.1.scd
set -uo pipefail
vorlix=$1
# shellcheck source=/dev/null
source "$2"
page=$3
failed=0

# The option names of the help's "Options:" section, one a line, sorted.
help_options() {
  "$vorlix" "$@" --help | awk '
    /^Options:/ { inside = 1; next }
    /^[^ ]/ { inside = 0 }
    inside && /^  -/ { split($1, names, ","); for (i in names) print names[i] }' | sort -u
}

# The options of the help's "Options:" section as it writes them, aliases together
# ("-o,--output"), one option a line.
help_option_spellings() {
  "$vorlix" "$@" --help | awk '
    /^Options:/ { inside = 1; next }
    /^[^ ]/ { inside = 0 }
    inside && /^  -/ { print $1 }'
}

# The manual page's SYNOPSIS lines of one command, up to the blank line after them.
synopsis_of() {
  awk -v start="*vorlix $1*" 'index($0, start) == 1 { on = 1 } on && /^$/ { exit } on' "$page"
}

# What the completion offers for an option after the words given.
completion_options() {
  COMP_WORDS=(vorlix "$@" -)
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vorlix
  printf '%s\n' "${COMPREPLY[@]}" | grep -- '^-.' | sort -u
}

# What the completion offers for an INPUT after the words given.
completion_inputs() {
  COMP_WORDS=(vorlix "$@" "")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vorlix
  printf '%s\n' "${COMPREPLY[@]}"
}

for command in "" decrypt encrypt recover; do
  label=${command:-vorlix}
  # An empty command means the options before any command.
  # shellcheck disable=SC2086
  helped=$(help_options $command)
  # shellcheck disable=SC2086
  completed=$(completion_options $command)
  if [ -z "$helped" ]; then
    echo "FAIL: $label: --help lists no options"
    failed=1
  fi
  if [ "$helped" != "$completed" ]; then
    echo "FAIL: $label: --help and the completion differ"
    diff <(echo "$helped") <(echo "$completed") | sed 's/^/  /'
    failed=1
  fi
  # An INPUT of "-" is standard input wherever the help says so.
  if [ -n "$command" ] && "$vorlix" "$command" --help | grep -q -- '- for standard input'; then
    completion_inputs "$command" | grep -qx -- - || {
      echo "FAIL: $label: the completion does not offer - for standard input"
      failed=1
    }
    grep -qF -- '_INPUT_ of *-* is standard input' "$page" || {
      echo "FAIL: the manual page does not say that an INPUT of - is standard input"
      failed=1
    }
  fi
  # Each option of a command is in that command's synopsis under one of its names.
  if [ -n "$command" ]; then
    synopsis=$(synopsis_of "$command")
    for spelling in $(help_option_spellings "$command"); do
      [ "$spelling" = "-h,--help" ] && continue
      found=0
      for name in ${spelling//,/ }; do
        grep -qF -- "*$name*" <<<"$synopsis" && found=1
      done
      if [ "$found" -eq 0 ]; then
        echo "FAIL: $label: the manual page's synopsis lacks $spelling"
        failed=1
      fi
    done
  fi
  for option in $helped; do
    if ! grep -qF -- "*$option*" "$page"; then
      echo "FAIL: $label: the manual page does not explain $option"
      failed=1
    fi
  done
done

[ "$failed" -eq 0 ] && echo "help, completion and manual page name the same options"
exit "$failed"
