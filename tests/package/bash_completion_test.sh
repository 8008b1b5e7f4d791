#!/bin/bash
# The bash completion as bash runs it: the words typed so far, the candidates it offers. Every
# option of --help is among those for "--", and each option's values come after it.
# Usage: bash_completion_test.sh COMPLETION_FILE PROGRAM
set -u
completion=$(realpath "$1")
program=$(realpath "$2")
# shellcheck source=data/narrowfont.bash-completion
source "$completion" || exit 1
failures=0
if ! complete -p narrowfont | grep -q -- '-F _narrowfont'; then
    echo "FAIL: sourcing $completion registers no completion for narrowfont"
    failures=1
fi

# Completes the last of the words given (the line as typed, split as bash splits it).
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _narrowfont
    ((${#COMPREPLY[@]} == 0)) && return 0
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

expect() {
    local wanted=$1
    shift
    local got
    got=$(offered "$@")
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: narrowfont ${*:2} -> '$got', wanted '$wanted'"
        failures=$((failures + 1))
    fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch sample.txt sample.png other.bdf

expect "--render --render-file " narrowfont --ren
expect "--paper --pitch " narrowfont --render x out.png --p
expect "bdf " narrowfont --export b
expect "bdf fon header psf specimen " narrowfont --export ""
expect "wayland x11 " narrowfont --display-server ""
expect "header " narrowfont --export = h
expect "10 11 12 13 14 15 16 4 5 6 7 8 9 " narrowfont --render x --pitch ""
expect "4 " narrowfont --pitch = 4
expect "1 10 11 12 13 14 15 16 " narrowfont --scale 1
expect "1 10 11 12 13 14 15 " narrowfont --ink = 1
expect "0 " narrowfont --paper 0
expect "sample.png sample.txt " narrowfont --render-file sam
expect "sample.png sample.txt " narrowfont --render x sa
expect "" narrowfont --render ""
expect "--force " narrowfont --export bdf f --fo
touch -- -out.png
expect "-out.png " narrowfont --render x -- -o
expect "--force " narrowfont --force

# The options --help lists, every one of them offered for "--".
all=" $(offered narrowfont --) "
while read -r option; do
    if [[ $all != *" $option "* ]]; then
        echo "FAIL: --help names $option, the completion does not"
        failures=$((failures + 1))
    fi
done < <("$program" --help | sed -n '/^Options:/,$p' | grep -o -- '--[a-z][a-z-]*' | sort -u)

((failures == 0)) && echo "all completions as expected"
exit $((failures > 0))
