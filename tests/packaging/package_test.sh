#!/usr/bin/env bash
# Installs a built tree under a scratch prefix as the README does, builds the Debian package
# and the tarball from it, uninstalls by the README's recipe, checks what the package holds,
# unpacks it into a scratch root and runs the installed tools there, and has lintian judge it.
# Usage: package_test.sh CMAKE CPACK BUILD_DIR SCRATCH_DIR VORLIX_BUILT(0|1)
set -euo pipefail
cmake=$1
cpack=$2
build=$3
scratch=$4
vorlix_built=$5
for tool in dpkg-deb dpkg dpkg-shlibdeps lintian man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$scratch"
mkdir -p "$scratch"

# Install, package, uninstall, in that order: the package is built between the install and the
# recipe that reads the install's list of files, and must leave that list alone. The build
# tree's own list, from an install of the developer's, is put back at the end.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then cp -p "$manifest" "$scratch/manifest.saved"; fi
restore_manifest() {
  if [ -f "$scratch/manifest.saved" ]; then mv -f "$scratch/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
}
trap restore_manifest EXIT
prefix=$scratch/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" --strip >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
sed "s|^$prefix||" "$manifest" | sort >"$scratch/installed"
xargs -d '\n' rm -f -- <"$manifest"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall recipe after building the package leaves: $left"
debs=("$scratch"/cpack/*.deb)
tarballs=("$scratch"/cpack/*.tar.gz)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then echo "FAIL: no single .deb: ${debs[*]}"; exit 1; fi
if [ ${#tarballs[@]} -ne 1 ] || [ ! -f "${tarballs[0]}" ]; then echo "FAIL: no single .tar.gz"; exit 1; fi
deb=${debs[0]}
echo "Package: $(basename "$deb")"

# What the package holds: each entry as "path" or "path -> target".
dpkg-deb --contents "$deb" | sed -E 's/^([^ ]+ +){5}\.//' >"$scratch/contents"
expect() { grep -qxF -- "$1" "$scratch/contents" || fail "the package lacks $1"; }
expect /usr/bin/VRLX
expect /usr/bin/VRLXT
expect "/usr/bin/vrlx -> VRLX"
expect "/usr/bin/vrlxt -> VRLXT"
expect /usr/share/man/man1/VRLX.1.gz
expect /usr/share/man/man1/VRLXT.1.gz
expect "/usr/share/man/man1/vrlx.1.gz -> VRLX.1.gz"
expect "/usr/share/man/man1/vrlxt.1.gz -> VRLXT.1.gz"
expect /usr/share/doc/vrlx/README.md
expect /usr/share/doc/vrlx/VRLX.DOX
expect /usr/share/doc/vrlx/SAMPLE.VRX
expect /usr/share/doc/vrlx/copyright
expect /usr/share/doc/vrlx/changelog.Debian.gz
vorlix_files=(/usr/bin/vorlix /usr/share/man/man1/vorlix.1.gz /usr/share/bash-completion/completions/vorlix)
if [ "$vorlix_built" = 1 ]; then
  for file in "${vorlix_files[@]}"; do expect "$file"; done
else
  echo "vorlix is not built: its checks are skipped"
  for file in "${vorlix_files[@]}"; do
    grep -qxF -- "$file" "$scratch/contents" && fail "the package holds $file without vorlix"
  done
fi
# The package and `cmake --install` put the same files in the same places.
grep -v '/$' "$scratch/contents" | sed -e 's| -> .*||' -e 's|^/usr||' | sort >"$scratch/packed"
diff "$scratch/installed" "$scratch/packed" >"$scratch/install_vs_package" ||
  fail "cmake --install and the package differ: $(cat "$scratch/install_vs_package")"
[ "$(dpkg-deb --field "$deb" Package)" = vrlx ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Section)" = utils ] || fail "section"
dpkg-deb --field "$deb" Depends | grep -q 'libc6' || fail "no dependencies from dpkg-shlibdeps"
tar -tzf "${tarballs[0]}" >"$scratch/tarball"
grep -q '/bin/VRLX$' "$scratch/tarball" || fail "the tarball lacks bin/VRLX"
grep -q '/share/man/man1/vrlx.1.gz$' "$scratch/tarball" || fail "the tarball lacks the page vrlx.1.gz"

# The installed tools, run from the scratch root on copies of the shipped sample and a text.
root=$scratch/root
work=$scratch/work
dpkg -x "$deb" "$root"
mkdir "$work"
sample=$root/usr/share/doc/vrlx/SAMPLE.VRX
cp "$sample" "$work/SAMPLE.TXT"
run() { (cd "$work" && "$@") >"$scratch/run.out" 2>&1 || fail "$* ended with $?"; }
run "$root/usr/bin/VRLX" SAMPLE.TXT 1234.5
LC_ALL=C grep -q '[^[:print:][:space:]]' "$work/SAMPLE.TXT" && fail "VRLX 1234.5 does not give text"
grep -q 'VRLX and your pen agree' "$work/SAMPLE.TXT" || fail "VRLX 1234.5 does not give the sample's text"
run "$root/usr/bin/vrlx" SAMPLE.TXT 1234.5
cmp -s "$sample" "$work/SAMPLE.TXT" || fail "vrlx 1234.5 does not give the sample back"
printf 'Installed, and readable again.\r\n' >"$work/NOTE.TXT"
cp "$work/NOTE.TXT" "$scratch/NOTE.TXT"
run "$root/usr/bin/vrlxt" E NOTE.TXT 42
cmp -s "$scratch/NOTE.TXT" "$work/NOTE.TXT" && fail "vrlxt E changes nothing"
run "$root/usr/bin/VRLXT" D NOTE.TXT 42
cmp -s "$scratch/NOTE.TXT" "$work/NOTE.TXT" || fail "VRLXT D does not undo vrlxt E"
left=$(find "$work" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$left" = "NOTE.TXT SAMPLE.TXT " ] || fail "the runs left files behind: $left"

pages=(VRLX vrlx VRLXT vrlxt)
[ "$vorlix_built" = 1 ] && pages+=(vorlix)
for page in "${pages[@]}"; do
  env -u MAN_KEEP_FORMATTING MANWIDTH=80 MANPAGER=cat man -M "$root/usr/share/man" "$page" 2>/dev/null |
    grep -q '^EXIT STATUS' || fail "man $page does not show the installed page"
done
if [ "$vorlix_built" = 1 ]; then
  version=$("$root/usr/bin/vorlix" --version) || fail "vorlix --version ended with $?"
  [ -n "${version:-}" ] || fail "vorlix --version prints nothing"
  bash -n "$root/usr/share/bash-completion/completions/vorlix" || fail "the completion is not bash"
fi

# No lintian errors; its warnings are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1; then
  fail "lintian reports errors"
fi
grep -v '^running with root privileges' "$scratch/lintian.log" || true

[ "$failed" -eq 0 ] && echo "The package installs, runs and passes lintian"
exit "$failed"
