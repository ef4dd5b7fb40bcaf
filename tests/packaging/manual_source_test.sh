#!/usr/bin/env bash
# The committed roff of every manual page is what its scdoc source makes today, so that a
# build without scdoc installs the same pages. Usage: manual_source_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source_dir=$2
command -v scdoc >/dev/null || { echo "SKIP: scdoc is not installed"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for source in "$source_dir"/docs/man/*.1.scd; do
  page=$(basename "$source" .scd)
  "$cmake" -DSCDOC="$(command -v scdoc)" -DINPUT="$source" -DOUTPUT="$scratch/$page" \
    -P "$source_dir/packaging/run_scdoc.cmake"
  # The first line names the scdoc version that made the page, which may differ.
  if ! diff -u <(tail -n +2 "$source_dir/docs/man/$page") <(tail -n +2 "$scratch/$page"); then
    echo "FAIL: docs/man/$page is not what docs/man/$page.scd gives"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "Bring them up to date with: cmake --build build/release --target manual_pages_update"
fi
exit "$failed"
