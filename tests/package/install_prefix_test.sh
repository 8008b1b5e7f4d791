#!/usr/bin/env bash
# `cmake --install` to a prefix other than /usr, staged under DESTDIR as `make install PREFIX=...
# DESTDIR=...` does it: the man page's FILES and SEE ALSO and the README's fontconfig line name
# the prefix's paths, and every path they name is a file or folder the install put there.
set -euo pipefail
build=$(realpath "${1:?usage: install_prefix_test.sh BUILD_DIR}")
stage=$(mktemp -d "${TMPDIR:-/tmp}/narrowfont-install-prefix.XXXXXX")
trap 'rm -rf "$stage"' EXIT
prefix=/opt/narrowfont-prefix-test
fail() {
  echo "FAIL: $*"
  exit 1
}

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$stage.log" 2>&1 ||
  { cat "$stage.log"; rm -f "$stage.log"; fail "the install failed"; }
rm -f "$stage.log"
[[ -x $stage$prefix/bin/narrowfont ]] || fail "no $prefix/bin/narrowfont"

# The paths FILES and SEE ALSO name: every absolute path in those sections but /etc's.
man_page=$stage$prefix/share/man/man6/narrowfont.6.gz
[[ -f $man_page ]] || fail "no man page under $prefix"
mapfile -t named < <(zcat "$man_page" |
  awk '/^\.SH /{ keep = ($2 == "FILES" || $0 ~ /^\.SH SEE ALSO/) } keep' |
  grep -o '/[A-Za-z0-9_./-]*' | grep -v '^/etc/' | sort -u)
((${#named[@]} >= 8)) || fail "FILES and SEE ALSO name only ${#named[@]} paths: ${named[*]}"
for path in "${named[@]}"; do
  [[ $path == "$prefix"/* ]] || fail "the man page names $path, outside $prefix"
  [[ -e $stage$path ]] || fail "the man page names $path, which the install did not put there"
done

readme=$stage$prefix/share/doc/narrowfont/README.md
line=$(grep 'ln -s .*69-narrowfont-bitmap.conf' "$readme") || fail "no fontconfig line in the README"
target=$(awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /69-narrowfont-bitmap.conf$/) { print $i; exit } }' <<<"$line")
[[ $target == "$prefix"/* && -f $stage$target ]] || fail "the README links $target, not the installed file"
echo "passed"
