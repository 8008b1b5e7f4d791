#!/usr/bin/env bash
# shellcheck disable=SC2016  # the stand-ins are scripts of their own: their $ words, quoted, are theirs
# scripts/install-deps.sh as an ordinary user with sudo: every apt-get it runs through sudo sees
# DEBIAN_FRONTEND=noninteractive, although sudo's env_reset drops what the script exports.
# The stand-in sudo resets the environment as sudo does (VAR=value arguments are kept, as sudo
# keeps them); the stand-in apt-get writes down the front end it was given.
set -euo pipefail
script=$(realpath "${1:?usage: install_deps_sudo_test.sh scripts/install-deps.sh}")
stand_ins=$(mktemp -d "${TMPDIR:-/tmp}/narrowfont-install-deps.XXXXXX")
trap 'rm -rf "$stand_ins"' EXIT
bash=$(command -v bash)
for tool in env cat; do ln -s "$(command -v "$tool")" "$stand_ins/$tool"; done
ln -s "$bash" "$stand_ins/bash"
printf '#!%s\n[ "$1" = -u ] && echo 1000 || echo tester\n' "$bash" >"$stand_ins/id"
printf '#!%s\nexit 1\n' "$bash" >"$stand_ins/dpkg-query"
printf '#!%s\nexec env -i PATH="$PATH" "$@"\n' "$bash" >"$stand_ins/sudo"
printf '#!%s\necho "apt-get $1: ${DEBIAN_FRONTEND:-unset}" >>"%s/calls"\n' "$bash" "$stand_ins" \
  >"$stand_ins/apt-get"
chmod +x "$stand_ins/id" "$stand_ins/dpkg-query" "$stand_ins/sudo" "$stand_ins/apt-get"

PATH=$stand_ins "$script" build >"$stand_ins/out" 2>&1 || { cat "$stand_ins/out"; exit 1; }
expected=$'apt-get update: noninteractive\napt-get -o: noninteractive'
if [[ "$(cat "$stand_ins/calls" 2>/dev/null)" != "$expected" ]]; then
  echo "FAIL: apt-get through sudo ran as"
  cat "$stand_ins/calls" 2>/dev/null || echo "(never)"
  exit 1
fi
echo "passed"
