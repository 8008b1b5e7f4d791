#!/usr/bin/env bash
# Proves the Debian package that `make package` built in BUILD_DIR:
#   1. lintian at its default level finds nothing; its control fields and its file list, names,
#      modes and owners;
#   2. the unpacked tree: desktop entry, man page, icons and documents, and Depends that cover
#      every library the program links and that apt can satisfy;
#   3. the unpacked program: --version, --help, a refused option, and a run in a real X server
#      (Xvfb) that a key press from xdotool ends with status 0;
#   4. what a user does: `apt-get install ./narrowfont_*.deb` on a fresh Debian 12 made with
#      debootstrap, the installed program checked as in 3, then removed again.
# Step 4 needs root and the Debian mirror this machine's apt uses (read from its sources, or
# NARROWFONT_DEBIAN_MIRROR); the new system gets this machine's sources too, so it installs from
# wherever apt does here. NARROWFONT_PACKAGE_CHROOT=0 skips it on a machine without root.
# The X server is started by the X test harness's starter, NARROWFONT_X_SERVER (default: the one
# of build-test/).
#
# Usage: scripts/test-package.sh BUILD_DIR
set -euo pipefail

build=$(realpath "${1:?usage: scripts/test-package.sh BUILD_DIR}")
cd "$(dirname "$0")/.."
source_dir=$PWD
chroot_step=${NARROWFONT_PACKAGE_CHROOT:-1}
x_server=${NARROWFONT_X_SERVER:-$source_dir/build-test/tools/x_server/private_x_server}

