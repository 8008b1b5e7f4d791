#!/usr/bin/python3
"""The console font on a real Linux console: a small virtual machine boots Debian's kernel on a
VESA framebuffer, runs setfont on tty1, writes every character the font's Unicode table maps, and
the screen it shows is compared cell by cell with the font's glyphs.

    console_vm.py fetch-kernel CACHE_DIR
    console_vm.py check CACHE_DIR FONT.psf.gz EXPECTED.bdf [--double] [--mode WxH]

fetch-kernel takes the kernel image out of Debian's linux-image-amd64 (apt-get download,
dpkg-deb), not the kernel this machine runs. check builds a busybox initramfs in a temporary
directory, boots it with QEMU (TCG, no display), takes a QMP screendump once the guest reports on
its serial line that the text is written, and exits 0 only when every cell shows the glyph that
EXPECTED.bdf (the 8 px font) gives its character, scaled to the console's cell.
"""

import argparse
import glob
import gzip
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

# The VESA modes of the kernel's vga= (24-bit colour).
VESA_MODES = {"1024x768": 0x318, "800x600": 0x315}
BOOT_TIMEOUT = 120  # seconds; the guest is ready in a few under TCG
READY = "narrowfont-console-ready"
PSF2_MAGIC = 0x864AB572


def fetch_kernel(cache):
    """The vmlinuz of Debian's current linux-image-amd64, kept in the cache directory."""
    os.makedirs(cache, exist_ok=True)
    # Not a copy cut short (".part"): a run killed while it copied leaves one.
    found = [path for path in glob.glob(os.path.join(cache, "vmlinuz-*"))
             if not path.endswith(".part")]
    if found:
        return found[0]
    with tempfile.TemporaryDirectory(dir=cache) as work:
        package = subprocess.run(
            ["apt-cache", "depends", "linux-image-amd64"], check=True, capture_output=True,
            text=True).stdout
        images = [line.split()[-1] for line in package.splitlines()
                  if "Depends:" in line and "linux-image-" in line]
        if not images:
            sys.exit("linux-image-amd64 names no kernel package")
        subprocess.run(["apt-get", "download", "-q", images[0]], cwd=work, check=True)
        deb = glob.glob(os.path.join(work, "*.deb"))[0]
        subprocess.run(["dpkg-deb", "-x", deb, os.path.join(work, "root")], check=True)
        kernel = glob.glob(os.path.join(work, "root", "boot", "vmlinuz-*"))[0]
        target = os.path.join(cache, os.path.basename(kernel))
        shutil.copyfile(kernel, target + ".part")
        os.replace(target + ".part", target)  # whole or not at all, for runs that follow
    return target


# The initramfs -----------------------------------------------------------------------------

def cpio_newc(entries):
    """A newc cpio archive of (name, mode, data or link target) entries."""
    out = bytearray()

    def add(name, mode, data):
        name_bytes = name.encode() + b"\0"
        header = "070701" + "".join(f"{value:08x}" for value in (
            len(out), mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name_bytes), 0))
        out.extend(header.encode() + name_bytes)
        out.extend(b"\0" * (-len(out) % 4))
        out.extend(data)
        out.extend(b"\0" * (-len(out) % 4))

    for name, mode, data in entries:
        add(name, mode, data)
    add("TRAILER!!!", 0, b"")
    return bytes(out)


def shared_libraries(program):
    """The files the dynamic loader maps for a program, as ldd names them."""
    listing = subprocess.run(["ldd", program], check=True, capture_output=True, text=True).stdout
    paths = []
    for line in listing.splitlines():
        words = line.split()
        path = words[2] if "=>" in words and len(words) > 2 else words[0]
        if path.startswith("/"):
            paths.append(path)
    return paths


