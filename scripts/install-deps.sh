#!/usr/bin/env bash
# Installs the Debian packages a build needs, and only those that are missing.
# Usage: scripts/install-deps.sh GROUP...
#   (groups: build, test, terminal, bench, fuzz, package, package-test, fonts, fonts-test, web,
#   web-test, style, load)
# Quiet when everything is already there; says what it installs otherwise.
set -euo pipefail

packages_of() {
  case "$1" in
    # The program alone: what `make`, `make run` and `make install` need (the window asks the X
    # and Wayland client libraries itself, besides SDL; the Wayland window's protocols are
    # generated from wayland-protocols' XML, its frame drawn by libdecor's cairo plugin).
    build)   echo "cmake make g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev libwayland-dev libx11-dev wayland-protocols libxkbcommon-dev libdecor-0-dev libdecor-0-plugin-1-cairo" ;;
    # The suites and the clients the end-to-end tests drive the program with. Debian's GoogleTest
    # CMake package names gmock's files too, so both are needed to find it.
    test)    echo "libgtest-dev libgmock-dev libx11-dev libxtst-dev xvfb xauth xdotool x11-utils openbox faketime tzdata valgrind weston acl" ;;
    # The terminals and multiplexers the terminal tests run the program in, xterm's 6x13 font,
    # Mesa's software OpenGL for kitty under Xvfb, and ssh (the ssh test uses an sshd only where
    # one is installed: installing it would start a login service).
    terminal) echo "tmux screen xterm xfonts-base mlterm konsole kitty libgl1-mesa-dri openssh-client" ;;
    # The benchmarks, the references they are read against (xclock is in x11-apps; weston is the
    # Wayland compositor the Wayland window is measured on) and Python for the report and for the
    # watch of the idle terminal, which plays the terminal in a pty.
    bench)   echo "libbenchmark-dev libx11-dev libxtst-dev libxext-dev xvfb time x11-apps weston python3" ;;
    fuzz)    echo "clang libclang-rt-14-dev" ;;
    package) echo "dpkg-dev file gzip" ;;
    # Checking the package: lintian, its desktop entry and man page, an install on a fresh Debian.
    package-test) echo "desktop-file-utils man-db groff-base debootstrap lintian" ;;
    # Making the font files (bdftopcf, fontTools with WOFF2) and reading them back as their
    # users' programs do (FreeType, fontconfig, kbd).
    fonts)   echo "xfonts-utils python3 python3-fonttools python3-brotli gzip libfreetype-dev fontconfig kbd" ;;
    # The font files' further readers: the browsers' font checker, Pango, a Linux console in a
    # virtual machine (QEMU, busybox for its initramfs; the kernel comes from Debian's archive),
    # and Windows' text drawing in Wine (64-bit alone, so no i386 architecture) with a test
    # program cross-compiled by mingw-w64.
    fonts-test) echo "opentype-sanitizer pango1.0-tools qemu-system-x86 busybox-static wine64 gcc-mingw-w64-x86-64" ;;
    # The web page: Debian's Emscripten, offline from its own prebuilt cache, and npm for the
    # page's library (a node that brought its own npm needs no Debian one).
    web)     echo "emscripten binaryen"; command -v npm >/dev/null 2>&1 || echo "nodejs npm" ;;
    # The page is tested in both engines: Chromium and Firefox ESR. Chromium's sandbox needs
    # unprivileged user namespaces, or else its setuid helper (root runs it without any).
    web-test) echo "chromium firefox-esr"
              if [[ $(id -u) -ne 0 ]] && ! unshare --user true 2>/dev/null; then echo chromium-sandbox; fi ;;
    # The sources' style: the C and C++ formatter and the shell scripts' checker.
    style) echo "clang-format shellcheck" ;;
    # The suites again and again on a few busy cores (scripts/repeat-tests.sh): the CPU hog.
    load) echo "stress-ng" ;;
    *) echo "install-deps: unknown group '$1'" >&2; exit 2 ;;
  esac
}

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; make sure these are installed: $(for g in "$@"; do packages_of "$g"; done | tr '\n' ' ')" >&2
  exit 0
fi

missing=()
for group in "$@"; do
  for pkg in $(packages_of "$group"); do
    # The status word alone: a package on hold is as installed as any other.
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "installed" ]]; then
      [[ " ${missing[*]-} " == *" $pkg "* ]] || missing+=("$pkg")
    fi
  done
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

install=(apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}")
# sudo's env_reset would drop an exported DEBIAN_FRONTEND: it goes on each command line instead, so
# that no package stops to ask and debconf does not complain about the missing dialog front end.
if [[ $(id -u) -eq 0 ]]; then
  sudo=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo DEBIAN_FRONTEND=noninteractive)
else
  echo "narrowfont: missing packages: ${missing[*]}" >&2
  echo "narrowfont: $(id -un) cannot install them without sudo; as root, run:" >&2
  echo "  apt-get update && ${install[*]}" >&2
  exit 1
fi
echo "narrowfont: installing missing packages: ${missing[*]}"
if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" "${install[@]}" -qq; }; then
  echo "narrowfont: installing failed; as root, run:" >&2
  echo "  apt-get update && ${install[*]}" >&2
  exit 1
fi
