#!/usr/bin/env bash
# shellcheck disable=SC2016  # the stand-ins are scripts of their own: their $ words, quoted, are theirs
# scripts/install-deps.sh as an ordinary user without sudo, with packages missing: it installs
# nothing, names what is missing and gives the one command to run as root, and fails.
# A folder of stand-ins is the whole PATH: this user is not root, every package is missing, and
# there is no sudo, whatever this machine has.
set -euo pipefail
script=$(realpath "${1:?usage: install_deps_hint_test.sh scripts/install-deps.sh}")
stand_ins=$(mktemp -d "${TMPDIR:-/tmp}/narrowfont-install-deps.XXXXXX")
trap 'rm -rf "$stand_ins"' EXIT
ln -s "$(command -v bash)" "$stand_ins/bash"
printf '#!%s\n[ "$1" = -u ] && echo 1000 || echo tester\n' "$(command -v bash)" >"$stand_ins/id"
printf '#!%s\nexit 1\n' "$(command -v bash)" >"$stand_ins/dpkg-query"
chmod +x "$stand_ins/id" "$stand_ins/dpkg-query"

status=0
PATH=$stand_ins "$script" build >"$stand_ins/out" 2>"$stand_ins/err" || status=$?
fail() {
  echo "FAIL: $*"
  echo "stdout:"; cat "$stand_ins/out"
  echo "stderr:"; cat "$stand_ins/err"
  exit 1
}
[[ $status -eq 1 ]] || fail "status $status, not 1"
[[ ! -s $stand_ins/out ]] || fail "it said something on stdout"
grep -q '^narrowfont: missing packages: cmake make g++ ' "$stand_ins/err" || fail "no list of the missing packages"
! grep -qi 'installing' "$stand_ins/err" || fail "it says it installs what it cannot"
grep -q 'tester cannot install them without sudo; as root, run:$' "$stand_ins/err" || fail "no reason"
grep -q '^  apt-get update && apt-get .*install -y --no-install-recommends cmake make g++ ' \
  "$stand_ins/err" || fail "no command to run as root"
echo "passed"
