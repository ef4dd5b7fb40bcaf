#!/usr/bin/env bash
# Configures the project with one of its libraries made unfindable and checks that the
# configure fails with the one line that names the library's Debian package and the script.
# Usage: missing_library_test.sh CMAKE SOURCE_DIR SCRATCH_DIR
set -euo pipefail
cmake=$1
source=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# One case a line: the library's name | its Debian package | what hides it from the configure.
while IFS='|' read -r name package hide; do
  build=$scratch/$package
  status=0
  # shellcheck disable=SC2086 # the options are separate words
  "$cmake" -S "$source" -B "$build" -G Ninja -DVRLX_BUILD_TESTS=OFF -DVRLX_BUILD_BENCHMARKS=OFF $hide \
    >"$build.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "$name: the configure passes without it"
  line="   $name is missing: install the Debian package $package, or run scripts/install_build_deps"
  grep -qxF -- "$line" "$build.log" || fail "$name: no line naming $package: $(cat "$build.log")"
done <<'CASES'
Highway|libhwy-dev|-DCMAKE_DISABLE_FIND_PACKAGE_hwy=ON
xxHash|libxxhash-dev|-DCMAKE_FIND_ROOT_PATH=/nonexistent -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
CLI11|libcli11-dev|-DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON
zlib|zlib1g-dev|-DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON
CASES

[ "$failed" -eq 0 ] && echo "each missing library ends the configure with its package's name"
exit "$failed"