def init_script(double, text):
    setfont = "setfont -d" if double else "setfont"
    # The kernel log goes to the serial line only; the cursor is hidden so it covers no cell.
    return f"""#!/bin/sh
mount -t devtmpfs dev /dev
mount -t proc proc /proc
while [ ! -e /dev/tty1 ] || [ ! -e /dev/fb0 ]; do sleep 0.1; done
if {setfont} -C /dev/tty1 /font.psf.gz 2>/serial-errors; then
  printf '\\033[?25l\\033[2J\\033[H' > /dev/tty1
  cat /text > /dev/tty1
  sleep 0.5
  echo {READY} > /dev/ttyS0
else
  echo "setfont failed: $(cat /serial-errors)" > /dev/ttyS0
fi
while true; do sleep 60; done
""".encode()


def build_initramfs(path, font, double, text):
    entries = [(directory, stat.S_IFDIR | 0o755, b"")
               for directory in ("bin", "dev", "proc", "lib", "lib64", "usr", "usr/lib",
                                 "lib/x86_64-linux-gnu")]
    entries.append(("bin/busybox", stat.S_IFREG | 0o755, open("/bin/busybox", "rb").read()))
    for tool in ("sh", "mount", "sleep", "printf", "cat", "echo", "gzip", "zcat", "["):
        entries.append((f"bin/{tool}", stat.S_IFLNK | 0o777, b"busybox"))
    setfont = shutil.which("setfont", path="/usr/bin:/bin:/usr/sbin:/sbin")
    entries.append(("bin/setfont", stat.S_IFREG | 0o755, open(setfont, "rb").read()))
    for library in shared_libraries(setfont):
        real = os.path.realpath(library)
        entries.append((library.lstrip("/"), stat.S_IFREG | 0o755, open(real, "rb").read()))
    entries.append(("font.psf.gz", stat.S_IFREG | 0o644, open(font, "rb").read()))
    entries.append(("text", stat.S_IFREG | 0o644, text.encode()))
    entries.append(("init", stat.S_IFREG | 0o755, init_script(double, text)))
    with open(path, "wb") as archive:
        archive.write(cpio_newc(entries))


# The fonts ---------------------------------------------------------------------------------

def read_psf(path):
    """The PSF2 file's glyph width and the characters of each slot in its Unicode table."""
    data = gzip.open(path).read()
    magic, _, header_size, flags, length, char_size, _, width = (
        int.from_bytes(data[i:i + 4], "little") for i in range(0, 32, 4))
    if magic != PSF2_MAGIC or not flags & 1:
        sys.exit(f"{path}: not a PSF2 font with a Unicode table")
    table = data[header_size + length * char_size:].split(b"\xff")[:length]
    return width, [entry.decode("utf-8") for entry in table]


def bdf_glyphs(path):
    """Each character of a BDF font and its rows of pixels as lists of 0 and 1."""
    glyphs, encoding, rows, width = {}, None, None, 0
    for line in open(path, encoding="ascii"):
        words = line.split()
        if not words:
            continue
        if words[0] == "ENCODING":
            encoding = int(words[1])
        elif words[0] == "BBX":
            width = int(words[1])
        elif words[0] == "BITMAP":
            rows = []
        elif words[0] == "ENDCHAR":
            glyphs[chr(encoding)] = rows
            rows = None
        elif rows is not None:
            bits = int(words[0], 16)
            bit_count = len(words[0]) * 4
            rows.append([bits >> (bit_count - 1 - x) & 1 for x in range(width)])
    return glyphs


def read_ppm(path):
    data = open(path, "rb").read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:]
    return width, height, lambda x, y: pixels[3 * (y * width + x):3 * (y * width + x) + 3]


# The machine -------------------------------------------------------------------------------