# The first URI of this machine's apt sources that serves Debian's bookworm suite with main,
# from the one-line form (sources.list) or the deb822 form (*.sources).
machine_mirror() {
  local files=() file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] && files+=("$file")
  done
  ((${#files[@]})) || return 0
  awk '
    FNR == 1 { emit() }
    found != "" { exit }
    FILENAME ~ /\.list$/ && $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == "bookworm" && index(" " $0 " ", " main ")) { found = $i; exit }
      next
    }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { emit(); next }
      if ($1 == "Types:") types = $0
      if ($1 == "URIs:") uris = $2
      if ($1 == "Suites:") suites = " " $0 " "
      if ($1 == "Components:") components = " " $0 " "
    }
    function emit() {
      if (found == "" && types ~ / deb( |$)/ && suites ~ / bookworm / && components ~ / main / &&
          uris != "") {
        found = uris
      }
      types = uris = suites = components = ""
    }
    END { emit(); if (found != "") print found }
  ' "${files[@]}"
}
mirror=${NARROWFONT_DEBIAN_MIRROR:-$(machine_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}

fail() {
  echo "test-package: FAIL: $*" >&2
  exit 1
}
step() { echo "test-package: $*"; }

scripts/install-deps.sh package package-test test

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake" 2>/dev/null || true)
[[ -n $version ]] || fail "$build is not a configured build directory"
deb=$build/narrowfont_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $deb; run make package first"

work=$(mktemp -d "${TMPDIR:-/tmp}/narrowfont-test-package.XXXXXX")
# lintian leaves its ELF caches in the temporary directory; in the work folder they go with it.
lintian() { TMPDIR=$work command lintian "$@"; }
jail=
xvfb_pid=
program_pid=
cleanup() {
  [[ -z $program_pid ]] || kill "$program_pid" 2>/dev/null || true
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
  if [[ -n $jail ]]; then
    # debootstrap mounts /proc and /sys inside the new system; never delete through a mount.
    grep -o " $jail/[^ ]*" /proc/mounts | sort -r | xargs -r -n1 umount -l 2>/dev/null || true
    grep -q " $jail/" /proc/mounts || rm -rf "$jail"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# 1. lintian, control fields and file list ---------------------------------------------------
step "lintian $(basename "$deb")"
# Errors and warnings, lintian's default level, fail the package; root is all the same to us.
report=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' || true)
lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || fail "lintian:"$'\n'"$report"
step "checking $(basename "$deb")"
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local value
  value=$(field "$1")
  [[ $value == "$2" ]] || fail "$1 is '$value', not '$2'"
}
expect_field Package narrowfont
expect_field Version "$version"
expect_field Architecture "$(dpkg --print-architecture)"
expect_field Section graphics
expect_field Priority optional
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is no 'Name <address>'"
# The packager's setting, as the build was configured with it.
maintainer=$(sed -n 's/^NARROWFONT_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
expect_field Maintainer "$maintainer"
description=$(field Description)
[[ $(head -n1 <<<"$description") =~ ^[a-z].{9,79}$ ]] || fail "Description's first line is no short synopsis"
[[ $(wc -l <<<"$description") -ge 3 ]] || fail "Description has no long text"
depends=$(field Depends)
depended_on=$(sed -E 's/[,|]/\n/g' <<<"$depends" | sed -E 's/^ *([^ (]+).*/\1/')
for library in libsdl2-2.0-0 libpng16-16 libc6 libstdc++6; do
  grep -qx "$library" <<<"$depended_on" || fail "Depends ($depends) does not name $library"
done

expected_files=(
  ./usr/bin/narrowfont
  ./usr/share/applications/narrowfont.desktop
  ./usr/share/bash-completion/completions/narrowfont
  ./usr/share/doc/narrowfont/LICENSE
  ./usr/share/doc/narrowfont/changelog.gz
  ./usr/share/doc/narrowfont/copyright
  ./usr/share/doc/narrowfont/README.md
  ./usr/share/icons/hicolor/128x128/apps/narrowfont.png
  ./usr/share/icons/hicolor/16x16/apps/narrowfont.png
  ./usr/share/icons/hicolor/256x256/apps/narrowfont.png
  ./usr/share/icons/hicolor/32x32/apps/narrowfont.png
  ./usr/share/icons/hicolor/48x48/apps/narrowfont.png
  ./usr/share/icons/hicolor/64x64/apps/narrowfont.png
  ./usr/share/icons/hicolor/scalable/apps/narrowfont.svg
  ./usr/share/man/man6/narrowfont.6.gz
  ./usr/share/consolefonts/narrowfont.psf.gz
  ./usr/share/consolefonts/narrowfont-8x16.psf.gz
  ./usr/share/fonts/X11/misc/narrowfont.pcf.gz
  ./usr/share/fonts/X11/misc/narrowfont-8x16.pcf.gz
  ./usr/share/fonts/opentype/narrowfont/narrowfont.otb
  ./usr/share/fonts/truetype/narrowfont/narrowfont.ttf
  ./usr/share/fontconfig/conf.avail/69-narrowfont-bitmap.conf
  ./usr/share/narrowfont/narrowfont.bdf
  ./usr/share/narrowfont/narrowfont-8x16.bdf
  ./usr/share/narrowfont/narrowfont.fon
  ./usr/share/narrowfont/narrowfont.h
  ./usr/share/narrowfont/narrowfont.woff2
  ./usr/share/lintian/overrides/narrowfont
)
# Every file in docs/ that the README links, so that its links work in the installed copy.
mapfile -t readme_links < <(grep -o '](docs/[^)# ]*' README.md | cut -c3- | sort -u)
for linked in "${readme_links[@]}"; do
  expected_files+=("./usr/share/doc/narrowfont/$linked")
done
dpkg-deb -c "$deb" >"$work/contents"
actual=$(awk '$1 !~ /^d/ {print $6}' "$work/contents" | sort)
expected=$(printf '%s\n' "${expected_files[@]}" | sort)
[[ $actual == "$expected" ]] || fail "file list differs:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
while read -r mode owner _ _ _ path _; do
  [[ $owner == root/root ]] || fail "$path is owned by $owner"
  case $mode:$path in
    d*:* | -rwxr-xr-x:./usr/bin/narrowfont | -rw-r--r--:./usr/share/*) ;;
    *) fail "$path has mode $mode" ;;
  esac
done <"$work/contents"

# lintian's checks of fonts, X11 font directories, maintainer scripts and the relations they
# need, at its default level (errors and warnings). Its checks of the whole package (changelog,
# copyright file, section) are not yet clean and stay out until they are.
step "lintian: fonts and maintainer scripts"
lintian_checks=fonts,fonts/opentype,fonts/truetype,desktop/x11,desktop/x11/font/update,scripts,maintainer-scripts/empty,fields/package-relations
lintian_status=0
lintian --fail-on error,warning -C "$lintian_checks" "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
lintian_report=$(grep -v '^running with root privileges' "$work/lintian" || true)
[[ $lintian_status -eq 0 && -z $lintian_report ]] || fail "lintian (status $lintian_status): $lintian_report"

# 2. The unpacked tree -----------------------------------------------------------------------
root=$work/root
dpkg -x "$deb" "$root"
program=$root/usr/bin/narrowfont

# What `make install PREFIX=/usr DESTDIR=...` stages for a packager is the package, file for file.
step "checking that a staged make install holds exactly what the package holds"
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/stage.log" 2>&1 ||
  fail "the staged install failed: $(cat "$work/stage.log")"
staged=$(cd "$stage" && find . ! -type d | sort)
[[ $staged == "$actual" ]] ||
  fail "the staged tree and the package differ:"$'\n'"$(diff <(echo "$actual") <(echo "$staged"))"
# The package's program is stripped of its symbols, as `make install` leaves them for a debugger.
strip "$stage/usr/bin/narrowfont"
while read -r path; do
  cmp -s "$stage/$path" "$root/$path" || fail "the staged $path differs from the package's"
done <<<"$staged"

step "checking the desktop entry, man page, icons and documents"
desktop=$root/usr/share/applications/narrowfont.desktop
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"
[[ $(sed -n 's/^Exec=//p' "$desktop") == narrowfont ]] || fail "Exec= does not start the installed program"
[[ $(sed -n 's/^Icon=//p' "$desktop") == narrowfont ]] || fail "Icon= does not name the installed icon"
# Filed where the package's section says, among the desktop's graphics programs.
[[ $(sed -n 's/^Categories=//p' "$desktop") == Graphics\;* ]] || fail "Categories= does not start with Graphics, as Section graphics"

man_page=$root/usr/share/man/man6/narrowfont.6.gz
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$man_page" 2>&1 >"$work/man.txt") ||
  fail "man cannot render the man page: $warnings"
[[ -z $warnings ]] || fail "man page warnings: $warnings"
sed -i 's/.\x08//g' "$work/man.txt"  # no bold or underline by overstriking
if ! { grep -q '^NAME' "$work/man.txt" && grep -q -- '--version' "$work/man.txt"; }; then
  fail "the man page renders empty"
fi

for size in 16 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/narrowfont.png
  [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] || fail "$icon: $(file -b "$icon")"
done
svg=$root/usr/share/icons/hicolor/scalable/apps/narrowfont.svg
[[ $(file -b "$svg") == "SVG Scalable Vector Graphics image"* ]] || fail "$svg: $(file -b "$svg")"
# Each font file the package carries is the one the build made.
while read -r path; do
  cmp -s "$build/fonts/$(basename "$path")" "$root/$path" || fail "installed $path differs from $build/fonts"
done < <(grep -E '/narrowfont(-8x16)?\.(psf\.gz|pcf\.gz|bdf|otb|ttf|woff2|fon|h)$' <<<"$expected")
for document in README.md LICENSE "${readme_links[@]}"; do
  cmp -s "$document" "$root/usr/share/doc/narrowfont/$document" || fail "installed $document differs"
done
zcat "$root/usr/share/doc/narrowfont/changelog.gz" | grep -q "^ -- $maintainer  " ||
  fail "the changelog is not signed by the maintainer, $maintainer"

step "checking that Depends covers the program's libraries and that apt can satisfy it"
# In /sbin, which an ordinary user's PATH may lack.
ldconfig=$(PATH=$PATH:/usr/sbin:/sbin command -v ldconfig) || fail "no ldconfig"
! ldd "$program" | grep 'not found' || fail "the program needs a library that is not installed"
# The package of every library the program links must be among the dependencies.
for library in $(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}'); do
  path=$("$ldconfig" -p | awk -v lib="$library" '$1 == lib && !found {print $NF; found = 1}')
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null) ||
    fail "no Debian package holds $library ($path)"
  owner=${owner%%:*}
  grep -qx "$owner" <<<"$depended_on" ||
    fail "the program links $library from $owner, which Depends does not name"
done
IFS=',' read -ra groups <<<"$depends"
for group in "${groups[@]}"; do
  satisfied=
  IFS='|' read -ra alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    read -r name relation wanted <<<"$(sed -E 's/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))? *$/\1 \3 \4/' <<<"$alternative")"
    candidate=$(apt-cache policy "$name" | sed -n 's/^ *Candidate: //p')
    [[ -n $candidate && $candidate != "(none)" ]] || continue
    [[ -z $relation ]] || dpkg --compare-versions "$candidate" "$relation" "$wanted" || continue
    satisfied=$name
    break
  done
  [[ -n $satisfied ]] || fail "apt has nothing for the dependency '${group# }'"
done

# 3. The unpacked program --------------------------------------------------------------------
# Runs the program as "$@" with each kind of command line.
check_command_line() {
  local output status
  output=$("$@" --version) || fail "--version failed"
  [[ $output == "narrowfont $version" ]] || fail "--version says '$output', not 'narrowfont $version'"
  "$@" --help >"$work/help" || fail "--help failed"
  grep -q '^Usage: narrowfont' "$work/help" || fail "--help shows no usage"
  status=0
  "$@" --no-such-option >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 2 && ! -s $work/out && $(wc -l <"$work/err") -eq 1 ]] ||
    fail "an unknown option gave status $status and stderr '$(cat "$work/err")'"
}

# shellcheck source=scripts/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
start_xvfb() {
  start_private_xvfb "$x_server" 80 89 "$work" ||
    fail "no X server could be started on :80 to :89: $(cat "$work/xvfb.log")"
  display=$xvfb_display
}

# Starts the program as "$@" in the X server, waits for its window to be shown, presses a key
# and expects it to end at once with status 0.
run_in_x() {
  local window status=0
  DISPLAY=$display "$@" >"$work/run.out" 2>"$work/run.err" &
  program_pid=$!
  window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --pid "$program_pid" 2>/dev/null) ||
    fail "no window within 20 s; stderr: $(cat "$work/run.err")"
  window=${window%%$'\n'*}
  xwininfo -display "$display" -id "$window" | grep -q 'Map State: IsViewable' || fail "window not viewable"
  DISPLAY=$display timeout 10 xdotool windowfocus --sync "$window" key space
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "still running 10 s after the key"
  wait "$program_pid" || status=$?
  program_pid=
  [[ $status -eq 0 ]] || fail "ended with status $status; stderr: $(cat "$work/run.err")"
}

step "running the unpacked program"
check_command_line "$program"
start_xvfb
run_in_x "$program"

# 4. apt-get install on a fresh Debian 12 ----------------------------------------------------
if [[ $chroot_step == 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    step "skipped the install on a fresh Debian 12: making one takes debootstrap and chroot, which need root, and this is $(id -un)"
  else
    step "skipped the install on a fresh Debian 12 (NARROWFONT_PACKAGE_CHROOT=0)"
  fi
  step "passed"
  exit 0
fi
[[ $(id -u) -eq 0 ]] || fail "installing into a fresh Debian 12 needs root (debootstrap, chroot); run as root or set NARROWFONT_PACKAGE_CHROOT=0"
jail=$(mktemp -d "$build/debian12.XXXXXX")
step "making a fresh Debian 12 with debootstrap from $mirror"
debootstrap --variant=minbase bookworm "$jail" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  fail "debootstrap failed (is $mirror reachable?): $(tail -n3 "$work/debootstrap.log")"
# Its apt reads what this machine's apt reads (security updates and other mirrors included); the
# keyrings the sources name come along. Sources of other distributions would not fit a fresh
# Debian, so only those of bookworm are kept.
rm -f "$jail/etc/apt/sources.list"
for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  if [[ ! -f $source ]] || ! grep -q 'bookworm' "$source"; then continue; fi
  mkdir -p "$jail$(dirname "$source")"
  cp "$source" "$jail$source"
  while IFS= read -r keyring; do
    [[ -f $keyring ]] && mkdir -p "$jail$(dirname "$keyring")" && cp "$keyring" "$jail$keyring"
  done < <(grep -oE '(Signed-By:|signed-by=) *[^] ]+' "$source" | sed -E 's/^(Signed-By:|signed-by=) *//')
done
step "apt-get install ./$(basename "$deb") in it"
cp "$deb" "$jail/tmp/"
# This run's temporary directory is not in the new system.
jailed() { env -u TMPDIR chroot "$jail" "$@"; }
in_jail() { DEBIAN_FRONTEND=noninteractive jailed "$@"; }
in_jail apt-get update -qq >"$work/apt.log" 2>&1 || fail "apt-get update: $(tail -n3 "$work/apt.log")"
in_jail apt-get install -y -qq "./tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(tail -n5 "$work/apt.log")"
# shellcheck disable=SC2016  # dpkg-query's own field, not the shell's
[[ $(in_jail dpkg-query -W -f='${Status}' narrowfont) == "install ok installed" ]] || fail "narrowfont is not installed"
step "checking the installed fonts with fontconfig, setfont and fonts.dir"
in_jail apt-get install -y -qq fontconfig kbd >>"$work/apt.log" 2>&1 || fail "apt-get install fontconfig kbd: $(tail -n3 "$work/apt.log")"
families=$(in_jail fc-list : family file)
grep -q '/usr/share/fonts/truetype/narrowfont/narrowfont.ttf: narrowfont$' <<<"$families" ||
  fail "fontconfig does not list the family narrowfont: $families"
# The Windows font lies beside the files to copy, where fontconfig does not make two more
# narrowfont faces of it.
! grep -q 'narrowfont\.fon' <<<"$families" || fail "fontconfig lists the Windows font: $families"
for x11_font in 'narrowfont.pcf.gz -narrowfont-narrowfont-medium-r-normal--8-80-75-75-c-40-iso10646-1' \
                'narrowfont-8x16.pcf.gz -narrowfont-narrowfont-medium-r-normal--16-160-75-75-c-80-iso10646-1'; do
  grep -qxF "$x11_font" "$jail/usr/share/fonts/X11/misc/fonts.dir" || fail "fonts.dir does not list ${x11_font%% *}"
done
# setfont looks a name up in the font directory it was built with; where the chroot reaches a
# console, its own report shows it found the file by name and read it.
grep -qa '/usr/share/consolefonts/' "$jail/usr/bin/setfont" || fail "setfont looks elsewhere than /usr/share/consolefonts"
for console_font in narrowfont narrowfont-8x16; do
  [[ -f $jail/usr/share/consolefonts/$console_font.psf.gz ]] || fail "no $console_font where setfont looks"
done
setfont_report=$(in_jail setfont -v narrowfont 2>&1 || true)
if grep -q 'get a file descriptor referring to the console' <<<"$setfont_report"; then
  step "no console in the chroot: setfont narrowfont was not run"
else
  grep -q 'Loading 256-char 4x8 font from file /usr/share/consolefonts/narrowfont.psf.gz' <<<"$setfont_report" ||
    fail "setfont does not find the console font by name: $setfont_report"
fi
step "running the installed program"
check_command_line jailed /usr/bin/narrowfont
# The X server's abstract socket reaches into the chroot; no mount is needed. Not through jailed:
# the window is found by the program's process id, which a function's subshell would not be.
run_in_x env -u TMPDIR chroot "$jail" /usr/bin/narrowfont
in_jail apt-get purge -y -qq narrowfont >>"$work/apt.log" 2>&1 || fail "apt-get purge: $(tail -n3 "$work/apt.log")"
[[ ! -e $jail/usr/bin/narrowfont && ! -e $jail/usr/share/doc/narrowfont ]] || fail "removing left files behind"
! grep -qs narrowfont "$jail/usr/share/fonts/X11/misc/fonts.dir" || fail "fonts.dir still lists the X11 font after removal"
step "passed"