class Qmp:
    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.reader = self.socket.makefile("r")
        self.reader.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        self.socket.sendall(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        while True:
            reply = json.loads(self.reader.readline())
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise RuntimeError(f"QMP {name}: {reply['error']}")


def screendump(kernel, initramfs, mode, work):
    qmp_path = os.path.join(work, "qmp")
    serial_path = os.path.join(work, "serial")
    command = [
        "qemu-system-x86_64", "-accel", "tcg", "-m", "256", "-vga", "std", "-display", "none",
        "-no-reboot", "-monitor", "none", "-kernel", kernel, "-initrd", initramfs,
        "-append", f"vga={VESA_MODES[mode]} console=ttyS0 logo.nologo loglevel=3 panic=-1",
        "-serial", f"file:{serial_path}", "-qmp", f"unix:{qmp_path},server=on,wait=off",
    ]
    machine = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + BOOT_TIMEOUT
        serial = ""
        while READY not in serial:
            if machine.poll() is not None:
                sys.exit(f"QEMU ended ({machine.returncode}): {machine.stderr.read().decode()}"
                         f"\nserial line:\n{serial}")
            if "setfont failed" in serial or time.monotonic() > deadline:
                sys.exit(f"the guest did not get ready; serial line:\n{serial[-3000:]}")
            time.sleep(0.2)
            if os.path.exists(serial_path):
                serial = open(serial_path, errors="replace").read()
        qmp = Qmp(qmp_path)
        picture = os.path.join(work, "screen.ppm")
        qmp.command("screendump", filename=picture)
        qmp.command("quit")
        machine.wait(timeout=30)
        return picture
    finally:
        if machine.poll() is None:
            machine.kill()
            machine.wait()


def compare(picture, characters, glyphs, scale, mode):
    """What differs between each character's cell on the screen and its glyph, scaled."""
    width, height, pixel = read_ppm(picture)
    if f"{width}x{height}" != mode:
        return [f"the screen is {width}x{height}, not {mode}"]
    some_glyph = next(iter(glyphs.values()))
    cell_width, cell_height = len(some_glyph[0]) * scale, len(some_glyph) * scale
    columns = width // cell_width
    problems = []
    for index, character in enumerate(characters):
        left, top = index % columns * cell_width, index // columns * cell_height
        rows = glyphs[character]
        wrong = sum(1 for y in range(cell_height) for x in range(cell_width)
                    if (pixel(left + x, top + y) != b"\0\0\0") != bool(rows[y // scale][x // scale]))
        if wrong:
            problems.append(f"U+{ord(character):04X} (cell {index}): {wrong} pixels differ")
    return problems


def check(arguments):
    kernel = fetch_kernel(arguments.cache)
    font_width, table = read_psf(arguments.font)
    expected = bdf_glyphs(arguments.expected)
    # Each character the table maps, in table order; the further characters of a slot show the
    # glyph of its own (first) one.
    characters = [character for entry in table for character in entry]
    glyphs = {character: expected[entry[0]] for entry in table for character in entry}
    base_width = len(next(iter(expected.values()))[0])
    scale = font_width // base_width * (2 if arguments.double else 1)
    with tempfile.TemporaryDirectory(prefix="narrowfont-console-vm.") as work:
        initramfs = os.path.join(work, "initramfs.cpio")
        build_initramfs(initramfs, arguments.font, arguments.double, "".join(characters))
        picture = screendump(kernel, initramfs, arguments.mode, work)
        if arguments.keep_screen:
            shutil.copyfile(picture, arguments.keep_screen)
        problems = compare(picture, characters, glyphs, scale, arguments.mode)
    if problems:
        print("\n".join(problems[:40]))
        print(f"{len(characters) - len(problems)} of {len(characters)} characters match")
        return 1
    print(f"{len(characters)} of {len(characters)} characters match on the {arguments.mode} "
          f"console, each font pixel {scale}x{scale} screen pixels")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    fetch = commands.add_parser("fetch-kernel")
    fetch.add_argument("cache")
    run = commands.add_parser("check")
    run.add_argument("cache")
    run.add_argument("font")
    run.add_argument("expected")
    run.add_argument("--double", action="store_true")
    run.add_argument("--mode", default="1024x768", choices=sorted(VESA_MODES))
    run.add_argument("--keep-screen", metavar="PPM", help="a copy of the screendump, to look at")
    arguments = parser.parse_args()
    if arguments.command == "fetch-kernel":
        print(fetch_kernel(arguments.cache))
        return 0
    return check(arguments)


if __name__ == "__main__":
    sys.exit(main())
